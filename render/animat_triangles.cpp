// The wholly visible road of the animated models in the builds that draw triangle by triangle: each
// visible face makes its texture current and goes to the renderer as one projected triangle.
#include "engine3d/animat_road.h"

#include "engine3d/animat_shading.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "render/render.h"

namespace {
unsigned gRunStyle = 0;
}

bool animatRoadProjects() { return true; }

void animatRunBegin(unsigned style) { gRunStyle = style; }

void animatRunFace(Vertex* vertices, int32_t a, int32_t b, int32_t c, uint16_t texture) {
  if (gRunStyle & ANIMAT_ROAD_TEXTURED) {
    const int slot = textureSlotOf(texture, static_cast<int>(gAnimatTextureFrame));
    if (slot != gCurrentTexture) selectTexture(slot);
  }
  emitTriangle(vertices[a], vertices[b], vertices[c]);
}

void animatRunEnd() {}
