// Texture download on the recording device: conversion, mip chains, enlargement, the colour key, failures.
#include "tests/support/brightness_restart.h"
#include "tests/render_d3d/d3d_fixture.h"

#include "engine3d/texture_slots.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/log.h"
#include "core/vfs.h"
#include "engine3d/texture_bank.h"
#include "tests/support/fatal_capture.h"

#include <vector>

namespace {
using Call = PlatDeviceCall;

struct Texture {
  TextureSlot slot{};
  std::vector<uint8_t> data;
};

// A texture of w x h with `levels` levels of bytes (the largest first), each byte its index mod 256.
Texture make(int w, int h, int levels, int format = TEXFMT_INTENSITY_8) {
  Texture t;
  t.slot.width = static_cast<uint32_t>(w);
  t.slot.height = static_cast<uint32_t>(h);
  t.slot.largeLod = 0;
  t.slot.smallLod = levels - 1;
  t.slot.format = format;
  const int bpt = format == TEXFMT_RGB_565 ? 2 : 1;
  size_t n = 0;
  for (int l = 0; l < levels; ++l) n += static_cast<size_t>(w >> l) * (h >> l) * bpt;
  t.data.resize(n);
  for (size_t i = 0; i < n; ++i) t.data[i] = static_cast<uint8_t>(i * 7);
  t.slot.data = t.data.data();
  t.slot.memRequired = static_cast<uint32_t>(n);
  return t;
}

// A slot described as a square intensity texture of `side` for the dynamic textures, given back as it was.
struct DynamicSlot {
  TextureSlot& s;
  const TextureSlot saved;
  DynamicSlot(int slot, uint32_t side) : s(gTextureSlots[slot]), saved(s) {
    s = TextureSlot{};
    s.width = s.height = side;
    s.format = TEXFMT_INTENSITY_8;
  }
  ~DynamicSlot() { s = saved; }
};

TEST_F(D3dRecording, AnIntensityTextureBecomesGreyTexelsWithTheFilesChain) {
  Texture t = make(8, 4, 3);
  downloadTexture(9, &t.slot);
  const auto created = dev().of(Call::CreateTexture);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].a, (8u << 16) | 4u);
  EXPECT_EQ(created[0].b, 3u);  // the file's three levels: none is made below its smallest
  ASSERT_NE(dxTextureHandles[9], 0u);
  const auto level0 = dev().texels(dxTextureHandles[9], 0);
  ASSERT_EQ(level0.size(), 32u);
  EXPECT_EQ(level0[1], 0xFF070707u);
  const auto level1 = dev().texels(dxTextureHandles[9], 1);
  ASSERT_EQ(level1.size(), 8u);
  EXPECT_EQ(level1[0], 0xFFE0E0E0u);  // byte 32 * 7 = 224
  EXPECT_EQ(dev().texels(dxTextureHandles[9], 2).size(), 2u);
  EXPECT_TRUE(dev().texels(dxTextureHandles[9], 3).empty());
  EXPECT_EQ(gTextureScale[9][0], 256.0f);
}

TEST_F(D3dRecording, AFailedDownloadLeavesNoHandle) {
  Texture t = make(8, 8, 1);
  downloadTexture(4, &t.slot);
  const uint32_t old = dxTextureHandles[4];
  ASSERT_NE(old, 0u);
  dev().failCreateTexture = true;
  downloadTexture(4, &t.slot);
  EXPECT_EQ(dxTextureHandles[4], 0u);
  // The texture the slot held before was released, not left dangling.
  const auto released = dev().of(Call::ReleaseTexture);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].a, old);
  // Selecting the slot now gives the untextured handle.
  lastTextureNo = -1;
  dev().calls.clear();
  selectTexture(4);
  EXPECT_EQ(states(), (RS{{PRS_TEXTUREHANDLE, 0}}));
}

// The download's lines in their order: the memory, the size, the count, then the device texture made, the
// colour key put on it, the load and the handle.
TEST_F(D3dRecording, ADownloadLogsItsStepsInOrder) {
  FatalCapture log;
  Texture t = make(8, 8, 1);
  gColorKeyTexture = 1;
  downloadTexture(4, &t.slot);
  ASSERT_NE(dxTextureHandles[4], 0u);
  const std::string text = log.takeLog();
  size_t at = 0;
  for (const char* line : {"Texture memory: ", "8,8 - mip: 1\n", "textureMemoryUsed = ", "Applying color key\n",
                           "Color key index: ", "ok\n", "Loading...\n", "Obtaining handle\n",
                           "Texture located in video memory\n", "Load ok\n"}) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << at << " in\n" << text;
    at = found + 1;
  }
}

