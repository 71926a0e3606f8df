// The generated scene level: catalogue, textures, grid, lakes and lights, and the frame's ground passes.
#include "tools/scene/scene_level.h"

#include <cstring>
#include <map>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/ground_effects.h"
#include "logic/texture_sprite.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "tools/scene/scene_textures.h"
#include "ui/gameplay.h"
#include "ui/view.h"

namespace {
std::map<int, SceneTexture> gLevelTextures;

void loadSlot(int slot, const char* pattern, const char* format) {
  SceneTexture& t = gLevelTextures[slot];
  makeSceneTexture(pattern, format, 64, 64, &t);
  t.slot.data = t.data.data();
  gTextureSlots[slot] = t.slot;
  setTextureScale(slot);
  downloadTexture(slot, &t.slot);
}

// The animated floor tile: four frames counting down from slot 23.
TextureSprite& animatedTile() {
  static TextureSprite sprite;  // loads nothing: its frames are set by the scene
  return sprite;
}

void setTile(int id, int32_t slot, int32_t frames, const char* name, uint8_t liquid) {
  TILE_DATA& t = gTileCatalogue[id];
  t = TILE_DATA{};
  t.firstSlot = slot;
  t.frameCount = frames;
  std::strncpy(t.name, name, sizeof t.name);
  t.liquid = liquid;
}

uint32_t cellHash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// A lake: vertices inside the ellipse are lowered (deeper towards the middle) and carry the liquid.
void lake(int cx, int cy, int rx, int ry, int8_t liquidTile, int maxLevel) {
  for (int y = cy - ry; y <= cy + ry; ++y)
    for (int x = cx - rx; x <= cx + rx; ++x) {
      if (x < 1 || y < 1 || x >= map_size_x || y >= map_size_y) continue;
      const float dx = static_cast<float>(x - cx) / static_cast<float>(rx);
      const float dy = static_cast<float>(y - cy) / static_cast<float>(ry);
      const float d = dx * dx + dy * dy;
      if (d > 1.0f) continue;
      GroundCell& g = GroundMap[y][x];
      int level = 1 + static_cast<int>((1.0f - d) * static_cast<float>(maxLevel));
      if (level > maxLevel) level = maxLevel;
      g.level = static_cast<uint8_t>(level);
      g.wavePhaseX = g.wavePhaseY = 7;
    }
  // The liquid tile names every cell touching the lake, so the shore triangles hold liquid too.
  for (int y = cy - ry - 1; y <= cy + ry; ++y)
    for (int x = cx - rx - 1; x <= cx + rx; ++x) {
      if (x < 0 || y < 0 || x >= map_size_x || y >= map_size_y) continue;
      GroundMap[y][x].liquidTile = liquidTile;
      GroundMap[y][x].groundTile = SCENE_SAND;
    }
}
}  // namespace

