// The shop screen of the Glide-style build drawn through its GL board (Mesa's software GL, headless):
// the same visit as the software build's golden shop, compared with that picture and with this build's
// own golden; on the layer's recording fake, the passes' board state and the screenshot key's read-back.
#include "tests/support/shop_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render/glide/glide_internal.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "platform/sound_device.h"
#include "robots/parts.h"
#include "robots/production.h"
#include "tests/support/test_support.h"
#include "tools/formats/wav_writer.h"
#include "ui/overlay_marks.h"
#include "tests/render_glide/back_buffer_fill.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/shared_gl_device.h"
#include "ui/frame_stats.h"
#include "tests/support/test_paths.h"

namespace {
class GlideShop : public shoptest::ShopFixture {
 protected:
  bool installDisplay() override {
    std::string why;
    PlatGlideDevice* gl = sharedGlideGlDevice(&why);
    if (!gl) return false;
    glideUseDevice(gl);
    return true;
  }
  void TearDown() override {
    ShopFixture::TearDown();
    glideUseDevice(nullptr);
    gAppActive = 1;
    gMipmapping = savedMipmapping_;
    gFiltering = savedFiltering_;
  }
  const uint8_t savedMipmapping_ = gMipmapping, savedFiltering_ = gFiltering;
  // One shop visit with the mouse on the second head's window and a robot ordered.
  void visitWithFunds() {
    placeMainBase(0, 10, 10, 1000, 0);
    gPlayers[0]->funds = 5000;
    mouseTo(90, 150);
    shopFrames(4);
    shopPromptOrdered();
    for (int i = 0; i < 12; ++i) drawShopScreen();
    leaveShop();
  }
};

// Measured with llvmpipe (mean channel difference / share of pixels beyond 48): 0.84 / 0.68%: the 2D
// passes are the same pixels; the part models differ at their edges, half-texel offsets and the software
// renderer's shade levels against the iterated colour. The allowance stands a little above.
TEST_F(GlideShop, ShopWithFundsMatchesTheSoftwarePicture) {
  gMipmapping = 0;
  gFiltering = 0;
  flushRenderState();
  visitWithFunds();
  const std::vector<uint8_t> actual = lastFrameRgb();
  ASSERT_EQ(actual.size(), 640u * 480u * 3u);
  const std::string failures = std::string(KV_BUILD_DIR) + "/render_glide_failures";
  EXPECT_EQ(checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/shop-with-funds.png", failures,
                                "shop-with-funds", "shop-with-funds", actual, 1.5, 0.015),
            "");
  bool updated = false;
  const std::string own = checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/shop-with-funds-glide.png",
                                         failures, "shop-with-funds", "shop-with-funds", actual, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

int lfbLocks(const PlatGlideDevice& dev, int64_t type) {
  int n = 0;
  for (const PlatGlideCall& c : dev.of("grLfbLock")) n += !c.args.empty() && c.args[0] == type;
  return n;
}

// A pass while the program is active: a depth-only clear (colour writes off around it), the two 2D
// passes each in a write lock of the back buffer, the previews, one swap; it leaves depth writes on, the
// opaque blend, the less-than test and the tinted combine. In the background a pass draws nothing and
// takes no lock, but still swaps.
TEST_F(GlideShop, APassDrawsInTwoLocksWhileActiveAndOnlySwapsInTheBackground) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  mouseTo(90, 150);
  shopFrames(1);
  ASSERT_NE(gGlide, nullptr);
  gGlide->recording = true;
  for (int active : {1, 0}) {
    SCOPED_TRACE(active);
    gAppActive = static_cast<uint8_t>(active);
    gGlide->calls.clear();
    drawShopScreen();
    EXPECT_EQ(gGlide->of("grBufferSwap").size(), 1u);
    EXPECT_EQ(lfbLocks(*gGlide, PGR_LFB_WRITE_ONLY), active ? 2 : 0);
    EXPECT_EQ(gGlide->of("grDrawTriangle").empty(), active == 0);
    // The clear is depth-only: colour writes are off while it runs.
    bool colourOff = false, depthOnlyClear = false;
    for (const PlatGlideCall& c : gGlide->calls) {
      if (c.name == "grColorMask") colourOff = c.args[0] == 0;
      if (c.name == "grBufferClear") depthOnlyClear = colourOff;
    }
    EXPECT_TRUE(depthOnlyClear);
    if (!active) continue;
    const PlatGlideState& st = gGlide->State();
    EXPECT_TRUE(st.depthMask);
    EXPECT_EQ(st.depthFunc, PGR_CMP_LESS);
    EXPECT_EQ(st.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(st.blend[1], PGR_BLEND_ZERO);
    EXPECT_EQ(st.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(st.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
  }
  gGlide->recording = false;
  gGlide->calls.clear();
  leaveShop();
}

// Cube legs are drawn in the large preview by the shared legs model, tinted by white; the head beside
// them is textured and Gouraud-shaded again.
TEST_F(GlideShop, CubeLegsAreTintedByWhiteBesideAGouraudHead) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  ASSERT_TRUE(enterShop());
  showHint(nullptr);
  gShopHeadSlot = 2, gShopHeadDef = gSideHeads[2];
  gShopLegsSlot = 3, gShopLegsDef = gSideLegs[3];
  LegsDefinition* legs = gLegsDefs[gShopLegsDef];
  ASSERT_NE(legs, nullptr);
  ASSERT_NE(legs->model, nullptr);
  const int32_t savedDesc = legs->Desc;
  legs->Desc = 215;
  gCubeModel = legs->model;  // stands in for the cube
  ASSERT_NE(gGlide, nullptr);
  gGlide->recording = true;
  gGlide->calls.clear();
  drawShopScreen();
  gGlide->recording = false;
  legs->Desc = savedDesc;
  gCubeModel = nullptr;
  // After the boosters (drawn without depth writes): the colour's local source and the constant at each
  // triangle with depth writes on, run by run.
  size_t from = 0;
  for (size_t i = 0; i < gGlide->calls.size(); ++i)
    if (gGlide->calls[i].name == "grDepthMask" && gGlide->calls[i].args[0] == 0) from = i;
  int64_t local = -1, constant = -1, mask = 0;
  std::vector<std::pair<int64_t, int64_t>> runs;
  for (size_t i = from; i < gGlide->calls.size(); ++i) {
    const PlatGlideCall& c = gGlide->calls[i];
    if (c.name == "grColorCombine") local = c.args[2];
    if (c.name == "grConstantColorValue") constant = c.args[0];
    if (c.name == "grDepthMask") mask = c.args[0];
    if (c.name == "grLfbLock") break;
    if (c.name != "grDrawTriangle" || mask == 0) continue;
    const std::pair<int64_t, int64_t> now{local, local == PGR_COMBINE_LOCAL_CONSTANT ? constant : -1};
    if (runs.empty() || runs.back() != now) runs.push_back(now);
  }
  gGlide->calls.clear();
  const std::vector<std::pair<int64_t, int64_t>> expected = {{PGR_COMBINE_LOCAL_CONSTANT, 0x00FFFFFF},
                                                             {PGR_COMBINE_LOCAL_ITERATED, -1}};
  EXPECT_EQ(runs, expected) << "the legs tinted by white, then the head";
  leaveShop();
}

// In the no-draw mode (a played-back keys.log with Q) the shop draws, locks and swaps nothing.
TEST_F(GlideShop, TheNoDrawModeDrawsAndSwapsNothing) {
  placeMainBase(0, 10, 10, 1000, 0);
  shopFrames(1);
  ASSERT_NE(gGlide, nullptr);
  gGlide->recording = true;
  gGlide->calls.clear();
  gNoDrawMode = 1;
  const uint32_t presents = platPresentCount();
  drawShopScreen();
  gNoDrawMode = 0;
  EXPECT_TRUE(gGlide->of("grBufferSwap").empty());
  EXPECT_TRUE(gGlide->of("grDrawTriangle").empty());
  EXPECT_EQ(lfbLocks(*gGlide, PGR_LFB_WRITE_ONLY), 0);
  EXPECT_EQ(platPresentCount(), presents);
  gGlide->recording = false;
  gGlide->calls.clear();
  leaveShop();
}

// The build-progress sample closes the second 2D pass: a pass in the background, or one whose lock was
// refused, plays nothing however far production went, and the first pass back that drew plays the step
// reached.
TEST_F(GlideShop, TheProgressSampleWaitsForTheFirstPassBackInTheForeground) {
  platSetSoundDeviceOpener([](SoundBackend) { return platOpenSoundDeviceDirect(SoundBackend::Loopback); });
  resetSoundForTests();
  ASSERT_EQ(InitSound(0, 44100, 8), 0);
  ASSERT_EQ(InitSampleManager(8, 255), 0);
  {
    // The sample is read from a directory of its own, which is left before the shop reads its pictures.
    ScopedTempDir dir;
    const std::vector<uint8_t> wav = makeWavMono(std::vector<float>(4410, 0.25f), 22050, 16);
    dir.write("teksty.wav", std::string(wav.begin(), wav.end()));
    ASSERT_EQ(loadSample(SND_TEKSTY, "teksty.wav", 1, true, false), SAMPLE_OK);
  }
  SoundDevice* device = soundDevice();
  ASSERT_NE(device, nullptr);
  const uint32_t voice = sound_state::sampleVoices[SND_TEKSTY];

  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  shopFrames(1);
  ASSERT_TRUE(enqueueRobot(0, gShopHeadDef, gShopLegsDef, gShopBooster));
  ProductionQueue& q = gProductionQueues[0];
  ASSERT_GT(q.total[q.head], 4);
  q.remaining[q.head] = q.total[q.head] / 2;  // half way: a step the shop has not played yet
  device->stop(voice);
  gAppActive = 0;
  for (int i = 0; i < 3; ++i) drawShopScreen();
  EXPECT_FALSE(device->isPlaying(voice)) << "in the background";
  gAppActive = 1;
  // Both locks of the pass refused: the overlay did not draw, so no sample either.
  gGlide->failLfbLocks = 2;
  drawShopScreen();
  gGlide->failLfbLocks = 0;
  EXPECT_FALSE(device->isPlaying(voice)) << "after a refused lock";
  drawShopScreen();
  EXPECT_TRUE(device->isPlaying(voice)) << "the first pass back that drew";
  leaveShop();
  clearProductionQueues();
  resetSoundForTests();
  platSetSoundDeviceOpener(nullptr);
}

// The shop's screenshot key on the recording fake alone: it needs no shop drawn, only a back buffer.
class GlideShopKey : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    dev_ = std::make_unique<PlatGlideDevice>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    gScreenshotSeries = 0;
    gScreenshotNumber = 0;
  }
  void TearDown() override {
    gAppActive = 1;
    gScreenshotSeries = 0;
    gScreenshotNumber = 0;
    closeDisplay();
    glideUseDevice(nullptr);
    platShutdown();
    EngineTest::TearDown();
  }
  std::unique_ptr<PlatGlideDevice> dev_;
};

