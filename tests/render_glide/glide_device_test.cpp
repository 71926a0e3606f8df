// The Glide-style renderer on the layer's recording fake: the board's opening, texture residency and
// memory, selection, the water's state and the wireframe emission.
#include "core/adjust.h"
#include "core/console.h"
#include "core/startup.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "tests/engine3d/engine_fixture.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {
class GlideRecording : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open(2);
  }
  void TearDown() override {
    closeDisplay();
    glideUseDevice(nullptr);
    disable_voodoo2 = 0;
    wireframe = 0;
    EngineTest::TearDown();
  }
  void open(int tmus, uint32_t bytes = 4u << 20) {
    if (dev_) {
      closeDisplay();
      glideUseDevice(nullptr);
    }
    dev_ = std::make_unique<PlatGlideDevice>(tmus, bytes);
    dev_->recording = true;
    glideUseDevice(dev_.get());
    openDisplay();
    opening = dev_->calls;
    dev_->calls.clear();
  }
  std::vector<std::string> names(const std::vector<PlatGlideCall>& calls) const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }
  std::unique_ptr<PlatGlideDevice> dev_;
  std::vector<PlatGlideCall> opening;
};

TEST_F(GlideRecording, OpeningSetsTheBoardUpInOrder) {
  const std::vector<std::string> n = names(opening);
  const std::vector<std::string> head(n.begin(), n.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"grSstQueryBoards", "grGlideInit", "grSstQueryHardware", "grSstSelect",
                                            "grSstWinOpen"}));
  EXPECT_EQ(opening[4].args, (std::vector<int64_t>{PGR_RESOLUTION_640x480, 0, 0, 0, 2, 1}));
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(s.depthMode, PGR_DEPTHBUFFER_WBUFFER);
  EXPECT_EQ(s.depthFunc, PGR_CMP_LESS);
  EXPECT_TRUE(s.depthMask);
  EXPECT_EQ(s.lfbDepth, 0xFFFF);
  // The textured Gouraud combine and, with two units, the trilinear texture combine.
  EXPECT_EQ(s.colorComb[0], PGR_COMBINE_FUNCTION_SCALE_OTHER);
  EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
  EXPECT_EQ(s.texComb[0][0], PGR_COMBINE_FUNCTION_BLEND);
  EXPECT_EQ(s.texComb[0][1], PGR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION);
  EXPECT_EQ(gVoodoo2, 1);
  EXPECT_EQ(gCurrentTexture, -1);
  EXPECT_EQ(gTmu0Top, 4u << 20);
  // The probe locked the back buffer once and found it writable.
  int locks = 0;
  for (const auto& c : opening) locks += c.name == "grLfbLock";
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(gLfbLockFailures, 0);
  const std::string l = log();
  EXPECT_NE(l.find("Voodoo rev: 100h\n"), std::string::npos) << l;
  EXPECT_NE(l.find("Voodoo2 detected !!!\n"), std::string::npos);
  EXPECT_NE(l.find("Texture memory: 4194304 bytes\n"), std::string::npos);
  // After the first line the opening logs exactly its own lines, in their order.
  const size_t first = l.find("Initializing Glide, ");
  ASSERT_NE(first, std::string::npos) << l;
  const size_t second = l.find('\n', first);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(l.substr(second + 1),
            "No of Voodoo boards: 1\nVoodoo rev: 100h\nVoodoo2 detected !!!\nTexture memory: 4194304 bytes\n"
            "Glide initialization successful\n");
}

// The screen pitch after the opening is the stride the probe's lock handed out.
TEST_F(GlideRecording, TheOpeningLeavesTheProbesStrideAsTheScreenPitch) {
  EXPECT_EQ(gScreenPitch, static_cast<int>(PlatGlideDevice::LFB_STRIDE));
  EXPECT_EQ(gLfbInfo.strideInBytes, PlatGlideDevice::LFB_STRIDE);
}

// A board opened again (the level viewer, the tests) has empty memory: no bank is resident on it and no
// slot has a bump map.
TEST_F(GlideRecording, AnOpeningForgetsTheEarlierBoardsBankAndBumps) {
  gResidentBank = 4;
  gBumpLoaded[7] = 1;
  gBumpLoaded[511] = 1;
  open(1);
  EXPECT_EQ(gResidentBank, -1);
  EXPECT_EQ(gBumpLoaded[7], 0);
  EXPECT_EQ(gBumpLoaded[511], 0);
}

