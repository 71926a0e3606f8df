// The battlefield grids, their start-up, per-level preparation, cell queries and the checksum.
#include "battlefield/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battlefield/ground_tiles.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "ui/view.h"
#include "engine3d/level_lights.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "robots/grid_services.h"
#include "ui/grid_markers.h"

BattlefieldCell Battlefield[2][MAX_MAP_SIZE][MAX_MAP_SIZE];
GroundCell GroundMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
TileCell TileGrid[MAX_MAP_SIZE][MAX_MAP_SIZE];
uint8_t LiquidTriangleMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
uint8_t LiquidVertexMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
Robot* RobotMap[2][MAX_MAP_SIZE][MAX_MAP_SIZE];
uint8_t OilMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
uint8_t OilSlickBits[MAX_MAP_SIZE][MAX_MAP_SIZE];
GroundScreenVertex GroundScreenMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
uint8_t* gGroundScratch = nullptr;
float TileTexCoords[16][4][2];

// World offsets for the vertex wave phases, indexed by phase & 7; calcGroundLights adds them to a
// vertex's 200-unit grid position before measuring its distance to each light.
const float VertexDisplacementTable[8] = {0.0f, -30.0f, -20.0f, -10.0f, 10.0f, 20.0f, 30.0f, 0.0f};
// Levels 5 to 9 repeat the heights of 0 to 4, so a cell raised by 5 for ice keeps its height:
// getCellLevelHeight reads level % 10, and level 7 gives 150, as level 2 does.
const float LevelHeightTable[10] = {0.0f, 75.0f, 150.0f, 225.0f, 300.0f, 0.0f, 75.0f, 150.0f, 225.0f, 300.0f};

int32_t map_size_x = 0;
int32_t map_size_y = 0;
float gWorldSizeX = 0.0f;
float gWorldSizeY = 0.0f;

// Catalogue tile ids of the three liquids; a negative id makes cellHasLiquid answer false for
// every cell.
int32_t gWaterTile = -1;
int32_t gAcidTile = -1;
int32_t gIceTile = -1;

// gCutMap asks updateLevelData to cut the map; gMapCutApplied is set by cutMap and makes
// calcVisibleArea also test the row ends.
uint8_t gCutMap = 0;
uint8_t gMapCutApplied = 0;
// Per row, the first and last column that cutMap left uncut, each stored as a byte.
uint8_t CutRowRanges[MAX_MAP_SIZE][2];
// Set by updateLevelData: 63 on a cut map, 128 otherwise.
int32_t gPlayableRows = 128;

// The row span calcVisibleArea found last, clamped to 0..map_size_y-1.
int32_t gFirstVisibleRow = 0;
int32_t gLastVisibleRow = 0;

float ice_disp_amp;
int32_t hide_ground;
int32_t hide_water;
int32_t sharp_water;
float water_edge_intensity;
int32_t water_alpha;
float Battlefield_level1;
float Battlefield_level2;
float battle_field_max_light;
float battlefieldAmbient;
int32_t walk_test_mode;
int32_t ground_calc_only;
float Battlefield_extents;
int32_t ground_no_clipping;
float oow_mult;
int32_t ground_bottom_only;
int32_t ground_always_calc;
int32_t hide_bottom;
int32_t no_spot_clearing;
int32_t hide_freezing_part;
int32_t hgtmap_test_mode;
int32_t speed_booster_level;
int32_t speed_booster_intensity;

