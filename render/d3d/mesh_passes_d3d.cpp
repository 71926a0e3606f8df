// The static meshes' steps of the Direct3D-style build. A mesh wholly inside the view is written straight
// into dxVertices, one record per vertex its front faces use, and drawn as indexed lists, one per run of
// faces of one texture. A blended mesh sets its constant colour and the transparent blend itself and ends
// the blend after it; an opaque mesh sets no state but the texture handle; both draw under the depth
// states their caller set, the engine's word not turned into states meanwhile.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/startup.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_types.h"
#include "engine3d/pixel_format.h"
#include "engine3d/render_counters.h"
#include "render/d3d/dx_internal.h"

namespace {
// One wholly-inside drawing. The mesh drawing numbers its records in the order its faces meet the
// vertices; the pass drawing puts mesh vertex i in record i and draws over the mesh's vertex count.
struct Direct {
  bool byNumber = false;
  int vertexCount = 0;  // the pass drawing's records in every draw
  int goodVertNo = 0;   // the mesh drawing's records written
  int indNo = 0;        // indices waiting in dxIndices
  int slot = -1;        // the texture the device holds
  uint32_t numbering = 0;
  // The pass drawing's texture-coordinate pairs, registered with the mesh (null: the vertices' own).
  const float* pairs = nullptr;
  // The places a refused texture change or draw reports from: the drawing's own (render/mesh_passes.cpp).
  const DxCallSite* select = nullptr;
  const DxDrawSite* calls = nullptr;
};
Direct gDirect;
// The numbering in which each mesh vertex got its record.
std::vector<uint32_t> gRecordNumbering;
// Each mesh vertex's record in dxVertices, as large as the mesh (a mesh may have more vertices than
// dxVertexMap holds).
std::vector<uint32_t> gRecordOf;

void newNumbering() {
  gDirect.goodVertNo = 0;
  // After 2^32 numberings an old entry could match again: start them all afresh.
  if (++gDirect.numbering == 0) {
    std::fill(gRecordNumbering.begin(), gRecordNumbering.end(), 0u);
    gDirect.numbering = 1;
  }
}

void flush(bool atChange) {
  const int n = gDirect.indNo;
  gDirect.indNo = 0;
  if (n <= 0) return;
  const int records = gDirect.byNumber ? gDirect.vertexCount : gDirect.goodVertNo;
  const int32_t result = device->DrawIndexedPrimitive(dxVertices, records, dxIndices, n);
  const DxDrawSite* site = gDirect.calls;
  if (site) checkDxResult(result, site->file, atChange ? site->changeLine : site->lastLine, site->text);
  else DX_CHECK_TEXT(result, "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,goodVertNo,"
                             "dxIndices,indNo,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)");
}

uint32_t channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(std::lrint(v));
}

// A projected, lit vertex as a record: its lit colour alone with alpha 0, blended or stippled alike.
void writeRecord(const Vertex& v, PlatTLVertex* out) {
  dxConvertVertex(*reinterpret_cast<const GrVertex*>(&v.sx), out);
  out->color = channel(v.r) << 16 | channel(v.g) << 8 | channel(v.b);
}

