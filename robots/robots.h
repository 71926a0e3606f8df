// Robots-and-players entry points used by the core.
#pragma once

void InitPartDefinitions();
int RunLoadGame();
