// Computer-player entry points used by the core.
#pragma once

void InitStrategies();

// The player that owns what a base's destruction sets off (level scripts decide; by default the base's own).
int playerOfBase(int base);
// The base whose player a player's refunds and souls go to (level scripts decide; by default its own).
int baseOfPlayer(int player);
// The force-field power a campaign level allows (the argument itself elsewhere).
int adjustForceFieldPower(int power);