// Each registration pairs a tuning name with the variable above it.
static FloatAdjustable adj_ice_disp_amp("ice_disp_amp", &ice_disp_amp);
static IntAdjustable adj_hide_ground("hide_ground", &hide_ground);
static IntAdjustable adj_hide_water("hide_water", &hide_water);
static IntAdjustable adj_sharp_water("sharp_water", &sharp_water);
static FloatAdjustable adj_water_edge_intensity("water_edge_intensity", &water_edge_intensity);
static IntAdjustable adj_water_alpha("water_alpha", &water_alpha);
static FloatAdjustable adj_Battlefield_level1("Battlefield_level1", &Battlefield_level1);
static FloatAdjustable adj_Battlefield_level2("Battlefield_level2", &Battlefield_level2);
static FloatAdjustable adj_battle_field_max_light("battle_field_max_light", &battle_field_max_light);
static FloatAdjustable adj_battlefieldAmbient("battlefieldAmbient", &battlefieldAmbient);
static IntAdjustable adj_walk_test_mode("walk_test_mode", &walk_test_mode);
static IntAdjustable adj_ground_calc_only("ground_calc_only", &ground_calc_only);
static FloatAdjustable adj_Battlefield_extents("Battlefield_extents", &Battlefield_extents);
static IntAdjustable adj_ground_no_clipping("ground_no_clipping", &ground_no_clipping);
static FloatAdjustable adj_oow_mult("oow_mult", &oow_mult);
static IntAdjustable adj_ground_bottom_only("ground_bottom_only", &ground_bottom_only);
static IntAdjustable adj_ground_always_calc("ground_always_calc", &ground_always_calc);
static IntAdjustable adj_hide_bottom("hide_bottom", &hide_bottom);
static IntAdjustable adj_no_spot_clearing("no_spot_clearing", &no_spot_clearing);
static IntAdjustable adj_hide_freezing_part("hide_freezing_part", &hide_freezing_part);
static IntAdjustable adj_hgtmap_test_mode("hgtmap_test_mode", &hgtmap_test_mode);
static IntAdjustable adj_speed_booster_level("speed_booster_level", &speed_booster_level);
static IntAdjustable adj_speed_booster_intensity("speed_booster_intensity", &speed_booster_intensity);

namespace {

// Index of a vertex or cell that may lie one past the map; clamped so it never leaves the arrays.
inline int32_t clampIndex(int32_t v) {
  // For example, clampIndex(-3) is 0 and clampIndex(MAX_MAP_SIZE) is MAX_MAP_SIZE - 1.
  if (v < 0) return 0;
  if (v > MAX_MAP_SIZE - 1) return MAX_MAP_SIZE - 1;
  return v;
}

inline bool inArrays(int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}

// Builds 16 corner sets, indexed by 4 * m + r: bit 0 of m negates u, bit 1 negates v, and r turns
// the square by the table angle 64 * r. A set whose minimum goes negative is moved up by 64. With
// m 1 and no turn, u values -0.5 and -63.75 become 63.5 and 0.25.
void buildTileTexCoords() {
  static const float base[4][2] = {{0.5f, 0.5f}, {63.75f, 0.5f}, {63.75f, 63.75f}, {0.5f, 63.75f}};
  for (int m = 0; m < 4; ++m) {
    for (int r = 0; r < 4; ++r) {
      float (*set)[2] = TileTexCoords[4 * m + r];
      const float c = gCosTable[64 * r];
      const float s = gSinTable[64 * r];
      for (int k = 0; k < 4; ++k) {
        float u = base[k][0];
        float v = base[k][1];
        if (m == 1 || m == 3) u = -u;
        if (m == 2 || m == 3) v = -v;
        set[k][0] = u * c - v * s;
        set[k][1] = u * s + v * c;
      }
      float minU = set[0][0], minV = set[0][1];
      for (int k = 1; k < 4; ++k) {
        if (set[k][0] < minU) minU = set[k][0];
        if (set[k][1] < minV) minV = set[k][1];
      }
      for (int k = 0; k < 4; ++k) {
        if (minU < 0.0f) set[k][0] += 64.0f;
        if (minV < 0.0f) set[k][1] += 64.0f;
      }
    }
  }
}

// Whether a liquid tile byte names a catalogue tile.
inline bool liquidValid(int8_t tile) { return tile >= 0; }

// Both conditions are needed: the cell must have a liquid triangle and carry that tile; cells
// outside the arrays answer false.
inline bool cellHasLiquid(int32_t x, int32_t y, int32_t tileId) {
  if (!inArrays(x, y) || tileId < 0) return false;
  return LiquidTriangleMap[y][x] != 0 && GroundMap[y][x].liquidTile == tileId;
}

// Levels 0 and 5 are flat ground; 1 to 4 and 6 to 9 count as raised. Callers also read the row and
// column after the cell, which groundPassesFit keeps in the arrays.
inline bool levelRaised(int32_t x, int32_t y) { return GroundMap[y][x].level % 5 != 0; }

// Bit 1 and bit 2 are the cell's two triangles on either side of its diagonal. A triangle holds
// liquid when any of its corners is raised. Unflipped, the triangles are a, b, d and a, c, d;
// flipped, they are a, b, c and b, c, d. Example: with only corner c raised and no flip, the
// result is 2.
uint8_t liquidTriangles(int32_t x, int32_t y) {
  const bool a = levelRaised(x, y), b = levelRaised(x + 1, y);
  const bool c = levelRaised(x, y + 1), d = levelRaised(x + 1, y + 1);
  uint8_t bits = 0;
  if (!GroundMap[y][x].flipDiagonal) {
    if (a || b || d) bits |= 1;
    if (a || c || d) bits |= 2;
  } else {
    if (a || b || c) bits |= 1;
    if (b || c || d) bits |= 2;
  }
  return bits;
}

// Caps the value at battle_field_max_light, then rounds and clamps it to 0..255. With a cap of
// 255, 300.4 gives 255 and -12 gives 0.
uint8_t lightByte(float value) {
  if (value > battle_field_max_light) value = battle_field_max_light;
  long v = lrintf(value);
  if (v < 0) v = 0;  // a negative ambient must not wrap into a bright byte
  if (v > 255) v = 255;
  return static_cast<uint8_t>(v);
}

// The ground passes visit vertex rows and columns 0..map size inclusive, the lighting one column more:
// a side above MAX_MAP_SIDE would take them past the 128-wide arrays. A size of 0, the size before the
// first level, runs them over vertex row 0.
bool groundPassesFit() { return map_size_x <= MAX_MAP_SIDE && map_size_y <= MAX_MAP_SIDE; }

}  // namespace

