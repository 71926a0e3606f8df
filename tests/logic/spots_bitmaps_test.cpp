// Light spots (the patterns and the per-frame map) and bitmap descriptions (.bmd) with their frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logic/base_services.h"
#include "logic/bitmap.h"
#include "logic/ground_effects.h"
#include "logic/spots.h"
#include "render/ground_view.h"

namespace {
class Spots : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSpots();
    VisibleGround.firstRow = 0;
    VisibleGround.lastRow = 40;
    for (int r = 0; r < 128; ++r) {
      VisibleGround.rowFirst[r] = 0;
      VisibleGround.rowLast[r] = 40;
    }
  }
};

TEST_F(Spots, LightAtACellCornerUsesTheFirstPattern) {
  const uint32_t white = 0xFFFFFFu;
  // (2000, 1600) is the corner of cell (10, 8): pattern (0, 0), block from row 4, column 6.
  drawLightSpot(2000.0f, 1600.0f, white);
  EXPECT_EQ(gSpotPatterns[0][4][4], 255);
  EXPECT_EQ(LightSpotTable[8][10].r, 255 * 255 / 256);
  // Cells 640 units or more away from the light get nothing.
  EXPECT_EQ(gSpotPatterns[0][4][0], 0);  // 800 away
  EXPECT_EQ(LightSpotTable[8][6].g, 0);
  EXPECT_EQ(gSpotPatterns[0][1][4], 16);  // 600 away: (1 - 600/640) x 255, rounded
  EXPECT_EQ(gSpotPatterns[0][2][4], 96);  // 400 away
}

TEST_F(Spots, PatternFollowsTheQuarterCellOfTheLight) {
  const uint32_t red = 0xC80000u;
  // 60 and 130 into the cell: quarter (1, 2).
  drawLightSpot(2060.0f, 1730.0f, red);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(LightSpotTable[4 + r][6 + c].r, 200 * gSpotPatterns[4 * 2 + 1][r][c] / 256) << r << "," << c;
}

TEST_F(Spots, TwoWhiteSpotsSaturate) {
  const uint32_t white = 0xFFFFFFu;
  drawLightSpot(2000.0f, 1600.0f, white);
  drawLightSpot(2000.0f, 1600.0f, white);
  EXPECT_EQ(LightSpotTable[8][10].r, 255);
  EXPECT_EQ(LightSpotTable[8][10].b, 255);
}

TEST_F(Spots, SpotAboveTheVisibleRowsChangesNothing) {
  VisibleGround.firstRow = 20;
  clearSpotMap();
  const uint32_t white = 0xFFFFFFu;
  drawLightSpot(2000.0f, 1600.0f, white);  // rows 4 .. 11
  static const LightSpot zero[128][128] = {};
  EXPECT_EQ(std::memcmp(LightSpotTable, zero, sizeof zero), 0);
}

// A light past the map's west edge lights the first columns as the same light moved whole cells east
// lights the columns as far from it: its block and pattern come from the floor of the cell, not a
// division toward zero (which would put the spot of x = -50 a cell east, at x = 150).
TEST_F(Spots, ALightPastTheWestEdgeLightsTheColumnsAsFarFromIt) {
  const uint32_t white = 0xFFFFFFu;
  const struct {
    float x, east;  // the light, and the same light moved east by shift whole cells
    int shift;
  } cases[] = {{-50.0f, 350.0f, 2}, {-450.0f, 350.0f, 4}, {-180.0f, 420.0f, 3}};
  for (const auto& c : cases) {
    clearSpotMap();
    drawLightSpot(c.east, 1600.0f, white);
    LightSpot moved[16];
    for (int col = 0; col < 16; ++col) moved[col] = LightSpotTable[8][col];
    clearSpotMap();
    drawLightSpot(c.x, 1600.0f, white);
    for (int col = 0; col + c.shift < 16; ++col)
      EXPECT_EQ(LightSpotTable[8][col].r, moved[col + c.shift].r) << c.x << " column " << col;
  }
}

TEST_F(Spots, ClearEmptiesTheMap) {
  const uint32_t white = 0xFFFFFFu;
  drawLightSpot(2000.0f, 1600.0f, white);
  clearSpotMap();
  EXPECT_EQ(LightSpotTable[8][10].r, 0);
}

