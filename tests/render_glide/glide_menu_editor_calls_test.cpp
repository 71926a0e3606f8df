// The Glide-style build's menu and editor screens on the layer's recording fake: the menus' panels as
// blended board quads over everything (the frame's pixels untouched), the menu, editor and tile chooser
// passes that only present while the program is in the background, and the editor's help box opaque
// black.
#include "core/startup.h"
#include "battlefield/ground_tiles.h"
#include "frontend/editor/editor.h"
#include "frontend/menu.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "robots/placement.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/frontend/golden_scenes.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/font_fixture.h"
#include "ui/draw2d.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>
#include <vector>

namespace {
constexpr uint16_t RED = 0xF800;

void postEscape() {
  InputMessage m{};
  m.message = MSG_KEYDOWN;
  m.param = KEY_ESCAPE;
  platPostMessage(m);
}

// Keeps every vertex the board was handed and the board state each draw saw.
class CapturingDevice : public PlatGlideDevice {
 public:
  std::vector<PlatGrVertex> triangles;
  std::vector<PlatGlideState> states;
  // For a screen's own loop: Escape is posted at the first swap, or after a run of clears that never
  // swaps (so a loop that spins without presenting ends too).
  bool escapeAtSwap = false;
  int clearsWithoutSwap = 0;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int n, bool asLines) override {
    if (asLines) return;
    triangles.insert(triangles.end(), v, v + n);
    states.push_back(state_);
  }
  void Clear(bool colour, bool depth, uint32_t rgb, uint16_t depthValue) override {
    PlatGlideDevice::Clear(colour, depth, rgb, depthValue);
    if (escapeAtSwap && ++clearsWithoutSwap == 20) postEscape();
  }
  void Swap() override {
    PlatGlideDevice::Swap();
    clearsWithoutSwap = 0;
    if (escapeAtSwap) postEscape();
  }
};

uint16_t at(const std::vector<uint16_t>& b, int x, int y) { return b[static_cast<size_t>(y) * 640 + x]; }

// Locks of the back buffer (the present reads the front buffer through a lock of its own).
size_t backBufferLocks(const PlatGlideDevice& d) {
  size_t n = 0;
  for (const PlatGlideCall& c : d.of("grLfbLock")) n += c.args.size() > 1 && c.args[1] == PGR_BUFFER_BACKBUFFER;
  return n;
}

class GlideScreenCalls : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    dev_ = std::make_unique<CapturingDevice>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    dev_->calls.clear();
  }
  void TearDown() override {
    gAppActive = 1;
    closeDisplay();
    glideUseDevice(nullptr);
    platShutdown();
    EngineTest::TearDown();
  }
  std::unique_ptr<CapturingDevice> dev_;
};

TEST_F(GlideScreenCalls, APanelIsABlendedBoardQuadOverEverythingAndTheFrameIsLeftAlone) {
  ASSERT_EQ(lockFrame(), 1);
  fillRect(0, 0, 639, 479, RED);
  unlockFrame();
  dev_->calls.clear();
  drawMenuBackground(10.4f, 20.0f, 19.6f, 29.0f, 0x11, 0x22, 0x33, 0x40);
  EXPECT_EQ(backBufferLocks(*dev_), 0u) << "the panel is not blended into the frame's pixels";
  EXPECT_EQ(at(dev_->MemoryBuffer(PGR_BUFFER_BACKBUFFER), 15, 25), RED);
  ASSERT_EQ(dev_->triangles.size(), 6u);
  ASSERT_EQ(dev_->states.size(), 2u);
  for (const PlatGlideState& s : dev_->states) {
    EXPECT_EQ(s.constant, 0x40112233u);
    EXPECT_EQ(s.depthFunc, PGR_CMP_ALWAYS);
    EXPECT_FALSE(s.depthMask);
    EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  }
  // The pixels from the rounded corners on, the right and bottom ones included, with the snapping bias.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const PlatGrVertex& v : dev_->triangles) {
    minX = std::min(minX, v.x - PLAT_GR_SNAP_BIAS), maxX = std::max(maxX, v.x - PLAT_GR_SNAP_BIAS);
    minY = std::min(minY, v.y - PLAT_GR_SNAP_BIAS), maxY = std::max(maxY, v.y - PLAT_GR_SNAP_BIAS);
  }
  EXPECT_EQ(minX, 10.0f);
  EXPECT_EQ(maxX, 21.0f);
  EXPECT_EQ(minY, 20.0f);
  EXPECT_EQ(maxY, 30.0f);
  // Afterwards the 3D reset: depth test less-than with writes on, opaque blend.
  EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  EXPECT_TRUE(dev_->State().depthMask);
  EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