bool isValidMapSize(int32_t sizeX, int32_t sizeY) {
  return sizeX >= 1 && sizeY >= 1 && sizeX <= MAX_MAP_SIDE && sizeY <= MAX_MAP_SIDE;
}

// A rejected size leaves the old size in place. gWorldSizeX and gWorldSizeY are set later, by
// updateLevelData.
bool setMapSize(int32_t sizeX, int32_t sizeY) {
  if (!isValidMapSize(sizeX, sizeY)) {
    debugLog("Map size %d x %d does not fit the grid (1..%d)\n", sizeX, sizeY, MAX_MAP_SIDE);
    return false;
  }
  map_size_x = sizeX;
  map_size_y = sizeY;
  return true;
}

// Cells are 200 units wide. lrintf rounds to the nearest integer, then the division truncates
// toward zero, so 450 gives 2 and -150 gives 0. A NaN fails the first test and becomes the lower
// bound.
int32_t worldToCell(float v) {
  // Far-off points (a ray that misses the ground) must not overflow the conversion.
  if (!(v > -1.0e8f)) v = -1.0e8f;
  if (v > 1.0e8f) v = 1.0e8f;
  return static_cast<int32_t>(lrintf(v) / 200);
}

void clearBattlefieldCells() {
  memset(Battlefield, 0, sizeof(Battlefield));
  memset(RobotMap, 0, sizeof(RobotMap));
}

namespace {
// Runs only once; later calls return at once. Rounding up wastes at most 31 bytes, so 287 - 31
// leaves exactly 256.
void allocGroundScratch() {
  if (gGroundScratch) return;
  // 256 usable bytes on a 32-byte boundary: 287 bytes leave room to round the address up.
  auto raw = reinterpret_cast<uintptr_t>(allocMemory(287, __FILE__, __LINE__));
  gGroundScratch = reinterpret_cast<uint8_t*>((raw + 31) & ~static_cast<uintptr_t>(31));
}
}  // namespace

// The tile catalogue loads between its two loading flags, before the grids are reset. The second
// allocGroundScratch call inside initBattlefieldGrids returns at once.
void InitBattlefield() {
  allocGroundScratch();
  debugLog("Initializing Battlefield\n");
  groundTextureBankLoading(true);
  loadGroundTextureBank("bkg\\cat.txt");
  groundTextureBankLoading(false);
  initBattlefieldGrids();
}

