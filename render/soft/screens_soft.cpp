// The software build's side of the screens outside the battle: no device scene, rectangles blended by
// the caller into the frame, the flat menu backdrop. The Glide-style build uses it too until it has
// screens of its own.
#include "render/render.h"

bool drawScreenRect(float, float, float, float, uint32_t) { return false; }
bool menuBackdropShowsScene() { return false; }
int beginScreenScene() { return 1; }
void endScreenScene() {}
