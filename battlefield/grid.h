// The battlefield grids indexed by cell: logic cells, ground cells, liquid, robot and oil maps, and their queries.
#pragma once
#include <cstdint>
#include "battlefield/grid_types.h"

class Robot;

// Flag word (word 2) of a BattlefieldCell.
constexpr uint32_t CELL_BLOCKED = 0x1;
constexpr uint32_t CELL_MAIN_BASE = 0x2;
constexpr uint32_t CELL_LEGS_START = 0x4;
constexpr uint32_t CELL_LEGS_ROUTE = 0x8;
constexpr uint32_t CELL_EDGE = 0x10;
constexpr uint32_t CELL_TUNNEL = 0x20;
constexpr uint32_t CELL_DIAGONAL_PASS = 0x40;
constexpr uint32_t CELL_BOOSTER = 0x380;
constexpr uint32_t SEARCH_FROM_START = 0x400;
constexpr uint32_t SEARCH_FROM_GOAL = 0x800;
constexpr uint32_t SEARCH_ON_ROUTE = 0x1000;
constexpr uint32_t SEARCH_VISITED = 0x4000;
constexpr uint32_t SEARCH_BITS = 0x5c00;
constexpr uint32_t CELL_WATER_DEPTH = 0x1038000;
constexpr uint32_t CELL_WATER_DEPTH1 = 0x8000;
constexpr uint32_t CELL_WATER_DEPTH2 = 0x18000;
constexpr uint32_t CELL_WATER_DEPTH3 = 0x38000;
constexpr uint32_t CELL_WATER_DEPTH4 = 0x1038000;
constexpr uint32_t CELL_FROZEN = 0x80000;
constexpr uint32_t CELL_ACID = 0x100000;
constexpr uint32_t CELL_LOWERED = 0x200000;
constexpr uint32_t CELL_ROBOT = 0x400000;
constexpr uint32_t CELL_PERMANENT = 0x800000;
constexpr uint32_t CELL_BORDER = 0x2000000;
constexpr uint32_t CELL_SCRIPT_MARK = 0x4000000;
constexpr uint32_t CELL_LOW = 0x8000000;
constexpr uint32_t CELL_NOT_LOW = 0x10000000;
// What markObstacles puts on every outermost cell.
constexpr uint32_t CELL_BORDER_MARK = CELL_BORDER | CELL_PERMANENT | CELL_EDGE | CELL_BLOCKED;

// The drawn ground: one record per vertex and the quad to its lower right.
struct GroundCell {
  uint8_t wavePhaseX;         // index into VertexDisplacementTable
  uint8_t wavePhaseY;
  uint8_t level;              // 0 ground, 1..4 lowered, 5..9 ice after calcGroundLights
  uint8_t frost;              // 1 while frozen by the nitrogen weapon
  uint8_t groundOrientation;  // floor tile rotation: index into the tile orientations
  uint8_t groundTile;         // 255 not drawn, 254 cut away
  uint8_t liquidVariant;      // liquid animation phase
  uint8_t groundClip;         // view-plane clip code at the floor height, written by the ground renderer
  uint8_t lightR, lightG, lightB;  // vertex light
  uint8_t liquidOrientation;  // liquid tile rotation
  int8_t liquidTile;          // negative: none
  uint8_t surfaceClip;        // view-plane clip code at the liquid surface, written by the ground renderer
  uint8_t liquidFlag;         // 1 for level 1..4 with a liquid tile
  uint8_t flipDiagonal;       // non-zero: the cell's other diagonal
};
static_assert(sizeof(GroundCell) == 16, "GroundCell is 16 bytes");

// The edited tile values of a cell.
struct TileCell {
  uint8_t tile;
  uint8_t liquidTile;
  uint8_t rotation;
  uint8_t level;
  uint8_t dispX;
  uint8_t dispY;
  uint8_t frost;
  uint8_t liquidPhase;
};
static_assert(sizeof(TileCell) == 8, "TileCell is 8 bytes");

constexpr uint8_t TILE_NOT_DRAWN = 255;
constexpr uint8_t TILE_CUT_AWAY = 254;

