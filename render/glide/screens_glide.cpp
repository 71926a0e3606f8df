// The Glide-style build's side of the screens outside the battle: for now the software build's way
// (no scene bracket, rectangles blended into the locked frame, the flat menu backdrop, the software
// credits frame).
#include "frontend/credits.h"
#include "render/render.h"

bool drawScreenRect(float, float, float, float, uint32_t) { return false; }
bool menuBackdropShowsScene() { return false; }
int beginScreenScene() { return 1; }
void endScreenScene() {}
void lockFrameForRead() { lockFrame(); }
void unlockFrameForRead() { unlockFrame(); }

void runCreditsScene() { runCreditsSceneSoftware(); }
