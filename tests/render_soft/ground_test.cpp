// The ground passes: visible area, wave phases, floor and lake-bed triangles, liquids, the clip batch.
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/cosmetic_rand.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "frontend/frontend.h"
#include "logic/ground_effects.h"
#include "logic/texture_sprite.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"
#include "soft_fixture.h"
#include "tools/scene/scene_level.h"
#include "ui/gameplay.h"
#include "ui/view.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
class Ground : public SoftRender {
 protected:
  void SetUp() override {
    SoftRender::SetUp();
    wuc_zbuffer_multiplicator = 12.0f;
    initLookupTables();
    initBattlefieldGrids();
    clipping = 1;
    oow_mult = 1.0f;
    Battlefield_extents = 1.2f;
    Battlefield_level1 = 300.0f;
    Battlefield_level2 = 0.0f;
    hide_ground = hide_water = hide_bottom = ground_bottom_only = ground_no_clipping = 0;
    ground_always_calc = hide_freezing_part = 0;
    gFreezing = 0;
    gCutMap = 0;
    gEditorMode = 0;
    gFrameCounter = 0;
    std::memset(LightSpotTable, 0, sizeof LightSpotTable);
    std::memset(gTileCatalogue, 0, sizeof gTileCatalogue);
    // Floor tile 0 in slot 10, water tile 4 in slot 120 (frames 120, 119, 118).
    flatTexture(10, 0xff, 64, 64);
    flatTexture(118, 0x1c, 64, 64);
    flatTexture(119, 0x1c, 64, 64);
    flatTexture(120, 0x1c, 64, 64);
    gTileCatalogue[0].firstSlot = 10;
    gTileCatalogue[4] = TILE_DATA{120, 3, {'W', 'A', 'T', 'E', 'R'}, 1, {}};
    gWaterTile = 4;
    gAcidTile = -1;
    gIceTile = -1;
    setMapSize(32, 32);
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x) {
        GroundCell& g = GroundMap[y][x];
        std::memset(&g, 0, sizeof g);
        g.liquidTile = -1;
        g.lightR = g.lightG = g.lightB = 255;
      }
    std::memset(LiquidTriangleMap, 0, sizeof LiquidTriangleMap);
    std::memset(LiquidVertexMap, 0, sizeof LiquidVertexMap);
  }
  void TearDown() override {
    gFreezing = 0;
    gFrameCounter = 0;
    gCameraChanged = 1;
    SoftRender::TearDown();
  }
  // Straight down over the middle of cell (16, 16): every cell near it lies wholly inside the view.
  static void lookDown(float distance = -2000.0f) { placeSceneCamera(3300.0f, 3300.0f, distance, 0, 0); }
  static void prepare() {
    gCameraChanged = 1;
    calcVisibleArea();
    prepareGround();
  }
  // Triangles handed to the rasterizer by one pass.
  template <typename Pass>
  static int trianglesOf(Pass pass) {
    gTrianglesPerFrame = 0;
    pass();
    flushSpans();
    return gTrianglesPerFrame;
  }
  // Only cell (16, 16) has a floor: every other tile is "not drawn".
  static void onlyCell(int r, int c) {
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x) GroundMap[y][x].groundTile = TILE_NOT_DRAWN;
    GroundMap[r][c].groundTile = 0;
  }
};

TEST(GroundTables, WaveOffsetsHoldFixedDisplacementsThenATriangleWave) {
  const float fixed[7] = {0, -30, -20, -10, 10, 20, 30};
  for (int p = 0; p < 7; ++p) EXPECT_FLOAT_EQ(WaveOffsets[p], fixed[p]) << p;
  const struct {
    int phase;
    float value;
  } wave[] = {{7, 0.0f}, {8, 0.25f}, {19, 3.0f}, {25, 1.5f}, {31, 0.0f}, {43, -3.0f}, {50, -1.25f}, {54, -0.25f}};
  for (const auto& w : wave) EXPECT_FLOAT_EQ(WaveOffsets[w.phase], w.value) << w.phase;
  // Heights repeat every five levels; the surface waves only above open liquid.
  EXPECT_FLOAT_EQ(LevelHeight[8], 225.0f);
  EXPECT_FLOAT_EQ(LevelHeight[14], 300.0f);
  EXPECT_FLOAT_EQ(SurfaceAmplitude[4], 10.0f);
  EXPECT_FLOAT_EQ(SurfaceAmplitude[6], 0.0f);
}

