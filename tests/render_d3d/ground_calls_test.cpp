// The ground passes of the Direct3D-style build on the recording device: which cells go out, as which
// triangles, with which vertex values and device states.
#include "tests/render_d3d/d3d_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/render_counters.h"
#include "logic/ground_effects.h"
#include "render/d3d/ground_d3d.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/ground_corner.h"
#include "ui/gameplay.h"
#include "ui/view.h"

namespace {
constexpr int SLOT = 5, HANDLE = 55, WATER_SLOT = 7, WATER_HANDLE = 77;

// A 2 x 2 cell corner of the grid, every corner inside the view at a known screen place, dry, lit grey.
class D3dGround : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    groundtest::setUpGroundCorner(SLOT, WATER_SLOT);
    dxTextureHandles[SLOT] = HANDLE;
    dxTextureHandles[WATER_SLOT] = WATER_HANDLE;
    // The ground texture bank loaded both slots.
    char name[] = "TILE";
    tileTextureLoaded(SLOT, name, nullptr);
    tileTextureLoaded(WATER_SLOT, name, nullptr);
    hide_ground = hide_bottom = hide_water = ground_bottom_only = ground_no_clipping = 0;
    oow_mult = 1.0f;
    water_alpha = 160;
    dxZmul = 1.0f / 1000.0f;
    lastTextureNo = -1;
    gDxGround = DxGroundCounters{};
    groundtest::setUpGroundCamera();
    dev().calls.clear();
  }
  void TearDown() override {
    dxTextureHandles[SLOT] = dxTextureHandles[WATER_SLOT] = 0;
    for (GroundTexture& t : gGroundTextures) t = GroundTexture{};
    std::memset(GroundMap, 0, sizeof(GroundMap));
    std::memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
    std::memset(&gTileCatalogue[0], 0, sizeof(TILE_DATA) * 2);
    VisibleGround = VisibleGroundArea{};
    D3dRecording::TearDown();
  }
  std::vector<const PlatDeviceCall*> draws() const {
    std::vector<const PlatDeviceCall*> out;
    for (const PlatDeviceCall& c : const_cast<D3dGround*>(this)->dev().calls)
      if (c.kind == PlatDeviceCall::Draw) out.push_back(&c);
    return out;
  }
  int indexCount() const {
    int n = 0;
    for (const PlatDeviceCall* c : draws()) n += static_cast<int>(c->indices.size());
    return n;
  }
  // Turns the clipper on with its pool and places every corner at `level` through the camera; answers
  // the clipping switch as it was.
  int32_t projectCornersForTheClipper(int level) {
    const int32_t saved = clipping;
    clipping = 1;
    initLookupTables();  // the clip pool
    initClipping();
    setupCamera();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        GroundMap[r][c].level = static_cast<uint8_t>(level);
        Vertex v{};
        v.x = 200.0f * c;
        v.y = 200.0f * r;
        v.z = LevelHeight[level];
        projectVertex(v);
        GroundScreenMap[r][c] = GroundScreenVertex{v.oow, v.sx, v.sy, 0.0f};
      }
    return saved;
  }
  // Cell (0, 0) under water at level 2.
  static void lakeCell() {
    LiquidTriangleMap[0][0] = 3;
    GroundMap[0][0].liquidTile = 1;
    GroundMap[0][0].level = GroundMap[0][1].level = GroundMap[1][0].level = GroundMap[1][1].level = 2;
  }
  int stateCount(uint32_t state, uint32_t value) const {
    int n = 0;
    for (const auto& s : states()) n += s.first == state && s.second == value;
    return n;
  }
};