void directFace(const Face& f, Vertex* vertices) {
  if (gTriangleObserver) gTriangleObserver(vertices[f.a], vertices[f.b], vertices[f.c]);
  const int32_t corners[3] = {f.a, f.b, f.c};
  // A mesh of more vertices than dxVertices holds (only one built in code can be) goes out in pieces.
  if (!gDirect.byNumber && gDirect.goodVertNo + 3 > DX_MAX_VERTICES) {
    flush(false);
    newNumbering();
  }
  for (int32_t i : corners) {
    uint32_t& numbering = gRecordNumbering[static_cast<size_t>(i)];
    if (numbering == gDirect.numbering) continue;
    numbering = gDirect.numbering;
    const int record = gDirect.byNumber ? i : gDirect.goodVertNo++;
    writeRecord(vertices[i], &dxVertices[record]);
    if (gDirect.pairs) {
      dxVertices[record].tu = gDirect.pairs[2 * static_cast<size_t>(i)];
      dxVertices[record].tv = gDirect.pairs[2 * static_cast<size_t>(i) + 1];
    }
    gRecordOf[static_cast<size_t>(i)] = static_cast<uint32_t>(record);
  }
  const int slot = textureSlotOf(f.texture, gFrameCounter >> 1);
  if (slot != gDirect.slot) {
    flush(true);
    gDirect.slot = slot;
    // A slot outside the table sends no texture.
    const uint32_t handle = slot >= 0 && slot < DX_TEXTURE_SLOTS ? dxTextureHandles[slot] : 0;
    const int32_t result = device->SetRenderState(PRS_TEXTUREHANDLE, handle);
    if (gDirect.select) checkDxResultAt(result, *gDirect.select);
    else DX_CHECK_TEXT(result, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[slot])");
  }
  // A run of one texture longer than dxIndices goes out in pieces.
  if (gDirect.indNo + 3 > DX_MAX_INDICES) flush(false);
  for (int32_t i : corners) dxIndices[gDirect.indNo++] = static_cast<uint16_t>(gRecordOf[static_cast<size_t>(i)]);
  ++gTrianglesPerFrame;
}

void drawDirect(MeshObject& mesh, bool pass) {
  if (!device || !dxVertices) return;
  dxFlushTriangles();
  gDirect.byNumber = pass && mesh.vertexCount <= DX_MAX_VERTICES;
  gDirect.vertexCount = mesh.vertexCount;
  // A mesh placed since the level's meshes were registered has no pairs: its vertices' own coordinates.
  gDirect.pairs = pass && mesh.pairsRegistered ? mesh.texels : nullptr;
  gDirect.indNo = 0;
  gDirect.slot = lastTextureNo;
  gDirect.select = gTextureSelectionSite;
  gDirect.calls = gDrawSite;
  if (gRecordNumbering.size() < static_cast<size_t>(mesh.vertexCount))
    gRecordNumbering.resize(static_cast<size_t>(mesh.vertexCount), 0u);
  if (gRecordOf.size() < static_cast<size_t>(mesh.vertexCount)) gRecordOf.resize(static_cast<size_t>(mesh.vertexCount), 0u);
  newNumbering();
  drawWholeMesh(mesh, pass, directFace);
  flush(false);
  lastTextureNo = gDirect.slot;
}

// The blended mesh's state and the depth states: a mesh draws under those its caller set, and the
// engine's word is not turned into states meanwhile.
bool gKeepBefore = false;
}  // namespace

void beginMeshDrawing(bool blended, bool pass) {
  dxFlushTriangles();
  gKeepBefore = dxKeepDeviceStates;
  dxKeepDeviceStates = true;
  if (!blended) return;
  if (!pass) {
    // The lit colour's channels with the constant's alpha: white at alpha 0 (half under stippling).
    dxAlphaFromConstant();
    dxSetConstantColor(0x00FFFFFFu);
  } else {
    // The lit colour's channels, Gouraud-shaded, in the blended obstacles' grey (held to 0..255).
    dxRgbFromVertices();
    dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
    dxColorMask = 0x00FFFFFFu;
    dxRgbFromVertices();
    const uint32_t level = static_cast<uint32_t>(std::clamp(blended_obstacle_intensity, 0, 255));
    dxSetConstantColor(0xFF000000u | level << 16 | level << 8 | level);
  }
  dxBeginTransparent();
}

void drawWholeMeshRoad(MeshObject& mesh, bool pass) { drawDirect(mesh, pass); }

void endMeshDrawing(bool blended) {
  if (blended) {
    dxEndBlend();
    // The next drawing by the engine's word sets its blend again, whatever word the mesh's blend marked.
    dxForgetEngineState();
  }
  dxKeepDeviceStates = gKeepBefore;
}
