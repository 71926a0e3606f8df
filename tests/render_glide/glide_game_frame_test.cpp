// The Glide-style build's own game frame on the layer's recording fake, over a generated level: the
// order of the clear, the passes, the overlay's lock and the swap; what the background and a frame drawn
// behind another screen leave out; the shadow pass's darken state; fog on during the passes and off after.
#include "tests/render_glide/glide_recorded_level.h"

#include <memory>
#include <string>
#include <vector>

#include "core/startup.h"
#include "frontend/menu.h"
#include "game/gameplay_mode.h"
#include "logic/logic_loop.h"
#include "tests/support/blend_pass_stamps.h"
#include "tests/support/frame_probe.h"
#include "tests/support/robot_in_view.h"
#include "ui/logicgfx.h"
#include "engine3d/texture_slots.h"
#include "battlefield/weather.h"
#include "render/glide/glide_internal.h"
#include "render/glide/weather_glide.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"
#include "ui/view.h"

extern float fog_table_scale;
extern int32_t hide_shadows;

namespace {
class GlideGameFrame : public glidetest::RecordedGlideLevel<PlatGlideDevice> {
 protected:
  void SetUp() override {
    RecordedGlideLevel::SetUp();
    resetFrameHistoryForTests();
    dev_->recording = true;
    dev_->calls.clear();
  }
  void TearDown() override {
    gShadows = 0;
    hide_shadows = 0;
    fog_table_scale = 0.0f;
    RecordedGlideLevel::TearDown();
  }
  // Index of the first (or last) recorded call of that name, -1 when none.
  int first(const std::string& name) const {
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int last(const std::string& name) const {
    for (size_t i = dev_->calls.size(); i-- > 0;)
      if (dev_->calls[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int count(const std::string& name) const { return static_cast<int>(dev_->of(name).size()); }
  // The back buffer's locks and unlocks (the present reads the front buffer through a lock of its own).
  std::vector<int> backBuffer(const std::string& name) const {
    std::vector<int> at;
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == name && dev_->calls[i].args.size() >= 2 &&
          dev_->calls[i].args[1] == PGR_BUFFER_BACKBUFFER)
        at.push_back(static_cast<int>(i));
    return at;
  }
  // Triangles drawn while a frame-buffer lock was held (none may be).
  int trianglesUnderLock() const {
    bool locked = false;
    int n = 0;
    for (const PlatGlideCall& c : dev_->calls) {
      if (c.name == "grLfbLock" && c.args.at(1) == PGR_BUFFER_BACKBUFFER) locked = true;
      else if (c.name == "grLfbUnlock" && c.args.at(1) == PGR_BUFFER_BACKBUFFER) locked = false;
      else if (locked && (c.name == "grDrawTriangle" || c.name == "grDrawLine")) ++n;
    }
    return n;
  }
  // Triangles drawn while the darken blend of the shadow pass was in force.
  int darkenedTriangles() const {
    bool darken = false;
    int n = 0;
    for (const PlatGlideCall& c : dev_->calls) {
      if (c.name == "grAlphaBlendFunction")
        darken = c.args.size() >= 2 && c.args[0] == PGR_BLEND_ZERO && c.args[1] == PGR_BLEND_ONE_MINUS_SRC_COLOR;
      else if (darken && c.name == "grDrawTriangle")
        ++n;
    }
    return n;
  }
  int darkenBlends() const {
    int n = 0;
    for (const PlatGlideCall& c : dev_->of("grAlphaBlendFunction"))
      n += c.args.size() >= 2 && c.args[0] == PGR_BLEND_ZERO && c.args[1] == PGR_BLEND_ONE_MINUS_SRC_COLOR;
    return n;
  }
};

TEST_F(GlideGameFrame, ClearThenPassesThenOverlayLockThenOneSwap) {
  displayFrame(false);
  const int clear = first("grBufferClear"), firstTriangle = first("grDrawTriangle");
  const std::vector<int> locks = backBuffer("grLfbLock"), unlocks = backBuffer("grLfbUnlock");
  const int lastTriangle = last("grDrawTriangle"), swap = first("grBufferSwap");
  ASSERT_FALSE(locks.empty()) << "the overlay is written through the back-buffer lock";
  ASSERT_FALSE(unlocks.empty());
  const int lock = locks.front();
  ASSERT_GE(clear, 0);
  ASSERT_GE(firstTriangle, 0) << "the ground of the start view is drawn";
  ASSERT_GE(swap, 0);
  EXPECT_EQ(count("grBufferClear"), 1);
  EXPECT_LT(clear, firstTriangle);
  EXPECT_LT(lastTriangle, lock) << "every 3D pass comes before the overlay";
  EXPECT_LT(unlocks.back(), swap);
  EXPECT_EQ(count("grBufferSwap"), 1);
  EXPECT_EQ(last("grBufferSwap"), swap);
  EXPECT_EQ(trianglesUnderLock(), 0);
  // The frame leaves the opaque state with depth writes on and the less-than test.
  EXPECT_TRUE(dev_->State().depthMask);
  EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

TEST_F(GlideGameFrame, BackgroundAndBehindScreenFrames) {
  struct Case {
    const char* what;
    bool active, drawOnly;
    bool drawn, swapped;
  };
  const Case cases[] = {
      {"in the background the frame only presents", false, false, false, true},
      {"behind another screen the frame is drawn, not presented", true, true, true, false},
      {"behind another screen in the background it is neither drawn nor presented", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev_->calls.clear();
    gAppActive = c.active ? 1 : 0;
    displayFrame(c.drawOnly);
    EXPECT_EQ(count("grDrawTriangle") > 0, c.drawn);
    EXPECT_EQ(count("grBufferSwap"), c.swapped ? 1 : 0);
    EXPECT_TRUE(backBuffer("grLfbLock").empty()) << "no overlay in either case";
    // A frame behind another screen draws over what that screen cleared.
    if (c.drawOnly || !c.drawn) {
      EXPECT_EQ(count("grBufferClear"), 0);
    }
  }
}

TEST_F(GlideGameFrame, TheDarkenPassOnlyWithShadowsOnAndNotHidden) {
  struct Case {
    int shadows, hidden, darken;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Shadows " << c.shadows << ", hide_shadows " << c.hidden);
    dev_->calls.clear();
    gShadows = c.shadows;
    hide_shadows = c.hidden;
    displayFrame(false);
    EXPECT_EQ(darkenBlends(), c.darken);
  }
}

TEST_F(GlideGameFrame, FogOnlyWhileTheLevelHasFogAndOffAfterTheFrame) {
  for (const float scale : {0.0f, 0.5f}) {
    SCOPED_TRACE(testing::Message() << "fog_table_scale " << scale);
    dev_->calls.clear();
    fog_table_scale = scale;
    displayFrame(false);
    int withTable = 0;
    for (const PlatGlideCall& c : dev_->of("grFogMode")) withTable += c.args.at(0) == PGR_FOG_WITH_TABLE;
    if (scale > 0.0f) {
      EXPECT_GT(withTable, 0) << "the passes draw with the fog table";
      ASSERT_GE(last("grFogMode"), 0);
      EXPECT_EQ(dev_->calls[static_cast<size_t>(last("grFogMode"))].args.at(0), PGR_FOG_DISABLE);
    } else {
      EXPECT_EQ(withTable, 0);
    }
    EXPECT_EQ(gFogActive, 0);
    EXPECT_EQ(gFogEnabled, 0);
    EXPECT_EQ(dev_->State().fogMode, PGR_FOG_DISABLE) << "the 2D screens between frames see no fog";
  }
}
// The menus' backdrop (drawn as the menu draws it) shows the battlefield with its weather, but the small
// map stays hidden; a frame behind another screen shows neither; a plain game frame shows both. Only the
// plain frame may run logic, and only it swaps.
TEST_F(GlideGameFrame, TheMenuBackdropShowsTheRainButNoSmallMap) {
  const int32_t savedEnable = enable_rain, savedReady = gRainReady, savedMap = mapTextureNo;
  enable_rain = 1;
  gRainReady = 1;
  InitMapTexture();
  uploadMapTexture();
  ASSERT_GE(mapTextureNo, 0) << "a map to draw";
  enum Kind { BACKDROP, BEHIND_SCREEN, GAME };
  struct Case {
    const char* what;
    Kind kind;
    bool rain, map, mayRunLogic, swap;
  };
  const Case cases[] = {
      {"the menus' backdrop", BACKDROP, true, false, false, false},
      {"a frame behind another screen", BEHIND_SCREEN, false, false, false, false},
      {"a game frame", GAME, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gGlideWeather.streaks = -1;
    gMapCentreX = kvtest::FrameProbe::NOT_DRAWN;
    const uint32_t logic = gLogicFrame;
    dev_->calls.clear();
    if (c.kind == BACKDROP) drawMenuBackdropQuad();
    else displayFrame(c.kind == BEHIND_SCREEN);
    EXPECT_EQ(gGlideWeather.streaks >= 0, c.rain);
    EXPECT_EQ(gMapCentreX != kvtest::FrameProbe::NOT_DRAWN, c.map);
    if (!c.mayRunLogic) {
      EXPECT_EQ(gLogicFrame, logic) << "no logic step";
    }
    EXPECT_EQ(count("grBufferSwap"), c.swap ? 1 : 0);
    EXPECT_EQ(gMenuBackdropFrame, 0);
    EXPECT_EQ(gHideSmallMap, 0) << "the map is shown again after the backdrop";
  }
  mapTextureNo = savedMap;
  enable_rain = savedEnable;
  gRainReady = savedReady;
}

// While the small map is hidden its drawing sends the board nothing.
TEST_F(GlideGameFrame, AHiddenSmallMapTouchesNoBoardState) {
  const int32_t savedMap = mapTextureNo;
  InitMapTexture();
  uploadMapTexture();
  for (const int hidden : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "gHideSmallMap " << hidden);
    dev_->calls.clear();
    gHideSmallMap = hidden;
    drawSmallMap();
    gHideSmallMap = 0;
    if (hidden)
      EXPECT_TRUE(dev_->calls.empty());
    else
      EXPECT_EQ(count("grDrawTriangle"), 2) << "the map's quad";
  }
  mapTextureNo = savedMap;
}

// Every robot is placed with this frame's camera before the ground and the shadow pass: a robot the
// frame before did not show (just placed, or scrolled into view) casts its shadow in the first frame
// that shows it.
TEST_F(GlideGameFrame, ARobotComingIntoViewCastsItsShadowInItsFirstFrame) {
  gShadows = 1;
  hide_shadows = 0;
  Robot* r = kvtest::placeRobotInView();
  ASSERT_NE(r, nullptr);
  kvtest::FrameProbe probe;
  probe.watched = r;
  addFreeObject(&probe);
  dev_->calls.clear();
  displayFrame(false);
  unlinkFreeObject(&probe);
  EXPECT_EQ(probe.visibleAtLights, std::vector<int>{1}) << "placed after the ground's lights";
  EXPECT_EQ(probe.visibleAtShadows, std::vector<int>{1}) << "placed after the shadow pass";
  EXPECT_EQ(darkenedTriangles(), 2) << "the robot's shadow quad";
  kvtest::endRobotInView();
}

// The extra runs of register_stress draw the small map too, and the spot map is cleared after the
// frame's logic: a spot left before the frame still lights it, the frame's own spot is gone at its end.
TEST_F(GlideGameFrame, RepeatedDisplaysDrawTheSmallMapAndTheSpotsAreClearedAfterTheFrame) {
  using Probe = kvtest::FrameProbe;
  const int32_t savedMap = mapTextureNo;
  InitMapTexture();
  uploadMapTexture();
  Probe probe;
  addFreeObject(&probe);
  register_stress = 2;
  gMapCentreX = Probe::NOT_DRAWN;
  LightSpotTable[Probe::LEFT_ROW][Probe::LEFT_COL].r = 55;
  gameDisplay();
  unlinkFreeObject(&probe);
  register_stress = 0;
  mapTextureNo = savedMap;
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_TRUE(probe.seen[0].repeated);
  // This build draws the map after the objects: the last run's objects see the repeated run's map.
  EXPECT_NE(probe.seen[1].mapCentreX, Probe::NOT_DRAWN) << "the repeated run drew no small map";
  EXPECT_EQ(probe.seen[0].leftSpot, 55) << "the spot left before the frame is there while it is drawn";
  EXPECT_EQ(LightSpotTable[Probe::LEFT_ROW][Probe::LEFT_COL].r, 0);
  EXPECT_EQ(LightSpotTable[Probe::OWN_ROW][Probe::OWN_COL].r, 0);
}
}  // namespace

// A view that moved re-places the weather lying behind the last drawn view even in a frame that only
// presents (the program in the background): back at the front, no flake is left stranded out of sight.
TEST_F(GlideGameFrame, AMovedViewRecyclesTheWeatherEvenInTheBackground) {
  const int32_t savedSnow = enable_snow, savedReady = gSnowReady, savedActive = gAppActive;
  const WeatherParticle savedFirst = gWeatherParticles[0];
  const float savedX = view.x;
  enable_snow = 1;
  gSnowReady = 1;
  displayFrame(true);  // the planes of a drawn view, and the view taken as seen
  gAppActive = 0;
  gWeatherParticles[0].x = gWeatherParticles[0].y = gWeatherParticles[0].z = 1.0e7f;
  view.x += 64.0f;
  dev_->calls.clear();
  displayFrame(false);
  EXPECT_EQ(count("grDrawTriangle"), 0) << "nothing drawn in the background";
  EXPECT_NE(gWeatherParticles[0].x, 1.0e7f) << "the stranded flake is placed again";
  // An unmoved view leaves the weather where it is.
  gWeatherParticles[0].x = gWeatherParticles[0].y = gWeatherParticles[0].z = 1.0e7f;
  displayFrame(false);
  EXPECT_EQ(gWeatherParticles[0].x, 1.0e7f);
  view.x = savedX;
  gWeatherParticles[0] = savedFirst;
  gAppActive = savedActive;
  gSnowReady = savedReady;
  enable_snow = savedSnow;
}

// The blended obstacle pass starts a transform generation of its own, and the free objects draw past it.
TEST_F(GlideGameFrame, TheBlendedPassStartsAFreshGeneration) { kvtest::expectFreshStampsInTheFreeObjectPass(); }
TEST_F(GlideGameFrame, TheHideSwitchesActInsideThePasses) { kvtest::expectTheHideSwitchesActInsideThePasses(); }

// The menu's backdrop is drawn while the program is in the background too (a nested menu frame of a fade
// draws its picture whatever the focus); a plain game frame in the background draws nothing.
TEST_F(GlideGameFrame, TheMenuBackdropIsDrawnInTheBackground) {
  const int32_t savedActive = gAppActive;
  gAppActive = 0;
  dev_->calls.clear();
  displayFrame(false);
  EXPECT_EQ(count("grDrawTriangle"), 0);
  gMenuBackdropFrame = 1;
  dev_->calls.clear();
  displayFrame(false);
  gMenuBackdropFrame = 0;
  EXPECT_GT(count("grDrawTriangle"), 0);
  gAppActive = savedActive;
}
