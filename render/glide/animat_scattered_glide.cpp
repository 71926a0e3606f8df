// The scattered draw of the Glide-style build: each part's alpha goes to the board as the constant
// colour's alpha, not into the vertices, and each part goes through the clipper under its own constant.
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
  // A part at a time: one pass over the whole model would show every part at the last part's alpha,
  // faded-out parts included.
  for (int part = 0; part < partCount; ++part) {
    const int first = faceStarts[part], count = faceStarts[part + 1] - faceStarts[part];
    if (count <= 0 || first < 0 || first + count > mesh->faceCount) continue;
    gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>(alpha[part]) << 24);
    glideConstant(gConstantColor);
    ++gVertexStamp;
    clipAndDrawFace(mesh->faces + first, count, mesh->vertices, mesh->vertexCount, 1, 15, 0, 0);
  }
  ++gVertexStamp;
}