// Closing logs its two lines also where no board was made (the fatal end of a start without OpenGL 3.3).
TEST_F(GlideRecording, ClosingLogsItsLinesWithOrWithoutABoard) {
  for (const bool board : {true, false}) {
    SCOPED_TRACE(board ? "board" : "no board");
    const int closing = logCount("Closing Glide\n");
    const int closed = logCount("Glide successfully closed. Failed locks: 0\n");
    const size_t shutdowns = dev_->of("grGlideShutdown").size();
    gGraphicsStarted = 1;
    closeDisplay();
    EXPECT_EQ(logCount("Closing Glide\n"), closing + 1);
    EXPECT_EQ(logCount("Glide successfully closed. Failed locks: 0\n"), closed + 1);
    EXPECT_EQ(dev_->of("grGlideShutdown").size(), shutdowns + (board ? 1u : 0u));
    // The board's open flag is the engine's start-up guard: the engine shutdown clears it after closing.
    EXPECT_EQ(gGlideOpen, 1);
    gGraphicsStarted = 0;
    EXPECT_EQ(gGlideOpen, 0);
  }
}

// A slot outside the 512-slot tables (an animated id, -1 for none) changes no row and reaches no board
// call; a missing record or texel pointer downloads nothing. Selecting still names the slot current.
TEST_F(GlideRecording, TextureOperationsOutsideTheTablesDoNothing) {
  const TmuResidency before = gTmuResidency[0];
  const uint32_t next = gTmu0Next, top = gTmu0Top;
  std::vector<uint8_t> texels(64 * 64 * 2, 0);
  for (const int slot : {-1, 512, 600, 0x4100}) {
    SCOPED_TRACE(slot);
    TextureSlot record{};
    record.largeLod = record.smallLod = PGR_LOD_64;
    record.aspect = PGR_ASPECT_1x1;
    record.format = TEXFMT_RGB_565;
    record.data = texels.data();
    record.memRequired = static_cast<uint32_t>(texels.size());
    setTextureScale(slot);
    downloadTexture(slot, &record);
    createDynamicTexture(slot);
    updateDynamicTexture(slot, texels.data());
    selectTexture(slot);
    EXPECT_EQ(gCurrentTexture, slot);
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
    EXPECT_EQ(gTmu0Next, next);
    EXPECT_EQ(gTmu0Top, top);
  }
  downloadTexture(41, nullptr);
  updateDynamicTexture(41, nullptr);
  EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
  EXPECT_EQ(std::memcmp(&before, &gTmuResidency[0], sizeof before), 0);
  selectTexture(-1);
}

// The board's two switches are this build's adjustables.
TEST(GlideAdjustables, BoardSwitchesAreRegistered) {
  int found = 0;
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (std::strcmp(a->name, "glide_disable_pixel_pipeline") == 0 || std::strcmp(a->name, "disable_voodoo2") == 0)
      ++found;
  EXPECT_EQ(found, 2);
}

TEST_F(GlideRecording, DisabledSecondUnitRunsWithOne) {
  disable_voodoo2 = 1;
  open(2);
  EXPECT_EQ(gVoodoo2, 0);
  const std::string l = log();
  EXPECT_EQ(l.find("Voodoo2 detected"), l.rfind("Voodoo2 detected")) << "only the first opening found it";
  EXPECT_EQ(dev_->State().texComb[0][0], PGR_COMBINE_FUNCTION_LOCAL);
}

TEST_F(GlideRecording, ProbeRetriesWithoutThePixelPipeline) {
  closeDisplay();
  dev_ = nullptr;
  auto d = std::make_unique<PlatGlideDevice>(1);
  d->failLfbLocks = 2;
  d->recording = true;
  glideUseDevice(d.get());
  // Refused locks leave the lock record as it was: the screen pitch is what that record holds.
  const PlatGrLfbInfo savedInfo = gLfbInfo;
  gLfbInfo.strideInBytes = 0;
  openDisplay();
  EXPECT_EQ(gLfbLockFailures, 2);
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_EQ(gScreenPitch, 0);
  gLfbInfo = savedInfo;
  // Each probe unlocks whatever its lock answered: the first with the pixel pipeline, then without.
  std::vector<std::string> probe;
  std::vector<int64_t> pipeline;
  for (const PlatGlideCall& c : d->calls)
    if (c.name == "grLfbLock" || c.name == "grLfbUnlock") {
      probe.push_back(c.name);
      if (c.name == "grLfbLock") pipeline.push_back(c.args.at(4));
    }
  EXPECT_EQ(probe, (std::vector<std::string>{"grLfbLock", "grLfbUnlock", "grLfbLock", "grLfbUnlock"}));
  EXPECT_EQ(pipeline, (std::vector<int64_t>{1, 0}));
  const std::string l = log();
  EXPECT_NE(l.find("Probably hardware doesn't support pixel pipeline for lfb writes\n"), std::string::npos);
  EXPECT_NE(l.find("This card has lfb access problems!!\n"), std::string::npos);
  closeDisplay();
  dev_ = std::move(d);
}

