// Texture slots: loading into a slot, the hand-over to the renderer, NCC packing, gamma and InitGFX.
#include "core/startup.h"
#include "engine3d/materials.h"
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"
#include "tests/support/brightness_restart.h"
#include "tests/support/fatal_capture.h"
#include "tools/formats/texture_3df.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// One hand-over to the renderer. The texels are copied when the call is made, so a later in-place
// overwrite by the observer cannot change what a test compares.
struct Download {
  int slot;
  TextureSlot record;
  std::vector<uint8_t> texels;
};
// Every hand-over in call order. SetUp clears it, and some tests clear it again to count only the
// calls that follow.
std::vector<Download> gDownloads;
// When set, observe spoils the buffer and inverts the palette after taking its copy. This lets a
// test show that a second upload reads the file again rather than the renderer's converted data.
bool gScribble = false;

// Records what the renderer receives; with gScribble it also converts in place, as a renderer may.
void observe(int slot, TextureSlot* record) {
  const uint8_t* t = static_cast<const uint8_t*>(record->data);
  // The texel count comes from memRequired, so the record's data must point to at least that many
  // bytes during the call, even though the slot's data is null once loadTexture returns.
  gDownloads.push_back({slot, *record, std::vector<uint8_t>(t, t + record->memRequired)});
  if (gScribble) {
    std::memset(record->data, 0xEE, record->memRequired);
    for (uint32_t& p : record->table.palette) p = ~p;
  }
}

std::string asString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Builds a p8 file of twenty texels with values i*11, so the last is 209 and still fits a byte,
// plus a grey palette where entry i is i*0x010101, e.g. entry 2 is 0x020202.
std::vector<uint8_t> paletted() {
  kv_formats::Texture3df t;
  t.formatWord = "p8";
  t.smallSize = 2;
  t.largeSize = 4;
  for (int i = 0; i < 20; ++i) t.texels.push_back(static_cast<uint16_t>(i * 11));
  for (uint32_t i = 0; i < 256; ++i) t.palette.push_back(i * 0x00010101u);
  return kv_formats::write3df(t);
}

struct TextureSlotsTest : ::testing::Test {
  // The slots are reset before and after each test, and the observer is removed in TearDown, so no
  // record or hook carries over into the next test.
  void SetUp() override {
    resetTextureSlotsForTests();
    gDownloads.clear();
    gScribble = false;
    setTextureDownloadObserverForTests(observe);
  }
  void TearDown() override {
    setTextureDownloadObserverForTests(nullptr);
    resetTextureSlotsForTests();
  }
};
}  // namespace

// The slot holds the size, levels, format and palette, but not the texels; only the observer saw
// the texels.
TEST_F(TextureSlotsTest, LoadTextureFillsTheSlotAndHandsTexelsOver) {
  FatalCapture fatal;
  fatal.dir().write("effect/stop.3df", asString(paletted()));
  loadTexture(511, "effect\\stop.3df");
  const TextureSlot& s = gTextureSlots[511];
  EXPECT_EQ(s.width, 4u);
  EXPECT_EQ(s.height, 4u);
  EXPECT_EQ(s.smallLod, 7);
  EXPECT_EQ(s.largeLod, 6);
  EXPECT_EQ(s.format, TEXFMT_P_8);
  EXPECT_EQ(s.memRequired, 20u);
  EXPECT_EQ(s.data, nullptr);  // the slot keeps no texels
  EXPECT_EQ(s.table.palette[2], 0x020202u);
  ASSERT_EQ(gDownloads.size(), 1u);
  EXPECT_EQ(gDownloads[0].slot, 511);
  EXPECT_EQ(gDownloads[0].texels[19], 19 * 11);
  // The whole palette arrives as written, entries 16 to 27 (where NCC words would be packed) too.
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(gDownloads[0].record.table.palette[i], i * 0x00010101u) << i;
  EXPECT_STREQ(gTextureBank[511].name, "effect\\stop.3df");
  EXPECT_EQ(gTexturesLoaded, 1);
  std::string log = fatal.takeLog();
  EXPECT_NE(log.find("Loading texture no 511 from file: effect\\stop.3df       (0)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading texture into 3d card (511,effect\\stop.3df)"), std::string::npos) << log;
  EXPECT_EQ(fatal.exitCount(), 0);
}