// A device texture that cannot be made ends the download at once: no key, load or handle lines before or
// after "CreateSurface failed". A dynamic texture that cannot be made says only "dxCreateTexture failed".
TEST_F(D3dRecording, ATextureTheDeviceCannotMakeLogsOnlyItsFailure) {
  FatalCapture log;
  Texture t = make(8, 8, 1);
  gColorKeyTexture = 1;
  dev().failCreateTexture = true;
  downloadTexture(4, &t.slot);
  std::string text = log.takeLog();
  EXPECT_NE(text.find("textureMemoryUsed = "), std::string::npos) << text;
  EXPECT_NE(text.find("CreateSurface failed\n"), std::string::npos) << text;
  for (const char* line : {"Applying color key", "Color key index", "ok\n", "Loading...", "Load failed", "Obtaining handle"})
    EXPECT_EQ(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(dxTextureHandles[4], 0u);

  {
    DynamicSlot slot(11, 16);
    createDynamicTexture(11);
  }
  text = log.takeLog();
  EXPECT_EQ(text, "dxCreateTexture failed\n");
  EXPECT_EQ(dxTextureHandles[11], 0u);
  dev().failCreateTexture = false;
}

// The texture memory the download and the clearing log is asked for through the checked call: a device
// that refuses it ends the program with the report quoting the call.
TEST_F(D3dRecording, ARefusedTextureMemoryQueryIsReported) {
  Texture t = make(8, 8, 1);
  const char* text = "directDraw2->GetAvailableVidMem(&dc,(LPDWORD)&total,(LPDWORD)&free)";
  dev().textureMemoryResult = static_cast<int32_t>(0x887601C2u);
  {
    FatalCapture fatal;
    downloadTexture(4, &t.slot);
    EXPECT_GE(fatal.exitCount(), 1);
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), "render/d3d/textures.cpp", text));
  }
  {
    FatalCapture fatal;
    clearTextureMemory();
    EXPECT_GE(fatal.exitCount(), 1);
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), "render/d3d/textures.cpp", text));
  }
  dev().textureMemoryResult = 0;
}

TEST_F(D3dRecording, EnlargementAndGammaWorkOnCopiesOfTheCallersTexels) {
  PlatDeviceCaps caps;
  caps.squareOnly = true;
  open(caps);
  gGamma = 2.0f;
  initGammaTable();
  Texture t = make(64, 32, 1, TEXFMT_RGB_565);
  const std::vector<uint8_t> before = t.data;
  downloadTexture(2, &t.slot);
  EXPECT_EQ(t.data, before);
  EXPECT_EQ(t.slot.width, 64u);
  EXPECT_EQ(t.slot.height, 32u);
  const auto created = dev().of(Call::CreateTexture);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].a, (64u << 16) | 64u);
  // Every source row is written twice.
  const auto level0 = dev().texels(dxTextureHandles[2], 0);
  ASSERT_EQ(level0.size(), 64u * 64u);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(level0[x], level0[64 + x]);
  gGamma = 1.0f;
  initGammaTable();
}

// An enlarged record whose data is shorter than its levels: only the levels lying wholly in the data are
// enlarged and written, and nothing past the data is read.
TEST_F(D3dRecording, EnlargementReadsOnlyTheLevelsTheDataHolds) {
  const struct Case {
    const char* what;
    bool squareOnly;
    int minSide;
    int w, h, levels;
    size_t bytes;  // what the data holds
    uint32_t side;  // the enlarged texture's width and height
    std::vector<size_t> written;  // texels of each level written
  } cases[] = {
      {"square only, 8 x 4 with 3 levels in 32 bytes", true, 0, 8, 4, 3, 32, 8, {64}},
      {"at least 16 x 16, 8 x 8 with 4 levels in 80 bytes", false, 16, 8, 8, 4, 80, 16, {256, 64}},
      {"square only, 8 x 4 with 3 levels, the last short", true, 0, 8, 4, 3, 41, 8, {64, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatDeviceCaps caps;
    caps.squareOnly = c.squareOnly;
    caps.minTextureWidth = caps.minTextureHeight = c.minSide;
    open(caps);
    Texture t = make(c.w, c.h, c.levels);
    t.data.resize(c.bytes);
    t.data.shrink_to_fit();
    t.slot.data = t.data.data();
    t.slot.memRequired = static_cast<uint32_t>(c.bytes);
    downloadTexture(5, &t.slot);
    const auto created = dev().of(Call::CreateTexture);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].a, (c.side << 16) | c.side);
    EXPECT_EQ(created[0].b, c.written.size());
    ASSERT_NE(dxTextureHandles[5], 0u);
    for (size_t l = 0; l < c.written.size(); ++l)
      EXPECT_EQ(dev().texels(dxTextureHandles[5], static_cast<int>(l)).size(), c.written[l]) << "level " << l;
    EXPECT_TRUE(dev().texels(dxTextureHandles[5], static_cast<int>(c.written.size())).empty());
  }
}