struct AspectCase {
  int aspect;
  float sScale, tScale, sOffset, tOffset;  // after a download
};
const AspectCase kAspects[] = {
    {0, 256, 32, 25600.5f, 3204.0f}, {1, 256, 64, 25600.5f, 6402.0f}, {2, 256, 128, 25600.5f, 12801.0f},
    {3, 256, 256, 25600.5f, 25600.5f}, {4, 128, 256, 12801.0f, 25600.5f}, {6, 32, 256, 3204.0f, 25600.5f},
};

TEST_F(GlideRecording, ResidencyOfEachAspect) {
  std::vector<uint8_t> texels(256 * 256 * 2, 0);
  for (const AspectCase& c : kAspects) {
    TextureSlot& t = gTextureSlots[40];
    t = TextureSlot{};
    t.aspect = c.aspect;
    t.largeLod = PGR_LOD_256;
    t.smallLod = PGR_LOD_256;
    t.format = TEXFMT_RGB_565;
    t.data = texels.data();
    t.memRequired = static_cast<uint32_t>(texels.size());
    TextureSlot copy = t;
    downloadTexture(40, &copy);
    const TmuResidency& r = gTmuResidency[40];
    EXPECT_EQ(r.sScale, c.sScale) << c.aspect;
    EXPECT_EQ(r.tScale, c.tScale) << c.aspect;
    EXPECT_EQ(r.sOffset, c.sOffset) << c.aspect;
    EXPECT_EQ(r.tOffset, c.tOffset) << c.aspect;
    EXPECT_EQ(r.tmu0Address % 8, 0u);
  }
  // A dynamic texture keeps the square ranges whatever its aspect.
  createDynamicTexture(40);
  EXPECT_EQ(gTmuResidency[40].tScale, 256.0f);
  EXPECT_EQ(gTmuResidency[40].tOffset, 0.5f);
  EXPECT_EQ(gTmuResidency[40].tmu0Address, gTmu0Top);
}

// The small map's texture has one level (128 texels, an odd level): split odd/even over two units, the
// second unit would hold nothing and the trilinear combine would blend in whatever its memory holds.
TEST_F(GlideRecording, ADynamicTextureLiesWholeInEachUnitAndIsSourcedWhole) {
  for (const int tmus : {2, 1}) {
    SCOPED_TRACE(testing::Message() << tmus << " texture units");
    open(tmus);
    TextureSlot& t = gTextureSlots[43];
    t = TextureSlot{};
    t.aspect = PGR_ASPECT_1x1;
    t.largeLod = t.smallLod = PGR_LOD_128;
    t.format = TEXFMT_INTENSITY_8;
    t.memRequired = 128 * 128;
    std::vector<uint8_t> picture(128 * 128);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + 3);
    createDynamicTexture(43);
    updateDynamicTexture(43, picture.data());
    selectTexture(43);
    for (int unit = 0; unit < tmus; ++unit) {
      SCOPED_TRACE(testing::Message() << "unit " << unit);
      int w = 0, h = 0;
      const std::vector<uint32_t> texels = dev_->DecodeSource(unit, &w, &h);
      ASSERT_EQ(w, 128);
      ASSERT_EQ(h, 128);
      ASSERT_EQ(texels.size(), picture.size());
      for (const size_t i : {size_t{0}, size_t{1}, size_t{4095}, picture.size() - 1})
        EXPECT_EQ(texels[i] & 0xFF, picture[i]) << "texel " << i;
    }
    for (const PlatGlideCall& c : dev_->of("grTexSource")) EXPECT_EQ(c.args.at(2), PGR_MIPMAPLEVELMASK_BOTH);
    EXPECT_EQ(static_cast<int>(dev_->of("grTexDownloadMipMap").size()), tmus);
  }
}