TEST_F(Ground, VisibleAreaOfCornersGivesRowsAndWidenedColumnRanges) {
  // A square of corners: the largest row moves one down; columns are widened by 1 and 2.
  const int corners[4][2] = {{10, 5}, {14, 5}, {14, 9}, {10, 9}};
  std::memcpy(VisibleGround.corners, corners, sizeof corners);
  computeVisibleGround();
  EXPECT_EQ(VisibleGround.firstRow, 5);
  EXPECT_EQ(VisibleGround.lastRow, 10);
  EXPECT_EQ(VisibleGround.keptCorners[2][1], 10);
  EXPECT_EQ(VisibleGround.keptCorners[3][1], 10);
  EXPECT_EQ(VisibleGround.keptCorners[0][1], 5);
  for (int r = 5; r <= 10; ++r) {
    EXPECT_EQ(VisibleGround.rowFirst[r], 9) << r;
    EXPECT_EQ(VisibleGround.rowLast[r], 16) << r;
  }
  EXPECT_GT(VisibleGround.rowFirst[4], VisibleGround.rowLast[4]);
  EXPECT_GT(VisibleGround.rowFirst[11], VisibleGround.rowLast[11]);
}

TEST_F(Ground, VisibleAreaIsLimitedToTheMap) {
  struct Case {
    int corners[4][2];
    int firstRow, lastRow;
  } cases[] = {
      // Wholly above or below the map: no visible column anywhere.
      {{{5, -40}, {9, -40}, {9, -30}, {5, -30}}, 0, 0},
      {{{5, 80}, {9, 80}, {9, 90}, {5, 90}}, 31, 31},
      {{{-500, -4000}, {900, -4000}, {900, 9000}, {-500, 9000}}, 0, 31},
  };
  for (const Case& c : cases) {
    std::memcpy(VisibleGround.corners, c.corners, sizeof c.corners);
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x) GroundMap[y][x].groundClip = 0xAA;
    computeVisibleGround();
    EXPECT_EQ(VisibleGround.firstRow, c.firstRow);
    EXPECT_EQ(VisibleGround.lastRow, c.lastRow);
    // No vertex outside the map is classified.
    int touched = 0;
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x)
        if (y >= 32 || x >= 32) touched += GroundMap[y][x].groundClip != 0xAA;
    EXPECT_EQ(touched, 0) << c.corners[0][0] << "," << c.corners[0][1];
    for (int r = 0; r < MAX_MAP_SIZE; ++r)
      EXPECT_LE(VisibleGround.rowLast[r], 31) << r;
  }
}

// Wholly left of the map: every edge point lies left of column 0, so the rows the view spans keep the
// first columns the widening gives (0 to 2) and nothing beyond them or outside the map is classified.
TEST_F(Ground, AViewLeftOfTheMapKeepsTheWidenedFirstColumns) {
  const int corners[4][2] = {{-40, 5}, {-30, 5}, {-30, 9}, {-40, 9}};
  std::memcpy(VisibleGround.corners, corners, sizeof corners);
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) GroundMap[y][x].groundClip = 0xAA;
  computeVisibleGround();
  EXPECT_EQ(VisibleGround.firstRow, 5);
  EXPECT_EQ(VisibleGround.lastRow, 10);
  for (int r = 5; r <= 10; ++r) {
    EXPECT_EQ(VisibleGround.rowFirst[r], 0) << r;
    EXPECT_EQ(VisibleGround.rowLast[r], 2) << r;
  }
  EXPECT_GT(VisibleGround.rowFirst[4], VisibleGround.rowLast[4]);
  EXPECT_GT(VisibleGround.rowFirst[11], VisibleGround.rowLast[11]);
  int touched = 0;
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x)
      if (y < 5 || y > 10 || x > 2) touched += GroundMap[y][x].groundClip != 0xAA;
  EXPECT_EQ(touched, 0);
  EXPECT_NE(GroundMap[5][0].groundClip, 0xAA);  // classified
  EXPECT_NE(GroundMap[10][2].groundClip, 0xAA);
}

// The rows' column spans walked point by point, in 64 bits, with nothing cut: what the visible area
// must hold however far the corners lie.
struct RowSpans {
  int64_t first[MAX_MAP_SIZE], last[MAX_MAP_SIZE];
};
RowSpans walkedSpans(const int64_t corners[4][2], int sizeX, int sizeY) {
  RowSpans s;
  for (int r = 0; r < MAX_MAP_SIZE; ++r) s.first[r] = 0xFFFFFF, s.last[r] = 0;
  for (int e = 0; e < 4; ++e) {
    int64_t x = corners[e][0], y = corners[e][1];
    const int64_t x1 = corners[(e + 1) & 3][0], y1 = corners[(e + 1) & 3][1];
    const int64_t dx = x1 > x ? x1 - x : x - x1, dy = y1 > y ? y1 - y : y - y1;
    const int64_t sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t longer = xMajor ? dx : dy, shorter = xMajor ? dy : dx;
    int64_t err = 2 * shorter - longer;
    for (int64_t i = 0; i <= longer; ++i) {
      if (y >= 0 && y < sizeY) s.first[y] = std::min(s.first[y], x), s.last[y] = std::max(s.last[y], x);
      if (err < 0) {
        err += 2 * shorter;
        (xMajor ? x : y) += xMajor ? sx : sy;
      } else {
        err += 2 * (shorter - longer);
        x += sx;
        y += sy;
      }
    }
  }
  for (int r = 0; r < MAX_MAP_SIZE; ++r) {
    s.first[r] = std::max<int64_t>(s.first[r] - 1, 0);
    s.last[r] = std::min<int64_t>(s.last[r] + 2, sizeX - 1);
  }
  return s;
}

