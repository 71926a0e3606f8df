// The Glide-style build's side of the menus and the level editor: the menus' panels as flat faces before
// a camera of their own, blended on the board over everything, the live level behind the menus, the
// screens' 3D passes only while the program is active, the editor's help box written opaque into the locked frame, and the board
// state of the editor's own passes (the reach marker, the trigger cells' markers, the tile chooser).
#include <cmath>
#include <cstring>

#include "frontend/editor/editor.h"
#include "battlefield/grid.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/menu_scene.h"
#include "engine3d/render_counters.h"
#include "frontend/menu.h"
#include "render/glide/glide_internal.h"
#include "ui/view.h"

bool drawScreenRect(float left, float top, float right, float bottom, uint32_t argb) {
  if (!gGlide) return true;
  // The panel lies in the world before a camera of its own (angles 0, 120 units back), at depth 10;
  // the rect_* adjustables carry a pixel of the 640x480 menu to that plane.
  beginMenuPanel(left, top, right, bottom, rect_x_scale, rect_x_start, rect_y_scale, rect_y_start);
  // Over everything drawn so far whatever its depth; the panel writes no depth of its own, so the menu
  // objects drawn after it still stand on it. The caller's depth writes come back afterwards.
  const bool callerDepthWrites = gGlide->State().depthMask;
  gGlide->DepthBufferFunction(PGR_CMP_ALWAYS);
  gGlide->DepthMask(false);
  // The filtering and mip-mapping settings reach the board around every panel: that is how a change
  // made on the Display page takes effect at once.
  flushRenderState();
  glideConstantAlphaCombine();
  glideTransparentBlend();
  gGlide->ConstantColorValue(argb);
  glideFlatColorCombine();
  glideWithOwnState([] { drawMenuPanelFaces(); });
  flushRenderState();
  endMenuPanel();
  gGlide->DepthMask(callerDepthWrites);
  // The 3D reset: depth test less-than, opaque blend.
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  glideOpaqueBlend();
  return true;
}

bool gGlideMenuShowsLevel = true;

bool menuBackdropShowsScene() { return gGlide != nullptr && gGlideMenuShowsLevel; }

// In the background a screen's pass only presents: nothing is drawn, nothing advances.
int beginScreenSceneBare() { return gGlide && gAppActive ? 1 : 0; }

// The pass set its own states and leaves them as they are.
void endScreenSceneBare() {}

// The editor frame's scene: its ground pass sets the depth test and the rest of its start.
int beginScreenScene() { return beginScreenSceneBare(); }

// The editor frame's 3D part ends in the tinted combine its scene pass set last; the board is left so
// for the 2D pass and the tile preview (which sets its own state).
void endScreenScene() {}

namespace {
// A menu frame's 2D pass goes into the locked frame with the pixel pipeline off, after the opaque blend
// and a white constant.
void endMenuDrawing() {
  if (!gGlide) return;
  glideOpaqueBlend();
  gGlide->ConstantColorValue(0xFFFFFFFFu);
}
}  // namespace

// The live level behind a menu frame starts from vertex-coloured textures, depth written and tested
// less-than, opaque; the colour key is left as it stands (every keyed pass turns it off after itself).
void menuBackdropStates() {
  if (!gGlide) return;
  glideTexturedGouraudCombine();
  gGlide->DepthMask(true);
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  glideOpaqueBlend();
}

// A nested menu frame draws even in the background (its outer frame decided that); its backdrop sets the
// 3D states again.
void nestedScreenScene(bool begin) {
  if (!gGlide) return;
  if (!begin) endMenuDrawing();
}

// The menu frame leaves the pixel pipeline for its 2D pass; the board has no scene to close after it.
void endMenu3dPass(bool) { endMenuDrawing(); }
void endMenuScene(bool) {}
void menuObjectDrawn() {}

// 2D is written opaque into the locked frame here, so the box is black, not blended.
bool editorHelpBoxOpaque() { return true; }
// The corner preview is drawn after the frame's unlock whether the lock was taken or not, in the
// state the frame's 3D part left.
bool tilePreviewNeedsTheLock() { return false; }
int beginTilePreviewScene() { return beginScreenSceneBare(); }
void endTilePreviewScene() {}
// The board's range: 0..256 across the texture, as the floor's corners take it.
float tileCornerScale() { return 256.0f / 64.0f; }
const float (*tileOrientationCorners(int orientation))[2] { return TileTexCoords[orientation & 15]; }
// The chooser's corners are 0 and 255 on both axes: a texture narrower on one axis repeats along it.
bool tileChooserCornersFixed() { return true; }
// In the background an editor pass presents and returns: the frame counter stands still.
bool editorFrameWithoutSceneCounts() { return false; }
// The present waits half a second in the background: the chooser's loop keeps handling its keys at
// that pace instead of spinning.
bool tileChooserPresentsWithoutScene() { return true; }
// Animated tile numbers resolve as the ground resolves them.
bool tileChooserAnimatesByTextureTable() { return true; }
// The preview draws as the shared code does: an animated number names an effect bitmap.
bool tilePreviewAnimatesByTextureTable() { return false; }

namespace {
// The end of a pass that held the board in its own state.
void endOwnState() {
  gGlideOwnState = false;
}
}  // namespace