TEST_F(GlideScreenCalls, InTheBackgroundAMenuPassOnlyPresents) {
  resetMenuForTests();
  gAppActive = 0;
  gFrameCounter = 57;
  drawMainMenu();
  EXPECT_EQ(gFrameCounter, 57) << "the menu's animations stand still";
  EXPECT_TRUE(dev_->triangles.empty());
  EXPECT_EQ(backBufferLocks(*dev_), 0u);
  EXPECT_TRUE(dev_->of("grBufferClear").empty());
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  resetMenuForTests();
}

// The editor's frame over a level whose ground is hidden, with its help box shown.
class GlideEditorFrameCalls : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    dev_ = std::make_unique<CapturingDevice>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    resetInputStateForTests();
    platClearInput();
    gInputMode = 1;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
  }
  void TearDown() override {
    gAppActive = 1;
    platClearInput();
    resetInputStateForTests();
    gInputMode = 0;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    closeDisplay();
    glideUseDevice(nullptr);
    platShutdown();
    WorldTest::TearDown();
  }
  std::unique_ptr<CapturingDevice> dev_;
};

TEST_F(GlideEditorFrameCalls, TheHelpBoxIsOpaqueBlack) {
  ASSERT_TRUE(loadSampleFontsForTests());
  drawEditorGoldenScene();
  freeSampleFontsForTests();
  const std::vector<uint16_t>& shown = platLastFrame();
  ASSERT_EQ(shown.size(), 640u * 480u);
  // The box's left margin and its rows below the help text: no text there, only the box.
  for (int y = 20; y <= 300; y += 20) EXPECT_EQ(at(shown, 30, y), 0) << "at (30, " << y << ")";
  for (int x = 20; x <= 400; x += 38) EXPECT_EQ(at(shown, x, 290), 0) << "at (" << x << ", 290)";
  // Its letters are written over it.
  int lit = 0;
  for (int y = 50; y < 120; ++y)
    for (int x = 50; x < 300; ++x) lit += at(shown, x, y) != 0;
  EXPECT_GT(lit, 100);
  // No translucent quad stands for it.
  for (const PlatGlideState& s : dev_->states) EXPECT_NE(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GlideEditorFrameCalls, InTheBackgroundTheEditorFrameDrawsAndEditsNothing) {
  // The camera key held: in the background it moves nothing; the first frame after activation does.
  InputMessage m{};
  m.message = MSG_KEYDOWN;
  m.param = KEY_RIGHT;
  trackInputState(&m);
  ASSERT_TRUE(isKeyDown(KEY_RIGHT));
  gEditorCamera[0] = 1000.0f, gEditorCamera[1] = 1000.0f;
  gAppActive = 0;
  gFrameCounter = 12;
  dev_->calls.clear();
  drawEditorInfo();
  EXPECT_EQ(gEditorCamera[0], 1000.0f);
  EXPECT_TRUE(dev_->triangles.empty());
  EXPECT_EQ(backBufferLocks(*dev_), 0u);
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  gAppActive = 1;
  drawEditorInfo();
  EXPECT_EQ(gEditorCamera[0], 1030.0f);
  EXPECT_EQ(backBufferLocks(*dev_), 1u);
}

// One pass of the tile chooser, then Escape: in the foreground the tiles are drawn, the 2D pass locked
// and the frame presented; in the background the pass clears, draws and locks nothing, and still
// presents after its half-second wait, so the chooser's loop neither spins nor stops handling keys.
TEST_F(GlideEditorFrameCalls, InTheBackgroundATileChooserPassWaitsAndPresentsWithoutDrawing) {
  const int32_t savedCount = gTileCount;
  const std::vector<TILE_DATA> savedTiles(gTileCatalogue, gTileCatalogue + 9);
  gTileCount = 9;
  for (int i = 0; i < 9; ++i) gTileCatalogue[i].firstSlot = 0, gTileCatalogue[i].frameCount = 1;
  dev_->escapeAtSwap = true;
  // A script event that never comes due: a headless queue with nothing scripted would ask to quit.
  platSetInputScriptText("1000000 quit\n");
  for (const int active : {1, 0}) {
    SCOPED_TRACE(active ? "foreground" : "background");
    gAppActive = static_cast<uint8_t>(active);
    gFrameCounter = 40;
    dev_->calls.clear();
    dev_->triangles.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runListChooser());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u) << "one pass, presented";
    EXPECT_EQ(dev_->of("grBufferClear").size(), 1u);
    EXPECT_EQ(backBufferLocks(*dev_), active ? 1u : 0u);
    EXPECT_EQ(dev_->triangles.empty(), active == 0);
    EXPECT_EQ(gFrameCounter, active ? 41 : 40);
    if (!active) {
      EXPECT_GE(waited, std::chrono::milliseconds(500));
    }
  }
  dev_->escapeAtSwap = false;
  platClearInput();
  std::copy(savedTiles.begin(), savedTiles.end(), gTileCatalogue);
  gTileCount = savedCount;
}
}  // namespace
