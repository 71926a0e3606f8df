// The static meshes' steps of the software build: a blended mesh goes through the engine's translucent
// render state, every triangle of the wholly-inside road through the engine's emission.
#include <algorithm>

#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "render/render.h"
#include "render/render_state.h"

namespace {
void emitFace(const Face& f, Vertex* vertices) {
  selectMeshFaceTexture(f.texture);
  emitTriangle(vertices[f.a], vertices[f.b], vertices[f.c]);
}
}  // namespace

void beginMeshDrawing(bool blended, bool pass) {
  if (!blended) return;
  // White for the mesh drawing; the blended obstacles' grey (held to 0..255), opaque, for the pass.
  const uint32_t level = static_cast<uint32_t>(std::clamp(blended_obstacle_intensity, 0, 255));
  gRenderState = (gRenderState & ~0xFF00u) | 0x100u;
  gConstantColor = pass ? 0xFF000000u | level << 16 | level << 8 | level : 0x00FFFFFFu;
  gRasterOptionByte = 0;
}

void drawWholeMeshRoad(MeshObject& mesh, bool pass) { drawWholeMesh(mesh, pass, emitFace); }

void endMeshDrawing(bool blended) {
  if (blended) gRenderState &= ~0xFF00u;
}