// A storm flash tints every corner the visible cells read: a view of 2 × 3 cells (vertex rows 2..4,
// columns 3..6) has its 12 corners tinted, the last row and column included, and nothing outside.
TEST_F(Spots, TheFlashTintReachesEveryCornerOfTheVisibleCells) {
  const VisibleGroundArea saved = VisibleGround;
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  LightSpotTable[3][4].r = 250;  // saturates
  VisibleGround.firstRow = 2;
  VisibleGround.lastRow = 4;
  for (int r = 2; r <= 4; ++r) {
    VisibleGround.rowFirst[r] = 3;
    VisibleGround.rowLast[r] = 6;
  }
  tintSpotMap(0x102030u);
  int tinted = 0;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 10; ++col) {
      const LightSpot& s = LightSpotTable[row][col];
      const bool inside = row >= 2 && row <= 4 && col >= 3 && col <= 6;
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      EXPECT_EQ(s.g, inside ? 0x20 : 0);
      EXPECT_EQ(s.b, inside ? 0x30 : 0);
      tinted += s.g != 0;
    }
  EXPECT_EQ(tinted, 12);
  EXPECT_EQ(LightSpotTable[3][4].r, 255);
  EXPECT_EQ(LightSpotTable[2][3].r, 0x10);
  // A vertex row shared by cell rows of other spans takes the corners of both: row 3 under cells 3..5 of
  // row 2 and its own 5..7.
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  VisibleGround.rowFirst[3] = 5, VisibleGround.rowLast[3] = 8;
  tintSpotMap(0x000100u);
  for (int col = 2; col <= 9; ++col) EXPECT_EQ(LightSpotTable[3][col].g, col >= 3 && col <= 8 ? 1 : 0) << col;
  // A view reaching the map's last row and column tints them and nothing past the map.
  VisibleGround.firstRow = 126;
  VisibleGround.lastRow = 127;
  for (int r = 126; r <= 127; ++r) VisibleGround.rowFirst[r] = 126, VisibleGround.rowLast[r] = 127;
  tintSpotMap(0x000001u);
  EXPECT_EQ(LightSpotTable[127][127].b, 1);
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  VisibleGround = saved;
}

struct BmdCase {
  const char* name;
  const char* text;
  bool ok;
};

TEST(BitmapDescription, HeaderAndFrameLines) {
  const BmdCase cases[] = {
      {"plain", "width=256  height=128  frameNo=4  xSize=64  ySize=64  scale=1.5  file=a.3df\n", true},
      {"missing field", "width=256  height=128  frameNo=4  xSize=64  ySize=64  file=a.3df\n", false},
      {"cell wider than image", "width=32  height=32  frameNo=1  xSize=64  ySize=32  scale=1  file=a.3df\n", false},
      {"zero cell", "width=32  height=32  frameNo=1  xSize=0  ySize=32  scale=1  file=a.3df\n", false},
      {"more frames than cells", "width=64  height=64  frameNo=5  xSize=32  ySize=32  scale=1  file=a.3df\n", true},
      {"cell taller than image", "width=64  height=16  frameNo=2  xSize=32  ySize=32  scale=1  file=a.3df\n", true},
      {"no frames", "width=64  height=64  frameNo=0  xSize=32  ySize=32  scale=1  file=a.3df\n", true},
      {"zero image height", "width=64  height=0  frameNo=1  xSize=32  ySize=32  scale=1  file=a.3df\n", false},
      {"too many frames", "width=4096  height=4096  frameNo=129  xSize=16  ySize=16  scale=1  file=a.3df\n", false},
      {"empty", "", false},
  };
  for (const BmdCase& c : cases) {
    Bitmap b;
    std::string image, error;
    EXPECT_EQ(parseBitmapDescription(c.text, &b, &image, &error), c.ok) << c.name << ": " << error;
  }
}

TEST(BitmapDescription, FramesWithoutALineTakeTheWholeCell) {
  Bitmap b;
  std::string image, error;
  ASSERT_TRUE(parseBitmapDescription("width=128  height=128  frameNo=4  xSize=64  ySize=64  scale=2  file=x.3df\n"
                                     "0.1 0.2 0.9 0.8\n0 0 0.5 0.5\n",
                                     &b, &image, &error));
  EXPECT_EQ(image, "x.3df");
  EXPECT_FLOAT_EQ(b.scale, 2.0f);
  EXPECT_FLOAT_EQ(b.frameRect[0].left, 0.1f);
  EXPECT_FLOAT_EQ(b.frameRect[1].right, 0.5f);
  for (int f : {2, 3}) {
    EXPECT_FLOAT_EQ(b.frameRect[f].left, 0.0f);
    EXPECT_FLOAT_EQ(b.frameRect[f].bottom, 1.0f);
  }
}

// Frames beyond the image's cells go on in rows below it.
TEST(BitmapDescription, FramesPastTheCellsLieBelowTheImage) {
  Bitmap b;
  std::string image, error;
  ASSERT_TRUE(parseBitmapDescription("width=256  height=64  frameNo=8  xSize=64  ySize=64  scale=1  file=x.3df\n",
                                     &b, &image, &error))
      << error;
  EXPECT_EQ(b.frameCount, 8);
  b.BuildFrameUV(256.0f, 64.0f);
  // Frame 6: row 1 (below the one row of cells), column 2.
  EXPECT_NEAR(b.frameUV[6][0][0], 256.0f * (0.5f + 0.001f), 1e-3f);
  EXPECT_NEAR(b.frameUV[6][0][1], 64.0f * (1.0f + 0.001f), 1e-3f);
  EXPECT_NEAR(b.frameUV[6][2][1], 64.0f * (2.0f - 0.001f), 1e-3f);
}