void initBattlefieldGrids() {
  // The level lighting that a level load runs lights the ground through this hook.
  gLevelLightingHooks.calcGroundLights = calcGroundLights;
  gLevelLightingHooks.shadeGround = shadeGround;
  // Set-ups that skip the tile catalogue (tools, tests) still get the scratch block here.
  allocGroundScratch();
  buildTileTexCoords();
  gGroundFlash = 0;
  debugLog("%s = %d\n", "map_size_x", map_size_x);
  debugLog("%s = %d\n", "map_size_y", map_size_y);
  // Resets only these six fields of each vertex. Lights, wave phases and the liquid orientation
  // keep their old values until the next lighting pass or applyTileGrid.
  for (int y = 0; y < MAX_MAP_SIZE; ++y) {
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      GroundCell& g = GroundMap[y][x];
      g.level = 0;
      g.frost = 0;
      g.groundOrientation = 0;
      g.groundTile = 0;
      g.liquidVariant = 0;
      g.liquidTile = -1;
    }
  }
  memset(GroundScreenMap, 0, sizeof(GroundScreenMap));
  debugLog("Done\n");
}

// All zero except liquidTile -1, the same no-liquid value that initBattlefieldGrids writes.
GroundCell freshGroundCell() {
  GroundCell g;
  memset(&g, 0, sizeof(g));
  g.liquidTile = -1;
  return g;
}

// x and y are vertex positions, so map_size_x and map_size_y themselves are accepted. Anything
// past the map or the arrays gives height 0.
float getCellLevelHeight(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x > map_size_x || y > map_size_y || !inArrays(x, y)) return 0.0f;
  return LevelHeightTable[GroundMap[y][x].level % 10];
}

// Blends the four vertex lights around the point bilinearly, each channel passed through
// flashedLight first. 0.005 is 1/200, so fx and fy are fractions of the cell. Example: x 250 gives
// cx 1 and fx 0.25, that is 75% of column 1 and 25% of column 2.
void getGroundLight(float x, float y, float* r, float* g, float* b) {
  int32_t cx = worldToCell(x), cy = worldToCell(y);
  const float fx = 0.005f * (x - 200.0f * static_cast<float>(cx));
  const float fy = 0.005f * (y - 200.0f * static_cast<float>(cy));
  // Points off the map read the nearest vertices rather than memory outside the grid.
  const int32_t x0 = clampIndex(cx), y0 = clampIndex(cy);
  const int32_t x1 = clampIndex(cx + 1), y1 = clampIndex(cy + 1);
  const GroundCell& a = GroundMap[y0][x0];
  const GroundCell& bb = GroundMap[y0][x1];
  const GroundCell& c = GroundMap[y1][x0];
  const GroundCell& d = GroundMap[y1][x1];
  auto mix = [&](uint8_t va, uint8_t vb, uint8_t vc, uint8_t vd, int channel) {
    const float la = static_cast<float>(flashedLight(va, channel)), lb = static_cast<float>(flashedLight(vb, channel));
    const float lc = static_cast<float>(flashedLight(vc, channel)), ld = static_cast<float>(flashedLight(vd, channel));
    return (1.0f - fy) * ((1.0f - fx) * la + fx * lb) + fy * ((1.0f - fx) * lc + fx * ld);
  };
  *r = mix(a.lightR, bb.lightR, c.lightR, d.lightR, 0);
  *g = mix(a.lightG, bb.lightG, c.lightG, d.lightG, 1);
  *b = mix(a.lightB, bb.lightB, c.lightB, d.lightB, 2);
}

uint32_t gGroundFlash = 0;

// Adds the red, green and blue bytes separately, saturating each at 255; the top byte of both
// values is dropped. For example, 0xC0 + 0x60 = 0x120 stores 0xFF.
void addGroundFlash(uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const uint32_t sum = ((gGroundFlash >> shift) & 0xFF) + ((colour >> shift) & 0xFF);
    out |= (sum > 255 ? 255u : sum) << shift;
  }
  gGroundFlash = out;
}

int isWater(int32_t x, int32_t y) { return cellHasLiquid(x, y, gWaterTile) ? 1 : 0; }
int isAcid(int32_t x, int32_t y) { return cellHasLiquid(x, y, gAcidTile) ? 1 : 0; }
int isIce(int32_t x, int32_t y) { return cellHasLiquid(x, y, gIceTile) ? 1 : 0; }
int hasOil(int32_t x, int32_t y) { return inArrays(x, y) && (OilMap[y][x] & 0x0f) != 0 ? 1 : 0; }
int isOilSoaked(int32_t x, int32_t y) { return inArrays(x, y) && OilMap[y][x] > 15 ? 1 : 0; }