TEST_F(D3dGround, DryCellsOfOneTextureSelectItOnceAndGoOutAsQuads) {
  const int before = gTrianglesPerFrame;
  drawBottom();
  drawGround();
  EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, HANDLE), 1);
  EXPECT_EQ(indexCount(), 4 * 6);
  EXPECT_EQ(gTrianglesPerFrame - before, 8);
  EXPECT_EQ(gDxGround.quads, 4);
  // Depth test and writes on, blending off for the floor.
  EXPECT_GE(stateCount(PRS_ZENABLE, 1), 1);
  EXPECT_GE(stateCount(PRS_ZWRITEENABLE, 1), 1);
  EXPECT_EQ(stateCount(PRS_ALPHABLENDENABLE, 1), 0);
  // The first cell's first corner: its screen place, the depth scale, the light, coordinates in whole
  // textures (half a texel in).
  ASSERT_FALSE(draws().empty());
  const PlatTLVertex& v = draws()[0]->vertices[0];
  EXPECT_FLOAT_EQ(v.sx, 100.0f);
  EXPECT_FLOAT_EQ(v.sy, 100.0f);
  EXPECT_FLOAT_EQ(v.rhw, 0.5f);
  EXPECT_FLOAT_EQ(v.sz, 24.0f / 1000.0f);
  EXPECT_EQ(v.color & 0x00FFFFFFu, 0x646464u);
  EXPECT_FLOAT_EQ(v.tu, 0.5f / 64.0f);
  EXPECT_FLOAT_EQ(v.tv, 0.5f / 64.0f);
}

// The ground preparation forgets the selected texture, so the frame's first ground cell selects its own;
// the ground passes keep what was selected since. Hidden ground is not prepared and forgets nothing.
TEST_F(D3dGround, ThePreparationNotTheBottomPassForgetsTheTexture) {
  // The cells' texture already selected: neither pass selects it again (no clipper, which leaves the
  // bottom pass's selection forgotten).
  ground_no_clipping = 1;
  lastTextureNo = SLOT;
  drawBottom();
  drawGround();
  EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, HANDLE), 0);
  EXPECT_EQ(indexCount(), 4 * 6);
  ground_no_clipping = 0;
  for (const int hidden : {1, 0}) {
    SCOPED_TRACE(hidden ? "hidden ground" : "shown ground");
    hide_ground = hidden;
    lastTextureNo = SLOT;
    prepareGround();
    EXPECT_EQ(lastTextureNo, hidden ? SLOT : -1);
  }
}

TEST_F(D3dGround, AHalfCoveredCellIsDrawnInTwoHalvesByTheTwoPasses) {
  // Cell (0, 0): its first triangle under liquid. The light spot adds to the corner, saturating.
  LiquidTriangleMap[0][0] = 1;
  LightSpotTable[0][0].r = 200;
  oow_mult = 2.0f;
  drawBottom();
  dxFlushTriangles();
  ASSERT_EQ(indexCount(), 3);
  const PlatDeviceCall& bed = *draws()[0];
  const PlatTLVertex& corner = bed.vertices[bed.indices[0]];
  // The lake bed lies deeper: depth divided and 1/w multiplied by oow_mult.
  EXPECT_FLOAT_EQ(corner.rhw, 1.0f);
  EXPECT_FLOAT_EQ(corner.sz, 12.0f / 1000.0f);
  EXPECT_EQ(corner.color & 0x00FFFFFFu, 0xFF6464u);
  dev().calls.clear();
  drawGround();
  // Three whole cells and the dry half of the first.
  EXPECT_EQ(indexCount(), 3 * 6 + 3);
  // A depth factor that is not positive counts as 1: the bed at the floor's depth, never at 1/w = 0.
  for (float bad : {0.0f, -2.0f}) {
    oow_mult = bad;
    dev().calls.clear();
    drawBottom();
    dxFlushTriangles();
    ASSERT_EQ(indexCount(), 3);
    const PlatTLVertex& v = draws()[0]->vertices[draws()[0]->indices[0]];
    EXPECT_FLOAT_EQ(v.rhw, 0.5f) << bad;
    EXPECT_FLOAT_EQ(v.sz, 24.0f / 1000.0f) << bad;
  }
}

// The ground's pass sets the depth test and writes on and nothing else: shading, blend and colour key stay
// as the lake bed's pass left them, also for a cell across the view's edge, which the clipper draws.
TEST_F(D3dGround, TheGroundPassSetsOnlyTheDepthStates) {
  for (int c = 0; c < 3; ++c) GroundMap[0][c].groundClip = 2;
  drawBottom();
  dxFlushTriangles();
  dev().calls.clear();
  gDxGround = DxGroundCounters{};
  drawGround();
  dxFlushTriangles();
  EXPECT_EQ(gDxGround.clipBatches, 1);
  EXPECT_GT(indexCount(), 0);
  std::vector<std::pair<uint32_t, uint32_t>> set;
  for (const auto& st : states())
    if (st.first != PRS_TEXTUREHANDLE) set.push_back(st);
  const std::vector<std::pair<uint32_t, uint32_t>> want{{PRS_ZENABLE, 1}, {PRS_ZWRITEENABLE, 1}};
  EXPECT_EQ(set, want);
}

