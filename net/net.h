// Network start-up entry points used by the core.
#pragma once

void InitNetworking();
void InitNetSync();
void InitReplier();

// Non-zero while a network game runs.
int isNetworkGame();