// shade holds two texels per cell each way. Each light is scaled by their mean over 256: light 200
// with shade 128 becomes 100, and full shade 255 turns 255 into 254.
void shadeGround(const uint8_t (*shade)[256]) {
  if (!groundPassesFit()) return;
  // Each ground position takes the mean of its four shade texels (two per cell each way).
  for (int y = 0; y <= map_size_y; ++y)
    for (int x = 0; x <= map_size_x; ++x) {
      const int s = (shade[2 * y][2 * x] + shade[2 * y][2 * x + 1] + shade[2 * y + 1][2 * x] +
                     shade[2 * y + 1][2 * x + 1]) >> 2;
      GroundCell& g = GroundMap[y][x];
      g.lightR = static_cast<uint8_t>((g.lightR * s) >> 8);
      g.lightG = static_cast<uint8_t>((g.lightG * s) >> 8);
      g.lightB = static_cast<uint8_t>((g.lightB * s) >> 8);
    }
}

// Runs three passes in order. First it lights each vertex, reaching one column past the map. Next
// it copies the ground into TileGrid and sets the triangle bits and the ice raise. Last it marks
// vertices that touch liquid. Each pass reads what the one before it wrote.
void calcGroundLights() {
  if (battle_field_max_light > 255.0f) battle_field_max_light = 255.0f;
  if (!groundPassesFit()) return;

  for (int y = 0; y <= map_size_y; ++y) {
    for (int x = 0; x <= map_size_x + 1; ++x) {
      GroundCell& g = GroundMap[y][x];
      // Removing the ice raise of an earlier run first keeps the level in 0..4 while the lights
      // are summed.
      g.level = static_cast<uint8_t>(g.level % 5);
      const float wx = 200.0f * x + VertexDisplacementTable[g.wavePhaseX & 7];
      const float wy = 200.0f * y + VertexDisplacementTable[g.wavePhaseY & 7];
      float r = battlefieldAmbient, gg = battlefieldAmbient, b = battlefieldAmbient;
      // A light adds only while the squared distance is below groundReach, fading linearly in
      // squared distance. Example: at a quarter of groundReach, each channel gains 0.75 * 255 *
      // intensity times the light's colour.
      const int count = gLevelLightCount < 0 ? 0 : (gLevelLightCount > LEVEL_LIGHT_MAX ? LEVEL_LIGHT_MAX : gLevelLightCount);
      for (int i = 0; i < count; ++i) {
        const LightSource& l = gLevelLights[i];
        const float dx = l.x - wx, dy = l.y - wy;
        const float d2 = dx * dx + dy * dy;
        if (d2 < l.groundReach) {
          float f = 1.0f - d2 / l.groundReach;
          if (f < 0.0f) f = 0.0f;
          f = f * 255.0f * l.intensity;
          r += f * l.r;
          gg += f * l.g;
          b += f * l.b;
        }
      }
      g.lightR = lightByte(r);
      g.lightG = lightByte(gg);
      g.lightB = lightByte(b);
    }
  }

  // Cut-away and undrawn cells leave TileGrid's tile untouched, so restoreGroundTiles can bring
  // the real tile back later.
  for (int y = 0; y <= map_size_y; ++y) {
    for (int x = 0; x <= map_size_x; ++x) {
      GroundCell& g = GroundMap[y][x];
      TileCell& t = TileGrid[y][x];
      t.level = g.level;
      if (g.groundTile != TILE_CUT_AWAY && g.groundTile != TILE_NOT_DRAWN) t.tile = g.groundTile;
      t.liquidTile = static_cast<uint8_t>(g.liquidTile);
      if (liquidValid(g.liquidTile)) {
        const int32_t frames = gTileCatalogue[static_cast<uint8_t>(g.liquidTile)].frameCount;
        // The phase only changes what is drawn, so it comes from the cosmetic generator.
        const int phase = cosmeticRand();
        // A catalogue tile with no frames gets variant 0, which avoids a modulo by zero.
        g.liquidVariant = static_cast<uint8_t>(frames > 0 ? phase % frames : 0);
      }
      t.liquidPhase = g.liquidVariant;
      t.rotation = g.liquidOrientation;
      t.dispX = g.wavePhaseX;
      t.dispY = g.wavePhaseY;
      LiquidTriangleMap[y][x] = liquidTriangles(x, y);
      g.level = static_cast<uint8_t>(g.level % 5);
      // Ice cells are raised by 5. The height table repeats, so the height is unchanged, and
      // levelRaised reads level % 5, so triangles computed later for neighbours are unaffected.
      if (liquidValid(g.liquidTile) && g.liquidTile == gIceTile) {
        g.liquidOrientation = 0;
        if (g.level < 5) g.level = static_cast<uint8_t>(g.level + 5);
      }
      // Only levels 1 to 4 qualify, so raised ice cells (now 5 to 9) never get the flag.
      g.liquidFlag = (g.level >= 1 && g.level <= 4 && liquidValid(g.liquidTile)) ? 1 : 0;
    }
  }

  // A vertex is marked when any of the up to four cells sharing it, inside the map, has a liquid
  // triangle.
  for (int y = 0; y <= map_size_y; ++y) {
    for (int x = 0; x <= map_size_x; ++x) {
      uint8_t any = 0;
      const int32_t cells[4][2] = {{x, y}, {x - 1, y}, {x - 1, y - 1}, {x, y - 1}};
      for (const auto& c : cells) {
        // Step 3 also fills the bytes of the column and row past the map: those cells are not the map's.
        if (c[0] < 0 || c[1] < 0 || c[0] >= map_size_x || c[1] >= map_size_y) continue;
        if (LiquidTriangleMap[c[1]][c[0]]) any = 1;
      }
      LiquidVertexMap[y][x] = any;
    }
  }
}