TEST_F(Ground, FarViewCornersKeepTheirEdgesDirection) {
  // Views near the horizon give corners millions of cells away; the cells along the true edges stay
  // in the visible rows, and the corners are kept as given (the lowest moved one row down).
  const struct {
    int corners[4][2];
  } cases[] = {
      {{{10, 0}, {3000000, 1000000}, {-3000000, 1000000}, {0, 0}}},
      {{{5, 2}, {2000000, 3000000}, {-10, 3000000}, {-7, 4}}},
      {{{-1500000, -2500000}, {1700000, -2400000}, {31, 40}, {2, 45}}},
      {{{20, 3}, {2100000000, 700000}, {-2100000000, 2100000000}, {1, 6}}},
      {{{10, 5}, {14, 5}, {14, 9}, {10, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.corners[1][0] << "," << c.corners[1][1]);
    std::memcpy(VisibleGround.corners, c.corners, sizeof c.corners);
    computeVisibleGround();
    int64_t moved[4][2];
    int maxY = c.corners[0][1];
    for (const auto& k : c.corners) maxY = std::max(maxY, k[1]);
    for (int i = 0; i < 4; ++i) {
      moved[i][0] = c.corners[i][0];
      moved[i][1] = c.corners[i][1] + (c.corners[i][1] == maxY ? 1 : 0);
      EXPECT_EQ(VisibleGround.keptCorners[i][0], moved[i][0]) << i;
      EXPECT_EQ(VisibleGround.keptCorners[i][1], moved[i][1]) << i;
    }
    if (c.corners[1][0] == 2100000000) continue;  // too long to walk point by point here
    const RowSpans want = walkedSpans(moved, 32, 32);
    for (int r = 0; r < MAX_MAP_SIZE; ++r) {
      EXPECT_EQ(VisibleGround.rowFirst[r], want.first[r]) << "row " << r;
      EXPECT_EQ(VisibleGround.rowLast[r], want.last[r]) << "row " << r;
    }
  }
}

TEST_F(Ground, FarViewCornerEdgeReachesTheColumnsItsLinePasses) {
  // The edge from (10, 0) to (3000000, 1000000) runs at three columns a row: row 5 holds columns
  // about 25, row 10 about 40, so those cells are inside the visible area.
  const int corners[4][2] = {{10, 0}, {3000000, 1000000}, {-3000000, 1000000}, {0, 0}};
  std::memcpy(VisibleGround.corners, corners, sizeof corners);
  computeVisibleGround();
  EXPECT_GE(VisibleGround.rowLast[5], 26);
  EXPECT_GE(VisibleGround.rowLast[10], 31);
  EXPECT_LE(VisibleGround.rowFirst[10], 0);
}

TEST_F(Ground, WavePhasesStepOnlyOnLiquidVerticesAndWrapTo7) {
  lookDown();
  prepare();
  GroundMap[16][16].liquidFlag = 1;
  GroundMap[16][16].wavePhaseX = 54;
  GroundMap[16][16].wavePhaseY = 3;
  LiquidVertexMap[16][16] = 1;
  // A dry vertex next to liquid keeps its fixed displacement.
  GroundMap[16][17].wavePhaseX = 5;
  GroundMap[16][17].wavePhaseY = 2;
  LiquidVertexMap[16][17] = 1;
  // An odd draw moves a phase on (54 wraps to 7), an even one keeps it. The draws of seed 0 are 38 and
  // 7719, of seed 1 41 and 18467, of seed 2 45 and 29216. A phase is a byte: 255 moves on to 0, and 254
  // to 255, which is 55 or more, so 7.
  const struct {
    uint32_t seed;
    uint8_t fromX, fromY, dispX, dispY;
  } steps[] = {{0, 54, 3, 54, 4}, {1, 54, 3, 7, 4}, {2, 54, 3, 7, 3}, {1, 255, 254, 0, 7}, {0, 3, 255, 3, 0}};
  for (const auto& c : steps) {
    SCOPED_TRACE(testing::Message() << c.seed << " " << int{c.fromX} << " " << int{c.fromY});
    GroundMap[16][16].wavePhaseX = c.fromX;
    GroundMap[16][16].wavePhaseY = c.fromY;
    seedCosmeticRand(c.seed);
    cosmeticRand(), cosmeticRand();
    const int third = cosmeticRand();
    seedCosmeticRand(c.seed);
    gCameraChanged = 0;
    prepareGround();
    EXPECT_EQ(GroundMap[16][16].wavePhaseX, c.dispX);
    EXPECT_EQ(GroundMap[16][16].wavePhaseY, c.dispY);
    EXPECT_EQ(GroundMap[16][17].wavePhaseX, 5);
    EXPECT_EQ(GroundMap[16][17].wavePhaseY, 2);
    // Exactly two draws for the one liquid vertex: the next draw is the third of the sequence.
    EXPECT_EQ(cosmeticRand(), third);
  }
  // A phase of 54 never becomes 55, whatever the draws.
  GroundMap[16][16].wavePhaseX = 54;
  for (int i = 0; i < 200; ++i) {
    prepareGround();
    EXPECT_GE(GroundMap[16][16].wavePhaseX, 7);
    EXPECT_LT(GroundMap[16][16].wavePhaseX, WAVE_PHASES);
  }
}

TEST_F(Ground, ClipCodesAndProjectionMatchTheCamera) {
  lookDown();
  prepare();
  // The looked-at vertex is inside every plane and projects near the viewport's centre.
  EXPECT_EQ(GroundMap[16][16].groundClip, 0);
  Vertex v{};
  v.x = 3200.0f;
  v.y = 3200.0f;
  v.z = 0.0f;
  projectVertex(v);
  EXPECT_FLOAT_EQ(GroundScreenMap[16][16].x, v.sx);
  EXPECT_FLOAT_EQ(GroundScreenMap[16][16].y, v.sy);
  EXPECT_FLOAT_EQ(GroundScreenMap[16][16].w, v.oow);
  // A vertex far to one side lies outside at least one plane.
  VisibleGround.corners[0][0] = 0;
  bool someOutside = false;
  for (int r = VisibleGround.firstRow; r <= VisibleGround.lastRow; ++r)
    for (int c = VisibleGround.rowFirst[r]; c <= VisibleGround.rowLast[r]; ++c) someOutside |= GroundMap[r][c].groundClip != 0;
  EXPECT_TRUE(someOutside);
}

TEST_F(Ground, HiddenGroundKeepsThePreviousArea) {
  lookDown();
  prepare();
  const VisibleGroundArea before = VisibleGround;
  hide_ground = 1;
  placeSceneCamera(1000.0f, 1000.0f, -2000.0f, 0, 0);
  prepare();
  // calcVisibleArea still writes the corners; the rows and ranges stay.
  EXPECT_EQ(before.firstRow, VisibleGround.firstRow);
  EXPECT_EQ(before.lastRow, VisibleGround.lastRow);
  EXPECT_EQ(std::memcmp(before.rowFirst, VisibleGround.rowFirst, sizeof before.rowFirst), 0);
  EXPECT_EQ(std::memcmp(before.rowLast, VisibleGround.rowLast, sizeof before.rowLast), 0);
  EXPECT_EQ(trianglesOf([] { drawGround(); }), 0);
}

TEST_F(Ground, CutMapShowsOnlyItsOpenRowsOutsideTheEditor) {
  placeSceneCamera(3300.0f, 3300.0f, -9000.0f, 0, 0);
  gCutMap = 1;
  gPlayableRows = 10;
  prepare();
  EXPECT_EQ(VisibleGround.lastRow, 10);
  gEditorMode = 1;
  prepare();
  EXPECT_GT(VisibleGround.lastRow, 10);
  gCutMap = 0;
  gPlayableRows = 128;
}

TEST_F(Ground, LiquidTriangleBitsSplitTheCellBetweenFloorAndLakeBed) {
  lookDown();
  onlyCell(16, 16);
  prepare();
  struct Case {
    uint8_t liquid;
    int floor, bed;
  } cases[] = {{0, 2, 0}, {1, 1, 1}, {2, 1, 1}, {3, 0, 2}};
  for (const Case& c : cases) {
    LiquidTriangleMap[16][16] = c.liquid;
    EXPECT_EQ(trianglesOf([] { drawGround(); }), c.floor) << int(c.liquid);
    EXPECT_EQ(trianglesOf([] { drawBottom(); }), c.bed) << int(c.liquid);
  }
  // With LiquidMap 1 the floor is triangle B only: (r, c), (r + 1, c + 1), (r + 1, c).
  LiquidTriangleMap[16][16] = 1;
  gRenderState = RS_GROUND;
  clearFrame();
  drawGround();
  flushSpans();
  const float mx = (GroundScreenMap[16][16].x + GroundScreenMap[16][17].x + GroundScreenMap[17][17].x) / 3.0f;
  const float my = (GroundScreenMap[16][16].y + GroundScreenMap[16][17].y + GroundScreenMap[17][17].y) / 3.0f;
  const float bx = (GroundScreenMap[16][16].x + GroundScreenMap[17][17].x + GroundScreenMap[17][16].x) / 3.0f;
  const float by = (GroundScreenMap[16][16].y + GroundScreenMap[17][17].y + GroundScreenMap[17][16].y) / 3.0f;
  EXPECT_EQ(px(static_cast<int>(mx), static_cast<int>(my)), 0);
  EXPECT_NE(px(static_cast<int>(bx), static_cast<int>(by)), 0);
  // Flipped: triangle B is (r, c + 1), (r + 1, c), (r + 1, c + 1).
  GroundMap[16][16].flipDiagonal = 1;
  clearFrame();
  drawGround();
  flushSpans();
  const float fx = (GroundScreenMap[16][17].x + GroundScreenMap[17][16].x + GroundScreenMap[17][17].x) / 3.0f;
  const float fy = (GroundScreenMap[16][17].y + GroundScreenMap[17][16].y + GroundScreenMap[17][17].y) / 3.0f;
  const float ax = (GroundScreenMap[16][17].x + GroundScreenMap[16][16].x + GroundScreenMap[17][16].x) / 3.0f;
  const float ay = (GroundScreenMap[16][17].y + GroundScreenMap[16][16].y + GroundScreenMap[17][16].y) / 3.0f;
  EXPECT_NE(px(static_cast<int>(fx), static_cast<int>(fy)), 0);
  EXPECT_EQ(px(static_cast<int>(ax), static_cast<int>(ay)), 0);
  gRenderState = 0;
}

TEST_F(Ground, CellsWithoutFloorOrOutsideAPlaneDrawNothing) {
  lookDown();
  prepare();
  for (uint8_t tile : {TILE_CUT_AWAY, TILE_NOT_DRAWN}) {
    onlyCell(16, 16);
    GroundMap[16][16].groundTile = tile;
    EXPECT_EQ(trianglesOf([] { drawGround(); }), 0);
  }
}

TEST_F(Ground, LakeBedDepthIsScaledByOowMultOnBothPaths) {
  // Lowered cells everywhere so that inner cells take the fast path and edge cells the clip batch.
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      GroundMap[y][x].level = 2;
      LiquidTriangleMap[y][x] = 3;
    }
  lookDown(-1500.0f);
  prepare();
  auto depthsFor = [&](float mult) {
    oow_mult = mult;
    clearFrame();
    gRenderState = RS_TEXTURED;
    drawBottom();
    flushSpans();
    gRenderState = 0;
    return std::vector<int16_t>(gDepthBuffer, gDepthBuffer + 640 * 480);
  };
  const std::vector<int16_t> one = depthsFor(1.0f), two = depthsFor(2.0f);
  // The corner pixels of the viewport are drawn by clipped cells, the centre by the fast path.
  const int probes[][2] = {{8, 8}, {630, 8}, {8, 470}, {630, 470}, {320, 240}, {100, 300}};
  for (const auto& p : probes) {
    const int i = p[1] * 640 + p[0];
    ASSERT_LT(one[i], 0x7fff) << p[0] << "," << p[1];
    EXPECT_NEAR(two[i] * 2.0, one[i], 2.0) << p[0] << "," << p[1];
  }
  // Same coverage: the scaled projection keeps every screen position.
  int differ = 0;
  for (int i = 0; i < 640 * 480; ++i) differ += (one[i] == 0x7fff) != (two[i] == 0x7fff);
  EXPECT_EQ(differ, 0);
  // A depth factor of 0 would divide by zero in the clip batch and, on the fast path, give a reciprocal
  // depth of 0, the nearest depth: on both paths the cells keep their own depth.
  const std::vector<int16_t> zero = depthsFor(0.0f);
  EXPECT_EQ(zero[8 * 640 + 8], one[8 * 640 + 8]);
  EXPECT_EQ(zero[240 * 640 + 320], one[240 * 640 + 320]);
  // Without clipping the edge cells are missing while the inner ones are drawn.
  oow_mult = 1.0f;
  ground_no_clipping = 1;
  const std::vector<int16_t> noClip = depthsFor(1.0f);
  EXPECT_EQ(noClip[8 * 640 + 8], 0x7fff);
  EXPECT_LT(noClip[240 * 640 + 320], 0x7fff);
  ground_no_clipping = 0;
}

TEST_F(Ground, AnimatedFloorTextureCountsDownItsSlots) {
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = 40;
  sprite.frameCount = 4;
  TextureSprite* saved = bmpEffects[7];
  bmpEffects[7] = &sprite;
  const int id = ANIMATED_TEXTURE_BIT | 7;
  const int expected[8] = {40, 40, 39, 39, 38, 38, 37, 37};
  for (int f = 0; f < 8; ++f) {
    gFrameCounter = f;
    EXPECT_EQ(groundTextureSlot(id), expected[f]) << f;
  }
  gFrameCounter = 8;
  EXPECT_EQ(groundTextureSlot(id), 40);
  sprite.frameCount = -1;
  gFrameCounter = 5;
  EXPECT_EQ(groundTextureSlot(id), 40);
  EXPECT_EQ(groundTextureSlot(33), 33);
  bmpEffects[7] = saved;
}

// One water cell at (16, 16) with lowered corners.
void waterCell(uint8_t variant, int8_t tile = 4) {
  for (int k = 0; k < 4; ++k) GroundMap[16 + CORNER_ROW[k]][16 + CORNER_COL[k]].level = 2;
  LiquidTriangleMap[16][16] = 3;
  GroundMap[16][16].liquidTile = tile;
  GroundMap[16][16].liquidVariant = variant;
}

TEST_F(Ground, WaterTextureIsTheTileSlotLessTheVariant) {
  lookDown();
  waterCell(2);
  prepare();
  gCurrentTexture = -1;
  gRenderState = RS_LIQUID;
  EXPECT_EQ(trianglesOf([] { drawWater(); }), 2);
  EXPECT_EQ(gCurrentTexture, 118);
  // A cell whose corners are all dry draws no liquid even when the map marks it.
  for (int k = 0; k < 4; ++k) GroundMap[16 + CORNER_ROW[k]][16 + CORNER_COL[k]].level = 0;
  EXPECT_EQ(trianglesOf([] { drawWater(); }), 0);
  // The pass leaves no translucency or blend kind behind (bits 8 to 17), whatever it was given.
  gRenderState = RS_LIQUID | RS_TRANSLUCENT | RS_ADDITIVE;
  drawWater();
  EXPECT_EQ(gRenderState, RS_LIQUID);
  gRenderState = 0;
}

// A liquid tile with an animated texture id steps through its frames by the frame counter on a cell
// wholly inside the view too, as the floor and the clipped liquid cells do.
TEST_F(Ground, AnAnimatedLiquidInsideTheViewCountsDownItsSlots) {
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = 120;
  sprite.frameCount = 3;
  TextureSprite* saved = bmpEffects[7];
  bmpEffects[7] = &sprite;
  gTileCatalogue[4].firstSlot = ANIMATED_TEXTURE_BIT | 7;
  lookDown();
  waterCell(0);
  prepare();
  gRenderState = RS_LIQUID;
  const struct {
    int frame, slot;
  } cases[] = {{0, 120}, {2, 119}, {4, 118}, {6, 120}};
  for (const auto& c : cases) {
    gFrameCounter = c.frame;
    gCurrentTexture = -1;
    EXPECT_EQ(trianglesOf([] { drawWater(); }), 2) << c.frame;
    EXPECT_EQ(gCurrentTexture, c.slot) << c.frame;
  }
  gRenderState = 0;
  bmpEffects[7] = saved;
}

TEST_F(Ground, ALiquidOfOneFrameStillChoosesItsRamp) {
  // Acid: a record of count -1 (the table's form for one fixed frame) in slot 118; the water tile keeps
  // 120, 119, 118 out of the way here.
  gTileCatalogue[5] = TILE_DATA{118, -1, {'A', 'C', 'I', 'D'}, 1, {}};
  gAcidTile = 5;
  gTileCatalogue[4].firstSlot = 200;
  lookDown();
  waterCell(0, 5);
  prepare();
  gLiquidRamp = gWaterRamp;
  gRenderState = RS_LIQUID;
  drawWater();
  flushSpans();
  gRenderState = 0;
  EXPECT_EQ(gLiquidSlots[1].topSlot, 118);
  EXPECT_EQ(gLiquidSlots[1].frameCount, 1);
  EXPECT_EQ(gLiquidRamp, gAcidRamp);
}

TEST_F(Ground, FreezingCellsDrawOnlyWhileFreezing) {
  lookDown();
  waterCell(0, -60);
  TileGrid[16][16].liquidTile = 4;
  gIceTile = 4;
  prepare();
  gRenderState = RS_LIQUID;
  // Negative liquid tiles are drawn by neither pass while nothing freezes.
  EXPECT_EQ(trianglesOf([] { drawWater(); }), 0);
  gFreezing = 1;
  EXPECT_EQ(trianglesOf([] { drawWater(); }), 4);
  hide_freezing_part = 1;
  EXPECT_EQ(trianglesOf([] { drawWater(); }), 0);
  hide_freezing_part = 0;
  // -2 and -3 are drawn by no pass.
  GroundMap[16][16].liquidTile = -3;
  EXPECT_EQ(trianglesOf([] { drawWater(); }), 0);
  gRenderState = 0;
}

// A freezing cell's liquid layer takes the liquid the cell held; one that held none (its liquid tile id
// negative) shows the ice in both layers, as a cell that held ice does, and never a tile the id does not
// name.
TEST_F(Ground, AFreezingCellThatHeldNoLiquidShowsOnlyTheIce) {
  // Ramps of their own for water and ice, so the pictures show which liquid a layer took.
  uint8_t saved[2][3];
  std::copy(wuc_water_color, wuc_water_color + 3, saved[0]);
  std::copy(wuc_ice_color, wuc_ice_color + 3, saved[1]);
  const uint8_t water[3] = {0, 40, 200}, ice[3] = {200, 220, 255};
  std::copy(water, water + 3, wuc_water_color);
  std::copy(ice, ice + 3, wuc_ice_color);
  buildLiquidRamps();
  flatTexture(130, 0x03, 64, 64);
  gTileCatalogue[5] = TILE_DATA{130, -1, {'I', 'C', 'E'}, 1, {}};
  gTileCatalogue[255].firstSlot = 120;  // what a negative id read as a tile number would find: water
  gIceTile = 5;
  gFreezing = 1;
  lookDown();
  waterCell(0, -20);  // two corners frozen
  prepare();
  auto frameHolding = [](int8_t tile) {
    TileGrid[16][16].liquidTile = static_cast<uint8_t>(tile);
    clearFrame();
    clearDepth();
    gRenderState = RS_LIQUID;
    drawWater();
    flushSpans();
    gRenderState = 0;
    return std::vector<uint16_t>(gFrameBuffer, gFrameBuffer + 640 * 480);
  };
  const std::vector<uint16_t> heldIce = frameHolding(5), heldNone = frameHolding(-1), heldWater = frameHolding(4);
  std::copy(saved[0], saved[0] + 3, wuc_water_color);
  std::copy(saved[1], saved[1] + 3, wuc_ice_color);
  buildLiquidRamps();
  EXPECT_GT(std::count_if(heldIce.begin(), heldIce.end(), [](uint16_t p) { return p != 0; }), 100);
  EXPECT_TRUE(heldWater != heldIce);
  EXPECT_TRUE(heldNone == heldIce);
}

// A cell that crosses a view edge goes to the clip lists as its four corners in row order, (r, c), (r, c + 1),
// (r + 1, c), (r + 1, c + 1), the columns swapped in each row for a flipped cell, and the faces
// (q0, q1, q3) and (q0, q3, q2).
TEST_F(Ground, AnEdgeCellListsItsCornersInRowOrder) {
  // Low above the ground, so that the view's edges cut through cells near the middle of the map.
  placeSceneCamera(3300.0f, 3300.0f, -600.0f, 0, 0);
  prepare();
  int er = -1, ec = -1;
  for (int r = VisibleGround.firstRow; r < VisibleGround.lastRow && er < 0; ++r)
    for (int c = VisibleGround.rowFirst[r] < 0 ? 0 : VisibleGround.rowFirst[r]; c < VisibleGround.rowLast[r]; ++c) {
      const uint8_t k[4] = {GroundMap[r][c].groundClip, GroundMap[r][c + 1].groundClip,
                            GroundMap[r + 1][c + 1].groundClip, GroundMap[r + 1][c].groundClip};
      if ((k[0] & k[1] & k[2] & k[3]) == 0 && (k[0] | k[1] | k[2] | k[3]) != 0) {
        er = r;
        ec = c;
        break;
      }
    }
  ASSERT_GE(er, 0);
  onlyCell(er, ec);
  struct Case {
    uint8_t flip;
    int corner[4][2];  // (row, column) offsets of q0..q3
  } cases[] = {{0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, {1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}}};
  for (const Case& cs : cases) {
    GroundMap[er][ec].flipDiagonal = cs.flip;
    gRenderState = RS_GROUND;
    clearFrame();
    drawGround();
    flushSpans();
    gRenderState = 0;
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(gGroundClipVertices[q].x, static_cast<float>(ec + cs.corner[q][1]) * 200.0f) << int(cs.flip) << " q" << q;
      EXPECT_EQ(gGroundClipVertices[q].y, static_cast<float>(er + cs.corner[q][0]) * 200.0f) << int(cs.flip) << " q" << q;
    }
    const int faces[2][3] = {{0, 1, 3}, {0, 3, 2}};
    for (int f = 0; f < 2; ++f) {
      const Face& face = gGroundClipFaces[f];
      EXPECT_EQ((std::vector<int>{face.a, face.b, face.c}), (std::vector<int>(faces[f], faces[f] + 3)))
          << int(cs.flip) << " face " << f;
    }
  }
  GroundMap[er][ec].flipDiagonal = 0;
}

