// The generated campaign levels drawn by the Glide-style build through its GL board (Mesa's software
// GL, headless) with the level viewer: the ground, lake beds, water and cell markers, against the
// software renderer's pictures of the same views and against this build's own golden pictures.
#include "tests/render_glide/glide_level_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "engine3d/render_counters.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"
#include "engine3d/materials.h"
#include "logic/texture_sprite.h"
#include "logic/base_services.h"
#include "logic/spots.h"
#include "render/glide/glide_internal.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"
#include "ui/grid_markers.h"
#include "logic/effect_models.h"
#include "ui/overlay_marks.h"
#include "render/ground_view.h"
#include "tests/support/mark_scales.h"

// The level viewer sets the software renderer's switches, which this build does not have.
float wuc_zbuffer_multiplicator = 0.0f;
int32_t disable_wuc_triangle = 0;

namespace {
using namespace glidetest;

struct LevelCase {
  const char* level;
  bool water;
  double mean, outside;
};

class GlideLevelInitial : public GlideLevel, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GlideLevelInitial, InitialViewMatchesTheSoftwarePicture) {
  const LevelCase& c = GetParam();
  LevelView viewer;
  if (!load(viewer, c.level, false)) return;
  const std::vector<uint8_t> actual = draw(viewer, viewer.InitialView(0));
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().groundTriangles, 0);
  if (c.water) {
    EXPECT_GT(viewer.stats().waterTriangles, 0);
  }
  compare(std::string(c.level) + "-initial", std::string(c.level) + "-initial", actual, c.mean, c.outside);
}

// Measured with llvmpipe (mean channel difference / share beyond 48): lev_01 3.54 / 3.8%, lev_a2
// 4.53 / 3.9%, lev_b1 4.44 / 3.9%, lev_b2 6.44 / 4.2%. The differences: texel centres half a texel
// apart on the ground tiles, perspective-correct against affine texturing, the software renderer's 16
// shade levels against the iterated colour, edge pixels, the liquid (textured and screen-blended here,
// an untextured colour mix there) and the main bases (this build tints its life rings magenta, white
// and cyan and screens them over one another, which pales the pillars and the plinth).
// The allowances stand a little above; the brighter level light widens every difference.
const LevelCase kLevels[] = {
    {"lev_01", true, 5.5, 0.05},
    {"lev_a2", false, 7.0, 0.05},
    {"lev_b1", false, 6.5, 0.05},
    {"lev_b2", false, 10.0, 0.05},
};

INSTANTIATE_TEST_SUITE_P(Campaign, GlideLevelInitial, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.level); });

// Across the river of lev_b1: lake bed, the water's screen blend, cells at the view's edge through the
// clipper; once with one texture unit and once with two (levels split between the units).
TEST_F(GlideLevel, RiverOverviewMatchesTheSoftwarePicture) {
  // The ordinary passes with both units; the emboss passes have their own tests below.
  gDisableBump = 1;
  for (bool twoUnits : {false, true}) {
    LevelView viewer;
    if (!load(viewer, "lev_b1", twoUnits)) return;
    EXPECT_EQ(gVoodoo2, twoUnits ? 1 : 0);
    const std::vector<uint8_t> actual = draw(viewer, riverOverviewCamera());
    EXPECT_EQ(gFatalCount, 0) << log();
    EXPECT_GT(viewer.stats().waterTriangles, 0);
    // Measured: one unit mean 4.49, 3.6% beyond 48; two units 4.04, 3.4%.
    compare("lev_b1-river", twoUnits ? "lev_b1-river-tmu2" : "lev_b1-river", actual, 6.5, 0.045);
    closeDisplay();
  }
}

