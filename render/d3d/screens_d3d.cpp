// The Direct3D-style build's side of the screens outside the battle: the menus' translucent rectangles
// as flat faces before a camera of their own, the live level behind the menus, the screens' scene brackets and their states.
#include "frontend/editor/editor.h"
#include "engine3d/menu_scene.h"
#include "engine3d/render_counters.h"
#include "frontend/menu.h"
#include "render/d3d/dx_internal.h"
#include "render/d3d/ground_d3d.h"
#include "ui/gameplay.h"

#include <cmath>

namespace {
// Whether the screen opened the device's scene (and so ends it).
bool gScreenSceneOwned = false;

// Render states go unchecked: a refused one leaves the picture slightly off, not missing.
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }
}  // namespace

bool drawScreenRect(float left, float top, float right, float bottom, uint32_t argb) {
  if (!device) return true;
  // The panel lies in the world before a camera of its own (angles 0, 120 units back), at depth 10;
  // the rect_* adjustables carry a pixel of the 640x480 menu to that plane.
  beginMenuPanel(left, top, right, bottom, rect_x_scale, rect_x_start, rect_y_scale, rect_y_start);
  // Over everything drawn so far whatever its depth, blended by the constant's alpha, flat and untextured.
  rs(PRS_ZENABLE, 0);
  // The filtering and mip-mapping settings go to the device in a scene of their own; inside the menu
  // frame's open scene that scene is refused and nothing is sent.
  flushRenderState();
  dxAlphaFromConstant();
  dxBeginAlphaBlend();
  // The stippled fall-back has one strength: half.
  dxSetConstantColor(argb);
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  rs(PRS_TEXTUREHANDLE, 0);
  lastTextureNo = -1;
  dxWithOwnStates([] { drawMenuPanelFaces(1); });
  flushRenderState();
  endMenuPanel();
  rs(PRS_ZENABLE, 1);
  dxEndBlend();
  dxForgetEngineState();
  return true;
}

bool menuBackdropShowsScene() { return device != nullptr; }

namespace {
// The device's scene, opened while the program has the focus; no state is set.
bool openScreenScene() {
  gScreenSceneOwned = false;
  if (!device) return false;
  if (!gAppActive) {
    noFocus = true;
    return false;
  }
  if (noFocus) return false;
  // A refused scene (one already open among them) draws nothing 3D this frame.
  if (device->BeginScene() != PDD_OK) return false;
  gScreenSceneOwned = true;
  dxSceneOpen = true;
  return true;
}
}  // namespace

// The editor's frame, its tile preview and the choosers open the scene and set nothing: their own
// steps set the states they draw in.
int beginScreenScene() { return openScreenScene() ? 1 : 0; }

// The outer pass's scene holds for a nested one; the menu frame sets its 3D pass's states before its
// backdrop (menuBackdropStates).
void nestedScreenScene(bool) {}

namespace {
// Leaves the 3D pass's states for the 2D pass that follows, which reads a plain white constant (half
// strength under the stippled fall-back).
void screenPassTo2d() {
  dxEndBlend();
  dxSetConstantColor(0xFFFFFFFFu);
  dxForgetEngineState();
}
}  // namespace

void endScreenScene() {
  if (device && gScreenSceneOwned) endScene();
  gScreenSceneOwned = false;
}

int beginScreenSceneBare() { return beginScreenScene(); }
void endScreenSceneBare() { endScreenScene(); }

// The corner preview draws in the flat state, colours from the constant, that the editor frame's 3D part
// left, and leaves it so.
int beginTilePreviewScene() { return beginScreenScene(); }
void endTilePreviewScene() { endScreenScene(); }

namespace {
// Whether the outermost menu frame opened the scene it closes after its 2D pass; kept apart from the
// screens' own flag, which a screen drawn from within the 2D pass would take over.
bool gMenuSceneOwned = false;
}  // namespace

void endMenu3dPass(bool outermost) {
  if (!device) return;
  screenPassTo2d();
  if (outermost) {
    gMenuSceneOwned = gScreenSceneOwned;
    gScreenSceneOwned = false;
  }
}