// The slot's palette[7] is still 0x070707 after the observer inverted the hand-over's copy. The
// second hand-over's texels match the first even though that buffer was filled with 0xEE.
TEST_F(TextureSlotsTest, AnUploadAgainStartsFromTheFileNotFromAConvertedCopy) {
  FatalCapture fatal;
  fatal.dir().write("p.3df", asString(paletted()));
  gScribble = true;
  loadTexture(3, "p.3df");
  EXPECT_EQ(gTextureSlots[3].table.palette[7], 0x070707u);
  uploadTexture(3, "p.3df");
  ASSERT_EQ(gDownloads.size(), 2u);
  EXPECT_EQ(gDownloads[1].record.table.palette[7], 0x070707u);
  EXPECT_EQ(gDownloads[1].texels, gDownloads[0].texels);
  EXPECT_EQ(gDownloads[1].texels[1], 11);
}

// The slot range is checked before any file is opened. A missing file stops the load before slot 4
// gets a size or anything reaches the renderer.
TEST_F(TextureSlotsTest, BadSlotsAndFilesAreFatalBeforeAnySlotIsWritten) {
  FatalCapture fatal;
  fatal.dir().write("p.3df", asString(paletted()));
  loadTexture(512, "p.3df");
  EXPECT_EQ(fatal.fatalMessage(), "MAX_TEXTURES - za malo\n");
  loadTexture(-3, "p.3df");
  EXPECT_EQ(fatal.fatalMessage(), "MAX_TEXTURES - za malo\n");
  loadTexture(4, "none.3df");
  EXPECT_EQ(fatal.fatalMessage(), "Unable to open file 'none.3df'\n");
  EXPECT_EQ(gTextureSlots[4].memRequired, 0u);
  EXPECT_TRUE(gDownloads.empty());
}

TEST_F(TextureSlotsTest, YiqTablesArePackedOnUpload) {
  FatalCapture fatal;
  std::string file = "3df v1.1\nyiq\nlod range: 1 1\naspect ratio: 1 1\n";
  for (int i = 0; i < 40; ++i) {
    uint16_t v = i == 16 ? 0xFFFF : static_cast<uint16_t>(i);  // I[0][0] = -1
    file += static_cast<char>(v >> 8);
    file += static_cast<char>(v & 255);
  }
  file += 'z';
  fatal.dir().write("n.3df", file);
  loadTexture(0, "n.3df");
  ASSERT_EQ(gDownloads.size(), 1u);
  const NccTable& t = gDownloads[0].record.table.ncc;
  // Y words 0 to 3 sit one per byte, lowest first. packed[4] is I[0]: 0xFFFF cut to its low 9 bits
  // gives 0x1FF at bit 18, 17 at bit 9 and 18 at bit 0. packed[11] is Q[3], from words 37 to 39.
  EXPECT_EQ(t.packed[0], 0x03020100u);
  EXPECT_EQ(t.packed[4], (0x1FFu << 18) | (17u << 9) | 18u);
  EXPECT_EQ(t.packed[11], (37u << 18) | (38u << 9) | 39u);
  EXPECT_EQ(gTextureSlots[0].table.ncc.packed[4], t.packed[4]);  // the slot keeps the packed table
  EXPECT_EQ(gDownloads[0].texels[0], 'z');
}

TEST(NccPacking, PackedWordsFromTheTable) {
  NccTable t;
  std::memset(&t, 0, sizeof t);
  for (int i = 0; i < 16; ++i) t.yRGB[i] = static_cast<uint8_t>(i + 1);
  t.iRGB[0][0] = 0x1FF;  // -1 in 9 bits
  t.iRGB[0][1] = 2;
  t.iRGB[0][2] = 0x100;  // -256
  t.qRGB[3][0] = 1;
  t.qRGB[3][2] = -1;  // a plain negative value keeps its low 9 bits
  packNccTable(&t);
  EXPECT_EQ(t.packed[0], 0x04030201u);
  EXPECT_EQ(t.packed[3], 0x100F0E0Du);
  EXPECT_EQ(t.packed[4], (0x1FFu << 18) | (2u << 9) | 0x100u);
  EXPECT_EQ(t.packed[5], 0u);
  EXPECT_EQ(t.packed[11], (1u << 18) | 0x1FFu);
}

// A NaN input compares false both ways and ends up as 0. The last call puts gamma back to 1 so
// later tests start from it.
TEST(Gamma, ClampedToZeroToTwenty) {
  struct Case {
    float in, out;
  } cases[] = {{-1.0f, 0.0f}, {25.0f, 20.0f}, {1.0f, 1.0f}, {20.0f, 20.0f}, {0.5f, 0.5f}, {NAN, 0.0f}};
  for (const Case& c : cases) {
    applyGammaCorrection(c.in);
    EXPECT_EQ(gamma_correction, c.out) << c.in;
  }
  applyGammaCorrection(-0.0f);
  EXPECT_TRUE(std::signbit(gamma_correction));  // -0.0 is not below zero: stored as given
  applyGammaCorrection(1.0f);
}