void beginEditorPass(EditorPass pass) {
  if (!gGlide) return;
  switch (pass) {
    case EditorPass::SceneDepth:
      // Depth test less-than, before the view and the camera are set up.
      glideDepthFunction(PGR_CMP_LESS);
      break;
    case EditorPass::Scene:
      // The ground's start: textures tinted by a white constant, opaque. The level's passes then set what
      // each of them needs.
      glideChromaKey(false);
      glideOpaqueBlend();
      glideConstantAlphaCombine();
      glideTintedTextureCombine();
      glideConstant(0xFFFFFFFFu);
      break;
    case EditorPass::ObstacleDepth:
      // The obstacles are depth tested less-than; lights mode then builds its light list.
      glideDepthFunction(PGR_CMP_LESS);
      break;
    case EditorPass::Obstacles:
      // Vertex colours; the liquids end opaque with depth writes on. Tiles mode sets a constant of zero
      // alpha; lights mode keeps the one the liquids left.
      glideTexturedGouraudCombine();
      if (!gEditorLightMode) glideConstant(0x00FFFFFFu);
      break;
    case EditorPass::RangeMarker:
      // Half blended over the scene: the light's reach stays visible under its marker.
      glideConstantAlphaCombine();
      glideConstant(0x80FFFFFFu);
      glideTransparentBlend();
      gGlideOwnState = true;
      break;
    case EditorPass::CellMarkers:
      // Over everything, and writing no depth of their own.
      glideTintedTextureCombine();
      glideConstant(0xFFFFFFFFu);
      glideOpaqueBlend();
      glideDepthMask(false);
      glideDepthFunction(PGR_CMP_ALWAYS);
      gGlideOwnState = true;
      break;
    case EditorPass::ChooserTiles:
      glideTintedTextureCombine();
      glideConstantAlphaCombine();
      glideOpaqueBlend();
      glideConstant(0x80FFFFFFu);
      gGlideOwnState = true;
      break;
    case EditorPass::ChooserEntry:
      glideOpaqueBlend();
      break;
    case EditorPass::ObstacleChooser:
      // The state the editor frame's 3D drawing ends in, set here also for a chooser opened before the
      // first frame: textures tinted by a white constant (flat), opaque; depth test less-than.
      glideTintedTextureCombine();
      glideConstant(0xFFFFFFFFu);
      glideOpaqueBlend();
      glideDepthFunction(PGR_CMP_LESS);
      break;
    case EditorPass::Preview:
      // The state the editor frame's 3D drawing ends in: tinted by white, opaque, depth test less-than.
      glideTintedTextureCombine();
      glideConstant(0xFFFFFFFFu);
      glideOpaqueBlend();
      glideDepthFunction(PGR_CMP_LESS);
      gGlideOwnState = true;
      break;
    case EditorPass::Start:
      // Depth tested less-than and written from the first frame on.
      glideDepthFunction(PGR_CMP_LESS);
      glideDepthMask(true);
      break;
    case EditorPass::HelpBox:
      // Set as for a half-transparent box; the fill itself goes into the locked frame with the pixel
      // pipeline off, so the box comes out opaque black all the same.
      glideConstantAlphaCombine();
      glideConstant(0x80FFFFFFu);
      glideTransparentBlend();
      break;
  }
}

void endEditorPass(EditorPass pass) {
  if (!gGlide) return;
  switch (pass) {
    case EditorPass::SceneDepth:
    case EditorPass::ObstacleDepth:
      break;
    case EditorPass::Scene:
      glideTintedTextureCombine();
      break;
    case EditorPass::Obstacles:
      break;
    case EditorPass::RangeMarker:
      glideOpaqueBlend();
      endOwnState();
      break;
    case EditorPass::CellMarkers:
      glideDepthMask(true);
      glideDepthFunction(PGR_CMP_LESS);
      glideOpaqueBlend();
      endOwnState();
      break;
    case EditorPass::ChooserTiles:
      glideOpaqueBlend();
      endOwnState();
      break;
    case EditorPass::ObstacleChooser:
      // The grid, the names and the cursor go over the models without a depth test.
      glideDepthFunction(PGR_CMP_ALWAYS);
      break;
    case EditorPass::ChooserEntry:
      break;
    case EditorPass::Preview:
      endOwnState();
      break;
    case EditorPass::HelpBox:
      glideOpaqueBlend();
      break;
    case EditorPass::Start:
      break;
  }
}

// The board's triangle call counts nothing: a chooser's square counts its two triangles once its slot
// has proved valid, just before they are drawn through the shared path. The corner preview goes to the
// board itself: its corners are whole pixels, handed over as they are, without the snapping bias the
// engine's vertices get; its two triangles count as they are emitted.
bool drawOwnTileQuad(const float x[4], const float y[4], const float uv[4][2], int slot, bool, bool chooser) {
  if (chooser || !gGlide) {
    gTrianglesPerFrame += 2;
    return false;
  }
  PlatGrVertex v[4] = {};
  for (int k = 0; k < 4; ++k) {
    v[k].x = x[k];
    v[k].y = y[k];
    v[k].r = v[k].g = v[k].b = v[k].a = 255.0f;
    v[k].oow = 1.0f;
    for (auto& unit : v[k].tmuvtx) {
      unit.sow = uv[k][0];
      unit.tow = uv[k][1];
    }
  }
  if (gCurrentTexture != slot) selectTexture(slot);
  glideFollowConstant();
  glideEmit(&v[0], &v[1], &v[2]);
  glideEmit(&v[0], &v[2], &v[3]);
  return true;
}