void endMenuScene(bool outermost) {
  if (!outermost) return;
  if (gMenuSceneOwned && device) endScene();
  gMenuSceneOwned = false;
}
// Every menu frame, a nested one too, prepares its 3D pass once the camera has moved: colours from the
// vertices, smooth shading, depth written and tested, no blending.
void menuBackdropStates() {
  if (!device) return;
  dxFlushTriangles();
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  rs(PRS_ZWRITEENABLE, 1);
  rs(PRS_ZENABLE, 1);
  dxEndBlend();
  dxForgetEngineState();
}

void menuObjectDrawn() {
  if (!device) return;
  dxFlushTriangles();
  rs(PRS_ZENABLE, 1);
  dxEndBlend();
  dxForgetEngineState();
}

// The help box is written black into the locked frame, under the help text.
bool editorHelpBoxOpaque() { return true; }
bool tilePreviewNeedsTheLock() { return true; }
// The tile quad divides the coordinates by the slots' scale, 256.
float tileCornerScale() { return 256.0f / 64.0f; }
// The floor's own normalised sets, in texels of the 64-texel tile.
const float (*tileOrientationCorners(int orientation))[2] {
  static float texels[16][4][2];
  static bool built = false;
  if (!built) {
    for (int set = 0; set < 16; ++set)
      for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 2; ++axis) texels[set][k][axis] = dxTileRotationUV(set)[k][axis] * 64.0f;
    built = true;
  }
  return texels[orientation & 15];
}
// The chooser's quad maps the whole texture itself.
bool tileChooserCornersFixed() { return true; }
bool editorFrameWithoutSceneCounts() { return true; }
// Without a scene the chooser's pass returns at once, as the next pass tries the scene again.
bool tileChooserPresentsWithoutScene() { return false; }
// Animated tile numbers resolve as the ground resolves them.
bool tileChooserAnimatesByTextureTable() { return true; }
bool tilePreviewAnimatesByTextureTable() { return true; }
// The editor's passes go through the engine's state word here.
namespace {
// The marks draw under the states set here, coloured by the build's constant, the engine's word left
// untranslated until the pass ends.
void keepPassStates() {
  dxFlushTriangles();
  dxKeepDeviceStates = true;
  dxColourFromConstant = true;
}
void endPassStates() {
  dxFlushTriangles();
  dxKeepDeviceStates = false;
  dxColourFromConstant = false;
  dxForgetEngineState();
}
}  // namespace

// The editor's set-up turns the depth test and depth writes on. The level's passes start with the depth
// test on, no colour key, no blend, red, green and blue from a white constant and flat shading (the
// ground's passes then set their own). The selected light's own marker is blended at half alpha, the
// alpha from the constant (half also under the stippled fall-back); the cell markers lie over
// everything, white, opaque, neither depth tested nor written; the obstacles are depth tested,
// Gouraud shaded, their colours from the vertices (depth writes on and no blend, as the liquids leave them). The obstacle chooser's models are depth tested. The tile chooser's squares are flat and
// unblended under a constant of half-alpha white; the help panel's box, filled into the locked frame, is
// bracketed by the half-white alpha blend (which does not touch the frame's pixels). The other passes
// need nothing of their own here.
void beginEditorPass(EditorPass pass) {
  if (!device) return;
  if (pass == EditorPass::Start) {
    rs(PRS_ZENABLE, 1);
    rs(PRS_ZWRITEENABLE, 1);
  } else if (pass == EditorPass::SceneDepth) {
    dxFlushTriangles();
    rs(PRS_ZENABLE, 1);
  } else if (pass == EditorPass::Scene) {
    dxFlushTriangles();
    rs(PRS_COLORKEYENABLE, 0);
    dxEndBlend();
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxSetConstantColor(0xFFFFFFFFu);
    dxForgetEngineState();
  } else if (pass == EditorPass::ObstacleChooser) {
    rs(PRS_ZENABLE, 1);
  } else if (pass == EditorPass::Obstacles) {
    // The ground and the liquids leave depth writes on and no blend; the depth test goes on again.
    dxFlushTriangles();
    rs(PRS_ZENABLE, 1);
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
    // Outside the lights mode the obstacles' lit faces take their alpha from a constant of alpha 0, as
    // the editor's own constant says; the scene's white would make them opaque.
    if (!gEditorLightMode) dxSetConstantColor(0x00FFFFFFu);
    dxForgetEngineState();
  } else if (pass == EditorPass::RangeMarker) {
    keepPassStates();
    dxAlphaFromConstant();
    dxSetConstantColor(0x80FFFFFFu);
    dxBeginAlphaBlend();
  } else if (pass == EditorPass::ChooserTiles) {
    dxFlushTriangles();
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxEndBlend();
    dxSetConstantColor(0x80FFFFFFu);
  } else if (pass == EditorPass::HelpBox) {
    dxAlphaFromConstant();
    dxSetConstantColor(0x80FFFFFFu);
    dxBeginAlphaBlend();
  } else if (pass == EditorPass::CellMarkers) {
    keepPassStates();
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxSetConstantColor(0xFFFFFFFFu);
    dxEndBlend();
    rs(PRS_ZWRITEENABLE, 0);
    rs(PRS_ZENABLE, 0);
  }
}