// A texture read from a file with one level: split odd/even one of the two units would hold none of it
// (the unit depends on whether the level is odd or even), so it lies whole in each, is sourced whole and
// takes its whole size from each unit's memory.
TEST_F(GlideRecording, AOneLevelTextureFromAFileLiesWholeInEachUnit) {
  for (const int lod : {PGR_LOD_128, PGR_LOD_64}) {
    for (const int tmus : {2, 1}) {
      SCOPED_TRACE(testing::Message() << "lod " << lod << ", " << tmus << " texture units");
      open(tmus);
      const int side = 256 >> lod;
      std::vector<uint8_t> picture(static_cast<size_t>(side) * side);
      for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 5 + 11);
      TextureSlot& t = gTextureSlots[44];
      t = TextureSlot{};
      t.aspect = PGR_ASPECT_1x1;
      t.largeLod = t.smallLod = lod;
      t.format = TEXFMT_INTENSITY_8;
      t.data = picture.data();
      t.memRequired = static_cast<uint32_t>(picture.size());
      const uint32_t start0 = gTmu0Next, start1 = gTmu1Next;
      TextureSlot copy = t;
      downloadTexture(44, &copy);
      t.data = nullptr;  // the board holds the only copy
      selectTexture(44);
      for (int unit = 0; unit < tmus; ++unit) {
        SCOPED_TRACE(testing::Message() << "unit " << unit);
        int w = 0, h = 0;
        const std::vector<uint32_t> texels = dev_->DecodeSource(unit, &w, &h);
        ASSERT_EQ(w, side);
        ASSERT_EQ(h, side);
        ASSERT_EQ(texels.size(), picture.size());
        for (const size_t i : {size_t{0}, size_t{1}, picture.size() / 2 + 3, picture.size() - 1})
          EXPECT_EQ(texels[i] & 0xFF, picture[i]) << "texel " << i;
      }
      for (const PlatGlideCall& c : dev_->of("grTexDownloadMipMap")) EXPECT_EQ(c.args.at(2), PGR_MIPMAPLEVELMASK_BOTH);
      for (const PlatGlideCall& c : dev_->of("grTexSource")) EXPECT_EQ(c.args.at(2), PGR_MIPMAPLEVELMASK_BOTH);
      EXPECT_EQ(static_cast<int>(dev_->of("grTexDownloadMipMap").size()), tmus);
      EXPECT_EQ(gTmu0Next, start0 + picture.size());
      if (tmus == 2) {
        EXPECT_EQ(gTmu1Next, start1 + picture.size());
      }
    }
  }
}

TEST_F(GlideRecording, TextureThatReachesTheTopIsRefused) {
  std::vector<uint8_t> texels(64 * 64 + 32 * 32, 7);
  TextureSlot t{};
  t.aspect = PGR_ASPECT_1x1;
  t.largeLod = PGR_LOD_64;
  t.smallLod = PGR_LOD_32;
  t.format = TEXFMT_INTENSITY_8;
  t.data = texels.data();
  t.memRequired = 64 * 64 + 32 * 32;
  gTextureSlots[41] = t;
  gTmu0Next = gTmu0Top - t.memRequired;
  downloadTexture(41, &t);
  EXPECT_NE(log().find("Out of 3DFX memory\n"), std::string::npos);
  EXPECT_TRUE(dev_->of("grTexDownloadMipMap").empty());
  // After a clear the next download starts at the bottom again, a chain of two levels split over the
  // two units (64 texels an even level, 32 an odd one).
  clearTextureMemory();
  downloadTexture(41, &t);
  const auto downloads = dev_->of("grTexDownloadMipMap");
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0].args, (std::vector<int64_t>{PGR_TMU0, 0, PGR_MIPMAPLEVELMASK_ODD, TEXFMT_INTENSITY_8}));
  EXPECT_EQ(downloads[1].args, (std::vector<int64_t>{PGR_TMU1, 0, PGR_MIPMAPLEVELMASK_EVEN, TEXFMT_INTENSITY_8}));
  EXPECT_EQ(gTmu0Next, 32u * 32u);
  EXPECT_EQ(gTmu1Next, 64u * 64u);
}

