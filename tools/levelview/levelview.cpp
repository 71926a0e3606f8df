// The level viewer: the game's start-up steps that a level needs, the level start by name, and one
// frame of the game's draw passes (ground, lake beds, water, obstacles, main bases) into a memory frame.
#include "tools/levelview/levelview.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "battlefield/triggers.h"
#include "battlefield/weather.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/engine.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_slots.h"
#include "frontend/frontend.h"
#include "logic/effect_models.h"
#include "logic/spots.h"
#include "platform/window.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "render/render_state.h"
#include "render/soft/soft_internal.h"
#include "robots/player.h"
#include "tools/formats/png_writer.h"
#include "ui/gameplay.h"

extern ViewParams gInitialCameraViews[2];

namespace {
// The engine's depth for a view depth d is wuc_zbuffer_multiplicator x d / 12; the buffer holds 32767.
constexpr float DEPTH_LIMIT = 30000.0f;

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// The side and index of a campaign level in the lists, as the menu would set them; false when absent.
bool findCampaignLevel(const std::string& name, int* side, int* index) {
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < gCampaignLevelCount[s] && i < static_cast<int>(gCampaignLevels[s].size()); ++i)
      if (sameName(gCampaignLevels[s][static_cast<size_t>(i)].name, name)) {
        *side = s;
        *index = i;
        return true;
      }
  // A sample level the lists no longer name (the crossroads that side A's second place held before its
  // own level came) is still viewed and played by name: it goes into the place just past side A's list,
  // which no level script or rule tweak uses, until the lists are read again.
  if (sameName(name, "lev_a2") && gCampaignLevelCount[0] >= 0) {
    const int place = gCampaignLevelCount[0];
    gCampaignLevels[0].resize(static_cast<size_t>(place) + 1);
    gCampaignLevels[0][static_cast<size_t>(place)] = LevelEntry{name, name};
    gCampaignLevelCount[0] = place + 1;
    *side = 0;
    *index = place;
    return true;
  }
  return false;
}

std::vector<uint8_t> LevelViewFrame::rgb() const {
  return kv_formats::rgbFromPixels16(pixels.data(), width, height, width, redMask, greenMask, blueMask);
}

LevelView::~LevelView() {
  clearSwitchObjects();
  deleteAllObstacles();
  removeAnimatedObstacleDefs();
  removeObstacleDefs();
  if (open_) closeDisplay();
}

