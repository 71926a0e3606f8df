// The static-mesh pipeline for meshes crossing a frustum plane: select, light, clip, project, draw.
#include <cstring>

#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/clip_internal.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/render_counters.h"
#include "render/render.h"
#include "render/render_state.h"

using namespace clipdetail;

// Stores the plane in the shared gCall state, uses bit 1 when no plane bit has been set yet, and
// returns what clipPass produces from listIn into listOut.
uint32_t* clipMeshToPlane(float nx, float ny, float nz, float d, const uint32_t* listIn, uint32_t* listOut) {
  gCall.nx = nx, gCall.ny = ny, gCall.nz = nz, gCall.d = d;
  if (!gCall.bit) gCall.bit = 1;
  return clipPass(listIn, listOut, 2, false);
}

// Culls back faces, counts which vertices the kept faces use, lights those vertices, clips the
// face list against the planes chosen by bits 0 to 3 of planeMask, then projects and draws, unless
// only the first part is wanted.
void drawMeshFaces(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int planeMask) {
  if (!clipping) return;
  if (!beginCall(faces, faceCount, vertices, vertexCount, "drawMeshFaces")) return;
  uint32_t* in = gFaceListIn;
  uint32_t* out = gFaceListOut;
  uint32_t* p = in;
  for (int j = 0; j < faceCount; ++j) {
    const Face& f = faces[j];
    if (!faceIndicesValid(f, vertexCount)) continue;
    const Vertex& a = vertices[f.a];
    // Back-face test: the dot product of (eye minus vertex a) with the face normal. Eye (0,0,10),
    // a at the origin and normal (0,0,1) give 10, so the face is kept. Zero (edge-on) or a
    // negative value skips it.
    if ((gCamEye[0] - a.x) * f.nx + (gCamEye[1] - a.y) * f.ny + (gCamEye[2] - a.z) * f.nz <= 0.0f) continue;
    // A failed push ends the whole call, and nothing is drawn for this mesh.
    if (!pushEntry(p, in, static_cast<uint32_t>(j))) return;
    ++gUse[f.a];
    ++gUse[f.b];
    ++gUse[f.c];
  }
  *p = CLIP_LIST_END;
  // Lighting before clipping: new vertices interpolate lit colours.
  const bool ownColours = meshFacesLightOwnColours();
  for (int i = 0; i < vertexCount; ++i) {
    if (!gUse[i]) continue;
    Vertex& v = vertices[i];
    // A vertex with a common vertex copies that vertex's lit colour, so shared positions get one
    // colour.
    Vertex* c = ownColours ? nullptr : commonVertexOf(v);
    if (!c) {
      lightVertex(v);
    } else {
      // The stamp check lights the common vertex only once per gVertexStamp value, however many
      // vertices share it.
      if (c->stamp < gVertexStamp) lightVertex(*c);
      v.r = c->r;
      v.g = c->g;
      v.b = c->b;
    }
    v.u = static_cast<float>(v.tu) * clipTexCoordUnit();
    v.v = static_cast<float>(v.tv) * clipTexCoordUnit();
  }
  // The lists ping-pong: each plane reads `in` and writes `out`, then they swap. A planeMask of 5
  // clips against planes 0 and 2.
  for (int plane = 0; plane < 4; ++plane) {
    if (!(planeMask & (1 << plane))) continue;
    const CompactPlane& cp = left_clip_plane[plane];
    gCall.bit = static_cast<uint8_t>(1 << plane);
    clipMeshToPlane(cp.nx, cp.ny, cp.nz, cp.d, in, out);
    if (gCall.overflow) return;
    uint32_t* t = in;
    in = out;
    out = t;
  }
  // The final list is published even when the call stops after the first part.
  gClipFinalList = in;
  if (clipping_first_part_only) return;
  projectUsed();
  gClipOwnLight = 1;
  drawClippedFaces(in, gFrameCounter / 2, true);
  gClipOwnLight = 0;
}