// Copies TileGrid back into GroundMap, the reverse of the copy in calcGroundLights. level % 5
// drops the ice raise, and a liquid byte of 255 reads back as -1, meaning no liquid.
void applyTileGrid() {
  if (!groundPassesFit()) return;
  for (int y = 0; y <= map_size_y; ++y) {
    for (int x = 0; x <= map_size_x; ++x) {
      GroundCell& g = GroundMap[y][x];
      const TileCell& t = TileGrid[y][x];
      g.level = static_cast<uint8_t>(t.level % 5);
      g.groundTile = t.tile;
      g.liquidTile = static_cast<int8_t>(t.liquidTile);
      g.liquidOrientation = t.rotation;
      g.liquidVariant = t.liquidPhase;
      g.wavePhaseX = t.dispX;
      g.wavePhaseY = t.dispY;
    }
  }
}

// The rectangle is inclusive and clamped to the arrays, not to the map. If x0 > x1 or y0 > y1,
// nothing is copied.
void restoreGroundTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = clampIndex(x0);
  y0 = clampIndex(y0);
  x1 = clampIndex(x1);
  y1 = clampIndex(y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) GroundMap[y][x].groundTile = TileGrid[y][x].tile;
}

// gMapCutApplied is set even when the map is too large to cut. For each row, first is the first
// uncut column from the left, and last is the last uncut one, scanning leftward from four columns
// short of the edge. In a fully cut row, first ends at map_size_x and last at -1.
void cutMap(int32_t tile) {
  gMapCutApplied = 1;
  if (!groundPassesFit()) return;
  for (int y = 0; y < map_size_y; ++y) {
    for (int x = 0; x < map_size_x; ++x)
      if (GroundMap[y][x].groundTile == tile) GroundMap[y][x].groundTile = TILE_CUT_AWAY;
    int first = 0;
    while (first < map_size_x && GroundMap[y][first].groundTile == TILE_CUT_AWAY) ++first;
    int last = map_size_x - 4;
    if (last > map_size_x - 1) last = map_size_x - 1;
    while (last >= 0 && GroundMap[y][last].groundTile == TILE_CUT_AWAY) --last;
    CutRowRanges[y][0] = static_cast<uint8_t>(first);
    CutRowRanges[y][1] = static_cast<uint8_t>(last);
  }
}