// A texture whose header names more levels than its file holds is refused before anything of its slot
// changes: its residency row still points where it did, not at the place the next texture will take.
TEST_F(GlideRecording, TextureShortOfItsLevelsKeepsItsResidencyRow) {
  std::vector<uint8_t> texels(64 * 64, 7);
  TextureSlot t{};
  t.aspect = PGR_ASPECT_1x1;
  t.largeLod = PGR_LOD_64;
  t.smallLod = PGR_LOD_32;
  t.format = TEXFMT_INTENSITY_8;
  t.data = texels.data();
  t.memRequired = 64 * 64;  // the 32x32 level is missing
  gTextureSlots[43] = t;
  const TmuResidency before{512, 1024, 0.5f, 0.25f, 3.0f, 5.0f, false};
  gTmuResidency[43] = before;
  const float scaleBefore[4] = {gTextureScale[43][0], gTextureScale[43][1], gTextureScale[43][2], gTextureScale[43][3]};
  const uint32_t next0 = gTmu0Next, next1 = gTmu1Next;
  downloadTexture(43, &t);
  EXPECT_NE(log().find("Texture 43: its levels need more bytes than its file holds\n"), std::string::npos);
  EXPECT_TRUE(dev_->of("grTexDownloadMipMap").empty());
  const TmuResidency& after = gTmuResidency[43];
  EXPECT_EQ(after.tmu0Address, before.tmu0Address);
  EXPECT_EQ(after.tmu1Address, before.tmu1Address);
  EXPECT_EQ(after.sScale, before.sScale);
  EXPECT_EQ(after.tScale, before.tScale);
  EXPECT_EQ(after.sOffset, before.sOffset);
  EXPECT_EQ(after.tOffset, before.tOffset);
  EXPECT_EQ(after.whole, before.whole);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gTextureScale[43][i], scaleBefore[i]) << "scale " << i;
  EXPECT_EQ(gTmu0Next, next0);
  EXPECT_EQ(gTmu1Next, next1);
}

TEST_F(GlideRecording, SelectionSendsTheTableEveryTime) {
  TextureSlot& t = gTextureSlots[42];
  t = TextureSlot{};
  t.format = TEXFMT_YIQ_422;
  t.largeLod = t.smallLod = PGR_LOD_8;
  t.aspect = PGR_ASPECT_1x1;
  t.table.ncc.yRGB[1] = 9;
  gTmuResidency[42].tmu0Address = 64;
  gTmuResidency[42].tmu1Address = 128;
  selectTexture(42);
  selectTexture(42);
  EXPECT_EQ(dev_->of("grTexDownloadTable").size(), 4u) << "both units, twice";
  const auto sources = dev_->of("grTexSource");
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0].args[1], 64);
  EXPECT_EQ(sources[1].args[1], 128);
  EXPECT_EQ(gCurrentTexture, 42);
}

// The download sends texels only: the NCC table's packed words are made where the texture is read from
// its file, and neither the record handed over nor the slot's own table is rewritten here.
TEST_F(GlideRecording, ADownloadLeavesTheNccTablesAsHanded) {
  for (const int format : {TEXFMT_YIQ_422, TEXFMT_AYIQ_8422}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    const int bytesPerTexel = format == TEXFMT_AYIQ_8422 ? 2 : 1;
    std::vector<uint8_t> texels(static_cast<size_t>(8 * 8 * bytesPerTexel), 5);
    TextureSlot t{};
    t.format = format;
    t.largeLod = t.smallLod = PGR_LOD_8;
    t.aspect = PGR_ASPECT_1x1;
    t.memRequired = static_cast<uint32_t>(texels.size());
    for (int i = 0; i < 16; ++i) t.table.ncc.yRGB[i] = static_cast<uint8_t>(16 * i + 3);
    t.table.ncc.iRGB[2][1] = -40;
    t.table.ncc.qRGB[3][0] = 77;
    gTextureSlots[45] = t;
    t.data = texels.data();
    dev_->calls.clear();
    downloadTexture(45, &t);
    ASSERT_FALSE(dev_->of("grTexDownloadMipMap").empty());
    for (int w = 0; w < 12; ++w) {
      EXPECT_EQ(t.table.ncc.packed[w], 0u) << "handed record, word " << w;
      EXPECT_EQ(gTextureSlots[45].table.ncc.packed[w], 0u) << "slot, word " << w;
    }
    gTextureSlots[45] = TextureSlot{};
  }
}

