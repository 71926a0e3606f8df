// Network start-up entry points used by the core.
#pragma once

void InitNetworking();
void InitNetSync();
void InitReplier();