bool LevelView::Load(const LevelViewSettings& settings, std::string* error) {
  settings_ = settings;
  if (settings.pixelFormat != 565 && settings.pixelFormat != 555) {
    *error = "the pixel format is 565 or 555";
    return false;
  }
  initLookupTables();
  initShadingTables();
  gMmxPresent = static_cast<uint8_t>(settings.mmx != 0);
  platSetDisplayMasks(settings.pixelFormat == 555 ? PlatPixelMasks{0x7C00, 0x03E0, 0x001F}
                                                  : PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  // A linear gamma shows the texels as the lighting leaves them.
  gGamma = 1.0f;
  initGammaTable();
  gRenderState = RS_TEXTURED;
  gConstantColor = 0xffffffff;
  gAlphaIntensity = 0;
  gHalfResolution = 0;
  // Textures go to the renderer as they load, so the display opens first.
  openDisplay();
  open_ = true;
  // Opening the display dropped every texture, and the slots are handed out again from the top. The
  // material rows stay (models made before this load, the robots' parts among them, name their slots),
  // so their textures go back into the same slots.
  resetTextureSlotsForTests();
  reloadMaterialTextures();

  // The start-up steps of the game that a level's drawing needs: the level lists, the obstacle
  // catalogue, the main bases' models and the ground tiles.
  LoadLevelInfo();
  int side = 0, index = 0;
  if (!findCampaignLevel(settings.level, &side, &index)) {
    *error = "maps\\levels.txt names no campaign level " + settings.level;
    return false;
  }
  // The catalogue is read again: the definitions of an earlier load, animated ones with their models, go.
  deleteAllObstacles();
  removeAnimatedObstacleDefs();
  removeObstacleDefs();
  InitEditorData();
  if (gObstacleCatalogueCount == 0) {
    *error = "no obstacle catalogue (obstcls.dat)";
    return false;
  }
  InitMainBase();
  gFrameCounter = 1;
  InitBattlefield();
  if (gTileCount == 0) {
    *error = "no ground tile catalogue (bkg\\cat.txt)";
    return false;
  }

  // The level start of a single-player game.
  gNetworkGame = 0;
  gdata.side = side;
  gdata.level = index;
  if (!startLevel()) {
    *error = "the level " + settings.level + " did not start (see DEBUG.LOG)";
    return false;
  }
  InitGameCamera();
  // The level start lit the ground and darkened it under the obstacles' shadows: lighting it again here
  // would put the undarkened colours back.
  // The switch glow model of the effect start-up; loaded last, so what the level loads is as before.
  loadEffectModel(EffectModel::SwitchGlow);
  useSwitchGlowModel(effectModel(EffectModel::SwitchGlow));
  // The game makes the taran model and its shadow's slot at start-up, whether a level lays rails or
  // not: made here too, every level finds the same slots taken (a level with rails made it already).
  loadTaranModel();
  InitSpots();
  return true;
}

bool LevelView::PressTrigger(int x, int y, int frames) {
  if (!triggerAt(x, y)) return false;
  fireTrigger(x, y, 0);
  // What a logic frame does to them: the linked obstacles move, the glow rises.
  for (int i = 0; i < frames; ++i) {
    updateObstacles();
    updateFreeObjects();
    deleteFreeObjects();
  }
  return true;
}

ViewParams LevelView::InitialView(int index) const { return gInitialCameraViews[index == 1 ? 1 : 0]; }

// The level opens where its camera flight starts, above the own base.
ViewParams LevelView::OpeningView() const { return gInitialCameraViews[0]; }

void LevelView::Draw(const ViewParams& camera, LevelViewFrame* out) {
  gViewSize = 256;
  updateViewport();
  initClipping();
  // Every switch the frame depends on is set here, so a frame does not depend on what ran before.
  clipping = 1;
  clipping_first_part_only = 0;
  gClipFaceMask = 0;
  gClipClassifyVertices = 1;
  disable_wuc_triangle = 0;
  obstacle_no_clipping = 0;
  obstacle_no_real_clipping = 0;
  gCamFreeAngles = 0;
  // A still camera: no fraction a camera flight of the game left behind.
  gCamRotOffset = gCamTiltOffset = 0.0f;
  gFrameCounter = 1;
  view = camera;
  setupCamera();
  gViewChanged = 1;
  gCameraChanged = 1;

  // The farthest corner of the battlefield decides the depth scale, so the whole level still sorts.
  float farthest = 0.0f;
  const float wx = static_cast<float>(map_size_x) * 200.0f, wy = static_cast<float>(map_size_y) * 200.0f;
  for (float x : {0.0f, wx})
    for (float y : {0.0f, wy})
      for (float z : {-1000.0f, 1000.0f}) farthest = std::max(farthest, cameraDepth(x, y, z));
  wuc_zbuffer_multiplicator = farthest > DEPTH_LIMIT ? 12.0f * DEPTH_LIMIT / farthest : 12.0f;

  stats_ = LevelViewStats{};
  const uint32_t saved = gRenderState;
  clearFrame();
  // The ground: the visible area, the frame's light spots on it, then the lake beds and the floor.
  calcVisibleArea();
  prepareGround();
  clearSpotMap();
  addSwitchLights();
  if (lightsPass_) lightsPass_();
  int before = gTrianglesPerFrame;
  gRenderState = RS_TEXTURED;
  drawBottom();
  gRenderState = RS_GROUND;
  drawGround();
  // What lies flat on the ground (oil slicks), drawn right over it as the game's ground pass does.
  if (groundPass_) {
    gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
    groundPass_();
  }
  gRenderState = saved;
  flushSpans();
  stats_.groundTriangles = gTrianglesPerFrame - before;
  // The opaque meshes: obstacles and the main bases.
  before = gTrianglesPerFrame;
  gRenderState = RS_TEXTURED;
  drawObstaclesOpaque(0);
  drawMainBases();
  flushSpans();
  stats_.obstacleTriangles = gTrianglesPerFrame - before;
  // The liquids over the lake beds, then the obstacles' blended parts.
  before = gTrianglesPerFrame;
  gRenderState = RS_LIQUID;
  drawWater();
  flushSpans();
  stats_.waterTriangles = gTrianglesPerFrame - before;
  before = gTrianglesPerFrame;
  gRenderState = RS_TEXTURED;
  drawObstaclesBlended();
  flushSpans();
  stats_.obstacleTriangles += gTrianglesPerFrame - before;
  // The switch glows last: they add light over everything under them.
  before = gTrianglesPerFrame;
  drawSwitchObjects();
  flushSpans();
  stats_.switchTriangles = gTrianglesPerFrame - before;
  if (objectsPass_) {
    gRenderState = RS_TEXTURED;
    objectsPass_();
    flushSpans();
  }
  // The weather over everything, as the game frame draws it (nothing on a level without weather).
  drawRain();
  drawSnow();
  flushSpans();
  gRenderState = saved;
  gConstantColor = 0xffffffff;

  beginScene(0);
  if (lockFrame()) unlockFrame();
  presentFrame();
  out->width = platLastFrameWidth();
  out->height = platLastFrameHeight();
  out->pixels = platLastFrame();
  const PlatPixelMasks masks = platDisplayMasks();
  out->redMask = masks.red;
  out->greenMask = masks.green;
  out->blueMask = masks.blue;
}