TEST_F(GlideRecording, WireframeTrianglesAreThreeLinesCountedOnce) {
  GrVertex a{}, b{}, c{};
  a.oow = b.oow = c.oow = 0.01f;
  b.x = 10;
  c.y = 10;
  const int32_t before = gTrianglesPerFrame;
  PlatGrVertex v[3];
  glideConvert(a, &v[0]);
  glideConvert(b, &v[1]);
  glideConvert(c, &v[2]);
  wireframe = 1;
  glideEmit(&v[0], &v[1], &v[2]);
  EXPECT_EQ(dev_->of("grDrawLine").size(), 3u);
  EXPECT_TRUE(dev_->of("grDrawTriangle").empty());
  wireframe = 0;
  glideEmit(&v[0], &v[1], &v[2]);
  EXPECT_EQ(dev_->of("grDrawTriangle").size(), 1u);
  EXPECT_EQ(gTrianglesPerFrame - before, 2);
  // The board receives biased coordinates and s/w.
  EXPECT_EQ(v[1].x, 10.0f + PLAT_GR_SNAP_BIAS);
}

TEST_F(GlideRecording, FogTableFollowsTheAdjustables) {
  fog_table_scale = 0.001f;
  fog_color[0] = 10;
  fog_color[1] = 20;
  fog_color[2] = 30;
  glideSetFogTable(1);
  uint8_t expected[PGR_FOG_TABLE_SIZE];
  platFogGenerateExp2(expected, 0.001f);
  EXPECT_EQ(std::vector<uint8_t>(dev_->State().fogTable, dev_->State().fogTable + 64),
            std::vector<uint8_t>(expected, expected + 64));
  EXPECT_EQ(dev_->State().fogColor, 0x0A141Eu);
  EXPECT_EQ(dev_->State().fogMode, PGR_FOG_DISABLE) << "the fog cache says off";
  gFogEnabled = 1;
  glideFogOn();
  EXPECT_EQ(gFogActive, 1);
  glideSetFogTable(1);
  EXPECT_EQ(dev_->State().fogMode, PGR_FOG_WITH_TABLE) << "a level load while the frame has fog on";
  glideFogOff();
  EXPECT_EQ(dev_->State().fogMode, PGR_FOG_DISABLE);
  gFogEnabled = 0;
  dev_->calls.clear();
  glideSetFogTable(0);
  EXPECT_TRUE(dev_->calls.empty());
  fog_table_scale = 0.0f;
  fog_color[0] = fog_color[1] = fog_color[2] = 0;
}
}  // namespace

