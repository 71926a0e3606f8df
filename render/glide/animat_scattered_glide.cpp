// The scattered draw of the Glide-style build: each part's alpha goes to the board as the constant
// colour's alpha, not into the vertices; the constants are set in part order and the whole model then
// goes through the clipper once, under the last part's constant.
#include "engine3d/animat.h"
#include "engine3d/animat_scattered.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_types.h"
#include "render/glide/glide_internal.h"

void Animat::DrawScattered(float x, float y, float z, int angle, const Point3D* offsets, const uint8_t* alpha,
                           float spin) {
  if (!placeScatteredParts(*this, x, y, z, angle, offsets, alpha, spin, false)) return;
  // Each part's alpha goes to the board's constant in part order; the model is then drawn once, so every
  // part shows the last part's alpha.
  // Only the board's constant changes: the engine's word stays as the caller left it, and the model goes
  // out without the engine's constant following to the board over the parts' one.
  for (int part = 0; part < partCount; ++part) glideConstant(0x00FFFFFFu | (static_cast<uint32_t>(alpha[part]) << 24));
  ++gVertexStamp;
  glideWithOwnState([&] { clipAndDrawFace(mesh->faces, mesh->faceCount, mesh->vertices, mesh->vertexCount, 1, 15, 0, 0); });
  ++gVertexStamp;
}