// Mean absolute channel difference of two frames of one view.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// With no light offset both units read the bump at the same place: the shade is one half everywhere and
// the tile pass doubles it back, so the emboss passes give the picture of the ordinary passes. With the
// game's offsets the plain bump's ridges show, and the view still matches the software picture.
TEST_F(GlideLevel, BumpPassesEmbossTheGroundAndAreFlatWithoutOffset) {
  const float saved[2] = {bump_lx, bump_ly};
  LevelView viewer;
  if (!load(viewer, "lev_b1", true)) return;
  ASSERT_TRUE(glideBumpPassesOn());
  const ViewParams camera = riverOverviewCamera();
  gDisableBump = 1;
  const std::vector<uint8_t> ordinary = draw(viewer, camera);
  gDisableBump = 0;
  bump_lx = bump_ly = 0.0f;
  const std::vector<uint8_t> flat = draw(viewer, camera);
  bump_lx = bump_ly = 6.0f;
  const std::vector<uint8_t> embossed = draw(viewer, camera);
  bump_lx = saved[0];
  bump_ly = saved[1];
  EXPECT_EQ(gFatalCount, 0) << log();
  // Measured: flat against ordinary 1.22 (the tile pass samples with level blending); embossed against
  // flat 3.43. Against the software picture, which has no emboss: mean 6.66, 3.9% beyond 48 (before the
  // brighter level light).
  const double flatDiff = meanDifference(flat, ordinary), embossDiff = meanDifference(embossed, flat);
  EXPECT_LT(flatDiff, 1.5);
  EXPECT_GT(embossDiff, 2.0 * flatDiff);
  compare("lev_b1-river", "lev_b1-river-bump", embossed, 10.0, 0.06);
}

// The ground's calls to the board with the emboss passes on: every shade pass (unit 1 on its own
// coordinates, both units sourcing the bump copies) is followed by a tile pass that draws exactly the same
// triangles again, where the first pass left the depth, into the frame times two.
// The board's calls for lev_b1's ground over the river with the emboss passes on, and how far the
// frame's two triangle counters rose meanwhile; empty when the level does not load.
struct RecordedGround {
  std::vector<PlatGlideCall> calls;
  int32_t triangles = 0, clipped = 0;
};
class GlideRiverGround : public GlideLevel {
 protected:
  // `change` runs on the loaded level just before the recorded drawing.
  RecordedGround recordGround(const std::function<void()>& change = {}) {
    RecordedGround out;
    std::string why;
    gl_ = sharedGlideGlDevice(&why);
    LevelView viewer;
    if (!load(viewer, "lev_b1", true)) return out;
    draw(viewer, riverOverviewCamera());
    if (change) change();
    gl_->calls.clear();
    gl_->recording = true;
    const int32_t triangles = gTrianglesPerFrame, clipped = gClippedTriangles;
    drawGround();
    gl_->recording = false;
    out.triangles = gTrianglesPerFrame - triangles;
    out.clipped = gClippedTriangles - clipped;
    out.calls.swap(gl_->calls);
    return out;
  }
  PlatGlideDevice* gl_ = nullptr;
};