// Gamma 30 is clamped to 20 and the bank masks are cleared along with the slots. The second call
// leaves everything as set, because gGraphicsStarted is already 1.
TEST_F(TextureSlotsTest, InitGfxStartsOnceAndClearsSlots) {
  FatalCapture fatal;
  gTextureSlots[17].width = 5;
  gTopTextureSlot = 100;
  gTextureBank[2].bankMask = 9;
  gFiltering = 0;
  gMipmapping = 0;
  gamma_correction = 30.0f;
  gScreenPtr = nullptr;
  InitGFX();
  EXPECT_EQ(gGraphicsStarted, 1);
  EXPECT_NE(gScreenPtr, nullptr);  // the display is open
  EXPECT_EQ(gTextureSlots[17].width, 0u);
  EXPECT_EQ(gTopTextureSlot, 511);
  EXPECT_EQ(gTextureBank[2].bankMask, 0u);
  EXPECT_EQ(gFiltering, 1);
  EXPECT_EQ(gMipmapping, 1);
  EXPECT_EQ(gamma_correction, 20.0f);
  // A second call changes nothing.
  gTextureSlots[17].width = 5;
  gTopTextureSlot = 200;
  gFiltering = 0;
  InitGFX();
  EXPECT_EQ(gTextureSlots[17].width, 5u);
  EXPECT_EQ(gTopTextureSlot, 200);
  EXPECT_EQ(gFiltering, 0);
  gamma_correction = 1.0f;  // korvane.ini's Gamma too: as at the start of the process
  gFiltering = 1;
  EXPECT_EQ(fatal.exitCount(), 0);
}

TEST(Gamma, TheBrightnessSetIsTheNextStartsGammaTable) { checkBrightnessSurvivesARestart(true); }

TEST(RenderCounters, ResetZeroesAllFour) {
  gTrianglesPerFrame = 5;
  gClippedTriangles = 6;
  gEffectCount = 7;
  gRenderCounter4 = 8;
  resetRenderCounters();
  // Summing the four counters checks them all at once, since each held a positive value before the
  // reset.
  EXPECT_EQ(gTrianglesPerFrame + gClippedTriangles + gEffectCount + gRenderCounter4, 0);
}

// A tool that hands the slots out again while material rows stay (the level viewer's load): the slot
// numbers loaders kept are forgotten, and the rows' textures go back into the slots the rows name.
TEST_F(TextureSlotsTest, AResetForgetsKeptSlotsAndMaterialRowsGetTheirTexturesBack) {
  FatalCapture fatal;
  fatal.dir().write("txt/kvone.3df", asString(paletted()));
  fatal.dir().write("txt/kvtwo.3df", asString(paletted()));
  fatal.dir().write("m.txt", "matone,kvone\nmattwo,kvtwo\n");
  // Both are static locals, so the holder's pointer to kept stays valid for the rest of the
  // program, beyond this test.
  static int32_t kept = -1;
  static KeptTextureSlot keptHolder(&kept);
  resetMaterialsForTests();
  ASSERT_TRUE(loadMaterials("m.txt", 0));
  ASSERT_EQ(findMaterial("mattwo"), 1);
  // kept takes the top slot (511) and the top moves down to 510. The reset must set kept back to
  // -1 and return the top to 511.
  kept = gTopTextureSlot--;
  resetTextureSlotsForTests();
  EXPECT_EQ(kept, -1);
  EXPECT_EQ(gTopTextureSlot, 511);
  EXPECT_EQ(gTextureSlots[1].width, 0u);
  gDownloads.clear();
  // The rows' textures go back into slots 0 and 1 in row order. The bank records the name with a
  // backslash, as the loader passes it.
  reloadMaterialTextures();
  ASSERT_EQ(gDownloads.size(), 2u);
  EXPECT_EQ(gDownloads[0].slot, 0);
  EXPECT_EQ(gDownloads[1].slot, 1);
  EXPECT_EQ(gTextureSlots[1].width, 4u);
  EXPECT_STREQ(gTextureBank[1].name, "txt\\kvtwo.3df");
  // The rows are as they were, and no further slot was taken.
  EXPECT_EQ(findMaterial("mattwo"), 1);
  // The counter stays at 2: a reload reuses the slots the rows already name and takes no new one.
  EXPECT_EQ(gNextMaterialTextureSlot, 2);
  EXPECT_EQ(fatal.exitCount(), 0);
  resetMaterialsForTests();
}