// The opening is reset before the cut. The world size follows the map size in cells of 200, and
// the map texture is uploaded after both.
void updateLevelData() {
  resetCutMapOpening();
  if (gCutMap) {
    debugLog("Cutting map\n");
    cutMap(0);
    debugLog("ok\n");
    gPlayableRows = 63;
  } else {
    gPlayableRows = 128;
  }
  gWorldSizeX = static_cast<float>(map_size_x) * 200.0f;
  gWorldSizeY = static_cast<float>(map_size_y) * 200.0f;
  uploadMapTexture();
}

// Builds the view ray from the camera's sines and cosines and meets it with the plane at height z.
// dz must be positive; otherwise the cell is -1000, -1000, which every map bounds test rejects.
void screenToGroundCell(float px, float py, float z, int32_t* cellX, int32_t* cellY) {
  // View ray: forward + px * right + py * down, from the eye.
  const float dx = vaSin * raSin + px * raCos + py * vaCos * raSin;
  const float dy = vaSin * raCos - px * raSin + py * vaCos * raCos;
  const float dz = vaCos - py * vaSin;
  if (dz <= 1.0e-6f) {
    // The ray never comes down to the plane: report a point far outside every map.
    *cellX = -1000;
    *cellY = -1000;
    return;
  }
  const float t = (z - gCamEye[2]) / dz;
  *cellX = worldToCell(gCamEye[0] + t * dx);
  *cellY = worldToCell(gCamEye[1] + t * dy);
}

// The top corners are cast to height Battlefield_level1 and the bottom ones to Battlefield_level2.
// The result is 1 only when all four cells lie strictly inside the map border and, on a cut map,
// each visible row starts and ends on drawn tiles. The last row is widened by one.
int calcVisibleArea() {
  const float e = Battlefield_extents;
  // View-plane corners: the viewport's half size over the projection scale, so 1.0 is its edge.
  const float hw = gProjScaleX != 0.0f ? e * 0.5f * static_cast<float>(gViewWidth) / gProjScaleX : 0.0f;
  const float hh = gProjScaleY != 0.0f ? e * 0.5f * static_cast<float>(gViewHeight) / gProjScaleY : 0.0f;
  int32_t cx[4], cy[4];
  screenToGroundCell(-hw, -hh, Battlefield_level1, &cx[0], &cy[0]);
  screenToGroundCell(hw, -hh, Battlefield_level1, &cx[1], &cy[1]);
  screenToGroundCell(hw, hh, Battlefield_level2, &cx[2], &cy[2]);
  screenToGroundCell(-hw, hh, Battlefield_level2, &cx[3], &cy[3]);
  // The ground preparation walks the quadrilateral of these corners (column, row).
  for (int i = 0; i < 4; ++i) {
    VisibleGround.corners[i][0] = cx[i];
    VisibleGround.corners[i][1] = cy[i];
  }
  int result = 1;
  int32_t minRow = cy[0], maxRow = cy[0];
  for (int i = 0; i < 4; ++i) {
    if (!(cx[i] > 0 && cx[i] < map_size_x - 1 && cy[i] > 0 && cy[i] < map_size_y - 1)) result = 0;
    if (cy[i] < minRow) minRow = cy[i];
    if (cy[i] > maxRow) maxRow = cy[i];
  }
  const int32_t lastRow = map_size_y > 0 ? map_size_y - 1 : 0;
  auto clampRow = [&](int32_t v) { return v < 0 ? 0 : (v > lastRow ? lastRow : v); };
  gFirstVisibleRow = clampRow(minRow);
  gLastVisibleRow = clampRow(maxRow + 1);
  if (gMapCutApplied) {
    const int32_t lastCol = map_size_x > 0 ? map_size_x - 1 : 0;
    auto clampCol = [&](int32_t v) { return v < 0 ? 0 : (v > lastCol ? lastCol : v); };
    for (int32_t row = gFirstVisibleRow; row <= gLastVisibleRow && result; ++row) {
      const int32_t a = clampCol(VisibleGround.rowFirst[row]);
      const int32_t b = clampCol(VisibleGround.rowLast[row]);
      if (GroundMap[row][a].groundTile < TILE_NOT_DRAWN || GroundMap[row][b].groundTile < TILE_NOT_DRAWN) result = 0;
    }
  }
  return result;
}

namespace {
// The markers' grey pulse, kept from frame to frame: it starts half way and rising.
int gMarkerPulse = 128;
int gMarkerPulseStep = 10;
}  // namespace

