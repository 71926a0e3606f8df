// The animated models' wholly visible road in the Glide-style build: the engine projects each vertex; a
// face's vertices become board vertices (s/w, t/w and the snapping bias) once per run, and every face
// goes straight to the board as one triangle, or its three edges in wireframe.
#include "engine3d/animat_road.h"

#include <vector>

#include "engine3d/animat_shading.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_types.h"
#include "render/glide/glide_internal.h"

namespace {
unsigned gRunStyle = 0;
}  // namespace

bool animatRoadProjects() { return true; }

void animatRunBegin(unsigned style) {
  gRunStyle = style;
  glideBeginVertexRun();
  // The caller set the board state; only a constant it asks to follow goes out.
  glideFollowConstant();
}

void animatRunFace(Vertex* vertices, int32_t a, int32_t b, int32_t c, uint16_t texture) {
  if (!gGlide) return;
  if (gRunStyle & ANIMAT_ROAD_TEXTURED) glideSelectFaceTexture(texture, static_cast<int>(gAnimatTextureFrame));
  if (gTriangleObserver) gTriangleObserver(vertices[a], vertices[b], vertices[c]);
  // Three separate records: a face may name one vertex twice, and the cache may grow in between.
  const PlatGrVertex va = glideRunVertex(vertices, a);
  const PlatGrVertex vb = glideRunVertex(vertices, b);
  const PlatGrVertex vc = glideRunVertex(vertices, c);
  glideEmit(&va, &vb, &vc);
}

void animatRunEnd() {}
