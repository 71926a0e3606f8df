// Drawing through the Direct3D-style device: triangles queued as transformed-and-lit vertices and sent
// as indexed lists, face lists emitted in runs of one texture.
#include "render/device_hooks.h"
#include "render/d3d/dx_internal.h"

#include "core/log.h"
#include "logic/effect_look.h"
#include "engine3d/texture_slots.h"
#include "render/render_state.h"

#include <cmath>

uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
int currIndexNo = 6;

void dxUseQuadIndices() {
  static const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) indices[i] = quad[i];
  currIndexNo = 6;
}

namespace {
int gQueuedVertices = 0;
int gQueuedIndices = 0;
// The place of the queue's first triangle: a refused draw of the batch reports from there.
const DxDrawSite* gBatchSite = nullptr;
// A batch queued where no drawing module names its place reports from here.
constexpr DxDrawSite QUEUE_SITE{DX_SOURCE_PATH, __LINE__, __LINE__,
                                "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,goodVertNo,"
                                "dxIndices,indNo,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"};

// Draws the queue; a texture change is what asked for it when textureChange is set.
void flushQueue(bool textureChange) {
  if (gQueuedIndices > 0 && device) {
    const DxDrawSite* site = gBatchSite ? gBatchSite : &QUEUE_SITE;
    const bool atChange = textureChange && gBatchSite && gBatchSite == gDrawSite;
    const int32_t result = device->DrawIndexedPrimitive(dxVertices, gQueuedVertices, dxIndices, gQueuedIndices);
    gQueuedVertices = 0;
    gQueuedIndices = 0;
    gBatchSite = nullptr;
    checkDxResult(result, site->file, atChange ? site->changeLine : site->lastLine, site->text);
  }
  gQueuedVertices = 0;
  gQueuedIndices = 0;
  gBatchSite = nullptr;
}

// The first triangle of a batch names its place.
void noteBatchSite() {
  if (gQueuedIndices == 0) gBatchSite = gDrawSite;
}
// The engine's render-state word last turned into device states (all ones: none yet).
uint32_t gAppliedState = 0xFFFFFFFFu;

uint32_t byteOf(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(std::lrint(v));
}

// The looks that change how a translucent word becomes device states, as a code in the key's bits 24-29.
uint32_t lookCode(uint32_t s) {
  const EffectLook look = dxEffectLook();
  // The oil can is opaque: its own code, so the depth writes it leaves alone are never taken for the
  // plain word's.
  if (look == EffectLook::Solid) return static_cast<uint32_t>(look) + 1;
  if (!(s & RS_TRANSLUCENT)) return 0;
  switch (look) {
    case EffectLook::ScreenGlow:
      if (!(s & RS_ADDITIVE)) return 0;
      [[fallthrough]];
    case EffectLook::KeyedGlow:
    case EffectLook::Debris:
    case EffectLook::AddedKeepDepth:
    case EffectLook::Body: return static_cast<uint32_t>(look) + 1;
    default: return 0;
  }
}

// The engine's word with the looks that change its translation.
uint32_t engineKey(uint32_t s) {
  return s | lookCode(s) << 24;
}

// The states drawing code sets for itself that the engine's word also speaks of.
bool wordState(uint32_t state) {
  switch (state) {
    case PRS_ZENABLE:
    case PRS_ZWRITEENABLE:
    case PRS_ALPHABLENDENABLE:
    case PRS_SRCBLEND:
    case PRS_DESTBLEND:
    case PRS_COLORKEYENABLE:
    case PRS_STIPPLEDALPHA: return true;
    default: return false;
  }
}

// The software renderer's state word in device states: depth use, blending, the constant alpha. Only a
// word that changed since the device's depth and blend states were last set is turned into states: the
// shared effect code describes its states in the word, while drawing that set the device states itself
// (as the model renderers' callers do) keeps them for the models it draws. Under a look:
// - screen glow: the transparent blend in place of the additive one;
// - keyed glow (the infector's trail): the transparent blend with black keyed out, the key left on after;
// - debris (a robot's flying parts): blended by their alpha;
// - added, keeping depth (the nitrogen grenade): additive, depth writes as the pass has them;
// - body (a rocket's body drawn by the word): opaque, without depth writes;
// - solid (the oil can): opaque, depth writes as the drawing before it left them.
void applyEngineState(uint32_t s) {
  const uint32_t key = engineKey(s);
  if (dxKeepDeviceStates || key == gAppliedState) return;
  gAppliedState = key;
  const uint32_t look = key >> 24 & 0x3Fu;
  const auto is = [look](EffectLook l) { return look == static_cast<uint32_t>(l) + 1; };
  const uint32_t mode = s & 0xFF;
  dxSetRenderState(PRS_ZENABLE, mode == RS_GROUND ? 0 : 1);
  const bool translucent = (s & RS_TRANSLUCENT) != 0;
  if (!is(EffectLook::AddedKeepDepth) && !is(EffectLook::Solid))
    dxSetRenderState(PRS_ZWRITEENABLE,
                     (dxNoDepthWrites || mode == RS_GROUND || mode == RS_LIQUID || translucent) ? 0 : 1);
  if (is(EffectLook::ScreenGlow)) dxBeginTransparent();
  else if (is(EffectLook::KeyedGlow)) {
    dxBeginTransparent();
    dxSetColorKey();
    dxSetRenderState(PRS_COLORKEYENABLE, 1);
  } else if (is(EffectLook::Debris)) dxBeginAlphaBlend();
  else if (is(EffectLook::AddedKeepDepth)) dxBeginAdditive();
  else if (is(EffectLook::Body) || is(EffectLook::Solid)) dxEndBlend();
  else if (translucent && (s & RS_ADDITIVE)) dxBeginAdditive();
  else if (translucent || mode == RS_LIQUID) dxBeginAlphaBlend();
  else dxEndBlend();
}
}  // namespace