TEST(BitmapDescription, FrameCellsAreLaidOutInRows) {
  // 256 wide with 64-pixel cells: four a row, frame 5 in row 1, column 1.
  Bitmap b;
  std::string image, error;
  ASSERT_TRUE(parseBitmapDescription("width=256  height=256  frameNo=8  xSize=64  ySize=64  scale=1  file=x.3df\n",
                                     &b, &image, &error));
  b.BuildFrameUV(256.0f, 256.0f);
  EXPECT_NEAR(b.frameUV[5][0][0], 256.0f * (0.25f + 0.001f), 1e-3f);
  EXPECT_NEAR(b.frameUV[5][0][1], 256.0f * (0.25f + 0.001f), 1e-3f);
  EXPECT_NEAR(b.frameUV[5][2][0], 256.0f * (0.5f - 0.001f), 1e-3f);
  EXPECT_NEAR(b.frameUV[5][2][1], 256.0f * (0.5f - 0.001f), 1e-3f);
}
}  // namespace

// The effect templates: the spot triangle's coordinates from the texture's size and the six spot_texture_
// adjustables, the force-field band's v and faces, and the quads of the laser, shields and chain gun.
#include "core/console.h"
#include "logic/beam_graphics.h"
#include "render/render.h"

namespace {
class EffectTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedScale_, gTextureScale, sizeof savedScale_);
    savedSpot_[0] = spot_texture_u1, savedSpot_[1] = spot_texture_v1, savedSpot_[2] = spot_texture_u2;
    savedSpot_[3] = spot_texture_v2, savedSpot_[4] = spot_texture_u3, savedSpot_[5] = spot_texture_v3;
    savedSlots_[0] = spotTextureNo, savedSlots_[1] = forceTextureNo;
    spotTextureNo = 300;
    forceTextureNo = 301;
    setScale(300, 64.0f, 32.0f);
    setScale(301, 128.0f, 16.0f);
  }
  void TearDown() override {
    std::memcpy(gTextureScale, savedScale_, sizeof savedScale_);
    spot_texture_u1 = savedSpot_[0], spot_texture_v1 = savedSpot_[1], spot_texture_u2 = savedSpot_[2];
    spot_texture_v2 = savedSpot_[3], spot_texture_u3 = savedSpot_[4], spot_texture_v3 = savedSpot_[5];
    spotTextureNo = savedSlots_[0], forceTextureNo = savedSlots_[1];
    recalcSpotGeometry();
  }
  static void setScale(int slot, float w, float h) {
    gTextureScale[slot][0] = w;
    gTextureScale[slot][1] = h;
  }
  static void expectCoordinates(const Vertex* v, const int (*uv)[2], int n) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(v[i].tu, uv[i][0]) << "vertex " << i;
      EXPECT_EQ(v[i].tv, uv[i][1]) << "vertex " << i;
    }
  }
  float savedScale_[512][4];
  float savedSpot_[6];
  int32_t savedSlots_[2];
};

TEST_F(EffectTemplates, TheSpotTriangleFollowsTheTextureAndTheSixAdjustables) {
  struct Case {
    float u1, v1, u2, v2, u3, v3;
    int uv[3][2];
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, {{32, 32}, {0, 0}, {64, 0}}},  // (W/2, H), (0, 0), (W, 0)
      {0.25f, -0.5f, 0.5f, 0.75f, -0.25f, 1.0f, {{48, 16}, {32, 24}, {48, 32}}},
  };
  for (const Case& c : cases) {
    spot_texture_u1 = c.u1, spot_texture_v1 = c.v1, spot_texture_u2 = c.u2;
    spot_texture_v2 = c.v2, spot_texture_u3 = c.u3, spot_texture_v3 = c.v3;
    recalcSpotGeometry();
    expectCoordinates(gSpotTriangle.vertices, c.uv, 3);
    const Face& f = gSpotTriangle.faces[0];
    EXPECT_EQ(f.texture, 300);
    EXPECT_EQ(f.flags, 0x40);
    EXPECT_EQ(f.a + f.b + f.c, 3);
    for (const Vertex& v : gSpotTriangle.vertices) EXPECT_EQ(v.g, 255.0f);
  }
  // Slot 0 takes its own size too; a slot never loaded counts as 256 square.
  spot_texture_u1 = spot_texture_v1 = spot_texture_u2 = spot_texture_v2 = spot_texture_u3 = spot_texture_v3 = 0;
  spotTextureNo = 0;
  setScale(0, 64.0f, 32.0f);
  recalcSpotGeometry();
  const int slotZero[3][2] = {{32, 32}, {0, 0}, {64, 0}};
  expectCoordinates(gSpotTriangle.vertices, slotZero, 3);
  setScale(0, 0.0f, 0.0f);
  recalcSpotGeometry();
  const int neverLoaded[3][2] = {{128, 256}, {0, 0}, {256, 0}};
  expectCoordinates(gSpotTriangle.vertices, neverLoaded, 3);
  spotTextureNo = 300;
  // The console's recalcSpot rebuilds it from the values of the moment.
  spot_texture_u2 = 1.0f;
  executeConsoleLine("recalcSpot");
  EXPECT_EQ(gSpotTriangle.vertices[1].tu, 64);
  // The band: two faces over four vertices, v 0 on the upper edge and H on the lower.
  const int bandV[4] = {0, 16, 16, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gForceFieldQuad.vertices[i].tv, bandV[i]) << i;
  EXPECT_EQ(gForceFieldQuad.faces[1].a, 0);
  EXPECT_EQ(gForceFieldQuad.faces[1].b, 2);
  EXPECT_EQ(gForceFieldQuad.faces[1].c, 3);
  EXPECT_EQ(gForceFieldQuad.faces[0].texture, 301);
}