// Freezing cells (a negated freeze mask as liquid tile) are drawn, the liquid and then the ice over it,
// while the frost has written one (the freezing flag), whether or not a frost patch still runs.
TEST_F(D3dGround, FreezingCellsAreDrawnWhileTheWaterFreezingFlagIsSet) {
  const int32_t savedFreezing = gFreezing, savedWater = gWaterFreezing, savedIce = gIceTile;
  const uint8_t savedGrid = TileGrid[0][0].liquidTile;
  LiquidTriangleMap[0][0] = 3;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) GroundMap[r][c].level = 2;
  GroundMap[0][0].liquidTile = -(4 | 16);
  TileGrid[0][0].liquidTile = 1;  // the water it held: WATER_SLOT
  gIceTile = 0;                   // the ice: SLOT
  const struct {
    int32_t freezing, waterFreezing;
    int passes;
  } cases[] = {{1, 0, 0}, {0, 1, 2}, {1, 1, 2}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "patches " << c.freezing << ", flag " << c.waterFreezing);
    gFreezing = c.freezing;
    gWaterFreezing = c.waterFreezing;
    dev().calls.clear();
    drawWater();
    EXPECT_EQ(indexCount(), 6 * c.passes);
    EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, HANDLE), c.passes ? 1 : 0) << "the ice";
    EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, WATER_HANDLE), c.passes ? 1 : 0) << "the liquid under it";
  }
  gFreezing = savedFreezing;
  gWaterFreezing = savedWater;
  gIceTile = savedIce;
  TileGrid[0][0].liquidTile = savedGrid;
}

// A lake bed with more cells across the view's edge than the clip lists hold is drawn in several
// batches: each of them, the ones drawn early because the lists filled up included, lies at the lake
// bed's depth (the view depth scaled by 1 / oow_mult), not at the floor's.
TEST_F(D3dGround, EveryClippedLakeBedBatchLiesAtTheLakeBedsDepth) {
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();  // the clip pool
  initClipping();
  view.z = -6000.0f;
  setupCamera();
  constexpr int SIDE = 24;  // 576 cells, more than the 512 the lists hold
  VisibleGround.firstRow = 0;
  VisibleGround.lastRow = SIDE;
  for (int r = 0; r <= SIDE; ++r) {
    VisibleGround.rowFirst[r] = 0;
    VisibleGround.rowLast[r] = SIDE;
    for (int c = 0; c <= SIDE; ++c) {
      GroundMap[r][c].lightR = GroundMap[r][c].lightG = GroundMap[r][c].lightB = 100;
      // Every other column of corners named outside one view plane: each cell crosses the edge.
      GroundMap[r][c].groundClip = (c & 1) ? 2 : 0;
      if (r < SIDE && c < SIDE) LiquidTriangleMap[r][c] = 3;
    }
  }
  oow_mult = 2.0f;
  gGroundClip.flushes = 0;
  drawBottom();
  dxFlushTriangles();
  EXPECT_GE(gGroundClip.flushes, 1) << "the lists filled up";
  EXPECT_GE(gDxGround.clipBatches, 2);
  int vertices = 0;
  for (const PlatDeviceCall* d : draws())
    for (uint16_t i : d->indices) {
      const PlatTLVertex& v = d->vertices[i];
      ++vertices;
      // sz is the view depth (12 / rhw) times dxZmul, divided by oow_mult.
      ASSERT_NEAR(v.sz * v.rhw, 12.0f * dxZmul / 2.0f, 1e-5f) << "vertex " << vertices;
    }
  EXPECT_GT(vertices, 3 * 512) << "the bed's triangles reached the device";
  clipping = savedClipping;
}