// A dynamic texture handed no texels keeps what it holds: nothing is read and nothing loaded.
TEST_F(D3dRecording, ADynamicTextureHandedNoTexelsKeepsItsTexels) {
  DynamicSlot slot(11, 4);
  createDynamicTexture(11);
  ASSERT_NE(dxTextureHandles[11], 0u);
  const std::vector<uint8_t> grey(16, 0x80);
  updateDynamicTexture(11, grey.data());
  dev().calls.clear();
  updateDynamicTexture(11, nullptr);
  EXPECT_TRUE(dev().of(Call::LoadTexture).empty());
  EXPECT_EQ(dev().texels(dxTextureHandles[11], 0)[0], 0xFF808080u);
}

// The level count is logged as the header's range gives it, also when that counts no level; the largest
// level is written all the same.
TEST_F(D3dRecording, ARangeOfNoLevelsLogsItsCountAndWritesTheLargest) {
  FatalCapture log;
  Texture t = make(8, 8, 1);
  t.slot.largeLod = 2;
  t.slot.smallLod = 0;
  downloadTexture(4, &t.slot);
  EXPECT_NE(log.takeLog().find("8,8 - mip: -1\n"), std::string::npos);
  ASSERT_NE(dxTextureHandles[4], 0u);
  EXPECT_EQ(dev().texels(dxTextureHandles[4], 0).size(), 64u);
  EXPECT_TRUE(dev().texels(dxTextureHandles[4], 1).empty());
}

TEST_F(D3dRecording, LowQualitySkipsTheLargestLevelAndLevelsAreBoundedBySize) {
  lowQualityTextures = 1;
  Texture big = make(256, 256, 9);
  downloadTexture(1, &big.slot);
  // An 8 x 8 texture keeps its largest level.
  Texture small = make(8, 8, 4);
  downloadTexture(2, &small.slot);
  const auto created = dev().of(Call::CreateTexture);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].a, (128u << 16) | 128u);
  EXPECT_EQ(created[1].a, (8u << 16) | 8u);
  lowQualityTextures = 0;
  // A record claiming more levels than its data holds reads only what is there.
  Texture lying = make(16, 16, 1);
  lying.slot.smallLod = 4;
  downloadTexture(3, &lying.slot);
  ASSERT_NE(dxTextureHandles[3], 0u);
  EXPECT_EQ(dev().texels(dxTextureHandles[3], 0).size(), 256u);
}

TEST_F(D3dRecording, KeyedTexturesCarryAlphaZeroAtTheKeyColour) {
  Texture t = make(4, 4, 1, TEXFMT_RGB_332);
  t.data[5] = t.data[0];
  gColorKeyTexture = 1;
  downloadTexture(6, &t.slot);
  const auto texels = dev().texels(dxTextureHandles[6], 0);
  ASSERT_EQ(texels.size(), 16u);
  EXPECT_EQ(texels[0] >> 24, 0u);
  EXPECT_EQ(texels[5] >> 24, 0u);
  EXPECT_EQ(texels[1] >> 24, 0xFFu);
}

// The key is the colour written for the first texel, not its source byte: a yiq texture's indices that
// give the same colour are all keyed, a different colour is not.
TEST_F(D3dRecording, AYiqTexturesKeyIsTheColourOfItsFirstTexel) {
  Texture t = make(4, 4, 1, TEXFMT_YIQ_422);
  t.slot.table.ncc = NccTable{};
  for (int i = 0; i < 16; ++i) t.slot.table.ncc.yRGB[i] = static_cast<uint8_t>(i * 16);
  std::fill(t.data.begin(), t.data.end(), uint8_t{0x30});
  struct Case {
    int texel;
    uint8_t index;
    uint32_t alpha;
  } cases[] = {{0, 0x00, 0x00}, {1, 0x01, 0x00}, {2, 0x0F, 0x00}, {3, 0x80, 0xFF}, {4, 0x30, 0xFF}};
  for (const Case& c : cases) t.data[static_cast<size_t>(c.texel)] = c.index;
  gColorKeyTexture = 1;
  downloadTexture(6, &t.slot);
  const auto texels = dev().texels(dxTextureHandles[6], 0);
  ASSERT_EQ(texels.size(), 16u);
  for (const Case& c : cases) EXPECT_EQ(texels[static_cast<size_t>(c.texel)] >> 24, c.alpha) << "texel " << c.texel;
}

