// The Glide-style build's read-back of the finished frame and its credits frame: for now the software
// build's way (the frame read through the write lock, the software credits frame).
#include "frontend/credits.h"
#include "render/render.h"

void lockFrameForRead() { lockFrame(); }
void unlockFrameForRead() { unlockFrame(); }

void runCreditsScene() { runCreditsSceneSoftware(); }