extern GroundCell GroundMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern TileCell TileGrid[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t LiquidTriangleMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t LiquidVertexMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern Robot* RobotMap[2][MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t OilMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t OilSlickBits[MAX_MAP_SIZE][MAX_MAP_SIZE];
// One projected grid vertex, written by the ground renderer's pass; valid only while the vertex's
// groundClip is 0 this frame. Zeroed once with the other grids at start-up (initBattlefieldGrids), not
// at a level's start.
struct GroundScreenVertex {
  float w;  // K / depth, what the rasterizer takes as 1/w
  float x, y;
  float spare;
};
extern GroundScreenVertex GroundScreenMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t* gGroundScratch;  // 256 bytes, 32-byte aligned
extern float TileTexCoords[16][4][2];

extern const float VertexDisplacementTable[8];
extern const float LevelHeightTable[10];

extern int32_t map_size_x;
extern int32_t map_size_y;
extern float gWorldSizeX;
extern float gWorldSizeY;

extern int32_t gWaterTile;
extern int32_t gAcidTile;
extern int32_t gIceTile;

extern uint8_t gCutMap;
extern uint8_t gMapCutApplied;
extern uint8_t CutRowRanges[MAX_MAP_SIZE][2];
extern int32_t gPlayableRows;

// Rows of the ground visible this frame (calcVisibleArea), for the ground renderer.
extern int32_t gFirstVisibleRow;
extern int32_t gLastVisibleRow;

// Adjustables of the battlefield.
extern float ice_disp_amp;
extern int32_t hide_ground;
extern int32_t hide_water;
extern int32_t sharp_water;
extern float water_edge_intensity;
extern int32_t water_alpha;
extern float Battlefield_level1;
extern float Battlefield_level2;
extern float battle_field_max_light;
extern float battlefieldAmbient;
extern int32_t walk_test_mode;
extern int32_t ground_calc_only;
extern float Battlefield_extents;
extern int32_t ground_no_clipping;
extern float oow_mult;
extern int32_t ground_bottom_only;
extern int32_t ground_always_calc;
extern int32_t hide_bottom;
extern int32_t no_spot_clearing;
extern int32_t hide_freezing_part;
extern int32_t hgtmap_test_mode;
extern int32_t speed_booster_level;
extern int32_t speed_booster_intensity;

// Largest map side a level may give: its vertex rows and columns (and the extra lighting column)
// must stay inside the 128 by 128 arrays.
constexpr int MAX_MAP_SIDE = MAX_MAP_SIZE - 2;

// True when the size fits the grids (1..MAX_MAP_SIDE each side).
bool isValidMapSize(int32_t sizeX, int32_t sizeY);
// Sets map_size_x and map_size_y after checking them; logs and keeps the old size when they do not fit.
bool setMapSize(int32_t sizeX, int32_t sizeY);
// True when (x, y) is a cell of the map in use.
inline bool isCellInMap(int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y;
}
// The cell of a world coordinate: round to nearest, then truncating division by 200.
int32_t worldToCell(float v);

void InitBattlefield();
// The grids' part of InitBattlefield, without loading the tile catalogue (tests that fill it themselves).
void initBattlefieldGrids();
// A ground cell as a fresh start has it: the zero bytes of the static grid with the values
// initBattlefieldGrids gives (no liquid tile).
GroundCell freshGroundCell();
float getCellLevelHeight(int32_t x, int32_t y);
void getGroundLight(float x, float y, float* r, float* g, float* b);

// The storm flash of the frame being drawn (0x00RRGGBB). Every reader of a cell's light (the ground and
// water corners, the robots, dust, tarans, oil slicks) adds it, saturating, for that frame: written
// into the cells' light bytes it would stay after the flash and pile up frame after frame. Drawing
// state only: the frame's lights set it and the next clearing of the light-spot map ends it.
extern uint32_t gGroundFlash;
// Flashes that overlap add up, each channel saturating.
void addGroundFlash(uint32_t colour);
// A cell's light byte of one channel (0 red, 1 green, 2 blue) with the frame's flash.
inline int flashedLight(uint8_t light, int channel) {
  const int v = light + static_cast<int>((gGroundFlash >> (16 - 8 * channel)) & 0xFF);
  return v > 255 ? 255 : v;
}
int isWater(int32_t x, int32_t y);
int isAcid(int32_t x, int32_t y);
int isIce(int32_t x, int32_t y);
int hasOil(int32_t x, int32_t y);
int isOilSoaked(int32_t x, int32_t y);
void calcGroundLights();
// Darkens the ground colours by the shadow map of the level lighting.
void shadeGround(const uint8_t (*shade)[256]);
void applyTileGrid();
void restoreGroundTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void cutMap(int32_t tile);
void updateLevelData();
int calcVisibleArea();
void screenToGroundCell(float px, float py, float z, int32_t* cellX, int32_t* cellY);
void drawCellMarkers();
// The markers' pulse back at its start (128, rising), as for a new display.
void resetCellMarkerPulse();

// Clears both layers of the logic grid and the robot map (a fresh level, or a test's fixture).
void clearBattlefieldCells();

// The battlefield checksum of the synchronisation log: XOR and sum of all four words of every
// layer-0 cell in use (rows 0..map_size_y - 1, columns 0..map_size_x - 1).
struct BattlefieldChecksum {
  uint32_t xorWord;
  uint32_t sumWord;
  bool operator==(const BattlefieldChecksum&) const = default;
};
BattlefieldChecksum battlefieldChecksum();
