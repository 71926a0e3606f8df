// The Direct3D-style build's side of the screens outside the battle: the menus' translucent rectangles
// through the device, the live level behind the menus, the screens' scene brackets and their states.
#include "frontend/editor/editor.h"
#include "engine3d/render_counters.h"
#include "render/d3d/dx_internal.h"

#include <cmath>

namespace {
// Whether the open scene is the screen's own (the game frame may have left one open, which the screen
// then draws into without closing it).
bool gScreenSceneOwned = false;

void rs(uint32_t state, uint32_t value) { DX_CHECK(dxSetRenderState(state, value)); }
}  // namespace

bool drawScreenRect(float left, float top, float right, float bottom, uint32_t argb) {
  if (!device) return true;
  rs(PRS_ZENABLE, 0);
  dxAlphaFromConstant();
  dxBeginAlphaBlend();
  // The stippled fall-back has one strength: half.
  uint32_t colour = argb;
  if (dxStippledAlpha) colour = (colour & 0x00FFFFFFu) | 0x80000000u;
  dxColorAlpha = colour & 0xFF000000u;
  dxVertexColor = colour;
  dxColorBase = colour & ~dxColorMask;
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  rs(PRS_TEXTUREHANDLE, 0);
  lastTextureNo = -1;
  // The rectangle covers the pixels from the rounded left/top to the rounded right/bottom inclusive, as
  // the software build's blend does.
  const float x0 = static_cast<float>(std::lrint(left)), y0 = static_cast<float>(std::lrint(top));
  const float x1 = static_cast<float>(std::lrint(right)) + 1.0f, y1 = static_cast<float>(std::lrint(bottom)) + 1.0f;
  PlatTLVertex v[4] = {};
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    v[i].sx = xs[i];
    v[i].sy = ys[i];
    v[i].sz = 0.0f;
    v[i].rhw = 1.0f;
    v[i].color = dxVertexColor;
  }
  dxUseQuadIndices();
  if (x1 > x0 && y1 > y0) DX_CHECK(device->DrawIndexedPrimitive(v, 4, indices, currIndexNo));
  rs(PRS_ZENABLE, 1);
  dxEndBlend();
  dxForgetEngineState();
  return true;
}

bool menuBackdropShowsScene() { return device != nullptr; }

int beginScreenScene() {
  gScreenSceneOwned = false;
  if (!device) return 0;
  if (!gAppActive) {
    noFocus = true;
    return 0;
  }
  if (noFocus) return 0;
  const int32_t r = device->BeginScene();
  if (r != PDD_OK && r != PD3DERR_SCENE_IN_SCENE) return 0;
  gScreenSceneOwned = r == PDD_OK;
  if (gScreenSceneOwned) dxSceneOpen = true;
  // The 3D pass: colours from the vertices, smooth shading, depth tested and written, no blending.
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  rs(PRS_ZWRITEENABLE, 1);
  rs(PRS_ZENABLE, 1);
  dxEndBlend();
  dxForgetEngineState();
  return 1;
}

void endScreenScene() {
  if (!device) return;
  dxEndBlend();
  // The 2D pass that follows reads a plain white constant (half strength under the stippled fall-back).
  if (dxStippledAlpha) {
    dxVertexColor = 0x80FFFFFFu;
    dxColorAlpha = 0x80000000u;
    dxColorBase = ~dxColorMask & 0x80FFFFFFu;
  } else {
    dxVertexColor = 0xFFFFFFFFu;
    dxColorAlpha = 0xFF000000u;
    dxColorBase = ~dxColorMask;
  }
  dxForgetEngineState();
  if (gScreenSceneOwned) endScene();
  gScreenSceneOwned = false;
}

// The help box is written black into the locked frame, under the help text.
bool editorHelpBoxOpaque() { return true; }
// Without a scene the chooser's pass returns at once, as the next pass tries the scene again.
bool tileChooserPresentsWithoutScene() { return false; }
// The editor's passes go through the engine's state word here. Each chooser square counts its two
// triangles itself (the device's triangle call counts none), drawn or not.
void beginEditorPass(EditorPass pass) {
  if (pass == EditorPass::ChooserEntry) gTrianglesPerFrame += 2;
}
void endEditorPass(EditorPass) {}
void relockFrameForCaller() { lockFrame(); }

void resetBlackoutState() {
  gConstantColor = 0xFFFFFFFFu;
  gRenderState &= ~0xFF00u;
  if (!device) return;
  // The device's own white: colour from the constant, flat, no blending (half strength when stippled).
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0xFFFFFFFFu);
  dxEndBlend();
  dxForgetEngineState();
}

// The white constant of the 2D pass (the colour mask left as it is), then no blending and no depth test;
// lockFrame refuses the frame while the program is in the background.
int beginFileListFrame() {
  if (!device) return 1;
  // Half strength under the stippled fall-back.
  dxSetConstantColor(0xFFFFFFFFu);
  dxEndBlend();
  rs(PRS_ZENABLE, 0);
  dxForgetEngineState();
  return 1;
}