TEST_F(D3dGround, AFlippedCellStartsAtItsSecondCornerAndCutAwayTilesAreSkipped) {
  GroundMap[0][0].flipDiagonal = 1;
  GroundMap[0][1].groundTile = TILE_CUT_AWAY;
  GroundMap[1][0].groundTile = TILE_CUT_AWAY;
  GroundMap[1][1].groundTile = 255;
  drawBottom();
  drawGround();
  dxFlushTriangles();
  ASSERT_EQ(indexCount(), 6);
  const PlatDeviceCall& d = *draws()[0];
  EXPECT_FLOAT_EQ(d.vertices[d.indices[0]].sx, 150.0f);  // corner (0, 1)
  EXPECT_FLOAT_EQ(d.vertices[d.indices[1]].sx, 100.0f);  // corner (0, 0)
}

TEST_F(D3dGround, CellsWhollyOutsideOneViewPlaneAreSkippedAndCellsAcrossAnEdgeAreClipped) {
  // Row 0's corners all outside plane 1: the cells of row 0 whose four corners share it are skipped
  // only when row 1's corners do too; here they do not, so those cells go through the clipper.
  for (int c = 0; c < 3; ++c) GroundMap[0][c].groundClip = 2;
  drawBottom();
  drawGround();
  EXPECT_EQ(gDxGround.quads, 2);
  EXPECT_EQ(gDxGround.clipBatches, 1);
  // Every corner of cell (1, 0) outside plane 1 too: that cell and (0, 0) are not drawn at all.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) GroundMap[r][c].groundClip = 2;
  gDxGround = DxGroundCounters{};
  drawGround();
  EXPECT_EQ(gDxGround.quads, 0);
  EXPECT_EQ(gDxGround.clipBatches, 0);
}

// With the clipper switched off the cells across the view's edge are still collected into the clip lists
// but nothing of them is drawn; with it on they go through the clipper. Either way the clipper's face-flag
// switch is left off for the next caller, whatever it held before.
TEST_F(D3dGround, EdgeCellsAreCollectedWithTheClipperOffAndTheFaceSwitchIsLeftOff) {
  for (int c = 0; c < 3; ++c) GroundMap[0][c].groundClip = 2;
  for (const int off : {1, 0}) {
    SCOPED_TRACE(off ? "clipper off" : "clipper on");
    ground_no_clipping = off;
    gClipFaceMask = 1;
    gDxGround = DxGroundCounters{};
    gGroundClip.vertexCount = gGroundClip.faceCount = 0;
    drawGround();
    EXPECT_EQ(gDxGround.quads, 2);
    if (off) {
      // Two edge cells of the dry row: four corners and two faces each, kept as collected.
      EXPECT_EQ(gGroundClip.vertexCount, 8);
      EXPECT_EQ(gGroundClip.faceCount, 4);
      EXPECT_EQ(gDxGround.clipBatches, 0);
      EXPECT_EQ(gClipFaceMask, 1) << "no clipper call, the switch untouched";
    } else {
      EXPECT_EQ(gDxGround.clipBatches, 1);
      EXPECT_EQ(gClipFaceMask, 0);
    }
  }
}

// With no cell at the view's edge the lake bed's and the floor's passes still make their clipper call:
// it draws nothing and sets the clipped textures' clock (the frame counter halved) for the frame. The
// liquid's pass calls the clipper only for faces of its own, so it leaves the clock as it was.
TEST_F(D3dGround, TheFloorsClipperCallRunsWithNoEdgeCellAndSetsTheTextureClock) {
  const int32_t savedClipping = projectCornersForTheClipper(0);
  const int32_t savedFrame = gFrameCounter, savedPhase = gClipPhase;
  lakeCell();  // wholly in view
  const struct {
    const char* pass;
    void (*draw)();
    int32_t phase;
  } passes[] = {{"lake bed", [] { drawBottom(); }, 7},
                {"floor", [] { drawGround(); }, 7},
                {"water", [] { drawWater(); }, 99}};
  for (const auto& p : passes) {
    SCOPED_TRACE(p.pass);
    gFrameCounter = 15;
    gClipPhase = 99;
    gDxGround = DxGroundCounters{};
    dev().calls.clear();
    FatalCapture fatal;
    p.draw();
    dxFlushTriangles();
    EXPECT_EQ(gClipPhase, p.phase);
    EXPECT_EQ(gDxGround.clipBatches, 0) << "no cell went through the clipper";
    EXPECT_GT(indexCount(), 0) << "the cells in view are drawn as before";
    EXPECT_EQ(fatal.exitCount(), 0);
  }
  gFrameCounter = savedFrame;
  gClipPhase = savedPhase;
  clipping = savedClipping;
}