// The level's passes end flat with no colour channel from the vertices (the frame leaves the device so,
// the depth test on); the obstacle chooser's end with the depth test off, for its 2D pass.
void endEditorPass(EditorPass pass) {
  if (!device) return;
  if (pass == EditorPass::Scene) {
    dxFlushTriangles();
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxForgetEngineState();
  } else if (pass == EditorPass::ObstacleChooser) {
    dxFlushTriangles();
    rs(PRS_ZENABLE, 0);
  } else if (pass == EditorPass::Obstacles) {
    dxFlushTriangles();
    dxForgetEngineState();
  } else if (pass == EditorPass::RangeMarker) {
    dxFlushTriangles();
    dxEndBlend();
    endPassStates();
  } else if (pass == EditorPass::ChooserTiles || pass == EditorPass::HelpBox) {
    dxFlushTriangles();
    dxEndBlend();
  } else if (pass == EditorPass::CellMarkers) {
    dxFlushTriangles();
    rs(PRS_ZWRITEENABLE, 1);
    rs(PRS_ZENABLE, 1);
    dxEndBlend();
    endPassStates();
  }
}
// A tile's square: one quad of four screen vertices in white of alpha 0; the chooser maps the whole
// texture on it, each square with the blend off (its pass set the flat constant colour), the corner
// preview the orientation's coordinates in the state the editor frame left. A refused selection or draw
// reports from the editor's module of the square (the chooser's own).
bool drawOwnTileQuad(const float x[4], const float y[4], const float uv[4][2], int slot, bool animated,
                     bool chooser) {
  if (!device) return true;
  dxFlushTriangles();
  if (chooser) dxEndBlend();
  const char* file = chooser ? "..\\editor2.cpp" : "..\\editor.cpp";
  dxSelectTextureAt(slot, DxCallSite{file, __LINE__,
                                     animated ? DX_ANIMATED_SELECTION_TEXT
                                              : "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txtNo])"});
  static const float whole[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  PlatTLVertex v[4];
  for (int k = 0; k < 4; ++k) {
    // The engine's coordinates are in units of the slot's scale, 256 for every slot here.
    const float u = chooser ? whole[k][0] : uv[k][0] * (1.0f / 256.0f);
    const float t = chooser ? whole[k][1] : uv[k][1] * (1.0f / 256.0f);
    v[k] = PlatTLVertex{x[k], y[k], 0.0f, 1.0f, 0x00FFFFFFu, 0, u, t};
  }
  gTrianglesPerFrame += 2;
  dxUseQuadIndices();
  if (!calc_only) {
    const int32_t result = device->DrawIndexedPrimitive(v, 4, indices, currIndexNo);
    checkDxResultAt(result, DxCallSite{file, __LINE__, DX_QUAD_DRAW_TEXT});
  }
  // The engine's next triangles set their states afresh.
  dxForgetEngineState();
  return true;
}

void relockFrameForCaller() { lockFrame(); }
int lockFrameForFileList() { return lockFrameMode(0); }

// The next transparent and additive passes take the new fall-back; nothing is shown.
void blendingModeKey() { blending_mode = (blending_mode + 1) & 3; }

void resetBlackoutState() {
  // The engine's word keeps no blend the intro's drawing left for the models drawn after it.
  gRenderState &= ~0xFF00u;
  if (!device) return;
  // The device's own white: colour from the constant, flat, no blending (half strength when stippled).
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0xFFFFFFFFu);
  dxEndBlend();
  // The blend state just sent counts as the word's, but the depth states were never set for it: the
  // next engine draw sets them afresh.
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
  // The depth test off is no state of the engine's word: the next engine draw sets its states afresh.
  dxForgetEngineState();
  return 1;
}