TEST_F(Ground, HundredsOfEdgeCellsFlushTheClipListsInsteadOfOverflowing) {
  // Freezing water everywhere: an edge cell takes eight clip vertices, so 256 of them fill the lists.
  gFreezing = 1;
  gIceTile = 4;
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      GroundMap[y][x].level = 2;
      GroundMap[y][x].liquidTile = -20;
      TileGrid[y][x].liquidTile = 4;
      LiquidTriangleMap[y][x] = 3;
    }
  setMapSize(126, 126);
  // Far above the middle of the map, turned by 45 degrees: long diagonal view edges.
  placeSceneCamera(12600.0f, 12600.0f, -16000.0f, 32, 0);
  prepare();
  int edgeCells = 0;
  for (int r = VisibleGround.firstRow; r < VisibleGround.lastRow; ++r)
    for (int c = VisibleGround.rowFirst[r]; c < VisibleGround.rowLast[r]; ++c) {
      const uint8_t k[4] = {GroundMap[r][c].surfaceClip, GroundMap[r][c + 1].surfaceClip, GroundMap[r + 1][c + 1].surfaceClip,
                            GroundMap[r + 1][c].surfaceClip};
      if ((k[0] & k[1] & k[2] & k[3]) == 0 && (k[0] | k[1] | k[2] | k[3]) != 0) ++edgeCells;
    }
  ASSERT_GT(edgeCells, GROUND_CLIP_VERTICES / 8);
  gGroundClip.flushes = 0;
  gClippedTriangles = 0;
  gRenderState = RS_LIQUID;
  clearFrame();
  drawWaterCells();
  flushSpans();
  gRenderState = 0;
  EXPECT_GE(gGroundClip.flushes, 1);
  EXPECT_EQ(gClipOverflow, 0);
  // Every edge cell's liquid and ice layers reached the rasterizer: at least four triangles each.
  EXPECT_GE(gClippedTriangles, 4 * edgeCells);
  // And the floor: every pixel of the viewport is covered, the edge cells' pieces included (the first
  // column and row lie exactly on the view planes, which the rasterizer's fill rule leaves out).
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      LiquidTriangleMap[y][x] = 0;
      GroundMap[y][x].level = 0;
    }
  prepare();
  gRenderState = RS_GROUND;
  clearFrame();
  gGroundClip.flushes = 0;
  gClippedTriangles = 0;
  drawGround();
  flushSpans();
  gRenderState = 0;
  int black = 0;
  for (int y = gViewY + 1; y < gViewY + gViewHeight; ++y)
    for (int x = gViewX + 1; x < gViewX + gViewWidth; ++x) black += px(x, y) == 0;
  EXPECT_EQ(black, 0);
  setMapSize(32, 32);
}
}  // namespace

