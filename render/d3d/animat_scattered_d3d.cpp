// The scattered draw of the Direct3D-style build: the parts flown apart, each fading by its alpha, go
// through the clipper once under the caller's blend, their alpha in the build's constant-colour state.
#include "engine3d/animat.h"
#include "engine3d/animat_scattered.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_types.h"
#include "render/d3d/dx_internal.h"

void Animat::DrawScattered(float x, float y, float z, int angle, const Point3D* offsets, const uint8_t* alpha,
                           float spin) {
  if (!placeScatteredParts(*this, x, y, z, angle, offsets, alpha, spin, true)) return;
  // Each part's turn sets white at its alpha (half alpha under the stippled fall-back); the one hand-over
  // below sees the last part's, as the clipped faces take their alpha from the constant part.
  for (int part = 0; part < partCount; ++part) dxSetConstantColor(0x00FFFFFFu | static_cast<uint32_t>(alpha[part]) << 24);
  // This build's parts take their alpha from the constant, whatever the rasterizer's mode byte says.
  const uint8_t savedAlphaIntensity = gAlphaIntensity;
  gAlphaIntensity = 0;
  ++gVertexStamp;
  clipAndDrawFace(mesh->faces, mesh->faceCount, mesh->vertices, mesh->vertexCount, 1, 15, 0, 0);
  ++gVertexStamp;
  gAlphaIntensity = savedAlphaIntensity;
}
