// The static meshes' passes of the Glide-style build: the culling, lighting and clipping of the engine,
// a blended mesh screened over the frame in board state (fog off for it, writing depth like an opaque
// one), every wholly visible face sent straight to the board.
#include <algorithm>
#include <iterator>

#include "core/startup.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "render/glide/glide_internal.h"

namespace {
void emitFace(const Face& f, Vertex* vertices) {
  glideSelectFaceTexture(f.texture, static_cast<int>(gFrameCounter / 2));
  Vertex& a = vertices[f.a];
  Vertex& b = vertices[f.b];
  Vertex& c = vertices[f.c];
  if (gTriangleObserver) gTriangleObserver(a, b, c);
  // s/w and t/w once per vertex in this call, from the texel coordinates set at this call's projection
  // (never from an earlier call's). Three copies: the records may grow between the look-ups.
  const PlatGrVertex va = glideRunVertex(vertices, f.a);
  const PlatGrVertex vb = glideRunVertex(vertices, f.b);
  const PlatGrVertex vc = glideRunVertex(vertices, f.c);
  glideEmit(&va, &vb, &vc);
}

// The faces of a mesh: wholly visible ones straight to the board, a cut one through the clipper. An
// opaque mesh draws in the state its pass set; a blended one in the state set for it just before.
template <class Clip>
void drawFaces(MeshObject& mesh, bool blended, bool commonVertices, Clip&& clip) {
  auto body = [&] {
    glideBeginVertexRun();
    if (mesh.outcode == 0x400) drawWholeMesh(mesh, commonVertices, emitFace);
    else clip();
  };
  if (blended) {
    glideWithOwnState(body);
    return;
  }
  body();
}

void constantColour(uint32_t argb) {
  if (gGlide) gGlide->ConstantColorValue(argb);
}

// With obstacle lights off every direction is full white: the board's textures show unshaded, whatever
// the mesh's baked colours or the last lit mesh left.
void meshLight(const MeshObject& mesh) {
  if (obstacle_lights) {
    buildDirectionalLight(mesh.cx, mesh.cy, mesh.cz);
    return;
  }
  std::fill(std::begin(gDirectionalLight), std::end(gDirectionalLight), DirectionalTerm{255, 255, 255, 0});
}
}  // namespace

void MeshObject::Draw() {
  ++gVertexStamp;
  testMeshVisibility(*this);
  if (!outcode || faceCount <= 0) return;
  const bool blended = (faces[0].texture & ANIMATED_TEXTURE_BIT) != 0;
  if (blended) {
    // The colour combine stays the caller's.
    glideConstantAlphaCombine();
    constantColour(0x00FFFFFFu);
    glideScreenBlend();
  }
  meshLight(*this);
  drawFaces(*this, blended, false, [&] {
    if (obstacle_no_clipping) return;
    prepareMeshClipping(*this);
    if (!obstacle_no_real_clipping) clipAndDrawFace(faces, faceCount, vertices, vertexCount, 0, outcode, 0, 0);
  });
  if (blended) glideOpaqueBlend();
}

void MeshObject::DrawPass(int pass) {
  ++gDrawPassCounter;
  if (faceCount <= 0 || static_cast<int>(faces[0].texture & ANIMATED_TEXTURE_BIT) != pass) return;
  testMeshVisibility(*this);
  if (!outcode) return;
  const bool blended = pass != 0;
  if (blended) {
    const uint32_t level = static_cast<uint32_t>(std::clamp(blended_obstacle_intensity, 0, 255));
    glideTexturedGouraudCombine();
    glideConstantAlphaCombine();
    constantColour(0xFF000000u | level << 16 | level << 8 | level);
    glideScreenBlend();
  }
  meshLight(*this);
  drawFaces(*this, blended, true, [&] {
    if (!obstacle_no_clipping && !obstacle_no_real_clipping)
      drawMeshFaces(faces, faceCount, vertices, vertexCount, outcode);
  });
  if (blended) glideOpaqueBlend();
}