void buildSceneLevel(int size) {
  // Sine tables and the clip pool, as start-up makes them.
  initLookupTables();
  // The tile corner coordinates and the cleared grids of the battlefield start-up.
  initBattlefieldGrids();
  // The generator's values of the adjustables the ground reads.
  clipping = 1;
  oow_mult = 1.0f;
  Battlefield_extents = 1.2f;
  Battlefield_level1 = 300.0f;
  Battlefield_level2 = 0.0f;
  hide_ground = hide_water = hide_bottom = ground_bottom_only = ground_no_clipping = 0;
  ground_always_calc = hide_freezing_part = 0;
  if (size < 8) size = 8;
  if (size > MAX_MAP_SIDE) size = MAX_MAP_SIDE;
  setMapSize(size, size);
  gWorldSizeX = gWorldSizeY = static_cast<float>(size) * 200.0f;

  loadSlot(10, "checker", "rgb565");
  loadSlot(11, "stripes", "rgb565");
  loadSlot(12, "bricks", "rgb565");
  loadSlot(13, "flat", "rgb565");
  loadSlot(20, "stripes", "rgb565");
  loadSlot(21, "rings", "rgb565");
  loadSlot(22, "checker", "rgb332");
  loadSlot(23, "bricks", "rgb332");
  loadSlot(29, "flat", "i8");
  loadSlot(30, "flat", "i8");
  loadSlot(32, "flat", "i8");
  loadSlot(34, "flat", "i8");

  TextureSprite& sprite = animatedTile();
  sprite.firstSlot = 23;
  sprite.frameCount = 4;
  sprite.textureNo = 23;
  bmpEffects[1] = &sprite;

  std::memset(gTileCatalogue, 0, sizeof gTileCatalogue);
  setTile(SCENE_GRASS, 10, -1, "GRASS", 0);
  setTile(SCENE_DIRT, 11, -1, "DIRT", 0);
  setTile(SCENE_STONE, 12, -1, "STONE", 0);
  setTile(SCENE_ANIMATED, ANIMATED_TEXTURE_BIT | 1, -1, "GLOW", 0);
  setTile(SCENE_WATER, 30, 2, "WATER", 1);
  setTile(SCENE_ACID, 32, -1, "ACID", 1);
  setTile(SCENE_ICE, 34, -1, "ICE", 1);
  setTile(SCENE_SAND, 13, -1, "SAND", 0);
  gTileCount = 8;
  gWaterTile = SCENE_WATER;
  gAcidTile = SCENE_ACID;
  gIceTile = SCENE_ICE;

  std::memset(GroundMap, 0, sizeof GroundMap);
  std::memset(TileGrid, 0, sizeof TileGrid);
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      GroundCell& g = GroundMap[y][x];
      const uint32_t h = cellHash(x, y);
      g.groundTile = static_cast<uint8_t>(h % 3);
      g.groundOrientation = static_cast<uint8_t>((h >> 4) & 15);
      g.liquidTile = -1;
      // Dry vertices keep a fixed displacement of the first six phases.
      g.wavePhaseX = static_cast<uint8_t>((h >> 8) % 7);
      g.wavePhaseY = static_cast<uint8_t>((h >> 12) % 7);
      g.flipDiagonal = static_cast<uint8_t>(((h >> 16) & 7) == 0);
    }
  // Animated tiles in a row near the top left.
  for (int x = 2; x < 7; ++x) GroundMap[2][x].groundTile = SCENE_ANIMATED;
  const int s = size;
  lake(s * 3 / 10, s * 3 / 10, s / 6, s / 8, SCENE_WATER, 4);
  lake(s * 7 / 10, s * 4 / 10, s / 8, s / 6, SCENE_ACID, 3);
  lake(s * 4 / 10, s * 7 / 10, s / 7, s / 9, SCENE_ICE, 2);

  // Coloured lights over a dim ambient.
  battlefieldAmbient = 90.0f;
  battle_field_max_light = 255.0f;
  gLevelLightCount = 3;
  const float fs = static_cast<float>(s) * 200.0f;
  const float lights[3][6] = {{0.3f, 0.3f, 1.0f, 0.8f, 0.6f, 0.2f}, {0.7f, 0.6f, 0.4f, 0.6f, 1.0f, 0.5f},
                              {0.5f, 0.8f, 0.5f, 0.5f, 0.6f, 1.0f}};
  for (int i = 0; i < 3; ++i) {
    LightSource& l = gLevelLights[i];
    l = LightSource{};
    l.x = lights[i][0] * fs;
    l.y = lights[i][1] * fs;
    l.z = -400.0f;
    l.intensity = lights[i][2] * 0.6f;
    l.r = lights[i][3];
    l.g = lights[i][4];
    l.b = lights[i][5];
    l.range = (fs * 0.45f) * (fs * 0.45f);
    l.UpdateReach();
  }
  // A flipped cell on the water's shore.
  const int wx = s * 3 / 10, wy = s * 3 / 10;
  GroundMap[wy - s / 8][wx].flipDiagonal = 1;
  seedCosmeticRand(0);
  calcGroundLights();

  // One freezing cell in the water (two corners frozen).
  GroundMap[wy][wx + 1].liquidTile = static_cast<int8_t>(-(4 + 16));
  gFreezing = 1;
  // A light spot where a shot has landed.
  for (int y = wy + 3; y < wy + 6; ++y)
    for (int x = wx - 2; x < wx + 1; ++x) LightSpotTable[y][x] = LightSpot{120, 60, 0, 0};
  gCutMap = 0;
  gPlayableRows = 128;
  gCameraChanged = 1;
}

void placeSceneCamera(float x, float y, float z, int rotation, int tilt) {
  gViewSize = 256;
  updateViewport();
  view.x = x;
  view.y = y;
  view.z = z;
  view.rotation = static_cast<uint8_t>(rotation);
  view.tilt = static_cast<int8_t>(tilt);
  setupCamera();
  gCameraChanged = 1;
}

void drawSceneGround(int cameraChanged) {
  gCameraChanged = static_cast<uint8_t>(cameraChanged);
  calcVisibleArea();
  prepareGround();
  const uint32_t saved = gRenderState;
  gRenderState = RS_TEXTURED;
  drawBottom();
  gRenderState = RS_GROUND;
  drawGround();
  gRenderState = saved;
  flushSpans();
  gRenderState = RS_LIQUID;
  drawWater();
  flushSpans();
  gRenderState = saved;
  gConstantColor = 0xffffffff;
}