// F6 reads the back buffer as it stands through a read-only lock, in the background too (the board
// keeps its buffers then), writes it as the next picture, holds no lock afterwards and ends a series.
TEST_F(GlideShopKey, F6ReadsTheBackBufferThroughAReadOnlyLockInTheForegroundAndTheBackground) {
  const struct {
    uint8_t active, seriesBefore;
    uint16_t colour;
    const char* file;
  } cases[] = {{1, 1, 0xF800, "ref00000.tga"}, {0, 0, 0x001F, "ref00001.tga"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    gAppActive = 1;
    glidetest::fillBackBuffer(c.colour);
    gAppActive = c.active;
    gScreenshotSeries = c.seriesBefore;
    dev_->calls.clear();
    shopOnKey(KEY_F1 + 5);
    EXPECT_EQ(gScreenshotSeries, 0) << "the series is off after the key";
    EXPECT_EQ(gScreenPtr, nullptr);
    const auto locks = dev_->of("grLfbLock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].args, (std::vector<int64_t>{PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_ANY,
                                                    PGR_ORIGIN_UPPER_LEFT, 0}));
    const auto unlocks = dev_->of("grLfbUnlock");
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(unlocks[0].args, (std::vector<int64_t>{PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER}));
    ASSERT_TRUE(dir().exists(c.file));
    const std::string bytes = dir().read(c.file);
    std::vector<uint16_t> pixels;
    ASSERT_TRUE(decodeScreenshot(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pixels));
    const uint16_t stored = screenshotPixel(c.colour);  // the stored 5-5-5 form
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](uint16_t p) { return p == stored; }));
  }
}

// A refused read lock leaves nothing to read through: no picture, the refusal counted, no unlock.
TEST_F(GlideShopKey, F6WithTheReadLockRefusedWritesNothing) {
  glidetest::fillBackBuffer(0x001F);
  dev_->failLfbLocks = 1;
  const int before = gLfbLockFailures;
  dev_->calls.clear();
  shopOnKey(KEY_F1 + 5);
  EXPECT_EQ(gLfbLockFailures - before, 1);
  EXPECT_FALSE(dir().exists("ref00000.tga"));
  EXPECT_TRUE(dev_->of("grLfbUnlock").empty());
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_EQ(gScreenshotSeries, 0);
}

}  // namespace