namespace {
// The floor and lake-bed passes hand their clip lists to the clip batch even when no cell crosses the
// view's edge, so the clipper's animation clock is this frame's; the liquid pass calls it only for faces.
TEST_F(Ground, EmptyFloorClipBatchesStillSetTheClipClock) {
  lookDown();
  onlyCell(16, 16);
  LiquidTriangleMap[16][16] = 1;
  GroundMap[16][16].liquidTile = 4;
  GroundMap[16][16].level = 2;
  prepare();
  gFrameCounter = 9;
  const struct {
    const char* pass;
    void (*draw)();
    int32_t clock;
  } cases[] = {{"floor", drawGround, 4}, {"lake bed", drawBottomCells, 4}, {"liquid", drawWater, -7}};
  for (const auto& cs : cases) {
    gClipPhase = -7;
    gClippedTriangles = 0;
    const uint32_t stamp = gVertexStamp;
    EXPECT_GT(trianglesOf(cs.draw), 0) << cs.pass;
    EXPECT_EQ(gClippedTriangles, 0) << cs.pass;
    EXPECT_EQ(gClipPhase, cs.clock) << cs.pass;
    EXPECT_GT(gVertexStamp, stamp) << cs.pass;
  }
  gRenderState = 0;
}

// A clip batch leaves the clipper's face-mask switch off, whatever it was before the pass.
TEST_F(Ground, EveryClipBatchLeavesTheFaceMaskSwitchOff) {
  // Low above the ground, so that the view's edges cut through cells.
  placeSceneCamera(3300.0f, 3300.0f, -600.0f, 0, 0);
  const struct {
    const char* pass;
    uint8_t liquid;
    void (*draw)();
  } cases[] = {{"floor", 0, drawGround}, {"lake bed", 3, drawBottomCells}, {"liquid", 3, drawWater}};
  for (const auto& cs : cases) {
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x) {
        LiquidTriangleMap[y][x] = cs.liquid;
        GroundMap[y][x].liquidTile = cs.liquid ? 4 : -1;
        GroundMap[y][x].level = cs.liquid ? 2 : 0;
      }
    prepare();
    gClippedTriangles = 0;
    gClipFaceMask = 15;
    gRenderState = cs.draw == drawWater ? RS_LIQUID : RS_GROUND;
    cs.draw();
    flushSpans();
    gRenderState = 0;
    EXPECT_GT(gClippedTriangles, 0) << cs.pass;
    EXPECT_EQ(gClipFaceMask, 0) << cs.pass;
  }
  gClipFaceMask = 0;
}
}  // namespace