// Restarts the pulse at 128, rising, as at start-up.
void resetCellMarkerPulse() {
  gMarkerPulse = 128;
  gMarkerPulseStep = 10;
}

// The pulse moves 10 each frame between 96 and 255. From 128 it rises to 248, then reaches 258,
// which is capped to 255, and it turns downward until it falls below 96, which sets it to 96.
void drawCellMarkers() {
  int& pulse = gMarkerPulse;
  int& pulseStep = gMarkerPulseStep;
  pulse += pulseStep;
  if (pulse > 254) {
    pulse = 255;
    pulseStep = -10;
  } else if (pulse < 96) {
    pulse = 96;
    pulseStep = 10;
  }
  setMarkerPulse(static_cast<uint8_t>(pulse));
  // The cells the ground drawing walks: its visible rows (cut back to the open rows of a cut map) and
  // per row its visible columns, each up to, not including, the last.
  const VisibleGroundArea& vg = VisibleGround;
  const int32_t endRow = std::min({vg.lastRow, map_size_y, MAX_MAP_SIZE});
  for (int32_t y = std::max(vg.firstRow, 0); y < endRow; ++y) {
    const int32_t x1 = std::min({vg.rowLast[y], map_size_x, MAX_MAP_SIZE});
    for (int32_t x = std::max(vg.rowFirst[y], 0); x < x1; ++x) {
      // Each test reads the cell's flag word as it stands.
      const uint32_t& flags = Battlefield[0][y][x].flags;
      const float wx = 200.0f * x + 100.0f, wy = 200.0f * y + 100.0f;
      if (walk_test_mode) {
        if (flags & CELL_BLOCKED) drawMarkerModel(wx, wy, 0.0f, 0xffffffffu);
        if (flags & CELL_PERMANENT) drawMarkerModel(wx, wy, 0.0f, 0xffff8000u);
      }
      if (hgtmap_test_mode) {
        if (flags & CELL_LOW) drawMarkerModel(wx, wy, 0.0f, 0xffff0000u);
        if (flags & CELL_TUNNEL) drawMarkerModel(wx, wy, -50.0f, 0xff00ff00u);
        if (flags & CELL_PERMANENT) drawMarkerModel(wx, wy, -100.0f, 0xff0000ffu);
      }
      if (!disable_boosters) {
        // Bits 7 to 9 of the flags hold the booster kind: 1 draws the speed booster at
        // speed_booster_level, 2 the pulse rings, 3 the second booster model, and 0 or 4 to 7
        // nothing.
        const uint32_t kind = (flags >> 7) & 7;
        if (kind == 0 || kind > 3) continue;
        const float h = GetGroundHeight(wx, wy) - 10.0f;
        if (kind == 1) {
          // The intensity goes into each channel as it stands: a value past 255 carries into the
          // channel above.
          const uint32_t grey = static_cast<uint32_t>(speed_booster_intensity);
          drawBoosterModel(1, wx, wy, h + static_cast<float>(speed_booster_level),
                           0xff000000u | (grey << 16) | (grey << 8) | grey);
        } else if (kind == 2) {
          drawPulseRings(wx, wy, h, -100.0f);
        } else {
          drawBoosterModel(2, wx, wy, h, 0xffffffffu);
        }
      }
    }
  }
  endMarkers();
}

// Combines four words of each layer-0 cell inside the map, with XOR and a sum that wraps at 2^32.
// Layer 1 and RobotMap are not included. Rows and columns are clamped to 0..MAX_MAP_SIZE.
BattlefieldChecksum battlefieldChecksum() {
  BattlefieldChecksum sum{0, 0};
  const int32_t rows = map_size_y < 0 ? 0 : (map_size_y > MAX_MAP_SIZE ? MAX_MAP_SIZE : map_size_y);
  const int32_t cols = map_size_x < 0 ? 0 : (map_size_x > MAX_MAP_SIZE ? MAX_MAP_SIZE : map_size_x);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < cols; ++x) {
      const BattlefieldCell& c = Battlefield[0][y][x];
      const uint32_t words[4] = {static_cast<uint32_t>(c.routeValue), c.searchStamp, c.flags, c.savedFlags};
      for (uint32_t w : words) {
        sum.xorWord ^= w;
        sum.sumWord += w;
      }
    }
  }
  return sum;
}
