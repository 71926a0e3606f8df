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
struct Run {
  unsigned style = 0;
  uint32_t number = 0;  // this run; a vertex's board record belongs to it when its entry matches
};
Run gRun;
// Each mesh vertex's board record and the run in which it was made (grown to the largest index seen).
std::vector<PlatGrVertex> gBoardVertex;
std::vector<uint32_t> gBoardRun;

const PlatGrVertex& boardVertex(Vertex* vertices, int32_t i) {
  if (static_cast<size_t>(i) >= gBoardVertex.size()) {
    gBoardVertex.resize(static_cast<size_t>(i) + 1);
    gBoardRun.resize(static_cast<size_t>(i) + 1, 0);
  }
  if (gBoardRun[i] != gRun.number) {
    glideConvert(*reinterpret_cast<const GrVertex*>(&vertices[i].sx), &gBoardVertex[i]);
    gBoardRun[i] = gRun.number;
  }
  return gBoardVertex[i];
}
}  // namespace

bool animatRoadProjects() { return true; }

void animatRunBegin(unsigned style) {
  gRun.style = style;
  // After 2^32 runs the entries could match again by chance: start them afresh.
  if (++gRun.number == 0) {
    for (uint32_t& r : gBoardRun) r = 0;
    gRun.number = 1;
  }
  // The caller set the board state; only a constant it asks to follow goes out.
  glideFollowConstant();
}

void animatRunFace(Vertex* vertices, int32_t a, int32_t b, int32_t c, uint16_t texture) {
  if (!gGlide || a < 0 || b < 0 || c < 0) return;
  if (gRun.style & ANIMAT_ROAD_TEXTURED) {
    const int slot = textureSlotOf(texture, static_cast<int>(gAnimatTextureFrame));
    if (slot != gCurrentTexture) selectTexture(slot);
  }
  if (gTriangleObserver) gTriangleObserver(vertices[a], vertices[b], vertices[c]);
  // Three separate records: a face may name one vertex twice, and the cache may grow in between.
  const PlatGrVertex va = boardVertex(vertices, a);
  const PlatGrVertex vb = boardVertex(vertices, b);
  const PlatGrVertex vc = boardVertex(vertices, c);
  glideEmit(&va, &vb, &vc);
}

void animatRunEnd() {}
