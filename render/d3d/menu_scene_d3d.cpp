// The menu scenes and the scene render of the Direct3D-style build: device states around the shared
// steps of the logos and the menu entries, scene meshes as transformed-and-lit vertices sent as indexed
// lists, one draw per run of one texture.
#include <cmath>

#include "core/startup.h"
#include "engine3d/menu_scene.h"
#include "engine3d/scene.h"
#include "render/d3d/dx_internal.h"

namespace {
PlatTLVertex gProjected[SCENE_PROJECTED_MAX];
uint32_t gProjectedStamp[SCENE_PROJECTED_MAX];
uint32_t gStamp = 0;
int gProjectedCount = 0;

uint32_t channel(float v) {
  const float c = 255.0f * v;
  if (!(c > 0.0f)) return 0;
  if (c >= 255.0f) return 255;
  return static_cast<uint32_t>(std::nearbyint(c));
}

// The scene states of the logos and the pointer: no blending, colours from the vertices, depth tested.
void solidSceneStates() {
  dxEndBlend();
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetRenderState(PRS_ZENABLE, 1);
}
}  // namespace

void transformSceneMesh(const SceneObject& object, const int32_t* faceList) {
  ++gStamp;
  gProjectedCount = 0;
  for (const int32_t* e = faceList; e[0] >= 0; e += 4) {
    for (int j = 1; j < 4; ++j) {
      const uint32_t id = static_cast<uint32_t>(e[j]);
      const uint32_t index = id & 0xFFFF;
      if (index >= static_cast<uint32_t>(SCENE_PROJECTED_MAX)) continue;
      if (static_cast<int>(index) + 1 > gProjectedCount) gProjectedCount = static_cast<int>(index) + 1;
      if (gProjectedStamp[index] == gStamp) continue;
      gProjectedStamp[index] = gStamp;
      const SceneVertex& v = sceneFaceVertex(object, id);
      float X[3];
      sceneCameraPoint(v, X);
      PlatTLVertex& t = gProjected[index];
      sceneScreenPoint(X, &t.sx, &t.sy);
      t.rhw = 1.0f / X[2];
      t.sz = X[2] * dxZmul * dx_new_zmult;
      // The lit colour, opaque; the vertex's own alpha is not used.
      t.color = 0xFF000000u | channel(v.r) << 16 | channel(v.g) << 8 | channel(v.b);
      t.specular = 0;
      t.tu = v.u;
      t.tv = v.v;
    }
  }
}

void drawSceneMesh(const int32_t* faceList) {
  if (!device || faceList[0] < 0) return;
  dxFlushTriangles();
  int pending = 0;
  // A refused list is reported: a menu scene that silently goes missing is a fault nobody would find.
  auto flush = [&]() {
    if (pending > 0)
      checkDxResult(device->DrawIndexedPrimitive(gProjected, gProjectedCount, dxIndices, pending), "render", __LINE__,
                    "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX,projected,count,dxIndices,n,"
                    "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)");
    pending = 0;
  };
  for (const int32_t* e = faceList; e[0] >= 0; e += 4) {
    const int slot = sceneFaceSlot(e[0]);
    if (slot != lastTextureNo) {
      flush();
      static constexpr DxCallSite SITE{"render", 145, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"};
      checkDxResultAt(device->SetRenderState(PRS_TEXTUREHANDLE, slot < DX_TEXTURE_SLOTS ? dxTextureHandles[slot] : 0), SITE);
      lastTextureNo = slot;
    }
    const uint16_t a = static_cast<uint16_t>(e[1] & 0xFFFF), b = static_cast<uint16_t>(e[2] & 0xFFFF),
                   c = static_cast<uint16_t>(e[3] & 0xFFFF);
    if (a >= gProjectedCount || b >= gProjectedCount || c >= gProjectedCount) continue;
    // A run longer than the index buffer goes out in pieces.
    if (pending + 3 > DX_MAX_INDICES) flush();
    dxIndices[pending++] = a;
    dxIndices[pending++] = b;
    dxIndices[pending++] = c;
  }
  flush();
}

void drawMenuLogos(int a, int b, int /*c*/, float zoom) {
  if (!menuLogosReady()) return;
  const int frame = gFrameCounter + a + b;
  solidSceneStates();
  menuDrawLogoA(frame, zoom);
  menuSetLogoBTransform(zoom);
  // The fire: additive, flat, coloured by the constant, not written into the depth buffer.
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0xFF808080u);
  dxBeginAdditive();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  const bool fire = menuDrawLogoFire(frame);
  // The rest of logo b is drawn over everything drawn before.
  clearDepth();
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxEndBlend();
  if (fire) menuDrawLogoBRest(frame);
  setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
  dxForgetEngineState();
}

void drawMenuTrumna(int x, int y, int highlighted, const char* text, float scale) {
  if (scale < 0.01f || !menuEntryReady(highlighted)) return;
  const int frame = gFrameCounter + x + y;
  solidSceneStates();
  menuDrawEntry(x, y, highlighted, scale, frame);
  // The letters: additive, flat, coloured by the constant, without a depth test.
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxBeginAdditive();
  dxSetConstantColor(0xFFFFFFFFu);
  if (!highlighted) dxSetConstantColor(0xFF808080u);
  dxSetRenderState(PRS_ZENABLE, 0);
  menuDrawInscription(text, highlighted, frame, false);
  solidSceneStates();
  dxForgetEngineState();
}
