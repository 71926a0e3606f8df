// Battlefield and level entry points used by the core.
#pragma once

void LoadLevelInfo();
void InitBattlefield();
int RunLoadLevel();
int RunReloadLevel();
int StartNetworkGame();
void removeObstacleDefs();
void removeAnimatedObstacleDefs();
