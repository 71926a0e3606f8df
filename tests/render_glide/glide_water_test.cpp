// The Glide-style build's liquid and ground passes as the board sees them: the water screen-blended over
// the lake bed under the constant alpha of water_alpha, depth-tested less-or-equal and never written, the
// opaque state given back after it; the ground depth-tested less-than with depth writes; wireframe as three
// lines per triangle, counted once.
#include "tests/render_glide/glide_level_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "engine3d/render_counters.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "battlefield/ground_tiles.h"
#include "logic/texture_sprite.h"
#include "render/ground_view.h"

namespace {
using namespace glidetest;

// The board state that the recorded calls leave in force at each triangle or line, from the calls alone
// (a value the pass did not set itself reads -1, so a pass that relies on its predecessor fails).
struct Tracked {
  int64_t blendSrc = -1, blendDst = -1, depthFunc = -1, depthMask = -1, constant = -1;
  int64_t colourFunction = -1, colourLocal = -1, colourOther = -1, alphaLocal = -1;
};

struct Pass {
  std::vector<Tracked> atTriangle, atLine;
};

Pass replay(const std::vector<PlatGlideCall>& calls) {
  Pass out;
  Tracked t;
  for (const PlatGlideCall& c : calls) {
    if (c.name == "grAlphaBlendFunction") {
      t.blendSrc = c.args[0];
      t.blendDst = c.args[1];
    } else if (c.name == "grDepthBufferFunction") {
      t.depthFunc = c.args[0];
    } else if (c.name == "grDepthMask") {
      t.depthMask = c.args[0];
    } else if (c.name == "grConstantColorValue") {
      t.constant = c.args[0];
    } else if (c.name == "grColorCombine") {
      t.colourFunction = c.args[0];
      t.colourLocal = c.args[2];
      t.colourOther = c.args[3];
    } else if (c.name == "grAlphaCombine") {
      t.alphaLocal = c.args[2];
    } else if (c.name == "grDrawTriangle") {
      out.atTriangle.push_back(t);
    } else if (c.name == "grDrawLine") {
      out.atLine.push_back(t);
    }
  }
  return out;
}

class GlideWater : public GlideLevel {
 protected:
  void SetUp() override {
    GlideLevel::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    savedAlpha_ = water_alpha;
    gl_ = sharedGl(&why_);
  }
  void TearDown() override {
    water_alpha = savedAlpha_;
    wireframe = 0;
    gGroundFlash = 0;
    if (gl_) {
      gl_->recording = false;
      gl_->calls.clear();
    }
    GlideLevel::TearDown();
  }
  // The calls one pass makes, on the ground of lev_01's opening view (the pond in sight).
  std::vector<PlatGlideCall> record(void (*pass)()) {
    gl_->calls.clear();
    gl_->recording = true;
    pass();
    gl_->recording = false;
    std::vector<PlatGlideCall> calls;
    calls.swap(gl_->calls);
    return calls;
  }
  bool loadPond() {
    if (!load(viewer_, "lev_01", false)) return false;
    draw(viewer_, viewer_.InitialView(0));
    return true;
  }
  LevelView viewer_;
  PlatGlideDevice* gl_ = nullptr;
  std::string why_;
  int32_t savedAlpha_ = 0;
};

// Every liquid triangle is screened over what lies below it (source plus destination times one minus
// source), the texture times the corner colours, with water_alpha as the constant alpha, tested
// less-or-equal and not written; afterwards the blend is opaque, chroma keying off, depth writes on and
// the test still less-or-equal.
TEST_F(GlideWater, WaterIsScreenedOverTheBedWithoutDepthWritesThenTheBoardIsOpaqueAgain) {
  if (!loadPond()) return;
  water_alpha = 160;
  const Pass water = replay(record(drawWater));
  ASSERT_GT(water.atTriangle.size(), 4u);
  EXPECT_TRUE(water.atLine.empty());
  for (const Tracked& t : water.atTriangle) {
    ASSERT_EQ(t.blendSrc, PGR_BLEND_ONE);
    ASSERT_EQ(t.blendDst, PGR_BLEND_ONE_MINUS_SRC_COLOR);
    ASSERT_EQ(t.depthFunc, PGR_CMP_LEQUAL);
    ASSERT_EQ(t.depthMask, 0);
    ASSERT_EQ(t.constant, int64_t{0xA0FFFFFF});
    ASSERT_EQ(t.colourFunction, PGR_COMBINE_FUNCTION_SCALE_OTHER);
    ASSERT_EQ(t.colourLocal, PGR_COMBINE_LOCAL_ITERATED);
    ASSERT_EQ(t.colourOther, PGR_COMBINE_OTHER_TEXTURE);
    ASSERT_EQ(t.alphaLocal, PGR_COMBINE_LOCAL_CONSTANT);
  }
  const PlatGlideState& after = gl_->State();
  EXPECT_EQ(after.blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
  EXPECT_FALSE(after.chromaKey);
  EXPECT_TRUE(after.depthMask);
  EXPECT_EQ(after.depthFunc, PGR_CMP_LEQUAL);

  // Out of range the constant's alpha is held to a byte.
  water_alpha = 300;
  const Pass clamped = replay(record(drawWater));
  ASSERT_FALSE(clamped.atTriangle.empty());
  EXPECT_EQ(clamped.atTriangle.front().constant, int64_t{0xFFFFFFFF});
}

// A liquid tile whose texture is an animated id shows the animation's current frame: the cells drawn
// straight select that frame's slot, never the id itself.
TEST_F(GlideWater, AnAnimatedLiquidSelectsItsCurrentFrame) {
  if (!loadPond()) return;
  int tile = -1;
  for (int r = 0; r < MAX_MAP_SIZE && tile < 0; ++r)
    for (int c = 0; c < MAX_MAP_SIZE && tile < 0; ++c)
      if (GroundMap[r][c].liquidTile >= 0) tile = GroundMap[r][c].liquidTile;
  ASSERT_GE(tile, 0) << "the pond has liquid";
  const int frame0 = gTileCatalogue[tile].firstSlot;
  ASSERT_GT(frame0, 2);
  // An animation of three frames whose first frame is the tile's texture.
  constexpr int ENTRY = EFFECT_SPRITE_COUNT - 1;
  TextureSprite animation;
  animation.firstSlot = frame0;
  animation.frameCount = 3;
  TextureSprite* const savedEntry = bmpEffects[ENTRY];
  bmpEffects[ENTRY] = &animation;
  gTileCatalogue[tile].firstSlot = ANIMATED_TEXTURE_BIT | ENTRY;
  // Every liquid cell of that tile, in its first phase.
  std::vector<std::pair<uint8_t, int8_t>> savedCells;
  for (int r = 0; r < MAX_MAP_SIZE; ++r)
    for (int c = 0; c < MAX_MAP_SIZE; ++c) {
      GroundCell& g = GroundMap[r][c];
      savedCells.emplace_back(g.liquidVariant, g.liquidTile);
      g.liquidVariant = 0;
      if (g.liquidTile >= 0) g.liquidTile = static_cast<int8_t>(tile);
    }
  const int savedFrame = gFrameCounter;
  struct Case {
    int frameCounter, slot;
  } cases[] = {{0, frame0}, {2, frame0 - 1}, {5, frame0 - 2}, {6, frame0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameCounter);
    gFrameCounter = c.frameCounter;
    gCurrentTexture = -1;
    // The first triangle is a cell drawn straight (the clipped ones follow the walk): the texture unit
    // then holds the frame's texture.
    int64_t source = -1, atFirst = -2;
    for (const PlatGlideCall& call : record(drawWater)) {
      if (call.name == "grTexSource" && call.args[0] == PGR_TMU0) source = call.args[1];
      if (call.name == "grDrawTriangle") {
        atFirst = source;
        break;
      }
    }
    EXPECT_EQ(atFirst, int64_t{gTmuResidency[c.slot].tmu0Address});
  }
  gFrameCounter = savedFrame;
  size_t i = 0;
  for (int r = 0; r < MAX_MAP_SIZE; ++r)
    for (int c = 0; c < MAX_MAP_SIZE; ++c) {
      GroundMap[r][c].liquidVariant = savedCells[i].first;
      GroundMap[r][c].liquidTile = savedCells[i++].second;
    }
  gTileCatalogue[tile].firstSlot = frame0;
  bmpEffects[ENTRY] = savedEntry;
}

// With one texture unit the ground's own triangles are tested less-than and write depth, whatever the
// water left behind; the ground sets only those two: its combines, blend and constant are the bottom
// layer's, set just before.
TEST_F(GlideWater, GroundIsTestedLessThanAndWritesDepthAfterTheWater) {
  if (!loadPond()) return;
  record(drawWater);
  gl_->DepthMask(false);
  for (const PlatGlideCall& c : record(drawGround))
    for (const char* other : {"grAlphaBlendFunction", "grColorCombine", "grAlphaCombine", "grConstantColorValue",
                              "grChromakeyMode", "grFogMode"})
      EXPECT_NE(c.name, other);
  record(drawWater);
  gl_->DepthMask(false);
  const Pass ground = replay(record([] {
    drawBottom();
    drawGround();
  }));
  ASSERT_GT(ground.atTriangle.size(), 20u);
  for (const Tracked& t : ground.atTriangle) {
    ASSERT_EQ(t.depthFunc, PGR_CMP_LESS);
    ASSERT_EQ(t.depthMask, 1);
    ASSERT_EQ(t.blendSrc, PGR_BLEND_ONE);
    ASSERT_EQ(t.blendDst, PGR_BLEND_ZERO);
  }
}

// Wireframe: each triangle of the ground and of the water goes out as its three edges, and the frame's
// triangle count still rises by one per triangle.
TEST_F(GlideWater, WireframeDrawsThreeEdgesPerTriangleAndCountsEachTriangleOnce) {
  if (!loadPond()) return;
  for (void (*pass)() : {drawGround, drawWater}) {
    SCOPED_TRACE(pass == drawGround ? "ground" : "water");
    wireframe = 0;
    const int32_t before = gTrianglesPerFrame;
    const Pass solid = replay(record(pass));
    const int32_t solidCount = gTrianglesPerFrame - before;
    ASSERT_GT(solid.atTriangle.size(), 0u);
    EXPECT_EQ(static_cast<size_t>(solidCount), solid.atTriangle.size());
    wireframe = 1;
    const int32_t beforeLines = gTrianglesPerFrame;
    const Pass lines = replay(record(pass));
    EXPECT_TRUE(lines.atTriangle.empty());
    EXPECT_EQ(lines.atLine.size(), 3 * solid.atTriangle.size());
    EXPECT_EQ(gTrianglesPerFrame - beforeLines, solidCount);
  }
}
// A storm flash lights the water as it lights the ground under it: the surface drawn alone over black
// (the screen blend then shows only the water) is brighter by the flash wherever it lies, never darker.
TEST_F(GlideWater, AStormFlashLightsTheWaterSurfaceToo) {
  if (!loadPond()) return;
  water_alpha = 160;
  const auto waterAlone = [&](uint32_t flash) {
    gGroundFlash = flash;
    gl_->BufferClear(0, 0, 0xFFFF);
    drawWater();
    std::vector<uint8_t> rgba;
    std::vector<float> depth;
    EXPECT_TRUE(platGlideGlReadBack(gl_, PGR_BUFFER_BACKBUFFER, &rgba, &depth));
    return rgba;
  };
  const std::vector<uint8_t> dark = waterAlone(0), lit = waterAlone(0x404040u);
  ASSERT_EQ(dark.size(), lit.size());
  size_t water = 0, lighter = 0, darker = 0;
  for (size_t i = 0; i + 3 < dark.size(); i += 4) {
    const int before = dark[i] + dark[i + 1] + dark[i + 2], after = lit[i] + lit[i + 1] + lit[i + 2];
    water += after > 0 ? 1 : 0;
    lighter += after >= before + 24 ? 1 : 0;
    darker += after < before ? 1 : 0;
  }
  ASSERT_GT(water, 1000u) << "the pond is in sight";
  // Measured: four in five (the darkest texels gain less than the bar).
  EXPECT_GT(lighter, water / 2);
  EXPECT_EQ(darker, 0u);
}
}  // namespace