TEST_F(D3dRecording, ColourKeyToleranceSnapsNearColoursOnDevicesThatCannotBlend) {
  noBlending = true;
  gColorKeyTexture = 1;
  color_key_tolerance = 10;
  // 8-bit channels: the key (64, 64, 64); +8 red +4 green is 80 away (snapped), +8 red +8 blue 128 (kept).
  auto pack = [](int r, int g, int b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); };
  uint16_t texels[3] = {pack(64, 64, 64), pack(72, 68, 64), pack(72, 64, 72)};
  TextureSlot r{};
  r.width = 3;
  r.height = 1;
  r.format = TEXFMT_RGB_565;
  r.data = texels;
  r.memRequired = sizeof texels;
  dxApplyColorKeyTolerance(&r);
  EXPECT_EQ(texels[1], texels[0]);
  EXPECT_NE(texels[2], texels[0]);
  color_key_tolerance = 0;
}
// The tolerance is a strict bound on the squared distance: exactly the tolerance away is kept.
TEST_F(D3dRecording, ColourKeyToleranceIsAStrictBound) {
  noBlending = true;
  gColorKeyTexture = 1;
  auto pack = [](int r, int g, int b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); };
  struct Case {
    int tolerance;
    int r, g, b;  // 8-bit channels; the key is (64, 64, 64)
    bool snapped;
  } const cases[] = {{8, 72, 64, 64, false}, {9, 72, 64, 64, true}, {8, 64, 68, 64, true},
                     {8, 64, 64, 56, false}};
  for (const Case& c : cases) {
    color_key_tolerance = c.tolerance;
    uint16_t texels[2] = {pack(64, 64, 64), pack(c.r, c.g, c.b)};
    const uint16_t before = texels[1];
    TextureSlot r{};
    r.width = 2;
    r.height = 1;
    r.format = TEXFMT_RGB_565;
    r.data = texels;
    r.memRequired = sizeof texels;
    dxApplyColorKeyTolerance(&r);
    EXPECT_EQ(texels[1], c.snapped ? texels[0] : before)
        << "tolerance " << c.tolerance << " texel " << c.r << "," << c.g << "," << c.b;
  }
  color_key_tolerance = 0;
}
}  // namespace

// The Direct3D-style build keeps the player's brightness in the one value the next start reads.
TEST(D3dGamma, TheBrightnessSetIsTheNextStartsGammaTable) { checkBrightnessSurvivesARestart(true); }

// On a device short of texture memory the textures go up shrunk, but the battlefield's start-up loads
// its ground tiles in the ground's own quality (full, as the log's "fit" line says) and leaves the
// shrinking on for everything loaded afterwards.
TEST_F(D3dRecording, ShortMemoryShrinksTexturesButTheGroundLoadsInFull) {
  dev().freeTextureMemory = 3u << 20;
  closeDisplay();
  closeDebugLogsForTests();
  openDebugLogs();
  openDisplay();
  closeDebugLogsForTests();
  switchTextureBank(1);
  ASSERT_EQ(lowQualityTextures, 1);
  EXPECT_EQ(lowQualityGroundTextures, 0);
  const std::string log = dir_.read("DEBUG.LOG");
  EXPECT_NE(log.find("We're lucky! Battlefield textures fit...\n"), std::string::npos) << log;
  ASSERT_TRUE(mountBuildDataPack(dir_));
  resetTextureSlotsForTests();
  dev().calls.clear();
  InitBattlefield();
  EXPECT_EQ(lowQualityTextures, 1);
  ASSERT_GT(gTileCount, 0);
  const auto created = dev().of(Call::CreateTexture);
  ASSERT_EQ(created.size(), static_cast<size_t>(gFirstTileSlot - gTopTextureSlot));
  // A level's bank switch loads the textures again: the ground keeps its quality there too.
  const size_t groundTexels = dev().texels(dxTextureHandles[gFirstTileSlot], 0).size();
  switchTextureBank(2);
  EXPECT_EQ(dev().texels(dxTextureHandles[gFirstTileSlot], 0).size(), groundTexels);
  EXPECT_EQ(lowQualityTextures, 1);
  // The first tile's file loaded now, with the shrinking on, goes up at half its ground size.
  const std::string name = textureBankName(gFirstTileSlot);
  const int spare = gTopTextureSlot;
  const size_t before = dev().of(Call::CreateTexture).size();
  loadTexture(spare, name.c_str());
  const auto after = dev().of(Call::CreateTexture);
  ASSERT_EQ(after.size(), before + 1);
  const uint32_t full = created[0].a, shrunk = after.back().a;
  EXPECT_EQ(shrunk >> 16, (full >> 16) / 2) << name;
  EXPECT_EQ(shrunk & 0xFFFFu, (full & 0xFFFFu) / 2) << name;
  shutdownPackFiles();
  mountNoPacks();
  resetTextureSlotsForTests();
}