namespace {
TEST_F(GlideRecording, FogConsoleCommands) {
  fog_table_scale = 0.25f;
  executeConsoleLine("fogScale");
  EXPECT_EQ(fog_table_scale, 0.25f) << "no argument: printed, not changed";
  EXPECT_TRUE(dev_->of("grFogTable").empty());
  executeConsoleLine("fogScale 0.5");
  EXPECT_EQ(fog_table_scale, 0.5f);
  ASSERT_EQ(dev_->of("grFogTable").size(), 1u);
  executeConsoleLine("fogColor 300,20,10");
  EXPECT_EQ(fog_color[0], 44);
  EXPECT_EQ(fog_color[1], 20);
  EXPECT_EQ(fog_color[2], 10);
  EXPECT_EQ(dev_->State().fogColor, 0x2C140Au);
  executeConsoleLine("fogColor 1,2");
  EXPECT_EQ(fog_color[0], 44) << "two values: printed, not changed";
  fog_table_scale = 0.0f;
  fog_color[0] = fog_color[1] = fog_color[2] = 0;
}

struct GammaFileCase {
  const char* what;
  const char* text;
  int found[3];
  const char* value[3];
};
// The captured records before reading: R found "1.0", G not found, B found "2.0".
const GammaFileCase kGammaFiles[] = {
    {"three lines", "1, 1.3\n0, x\n1, 1.2\n", {1, 0, 1}, {"1.3", "", "1.2"}},
    {"a line that does not parse keeps its record", "1, 1.3\nbroken\n0, \n", {1, 0, 0}, {"1.3", "", ""}},
    {"a value too long for the driver keeps its record", "1, 1.234567890\n", {1, 0, 1}, {"1.0", "", "2.0"}},
    {"fewer lines", "0, \n", {0, 0, 1}, {"", "", "2.0"}},
    // A flag alone is stored; the text stays the captured one (none for G).
    {"a flag alone", "1\n1\n0\n", {1, 1, 0}, {"1.0", "", ""}},
    {"CR LF line ends", "1, 1.3\r\n0, x\r\n1, 1.2\r\n", {1, 0, 1}, {"1.3", "", "1.2"}},
    // Lines of exactly 80 characters are whole lines, with either line end.
    {"80 characters, LF",
     "1, 1.3                                                                          \n1, 1.4\n1, 1.5\n",
     {1, 1, 1}, {"1.3", "1.4", "1.5"}},
    {"80 characters, CR LF",
     "1, 1.3                                                                          \r\n1, 1.4\r\n1, 1.5\r\n",
     {1, 1, 1}, {"1.3", "1.4", "1.5"}},
    // 81 characters: too long, the colour keeps its record and the next line is still the next colour's.
    {"81 characters, CR LF",
     "1, 1.3                                                                           \r\n1, 1.4\r\n1, 1.5\r\n",
     {1, 1, 1}, {"1.0", "1.4", "1.5"}},
    {"81 characters, LF",
     "1, 1.3                                                                           \n1, 1.4\n1, 1.5\n",
     {1, 1, 1}, {"1.0", "1.4", "1.5"}},
    {"a last line without its end", "1, 1.3\n0, x\n1, 1.2", {1, 0, 1}, {"1.3", "", "1.2"}},
};

TEST(GlideGammaFile, ReadsThreeLines) {
  for (const GammaFileCase& c : kGammaFiles) {
    const std::string path = std::string(KV_BUILD_DIR) + "/glide-gamma-test.cfg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(c.text, f);
    std::fclose(f);
    SavedGamma saved[3] = {{1, "1.0"}, {0, ""}, {1, "2.0"}};
    EXPECT_TRUE(glideReadGammaConfig(path.c_str(), saved)) << c.what;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(saved[k].found, c.found[k]) << c.what << " line " << k;
      if (c.found[k]) {
        EXPECT_STREQ(saved[k].value, c.value[k]) << c.what << " line " << k;
      }
    }
    std::remove(path.c_str());
  }
  SavedGamma none[3] = {};
  EXPECT_FALSE(glideReadGammaConfig("/nonexistent/gamma.cfg", none));
}
}  // namespace

// Activation from the window procedure: the board hears of each change once, before the window does,
// and the back-buffer lock waits while the application is inactive. The board keeps its buffers, so
// coming back asks the shop for no whole repaint.
TEST_F(GlideRecording, ActivationChangesGoToTheBoard) {
  const uint8_t savedIgnore = gIgnoreActivation;
  const int32_t savedRestored = gRendererRestored;
  gIgnoreActivation = 0;
  gRendererRestored = 0;
  mainWndProc(InputMessage{MSG_ACTIVATEAPP, 0, 0, 0, 0});
  mainWndProc(InputMessage{MSG_ACTIVATEAPP, 0, 0, 0, 0});  // no change: the board hears nothing
  EXPECT_EQ(gAppActive, 0);
  EXPECT_EQ(lockFrame(), 0);
  mainWndProc(InputMessage{MSG_ACTIVATEAPP, 1, 0, 0, 0});
  EXPECT_EQ(gAppActive, 1);
  const auto controls = dev_->of("grSstControl");
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].args, std::vector<int64_t>{PGR_CONTROL_DEACTIVATE});
  EXPECT_EQ(controls[1].args, std::vector<int64_t>{PGR_CONTROL_ACTIVATE});
  EXPECT_EQ(gRendererRestored, 0);
  gIgnoreActivation = savedIgnore;
  gRendererRestored = savedRestored;
}

// The Glide-style build reports device failures with the engine's error names: the texture-locked code
// without its underscore, and none of the Direct3D-style build's further codes.
TEST(GlideErrorNames, TheEnginesTable) {
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602D7u)), "D3DERR_TEXTURELOCKED");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602C3u)), "Unsupported error code");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887601C2u)),
               "Access to this surface is being refused because the surface memory is gone. The "
               "DirectDrawSurface object representing this surface should have Restore called on it.");
}