// A dry cell at a raised level is drawn at the same height whether it lies wholly in view or crosses the
// view's edge: the clipper's output keeps the inside corner where the direct quad put it.
TEST_F(D3dGround, ADryCellAcrossTheEdgeKeepsItsCornersLevelHeight) {
  const int32_t savedClipping = projectCornersForTheClipper(2);
  GroundMap[0][1].groundTile = GroundMap[1][0].groundTile = GroundMap[1][1].groundTile = TILE_CUT_AWAY;
  // Wholly in view: one quad; its third corner is (1, 1).
  drawBottom();
  drawGround();
  dxFlushTriangles();
  ASSERT_EQ(draws().size(), 1u);
  ASSERT_EQ(draws()[0]->vertices.size(), 4u);
  const PlatTLVertex inside = draws()[0]->vertices[2];
  // Corner (0, 0) outside one view plane: the cell goes through the clipper, corner (1, 1) still inside.
  GroundMap[0][0].groundClip = 2;
  dev().calls.clear();
  drawBottom();
  drawGround();
  dxFlushTriangles();
  ASSERT_EQ(gDxGround.clipBatches, 1);
  bool found = false;
  for (const PlatDeviceCall* d : draws())
    for (const PlatTLVertex& v : d->vertices)
      if (std::fabs(v.sx - inside.sx) < 0.05f && std::fabs(v.sy - inside.sy) < 0.05f) {
        found = true;
        EXPECT_NEAR(v.rhw, inside.rhw, inside.rhw * 1e-4f);
        EXPECT_NEAR(v.sz, inside.sz, inside.sz * 1e-4f);
      }
  EXPECT_TRUE(found) << "corner (1, 1) at (" << inside.sx << ", " << inside.sy << ") in the clipped cell";
  clipping = savedClipping;
}

// The cells across the view's edge take the constant's alpha whatever the alpha-intensity byte says,
// and each pass hands the byte back as it found it.
TEST_F(D3dGround, ClippedCellsTakeTheConstantsAlphaAndThePassesLeaveTheAlphaByte) {
  const int32_t savedClipping = projectCornersForTheClipper(0);
  // The corner every cell shares lies across an edge: every cell goes through the clipper.
  GroundMap[1][1].groundClip = GroundMap[1][1].surfaceClip = 2;
  lakeCell();
  const struct {
    const char* pass;
    void (*draw)();
    uint32_t alpha;
  } passes[] = {{"lake bed and floor", [] { drawBottom(); drawGround(); }, 0x80u},
                {"water", [] { drawWater(); }, 160u}};
  for (const auto& p : passes) {
    SCOPED_TRACE(p.pass);
    dev().calls.clear();
    gDxGround = DxGroundCounters{};
    gAlphaIntensity = 1;
    p.draw();
    dxFlushTriangles();
    EXPECT_EQ(gAlphaIntensity, 1);
    EXPECT_GE(gDxGround.clipBatches, 1);
    int clippedVertices = 0;
    EXPECT_EQ(gDxGround.quads, 0);
    for (const PlatDeviceCall* d : draws())
      for (const PlatTLVertex& v : d->vertices) {
        ++clippedVertices;
        EXPECT_EQ(v.color >> 24, p.alpha);
      }
    EXPECT_GT(clippedVertices, 0);
  }
  gAlphaIntensity = 0;
  clipping = savedClipping;
}

TEST_F(D3dGround, HiddenWaterChangesNoStateButForgetsTheTexture) {
  hide_water = 1;
  lastTextureNo = SLOT;
  drawWater();
  EXPECT_TRUE(dev().calls.empty());
  EXPECT_EQ(lastTextureNo, -1);
  hide_water = 0;
  hide_ground = 1;
  drawBottom();
  drawGround();
  drawWater();
  EXPECT_TRUE(dev().calls.empty());
}

