// The scattered draw of the software and Direct3D-style builds: each part's alpha rides in its vertices,
// and the whole model goes through the clipper once.
#include "engine3d/animat.h"
#include "engine3d/animat_scattered.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_types.h"
#include "render/render.h"

void Animat::DrawScattered(float x, float y, float z, int angle, const Point3D* offsets, const uint8_t* alpha,
                           float spin) {
  if (!placeScatteredParts(*this, x, y, z, angle, offsets, alpha, spin, true)) return;
  // The constant is left as the last part set it, as each part's turn did.
  if (partCount > 0) gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>(alpha[partCount - 1]) << 24);
  ++gVertexStamp;
  clipAndDrawFace(mesh->faces, mesh->faceCount, mesh->vertices, mesh->vertexCount, 1, 15, 0, 0);
  ++gVertexStamp;
}
