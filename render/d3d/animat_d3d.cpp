// The animated models' wholly visible road in the Direct3D-style build: every visible vertex of a run
// becomes one transformed-and-lit record in dxVertices, the faces index triples in dxIndices, drawn as
// indexed lists with one flush per change of texture.
#include "engine3d/animat_road.h"

#include <cmath>

#include "core/log.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_types.h"
#include "engine3d/render_counters.h"
#include "render/d3d/dx_internal.h"

namespace {
struct Run {
  unsigned style = 0;
  bool started = false;  // a face of the run has come
  int goodVertNo = 0;  // records written in this numbering
  int indNo = 0;       // indices waiting in dxIndices
  int slot = -1;       // the texture the device holds
  uint32_t number = 0;  // this numbering; a mesh vertex's record belongs to it when its entry matches
};
Run gRun;
// The numbering in which each mesh vertex's record in dxVertices was written.
uint32_t gRecordRun[DX_MAX_VERTICES];

uint32_t channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(std::lrint(v));
}

uint32_t recordColour(const Vertex& v) {
  // A lit model always shows its own light, whatever the colour mask says (that is the clip road's), with
  // the alpha of the build's constant (half under the stippled fall-back, which sets it so); only the cell
  // markers ask for their flag's colour instead.
  if ((gRun.style & ANIMAT_ROAD_LIT) && !dxLitFromConstant)
    return dxColorAlpha() | channel(v.r) << 16 | channel(v.g) << 8 | channel(v.b);
  return dxConstantColour();
}

// The record of a placed vertex: projected from its world position as the engine projects.
void writeRecord(const Vertex& v, PlatTLVertex* out) {
  const float w = cameraDepth(v.x, v.y, v.z);
  // A vertex on the eye plane would divide by zero; it takes the nearest depth a record can hold.
  const float rhw = w != 0.0f ? gProjDepthScale / w : 0.0f;
  out->sx = (gCamXX * v.x - gCamXY * v.y + gCamXC) * rhw + gScreenCentreX;
  out->sy = (gCamYX * v.x - gCamYZ * v.z + gCamYY * v.y + gCamYC) * rhw + gScreenCentreY;
  out->sz = w * dxZmul;
  out->rhw = rhw;
  out->color = recordColour(v);
  out->specular = 0;
  out->tu = static_cast<float>(v.tu) * (1.0f / 256.0f);
  out->tv = static_cast<float>(v.tv) * (1.0f / 256.0f);
}

// A refused batch is reported: a model that silently goes missing is a fault nobody would find.
void flush() {
  const int n = gRun.indNo;
  gRun.indNo = 0;
  if (n > 0)
    DX_CHECK_TEXT(device->DrawIndexedPrimitive(dxVertices, gRun.goodVertNo, dxIndices, n),
                  "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,goodVertNo,dxIndices,"
                  "indNo,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)");
}

void newNumbering() {
  gRun.goodVertNo = 0;
  // After 2^32 numberings the entries could match again by chance: start them afresh.
  if (++gRun.number == 0) {
    for (uint32_t& r : gRecordRun) r = 0;
    gRun.number = 1;
  }
}
}  // namespace

bool animatRoadProjects() { return false; }

void animatRunBegin(unsigned style) {
  gRun.started = false;
  gRun.style = style;
  gRun.indNo = 0;
  gRun.slot = lastTextureNo;
  newNumbering();
}

void animatRunFace(Vertex* vertices, int32_t a, int32_t b, int32_t c, uint16_t texture) {
  if (!device || !dxVertices) return;
  if (!gRun.started) {
    // Before the run's first face, as before the clipper's first list: triangles queued under earlier
    // states go first, then the engine's state word becomes device states. A model with no face in view
    // sends nothing.
    gRun.started = true;
    dxFlushTriangles();
    dxApplyEngineState();
  }
  const int32_t idx[3] = {a, b, c};
  for (int32_t i : idx)
    if (i < 0 || i >= DX_MAX_VERTICES) {
      debugLog("animatRunFace: vertex %d past the vertex map, face not drawn\n", i);
      return;
    }
  // A model larger than the buffers goes out in pieces: the waiting faces are drawn and a new
  // numbering starts (its vertices are written again as faces use them).
  if (gRun.indNo + 3 > DX_MAX_INDICES) flush();
  if (gRun.goodVertNo + 3 > DX_MAX_VERTICES) {
    flush();
    newNumbering();
  }
  for (int32_t i : idx) {
    if (gRecordRun[i] == gRun.number) continue;
    writeRecord(vertices[i], &dxVertices[gRun.goodVertNo]);
    dxVertexMap[i] = static_cast<uint32_t>(gRun.goodVertNo++);
    gRecordRun[i] = gRun.number;
  }
  if (gRun.style & ANIMAT_ROAD_TEXTURED) {
    const int slot = textureSlotOf(texture, static_cast<int>(gAnimatTextureFrame));
    if (slot != gRun.slot) {
      flush();
      const uint32_t h = (slot >= 0 && slot < DX_TEXTURE_SLOTS) ? dxTextureHandles[slot] : 0;
      device->SetRenderState(PRS_TEXTUREHANDLE, h);
      gRun.slot = slot;
    }
  }
  for (int32_t i : idx) dxIndices[gRun.indNo++] = static_cast<uint16_t>(dxVertexMap[i]);
  ++gTrianglesPerFrame;
}

void animatRunEnd() {
  if (device && dxVertices) flush();
  if (!(gRun.style & ANIMAT_ROAD_TEXTURED)) return;
  lastTextureNo = gRun.slot;
}