TEST_F(D3dGround, LiquidCellsAreBlendedWithTheWaterAlphaAndDepthWritesComeBack) {
  // Cell (0, 0) wholly under water at level 2; cell (1, 1) under water but all its corners at level 0.
  LiquidTriangleMap[0][0] = 3;
  LiquidTriangleMap[1][1] = 3;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) GroundMap[r][c].level = 2;
  GroundMap[0][0].liquidTile = 1;
  GroundMap[1][1].liquidTile = 1;
  GroundMap[1][1].level = 0;
  water_alpha = 300;  // beyond a byte: clamped
  drawWater();
  EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, WATER_HANDLE), 1);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(indexCount(), 6);
  for (const PlatTLVertex& v : draws()[0]->vertices) EXPECT_EQ(v.color >> 24, 255u);
  EXPECT_GE(stateCount(PRS_ZWRITEENABLE, 0), 1);
  ASSERT_FALSE(states().empty());
  EXPECT_EQ(states().back(), (std::pair<uint32_t, uint32_t>(PRS_ZWRITEENABLE, 1)));
  EXPECT_EQ(stateCount(PRS_ALPHABLENDENABLE, 0), 1);
  // The water's constant stays after the pass.
  EXPECT_EQ(dxConstantColour(), 0xFFFFFFFFu);
}

// The water's states before its first cell: the transparent blend's own (blended over the screen where
// the device can, else only colour-keyed with blending left off), then Gouraud shading, depth test on and
// depth writes off; no alpha blend of its own.
TEST_F(D3dGround, WaterBeginsWithTheTransparentBlendAloneThenShadingAndDepth) {
  using RS = std::vector<std::pair<uint32_t, uint32_t>>;
  const RS after{{PRS_SHADEMODE, PSHADE_GOURAUD}, {PRS_ZENABLE, 1}, {PRS_ZWRITEENABLE, 0}};
  const struct {
    const char* name;
    uint8_t invSrcColor;
    RS blend;
  } cases[] = {{"screen blend", 1,
                {{PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_ONE}, {PRS_DESTBLEND, PBLEND_INVSRCCOLOR},
                 {PRS_COLORKEYENABLE, 0}}},
               {"colour key only", 0, {{PRS_COLORKEYENABLE, 1}}}};
  LiquidTriangleMap[0][0] = 3;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) GroundMap[r][c].level = 2;
  GroundMap[0][0].liquidTile = 1;
  const uint8_t saved = dstBlendInvSrcColor;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dstBlendInvSrcColor = c.invSrcColor;
    dev().calls.clear();
    drawWater();
    RS before;
    for (const PlatDeviceCall& call : dev().calls) {
      if (call.kind == PlatDeviceCall::Draw) break;
      if (call.kind == PlatDeviceCall::SetRenderState && call.a != PRS_TEXTUREHANDLE) before.emplace_back(call.a, call.b);
    }
    RS expected = c.blend;
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(before, expected);
  }
  dstBlendInvSrcColor = saved;
}

// A cell's texture and coordinates go through its slot's descriptor: the slot it selects, the offsets and
// the scale of its coordinates.
TEST_F(D3dGround, CellsTakeTheirTextureAndCoordinatesFromTheDescriptor) {
  gGroundTextures[SLOT] = GroundTexture{WATER_SLOT, 0.5f, 0.25f, 2.0f};
  drawBottom();
  drawGround();
  dxFlushTriangles();
  EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, WATER_HANDLE), 1);
  EXPECT_EQ(stateCount(PRS_TEXTUREHANDLE, HANDLE), 0);
  ASSERT_FALSE(draws().empty());
  const PlatTLVertex& v = draws()[0]->vertices[0];
  EXPECT_FLOAT_EQ(v.tu, 0.5f + 2.0f * 0.5f / 64.0f);
  EXPECT_FLOAT_EQ(v.tv, 0.25f + 2.0f * 0.5f / 64.0f);
}

