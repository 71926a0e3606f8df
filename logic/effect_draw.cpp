// Effect sprites: a projected point becomes two triangles of a screen-aligned square.
#include "logic/effect_draw.h"

#include "engine3d/camera.h"
#include "engine3d/mesh_types.h"
#include "render/grvertex.h"
#include "render/render.h"

int32_t gEffectSpritesDrawn = 0;

bool drawEffectSprite(int, float x, float y, float z, float size, int, uint32_t colour) {
  const float depth = cameraDepth(x, y, z);
  if (!(depth > 1.0f)) return false;
  Vertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  projectVertex(v);
  const float half = 0.5f * size * v.oow * gProjScaleX;
  if (!(half > 0.0f)) return false;
  if (v.sx + half < 0.0f || v.sy + half < 0.0f || v.sx - half > 2.0f * gScreenCentreX ||
      v.sy - half > 2.0f * gScreenCentreY)
    return false;
  GrVertex q[4] = {};
  const float xs[4] = {-half, half, half, -half}, ys[4] = {-half, -half, half, half};
  for (int i = 0; i < 4; ++i) {
    q[i].x = v.sx + xs[i];
    q[i].y = v.sy + ys[i];
    q[i].z = depth;
    q[i].oow = v.oow;
    q[i].ooz = v.oow;
    q[i].r = static_cast<float>((colour >> 16) & 255);
    q[i].g = static_cast<float>((colour >> 8) & 255);
    q[i].b = static_cast<float>(colour & 255);
    q[i].a = static_cast<float>(colour >> 24);
    q[i].tmuvtx[0].oow = v.oow;
    q[i].tmuvtx[0].sow = (i == 1 || i == 2) ? 255.0f * v.oow : 0.0f;
    q[i].tmuvtx[0].tow = (i >= 2) ? 255.0f * v.oow : 0.0f;
  }
  gConstantColor = colour;
  drawTriangle(&q[0], &q[1], &q[2]);
  drawTriangle(&q[0], &q[2], &q[3]);
  ++gEffectSpritesDrawn;
  return true;
}