TEST_F(GlideRiverGround, EachShadePassIsFollowedByTheSameTrianglesInTheTilePass) {
  const RecordedGround ground = recordGround();
  ASSERT_FALSE(ground.calls.empty());
  struct Pass {
    bool shade;
    std::vector<std::vector<int64_t>> triangles;
    std::vector<std::vector<int64_t>> sources, blends, depthTests;
  };
  std::vector<Pass> passes;
  for (const PlatGlideCall& c : ground.calls) {
    if (c.name == "grHints") passes.push_back(Pass{c.args[1] == PGR_STWHINT_ST_DIFF_TMU1, {}, {}, {}, {}});
    if (passes.empty()) continue;
    if (c.name == "grDrawTriangle") passes.back().triangles.push_back(c.args);
    if (c.name == "grTexSource") passes.back().sources.push_back(c.args);
    if (c.name == "grAlphaBlendFunction") passes.back().blends.push_back(c.args);
    if (c.name == "grDepthBufferFunction") passes.back().depthTests.push_back(c.args);
  }
  ASSERT_GT(passes.size(), 10u);
  ASSERT_EQ(passes.size() % 2, 0u);
  size_t drawn = 0;
  for (size_t i = 0; i < passes.size(); i += 2) {
    SCOPED_TRACE(i);
    const Pass& shade = passes[i];
    const Pass& tile = passes[i + 1];
    ASSERT_TRUE(shade.shade);
    ASSERT_FALSE(tile.shade);
    EXPECT_EQ(tile.triangles, shade.triangles);
    drawn += shade.triangles.size();
    ASSERT_FALSE(shade.blends.empty());
    EXPECT_EQ(shade.blends[0], (std::vector<int64_t>{PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
    ASSERT_FALSE(tile.blends.empty());
    EXPECT_EQ(tile.blends[0],
              (std::vector<int64_t>{PGR_BLEND_DST_COLOR, PGR_BLEND_SRC_COLOR, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
    ASSERT_FALSE(tile.depthTests.empty());
    EXPECT_EQ(tile.depthTests[0][0], PGR_CMP_EQUAL);
    for (const auto& s : shade.sources)
      EXPECT_EQ(s[3], s[0] == PGR_TMU0 ? PGR_TEXFMT_ALPHA_INTENSITY_88 : PGR_TEXFMT_INTENSITY_8);
    if (!shade.triangles.empty()) {
      EXPECT_FALSE(shade.sources.empty());
    }
  }
  EXPECT_GT(drawn, 100u);
  // The ground ends opaque and depth-tested less-than.
  EXPECT_EQ(gl_->State().depthFunc, PGR_CMP_LESS);
}

// An animated tile (its first id an animation's, bit 0x4000) embosses with the bump of the slot its frame
// shows, as its tile pass draws that slot: every shade pass, direct and clipped, sources that slot's two
// bump copies before its triangles, never nothing (which would leave the previous cell's bump).
TEST_F(GlideRiverGround, AnAnimatedTileEmbossesWithTheBumpOfItsFramesSlot) {
  constexpr int ENTRY = 9;
  TextureSprite* const savedSprite = bmpEffects[ENTRY];
  TextureSprite sprite;  // loads nothing: its one frame is set here
  sprite.frameCount = 1;
  std::vector<int32_t> savedSlots;
  int slot = -1;
  const RecordedGround ground = recordGround([&] {
    for (const TILE_DATA& t : gTileCatalogue)
      if (slot < 0 && t.firstSlot > 0 && t.firstSlot < 512 && gBumpLoaded[t.firstSlot]) slot = t.firstSlot;
    sprite.firstSlot = slot;
    bmpEffects[ENTRY] = &sprite;
    for (TILE_DATA& t : gTileCatalogue) {
      savedSlots.push_back(t.firstSlot);
      t.firstSlot = ANIMATED_TEXTURE_BIT | ENTRY;
    }
  });
  for (size_t i = 0; i < savedSlots.size(); ++i) gTileCatalogue[i].firstSlot = savedSlots[i];
  bmpEffects[ENTRY] = savedSprite;
  ASSERT_FALSE(ground.calls.empty());
  ASSERT_GT(slot, 0);
  bool shade = false, sourced[2] = {false, false};
  int shadeTriangles = 0, sources = 0;
  for (const PlatGlideCall& c : ground.calls) {
    if (c.name == "grHints") {
      shade = c.args[1] == PGR_STWHINT_ST_DIFF_TMU1;
      sourced[0] = sourced[1] = false;
    }
    if (!shade) continue;
    if (c.name == "grTexSource") {
      const bool unit0 = c.args[0] == PGR_TMU0;
      EXPECT_EQ(c.args[1], unit0 ? gBumpTmu0Address[slot] : gBumpTmu1Address[slot]);
      sourced[unit0 ? 0 : 1] = true;
      ++sources;
    }
    if (c.name == "grDrawTriangle") {
      ++shadeTriangles;
      EXPECT_TRUE(sourced[0] && sourced[1]) << "a shade triangle with no bump sourced in its pass";
    }
  }
  EXPECT_GT(shadeTriangles, 100);
  EXPECT_GE(sources, 2);
}

// With the emboss passes on, every triangle drawn counts in the frame's triangles, and those of the cells
// that cross a side of the view (drawn through the clipper, in both passes) count in the clipped ones too.
TEST_F(GlideRiverGround, TheClippedEmbossedCellsCountInBothTriangleCounters) {
  const RecordedGround ground = recordGround();
  ASSERT_FALSE(ground.calls.empty());
  // The passes in order; the clipper's two come last.
  std::vector<int> perPass;
  int all = 0;
  for (const PlatGlideCall& c : ground.calls) {
    if (c.name == "grHints") perPass.push_back(0);
    if (c.name == "grDrawTriangle" && !perPass.empty()) ++perPass.back(), ++all;
  }
  ASSERT_GE(perPass.size(), 2u);
  const int cut = perPass[perPass.size() - 2] + perPass.back();
  EXPECT_GT(cut, 0) << "the view cuts some cells";
  EXPECT_EQ(ground.triangles, all);
  EXPECT_EQ(ground.clipped, cut);
}

// The recording fake that keeps the vertices of the emboss's shade pass (unit 1 on its own coordinates).
class ShadePassBoard : public PlatGlideDevice {
 public:
  ShadePassBoard() : PlatGlideDevice(2) {}
  std::vector<PlatGrVertex> shade;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool) override {
    if (state_.hints == PGR_STWHINT_ST_DIFF_TMU1) shade.insert(shade.end(), v, v + count);
  }
};

// Unit 1's lookup is shifted by bump_rad times the direction toward the light spot over the cell: with
// no spot every cell reads straight down (no shift); under a spot each corner's shift is bump_rad times
// an entry of the direction table, several entries across the spot's block.
TEST_F(GlideLevel, ALightSpotSteersTheEmbossOfTheCellsUnderIt) {
  const float saved[3] = {bump_lx, bump_ly, bump_rad};
  // The board outlives the viewer, whose end closes the display on it.
  ShadePassBoard board;
  LevelView viewer;
  if (!load(viewer, "lev_b1", true)) return;
  draw(viewer, riverOverviewCamera());
  closeDisplay();
  glideUseDevice(&board);
  openDisplay();
  ASSERT_TRUE(glideBumpPassesOn());
  ASSERT_EQ(gKeepSpotDirections, 1);
  bump_lx = bump_ly = 0.0f;
  bump_rad = 40.0f;
  auto shifts = [&board] {
    std::vector<std::pair<float, float>> out;
    for (const PlatGrVertex& v : board.shade)
      out.emplace_back((v.tmuvtx[1].sow - v.tmuvtx[0].sow) / v.oow, (v.tmuvtx[1].tow - v.tmuvtx[0].tow) / v.oow);
    board.shade.clear();
    return out;
  };
  clearSpotMap();
  drawGround();
  const auto plain = shifts();
  ASSERT_GT(plain.size(), 100u);
  for (const auto& p : plain) {
    ASSERT_NEAR(p.first, 0.0f, 1e-2f);
    ASSERT_NEAR(p.second, 0.0f, 1e-2f);
  }
  // A spot on a cell in the middle of the visible rows.
  const int r = (VisibleGround.firstRow + VisibleGround.lastRow) / 2;
  const int c = (VisibleGround.rowFirst[r] + VisibleGround.rowLast[r]) / 2;
  const uint32_t white = 0xFFFFFFu;
  drawLightSpot(c * 200.0f + 100.0f, r * 200.0f + 100.0f, white);
  drawGround();
  const auto lit = shifts();
  bump_lx = saved[0];
  bump_ly = saved[1];
  bump_rad = saved[2];
  std::set<int> entries;
  for (const auto& p : lit) {
    int found = -1;
    for (int e = 0; e < SPOT_SIZE * SPOT_SIZE && found < 0; ++e) {
      const float* d = gSpotLightDirections[e / SPOT_SIZE][e % SPOT_SIZE];
      if (std::fabs(p.first - 40.0f * d[0]) < 2e-2f && std::fabs(p.second - 40.0f * d[1]) < 2e-2f) found = e;
    }
    ASSERT_GE(found, 0) << p.first << ", " << p.second;
    entries.insert(found);
  }
  EXPECT_GT(entries.size(), 8u);
  EXPECT_EQ(gFatalCount, 0) << log();
}

// The sample data's height map: rock1 finds its own by name, rock2 maps onto it through bumps.ini and
// shares its copies; the other tiles keep the plain bump.
TEST_F(GlideLevel, SampleTilesTakeTheirOwnHeightMaps) {
  LevelView viewer;
  if (!load(viewer, "lev_b1", true)) return;
  const std::string l = log();
  EXPECT_NE(l.find("Loading bump from: BKG\\BUMPS\\rock1.3df, stat: 1"), std::string::npos) << l;
  EXPECT_NE(l.find("Loading bump from: BKG\\BUMPS\\dirt1.3df, stat: 0"), std::string::npos) << l;
  EXPECT_NE(l.find("Bump already present:    rock1.3df"), std::string::npos) << l;
  EXPECT_EQ(l.find("Loading bump from: BKG\\BUMPS\\rock2.3df"), std::string::npos) << l;
  int own = 0, plain = 0, shared = 0;
  for (int slot = 0; slot < 512; ++slot) {
    if (!gBumpLoaded[slot]) continue;
    if (gBumpTmu1Address[slot] == gPlainBumpTmu1Address) {
      ++plain;
      continue;
    }
    ++own;
    for (int other = 0; other < slot; ++other)
      if (gBumpLoaded[other] && gBumpTmu1Address[other] == gBumpTmu1Address[slot]) ++shared;
  }
  EXPECT_EQ(own, 2);
  EXPECT_EQ(shared, 1);
  EXPECT_GT(plain, 0);
  EXPECT_EQ(gFatalCount, 0) << l;
}

// The walk-test markers over lev_01's blocked cells and two pick-ups: light is added where they stand.
TEST_F(GlideLevel, CellMarkersAddLightOverTheGround) {
  LevelView viewer;
  if (!load(viewer, "lev_01", false)) return;
  const ViewParams camera = viewer.InitialView(0);
  {
    SampleMarkScales scales;
    loadMarkModels();
  }
  // The speed pick-up is one of the effect models.
  ASSERT_TRUE(loadEffectModel(EffectModel::AlienSpeed)) << log();
  const std::vector<uint8_t> plain = draw(viewer, camera);
  // Two pick-ups (a speed booster and a kind-3 one) on cells in the middle of the view.
  const int r = (VisibleGround.firstRow + VisibleGround.lastRow) / 2;
  const int c = (VisibleGround.rowFirst[r] + VisibleGround.rowLast[r]) / 2;
  Battlefield[0][r][c].flags = (Battlefield[0][r][c].flags & ~0x380u) | (1u << 7);
  Battlefield[0][r][c + 2].flags = (Battlefield[0][r][c + 2].flags & ~0x380u) | (3u << 7);
  viewer.SetWorldPasses({}, [] {
    walk_test_mode = 1;
    drawCellMarkers();
    walk_test_mode = 0;
  });
  const std::vector<uint8_t> marked = draw(viewer, camera);
  EXPECT_EQ(gFatalCount, 0) << log();
  long before = 0, after = 0, changed = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    before += plain[i];
    after += marked[i];
    changed += plain[i] != marked[i];
  }
  EXPECT_GT(after, before);
  EXPECT_GT(changed, 1000);
  bool updated = false;
  const std::string own = checkOwnGolden("lev_01-markers", marked, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}
}  // namespace

// A fogged level's fog reaches the board: the same view of lev_b1 drawn with the frame's fog on fades
// the far ground toward the level's fog colour and leaves the near ground nearly as it was.
TEST_F(GlideLevel, AFoggedLevelShowsItsFog) {
  gDisableBump = 1;
  LevelView viewer;
  if (!load(viewer, "lev_b1", false)) return;
  ASSERT_GT(fog_table_scale, 0.0f);
  gFogEnabled = 0;
  const std::vector<uint8_t> clear = draw(viewer, viewer.InitialView(0));
  // The fog-on step of the frame's opaque passes, as the game frame sets it for a fogged level.
  gFogEnabled = 1;
  const std::vector<uint8_t> fogged = draw(viewer, viewer.InitialView(0));
  gFogEnabled = 0;
  glideFogOff();
  ASSERT_EQ(clear.size(), fogged.size());
  ASSERT_EQ(clear.size(), 640u * 480u * 3u);
  // Mean difference of a band of the far ground (below the black beyond the battlefield's edge) and of
  // the bottom eighth of the frame (the near ground).
  auto band = [&](int y0, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
      for (int i = 0; i < 640 * 3; ++i) sum += std::abs(int{clear[y * 1920 + i]} - int{fogged[y * 1920 + i]});
    return sum / ((y1 - y0) * 1920.0);
  };
  const double far = band(140, 200), near = band(420, 480);
  EXPECT_GT(far, 3.0) << "the distance fades into the fog";
  EXPECT_GT(far, near) << "more fog far than near";
  bool updated = false;
  const std::string own = checkOwnGolden("lev_b1-fog", fogged, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}