// While drawing only computes, a cell's lone triangle is not drawn; the cells drawn as two triangles
// still are, and the triangle counter counts them all.
TEST_F(D3dGround, CalcOnlyDrawsNoLoneTriangle) {
  LiquidTriangleMap[0][0] = 1;
  calc_only = 1;
  const int before = gTrianglesPerFrame;
  drawBottom();
  dxFlushTriangles();
  EXPECT_EQ(indexCount(), 0) << "the covered half goes out alone";
  drawGround();
  dxFlushTriangles();
  calc_only = 0;
  EXPECT_EQ(indexCount(), 3 * 6) << "the three dry cells, not the dry half";
  EXPECT_EQ(gTrianglesPerFrame - before, 8);
}

// A refused texture selection or batch of the floor reports from the ground module with the design's
// call texts.
TEST_F(D3dGround, RefusedSelectionsAndBatchesReportFromTheGround) {
  constexpr int32_t LOST = static_cast<int32_t>(0x887601C2u);
  auto ends = [](const std::string& message, const std::string& end) {
    return message.size() >= end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0;
  };
  {
    FatalCapture fatal;
    dev().textureHandleResult = LOST;
    drawBottom();
    drawGround();
    dev().textureHandleResult = 0;
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind("render/d3d/ground.cpp (", 0), 0u) << message;
    EXPECT_NE(message.find(") device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[d->txtNo]) Error code 450"),
              std::string::npos)
        << message;
  }
  {
    lastTextureNo = -1;
    FatalCapture fatal;
    dev().drawResult = LOST;
    drawBottom();
    drawGround();
    dev().drawResult = 0;
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind("render/d3d/ground.cpp (", 0), 0u) << message;
    EXPECT_TRUE(ends(message.substr(0, message.find(" Error code")),
                     ") device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, vv,4,indices,currIndexNo, "
                     "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"))
        << message;
  }
}
}  // namespace

TEST(CellMarkerPulse, StartsAt128RisingAndTurnsAt255And96) {
  const int32_t savedX = map_size_x, savedY = map_size_y;
  const uint32_t savedColour = gConstantColor;
  map_size_x = map_size_y = 0;  // no cells: only the pulse steps
  resetCellMarkerPulse();
  std::vector<int> seen;
  for (int i = 0; i < 40; ++i) {
    drawCellMarkers();
    seen.push_back(static_cast<int>(gConstantColor & 0xFFu));
  }
  std::vector<int> expected;
  for (int v = 138; v <= 248; v += 10) expected.push_back(v);
  expected.push_back(255);
  for (int v = 245; v >= 105; v -= 10) expected.push_back(v);
  expected.push_back(96);
  for (int v = 106; expected.size() < 40; v += 10) expected.push_back(v);
  EXPECT_EQ(seen, expected);
  resetCellMarkerPulse();
  map_size_x = savedX;
  map_size_y = savedY;
  gConstantColor = savedColour;
}

namespace {
// The device's tile rotation sets in whole textures: the base square from 1/128 to 255/256, set 4m + r
// mirrored (u for m 1 and 3, v for m 2 and 3) and turned r quarter turns; negative coordinates stay
// negative (the sampler's repeat maps them back into the texture), with no whole texture added.
TEST(D3dTileRotation, SetsAreNormalisedAndKeepTheirNegativeValues) {
  constexpr float A = 1.0f / 128.0f, B = 255.0f / 256.0f;
  const struct {
    int set;
    float uv[4][2];
  } cases[] = {
      {0, {{A, A}, {B, A}, {B, B}, {A, B}}},
      {1, {{-A, A}, {-A, B}, {-B, B}, {-B, A}}},
      {2, {{-A, -A}, {-B, -A}, {-B, -B}, {-A, -B}}},
      {4, {{-A, A}, {-B, A}, {-B, B}, {-A, B}}},
      {8, {{A, -A}, {B, -A}, {B, -B}, {A, -B}}},
      {12, {{-A, -A}, {-B, -A}, {-B, -B}, {-A, -B}}},
      {13, {{A, -A}, {A, -B}, {B, -B}, {B, -A}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const float (*uv)[2] = dxTileRotationUV(c.set);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(uv[k][0], c.uv[k][0]) << k;
      EXPECT_FLOAT_EQ(uv[k][1], c.uv[k][1]) << k;
    }
  }
  // Only the rotation byte's low four bits pick the set.
  EXPECT_EQ(dxTileRotationUV(16 + 3), dxTileRotationUV(3));
}
}  // namespace