TEST_F(EffectTemplates, TheQuadTemplatesRepeatTheirCoordinatesInEachGroupOfFour) {
  const float savedSize = chain_gun_texture_size;
  chain_gun_texture_size = 31.6f;
  buildEffectTemplates();
  const int chain[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
  expectCoordinates(gChainGunTemplate.vertices, chain, 4);
  expectCoordinates(gChainGunTemplate.vertices + 4, chain, 4);
  EXPECT_EQ(gChainGunTemplate.faces[3].a, 4);
  EXPECT_EQ(gChainGunTemplate.faces[3].c, 7);
  EXPECT_EQ(gChainGunTemplate.faces[0].texture, 0);
  EXPECT_EQ(gChainGunTemplate.vertices[0].r, 0.0f);
  EXPECT_EQ(gShieldTemplate.faces[5].a, 8);
  EXPECT_EQ(gShieldTemplate.faces[5].b, 10);
  EXPECT_EQ(gShieldTemplate.faces[5].c, 11);
  EXPECT_EQ(gShieldTemplate.faces[4].texture, shieldTextureNo);
  EXPECT_EQ(gShieldTemplate.vertices[9].tu, gShieldTemplate.vertices[1].tu);
  EXPECT_EQ(gShieldTemplate.vertices[11].tv, gShieldTemplate.vertices[3].tv);
  EXPECT_EQ(gShieldTemplate.vertices[11].b, 255.0f);
  EXPECT_EQ(gLaserQuad.faces[0].texture, laser1TextureNo);
  EXPECT_EQ(gLaserQuad.vertices[0].b, 255.0f);
  EXPECT_EQ(gLaserQuad.vertices[2].r, 255.0f);
  EXPECT_EQ(gLaserQuad.vertices[2].g, 0.0f);
  chain_gun_texture_size = savedSize;
}
}  // namespace

#include "logic/effects.h"
#include "robots/free_object.h"

// Spawning hands back the new effect, linked into the free objects, so a caller can adjust it; a kind
// without a bitmap makes none.
TEST(BitmapEffects, SpawningHandsBackTheNewEffect) {
  Bitmap* const saved[2] = {gEffectBitmaps[3], gEffectBitmaps[7]};
  Bitmap bitmap;
  bitmap.frameCount = 4;
  gEffectBitmaps[3] = &bitmap;
  gEffectBitmaps[7] = &bitmap;
  const float at[3] = {100.0f, 200.0f, -30.0f};
  BitmapEffect* spark = spawnBitmapEffect(at, 3, 2);
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(gFreeObjects, spark);
  EXPECT_EQ(spark->bitmap, &bitmap);
  EXPECT_EQ(spark->delay, 2);
  EXPECT_EQ(spark->position[0], 100.0f);
  spark->size = 90.0f;
  BitmapEffect* blast = spawnExplosionBitmap(at, 0);
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(gFreeObjects, blast);
  EXPECT_EQ(blast->next, spark);
  gEffectBitmaps[3] = nullptr;
  EXPECT_EQ(spawnBitmapEffect(at, 3, 0), nullptr);
  EXPECT_EQ(spawnBitmapEffect(at, EFFECT_BITMAP_COUNT, 0), nullptr);
  EXPECT_EQ(gFreeObjects, blast);
  for (FreeObject* o : {static_cast<FreeObject*>(blast), static_cast<FreeObject*>(spark)}) {
    unlinkFreeObject(o);
    delete o;
  }
  gEffectBitmaps[3] = saved[0];
  gEffectBitmaps[7] = saved[1];
}