bool dxKeepDeviceStates = false;
bool dxColourFromConstant = false;
bool dxLitFromConstant = false;

int32_t dxSetRenderState(uint32_t state, uint32_t value) {
  if (!device) return PDD_OK;
  flushQueue(state == PRS_TEXTUREHANDLE);
  if (wordState(state)) gAppliedState = engineKey(gRenderState);
  return device->SetRenderState(state, value);
}

void dxFlushTriangles() { flushQueue(false); }

void drawSiteChanging() { dxFlushTriangles(); }

void dxForgetEngineState() { gAppliedState = 0xFFFFFFFFu; }

void dxApplyEngineState() { applyEngineState(gRenderState); }

void dxConvertVertex(const GrVertex& g, PlatTLVertex* v) {
  v->sx = g.x;
  v->sy = g.y;
  v->rhw = g.oow;
  // The engine's 1/w is 12 over the view depth; the depth buffer holds the view depth scaled. A 1/w of 0
  // (a depth without end) is the far end of the depth range rather than a division by zero.
  v->sz = g.oow != 0.0f ? (12.0f / g.oow) * dxZmul : 1.0f;
  const uint32_t alpha = gAlphaIntensity ? byteOf(g.a) << 24 : dxColorAlpha();
  v->color = alpha | byteOf(g.r) << 16 | byteOf(g.g) << 8 | byteOf(g.b);
  // Half alpha under the stippled fall-back, as the constant-colour steps give it.
  if (dxColourFromConstant) v->color = dxConstantColour();
  v->specular = 0;
  // The engine's texture coordinates are in units of the slot's scale, 256 for every slot here.
  v->tu = g.tmuvtx[0].sow * (1.0f / 256.0f);
  v->tv = g.tmuvtx[0].tow * (1.0f / 256.0f);
}

void dxQueueTriangles(const PlatTLVertex* v, int vertexCount, const uint16_t* idx, int indexCount) {
  if (!device || !dxVertices || vertexCount <= 0 || indexCount <= 0) return;
  if (vertexCount > DX_MAX_VERTICES || indexCount > DX_MAX_INDICES) return;
  if (gQueuedVertices + vertexCount > DX_MAX_VERTICES || gQueuedIndices + indexCount > DX_MAX_INDICES)
    dxFlushTriangles();
  noteBatchSite();
  for (int i = 0; i < vertexCount; ++i) dxVertices[gQueuedVertices + i] = v[i];
  for (int i = 0; i < indexCount; ++i) {
    if (idx[i] >= vertexCount) continue;
    dxIndices[gQueuedIndices++] = static_cast<uint16_t>(gQueuedVertices + idx[i]);
  }
  gQueuedVertices += vertexCount;
}

void drawTriangle(GrVertex* a, GrVertex* b, GrVertex* c) {
  if (!device || !dxVertices) return;
  applyEngineState(gRenderState);
  if (gQueuedVertices + 3 > DX_MAX_VERTICES || gQueuedIndices + 3 > DX_MAX_INDICES) dxFlushTriangles();
  noteBatchSite();
  for (const GrVertex* g : {a, b, c}) {
    dxConvertVertex(*g, &dxVertices[gQueuedVertices]);
    dxIndices[gQueuedIndices++] = static_cast<uint16_t>(gQueuedVertices++);
  }
}

void dxEmitFaces(const DxFace* faces, int faceCount, int vertexCount, bool textured) {
  if (!device || !dxVertices || faceCount <= 0) return;
  if (vertexCount <= 0 || vertexCount > DX_MAX_VERTICES) {
    debugLog("dxEmitFaces: %d vertices do not fit the vertex buffer\n", vertexCount);
    return;
  }
  dxFlushTriangles();
  int cur = lastTextureNo;
  int pending = 0;
  // The clipped faces' lists are drawn here; a refused one is reported from here.
  auto draw = [&]() {
    if (pending > 0)
      DX_CHECK_TEXT(device->DrawIndexedPrimitive(dxVertices, vertexCount, dxIndices, pending),
                    "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,goodVertNo,dxIndices,"
                    "indNo,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)");
    pending = 0;
  };
  for (int i = 0; i < faceCount; ++i) {
    const DxFace& f = faces[i];
    if (f.v[0] >= vertexCount || f.v[1] >= vertexCount || f.v[2] >= vertexCount) continue;
    if (textured && f.slot != cur) {
      draw();
      const uint32_t h = (f.slot >= 0 && f.slot < DX_TEXTURE_SLOTS) ? dxTextureHandles[f.slot] : 0;
      device->SetRenderState(PRS_TEXTUREHANDLE, h);
      cur = f.slot;
    }
    // A run longer than the index buffer goes out in pieces.
    if (pending + 3 > DX_MAX_INDICES) draw();
    dxIndices[pending++] = f.v[0];
    dxIndices[pending++] = f.v[1];
    dxIndices[pending++] = f.v[2];
    ++gTrianglesPerFrame;
    ++gClippedTriangles;
  }
  draw();
  if (textured && cur != lastTextureNo) {
    lastTextureNo = cur;
  }
}

// Queued triangles are the device's business here: flushing sends them.
void flushSpans() { dxFlushTriangles(); }

void levelFogRead() {}
void setDisplayGamma(float) {}
// Filtering, mipmapping and the fill mode reach the device at start-up, before any key or menu flushes.
void startDeviceState() {
  resetViewportAndSlots();
  flushRenderState();
}
void suspendDevice(bool) {}
int bumpOptionValue() { return -1; }
void setBumpOption(int) {}
