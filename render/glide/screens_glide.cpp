// The Glide-style build's side of the screens outside the battle: for now the software build's way
// (rectangles blended into the locked frame, the flat menu backdrop) with the board's scene calls.
#include "frontend/credits.h"
#include "render/render.h"

bool drawScreenRect(float, float, float, float, uint32_t) { return false; }
bool menuBackdropShowsScene() { return false; }
int beginScreenScene() { return beginScene(0); }
void endScreenScene() { endScene(); }
void lockFrameForRead() { lockFrame(); }
void unlockFrameForRead() { unlockFrame(); }

void runCreditsScene() { runCreditsSceneSoftware(); }
