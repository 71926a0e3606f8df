// Texture download: palettes of each format, shade tables, half-size texels, layout and refusals.
#include "soft_fixture.h"
#include "core/adjust.h"
#include "core/memory.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_bank.h"
#include "logic/texture_sprite.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <set>

namespace {
uint32_t paletteOf(int slot, int i) { return reinterpret_cast<const uint32_t*>(gTextureDescriptors[slot].block)[i]; }
uint32_t rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

TEST_F(SoftRender, Rgb332PaletteGoesThroughGamma) {
  gGamma = 2.0f;
  initGammaTable();
  ASSERT_NE(gGammaTable[0xe0], 0xe0);  // a gamma that changes the values, so the test sees it applied
  flatTexture(5, 0);
  const uint8_t* g = gGammaTable;
  EXPECT_EQ(paletteOf(5, 0xff), rgb(g[0xe0], g[0xe0], g[0xc0]));
  EXPECT_EQ(paletteOf(5, 3), rgb(0, 0, g[0xc0]));
  EXPECT_EQ(paletteOf(5, 0x24), rgb(g[0x20], g[0x20], 0));
}

TEST_F(SoftRender, IntensityPaletteIsGrey) {
  texture(6, 4, 4, std::vector<uint8_t>(16, 7), TEXFMT_INTENSITY_8);
  for (int i : {0, 1, 128, 255}) EXPECT_EQ(paletteOf(6, i), rgb(i, i, i));
}

TEST_F(SoftRender, NccPaletteSignExtendsAndClamps) {
  TextureSlot t{};
  t.width = t.height = 2;
  t.format = TEXFMT_YIQ_422;
  for (int i = 0; i < 16; ++i) t.table.ncc.yRGB[i] = static_cast<uint8_t>(i * 16);
  t.table.ncc.yRGB[15] = 250;
  const int16_t plus100 = 100, minus50 = 0x1ce;  // -50 as a 9-bit number
  t.table.ncc.iRGB[1][0] = plus100;  // red +100
  t.table.ncc.iRGB[2][1] = minus50;  // green -50
  t.table.ncc.qRGB[3][2] = minus50;  // blue -50
  uint8_t texels[4] = {0, 0, 0, 0};
  t.data = texels;
  t.memRequired = 4;
  downloadTexture(7, &t);
  ASSERT_TRUE(gTextureLoaded[7]);
  // index = y << 4 | i << 2 | q
  EXPECT_EQ(paletteOf(7, (15 << 4) | (1 << 2)), rgb(255, 250, 250));      // 250 + 100 clamps to 255
  EXPECT_EQ(paletteOf(7, (2 << 4) | (2 << 2)), rgb(32, 0, 32));           // 32 - 50 clamps to 0
  EXPECT_EQ(paletteOf(7, (5 << 4) | (2 << 2) | 3), rgb(80, 30, 30));     // both negatives
}

// Only bit 8 decides the sign: it fills every higher bit, and a value without it keeps the higher bits
// it holds (a 3DF file can carry such a word, the reader folds only words with bit 15 set).
TEST_F(SoftRender, NccValuesTakeTheirSignFromBit8Only) {
  struct Case {
    int16_t value;
    int red;  // red of the entry with y = 100 and this value as I.r
  } cases[] = {
      {0x0080, 228},             // 100 + 128
      {0x0180, 0},               // bit 8: -128, clamped
      {0x0200, 255},             // 100 + 512, clamped
      {0x0280, 255},             // 100 + 640, clamped
      {0x7f00, 0},               // bit 8: -256, clamped
      {0x01c4, 40},              // bit 8: -60
      {static_cast<int16_t>(-512), 0},  // bit 8 clear: -512 as it stands
  };
  for (const Case& c : cases) {
    TextureSlot t{};
    t.width = t.height = 2;
    t.format = TEXFMT_YIQ_422;
    t.table.ncc.yRGB[1] = 100;
    t.table.ncc.iRGB[0][0] = c.value;
    uint8_t texels[4] = {};
    t.data = texels;
    t.memRequired = 4;
    downloadTexture(7, &t);
    ASSERT_TRUE(gTextureLoaded[7]);
    EXPECT_EQ(paletteOf(7, 1 << 4), rgb(c.red, 100, 100)) << std::hex << c.value;
  }
}

// A second download into a slot gives back the slot's old block before it takes the new one, so the two
// are never held together.
TEST_F(SoftRender, ADownloadReleasesTheSlotsOldBlockBeforeTakingItsNew) {
  const int32_t savedCurrent = memoryCurrent(), savedPeak = memoryPeak();
  constexpr int side = 64;
  flatTexture(10, 3, side, side);
  const int32_t held = memoryCurrent();
  setMemoryCountersForTests(held, held);
  flatTexture(10, 4, side, side);
  EXPECT_EQ(gTextureDescriptors[10].texels[0], 4);
  EXPECT_EQ(memoryCurrent(), held);
  // Only the download's own working block (four bytes a texel) comes on top of what was held.
  EXPECT_LE(memoryPeak() - held, side * side * 4 + 64);
  setMemoryCountersForTests(savedCurrent, savedPeak);
}

TEST_F(SoftRender, ShadeTablesRunFromBlackToThePaletteColour) {
  open(555, 0);
  flatTexture(8, 0);
  const uint16_t* shades = gTextureDescriptors[8].shades;
  for (int j : {0x00, 0x25, 0xff}) {
    const uint32_t c = paletteOf(8, j);
    EXPECT_EQ(shades[15 * 256 + j], packPixel((c >> 16) & 255, (c >> 8) & 255, c & 255));
    EXPECT_EQ(shades[0 * 256 + j], 0);
    EXPECT_EQ(shades[7 * 256 + j], packPixel(((c >> 16) & 255) * 7 / 15, ((c >> 8) & 255) * 7 / 15, (c & 255) * 7 / 15));
  }
}

TEST_F(SoftRender, BlockLayoutPutsPaletteAndShadesBeforeEachTexelArray) {
  std::vector<uint8_t> t(16 * 8);
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(i * 5);
  texture(9, 16, 8, t);
  const TextureDescriptor& d = gTextureDescriptors[9];
  EXPECT_EQ(d.width, 16);
  EXPECT_EQ(d.heightMask, 7);
  EXPECT_EQ(d.widthShift, 4);
  EXPECT_EQ(d.heightShift, 3);
  EXPECT_EQ(std::memcmp(d.texels, t.data(), t.size()), 0);
  ASSERT_NE(d.halfTexels, nullptr);
  for (const uint8_t* texels : {static_cast<const uint8_t*>(d.texels), static_cast<const uint8_t*>(d.halfTexels)}) {
    EXPECT_EQ(std::memcmp(texels - 9216, d.block, 1024), 0);
    EXPECT_EQ(std::memcmp(texels - 8192, d.shades, 8192), 0);
  }
  EXPECT_EQ(gTextureScale[9][0], 16.0f);
  EXPECT_EQ(gTextureScale[9][1], 8.0f);
}

TEST_F(SoftRender, HalfSizeTexelsAreTheNearestPaletteColourOfEachBlock) {
  // rgb332 0xe0 is red 224, 0x03 is blue 192; their 2x2 average is (112, 0, 96). Four entries lie
  // at the same distance 16^2 + 32^2: 0x61 (96, 0, 64), 0x62 (96, 0, 128), 0x81 and 0x82 (128, 0, ...).
  // The lowest index wins.
  texture(10, 2, 2, {0xe0, 0x03, 0x03, 0xe0});
  ASSERT_NE(gTextureDescriptors[10].halfTexels, nullptr);
  EXPECT_EQ(gTextureDescriptors[10].halfTexels[0], 0x61);
  // A block of one colour keeps it.
  texture(10, 4, 2, {0x1c, 0x1c, 0xe0, 0xe0, 0x1c, 0x1c, 0xe0, 0xe0});
  EXPECT_EQ(gTextureDescriptors[10].halfTexels[0], 0x1c);
  EXPECT_EQ(gTextureDescriptors[10].halfTexels[1], 0xe0);
  flatTexture(11, 0x44, 1, 1);
  ASSERT_TRUE(gTextureLoaded[11]);
  EXPECT_EQ(gTextureDescriptors[11].halfTexels, nullptr);
  flatTexture(12, 0x44, 1, 8);
  EXPECT_EQ(gTextureDescriptors[12].halfTexels, nullptr);
}

TEST_F(SoftRender, HalfSizeTexelsOfALargeTextureMatchASearchOfTheWholePalette) {
  // Many blocks, few of them alike and many repeated, so remembered answers are both used and replaced.
  const int w = 128, h = 64;
  std::vector<uint8_t> t(static_cast<size_t>(w) * h);
  uint32_t seed = 12345;
  for (size_t i = 0; i < t.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    t[i] = static_cast<uint8_t>((i / w) % 8 < 4 ? (seed >> 16) & 0xFF : (seed >> 16) & 0x07);
  }
  texture(13, w, h, t);
  const TextureDescriptor& d = gTextureDescriptors[13];
  ASSERT_NE(d.halfTexels, nullptr);
  for (int by = 0; by < h / 2; ++by)
    for (int bx = 0; bx < w / 2; ++bx) {
      int sum[3] = {};
      for (int k = 0; k < 4; ++k) {
        const uint32_t c = paletteOf(13, t[static_cast<size_t>(2 * by + k / 2) * w + 2 * bx + k % 2]);
        for (int ch = 0; ch < 3; ++ch) sum[ch] += static_cast<int>((c >> (16 - 8 * ch)) & 255);
      }
      int best = 0, bestDist = 1 << 30;
      for (int j = 0; j < 256; ++j) {
        const uint32_t c = paletteOf(13, j);
        int dist = 0;
        for (int ch = 0; ch < 3; ++ch) {
          const int diff = static_cast<int>((c >> (16 - 8 * ch)) & 255) - (sum[ch] >> 2);
          dist += diff * diff;
        }
        if (dist < bestDist) {
          bestDist = dist;
          best = j;
        }
      }
      ASSERT_EQ(d.halfTexels[by * (w / 2) + bx], best) << bx << "," << by;
    }
}

std::vector<uint8_t> rgb565Texels(int w, int h, int distinct) {
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 2);
  for (int i = 0; i < w * h; ++i) {
    const int c = i % distinct;
    // 4096 distinct colours at most: red and green from the low bits, blue from the top bit.
    const uint16_t p = static_cast<uint16_t>((c & 31) << 11 | ((c >> 5) & 63) << 5 | ((c >> 11) & 1) * 31);
    std::memcpy(&bytes[static_cast<size_t>(i) * 2], &p, 2);
  }
  return bytes;
}

TEST_F(SoftRender, Rgb565DownloadLeavesTheDataAloneSoASecondDownloadLooksTheSame) {
  gGamma = 1.6f;
  initGammaTable();
  std::vector<uint8_t> bytes = rgb565Texels(16, 16, 40);
  const std::vector<uint8_t> original = bytes;
  TextureSlot t{};
  t.width = t.height = 16;
  t.format = TEXFMT_RGB_565;
  t.data = bytes.data();
  t.memRequired = static_cast<uint32_t>(bytes.size());
  downloadTexture(13, &t);
  std::vector<uint32_t> first(reinterpret_cast<const uint32_t*>(gTextureDescriptors[13].block),
                              reinterpret_cast<const uint32_t*>(gTextureDescriptors[13].block) + 256);
  EXPECT_EQ(bytes, original);
  downloadTexture(13, &t);
  std::vector<uint32_t> second(reinterpret_cast<const uint32_t*>(gTextureDescriptors[13].block),
                               reinterpret_cast<const uint32_t*>(gTextureDescriptors[13].block) + 256);
  EXPECT_EQ(first, second);
  // The gamma was applied once: a mid-grey texel's colour is the gamma of its channels.
  const uint16_t grey = (16 << 11) | (32 << 5) | 16;
  std::vector<uint8_t> one(2 * 4);
  for (int i = 0; i < 4; ++i) std::memcpy(&one[i * 2], &grey, 2);
  t.width = t.height = 2;
  t.data = one.data();
  t.memRequired = 8;
  downloadTexture(14, &t);
  const uint32_t c = paletteOf(14, gTextureDescriptors[14].texels[0]);
  EXPECT_EQ((c >> 16) & 255, static_cast<uint32_t>((gGammaTable[128] >> 3) << 3) & 0xfc);
  EXPECT_EQ((c >> 8) & 255, static_cast<uint32_t>(gGammaTable[128] >> 2) << 2);
}

TEST_F(SoftRender, Rgb565WithManyColoursGetsA256ColourPalette) {
  std::vector<uint8_t> bytes = rgb565Texels(64, 64, 4096);
  TextureSlot t{};
  t.width = t.height = 64;
  t.format = TEXFMT_RGB_565;
  t.data = bytes.data();
  t.memRequired = static_cast<uint32_t>(bytes.size());
  downloadTexture(15, &t);
  ASSERT_TRUE(gTextureLoaded[15]);
  std::set<int> used(gTextureDescriptors[15].texels, gTextureDescriptors[15].texels + 64 * 64);
  EXPECT_GT(used.size(), 200u);  // the quantizer spent its palette
  // Texels are drawn with colours near their own on average. (The median rule can leave a lone
  // outlier colour in a box, so single texels may be far off; the mean stays small.)
  long total = 0;
  for (int i = 0; i < 64 * 64; ++i) {
    uint16_t p;
    std::memcpy(&p, &bytes[static_cast<size_t>(i) * 2], 2);
    const uint32_t c = paletteOf(15, gTextureDescriptors[15].texels[i]);
    total += std::abs(static_cast<int>((c >> 16) & 255) - ((p >> 11) << 3));
    total += std::abs(static_cast<int>((c >> 8) & 255) - (((p >> 5) & 63) << 2));
    total += std::abs(static_cast<int>(c & 255) - ((p & 31) << 3));
  }
  EXPECT_LT(static_cast<double>(total) / (3 * 64 * 64), 12.0);
}

TEST_F(SoftRender, BadTexturesAreRefusedAndLeaveTheSlotAlone) {
  struct Bad {
    uint32_t w, h;
    int format;
    uint32_t bytes;
  };
  const Bad cases[] = {
      {12, 8, TEXFMT_RGB_332, 96},        // not a power of two
      {0, 8, TEXFMT_RGB_332, 0},          // empty
      {8, 8, TEXFMT_RGB_332, 63},         // fewer texels than the header says
      {8, 8, TEXFMT_RGB_565, 100},        // fewer 16-bit texels than needed
      {4096, 4096, TEXFMT_RGB_332, 64},   // beyond any texture we make
  };
  std::vector<uint8_t> texels(4096, 1);
  for (const Bad& b : cases) {
    TextureSlot t{};
    t.width = b.w;
    t.height = b.h;
    t.format = b.format;
    t.data = texels.data();
    t.memRequired = b.bytes;
    downloadTexture(16, &t);
    EXPECT_FALSE(gTextureLoaded[16]) << b.w << "x" << b.h << " format " << b.format;
  }
  downloadTexture(-1, nullptr);
  downloadTexture(512, nullptr);
}

// A download into a slot outside the table, or without a record, is refused with a line in DEBUG.LOG; a
// texture of a format the software renderer does not convert is taken without one.
TEST_F(SoftRender, DownloadRefusalsAreLoggedButAnUndrawnFormatIsNot) {
  std::vector<uint8_t> texels(64, 1);
  TextureSlot p8{};
  p8.width = p8.height = 8;
  p8.format = TEXFMT_P_8;
  p8.data = texels.data();
  p8.memRequired = 64;
  ScopedTempDir dir;
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  downloadTexture(16, &p8);
  downloadTexture(512, &p8);
  downloadTexture(16, nullptr);
  closeDebugLogsForTests();
  EXPECT_TRUE(gTextureLoaded[16]);
  EXPECT_EQ(dir.read("DEBUG.LOG"), "downloadTexture: slot 512 refused\ndownloadTexture: slot 16 refused\n");
}

// A format that is not converted (alpha, a palette of its own) still loads the slot, its scale row set
// and its texels black, by a download or a dynamic update alike: selecting it draws black, never the
// texture selected before.
TEST_F(SoftRender, AFormatThatIsNotConvertedLoadsTheSlotBlack) {
  const int formats[] = {TEXFMT_P_8, TEXFMT_ALPHA_8};
  std::vector<uint8_t> texels(128, 0xe0);
  for (int format : formats) {
    for (bool dynamic : {false, true}) {
      flatTexture(16, 0xe0);
      selectTexture(16);
      gTextureLoaded[20] = 0;
      gTextureScale[20][0] = gTextureScale[20][1] = gTextureScale[20][2] = gTextureScale[20][3] = -1.0f;
      TextureSlot& t = gTextureSlots[20];
      t = TextureSlot{};
      t.width = 8, t.height = 16, t.format = format, t.memRequired = 128;
      if (dynamic) {
        updateDynamicTexture(20, texels.data());
      } else {
        t.data = texels.data();
        downloadTexture(20, &t);
      }
      EXPECT_TRUE(gTextureLoaded[20]) << format << dynamic;
      EXPECT_EQ(gTextureScale[20][0], 8.0f);
      EXPECT_EQ(gTextureScale[20][1], 16.0f);
      EXPECT_EQ(gTextureScale[20][2], 0.0f);
      EXPECT_EQ(gTextureScale[20][3], 0.0f);
      selectTexture(20);
      EXPECT_EQ(gDescriptorSlot, 20) << format << dynamic;
      rect(10, 10, 40, 40);
      flushSpans();
      EXPECT_EQ(px(20, 20), 0) << format << dynamic;
      t = TextureSlot{};
    }
  }
}

// A refused download leaves a slot that held a texture as it was: loaded, with its descriptor and
// texels, drawing the old picture.
TEST_F(SoftRender, ARefusedDownloadKeepsTheTextureTheSlotHeld) {
  flatTexture(16, 0xe0);
  const TextureDescriptor before = gTextureDescriptors[16];
  std::vector<uint8_t> texels(64, 0x1c);
  TextureSlot bad{};
  bad.width = 12, bad.height = 8, bad.format = TEXFMT_RGB_332;
  bad.data = texels.data();
  bad.memRequired = 96;
  downloadTexture(16, &bad);
  EXPECT_TRUE(gTextureLoaded[16]);
  EXPECT_EQ(gTextureDescriptors[16].block, before.block);
  EXPECT_EQ(gTextureDescriptors[16].width, 8);
  selectTexture(16);
  rect(10, 10, 40, 40);
  flushSpans();
  EXPECT_EQ(px(20, 20), shade332(0xe0, 14));
}

TEST_F(SoftRender, SelectingAnUnloadedSlotKeepsThePreviousTexture) {
  flatTexture(17, 0xe0);
  selectTexture(17);
  selectTexture(18);
  EXPECT_EQ(gCurrentTexture, 18);
  EXPECT_EQ(gDescriptorSlot, 17);
  rect(10, 10, 40, 40);
  flushSpans();
  EXPECT_EQ(px(20, 20), shade332(0xe0, 14));
  selectTexture(-5);  // out of range: remembered, nothing else
  EXPECT_EQ(gDescriptorSlot, 17);
}

// A face's texture: a plain id is selected only when it is not the current one, an animated id's frame
// every time. After a slot was chosen while it held nothing and was loaded later, the current texture
// names it but the rasterizer still draws the one before: only the animated frame brings the new one.
TEST_F(SoftRender, OnlyAPlainFaceTextureIsComparedWithTheCurrentOne) {
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = 21;
  sprite.frameCount = 2;
  TextureSprite* saved = bmpEffects[9];
  bmpEffects[9] = &sprite;
  const uint16_t animated = ANIMATED_TEXTURE_BIT | 9;
  const struct {
    uint16_t id;
    int phase;
    int drawn, current;
  } cases[] = {{21, 0, 20, 21}, {animated, 0, 21, 21}, {animated, 2, 21, 21}, {animated, 1, 20, 20}, {20, 0, 20, 20}};
  for (const auto& c : cases) {
    releaseTextures();
    flatTexture(20, 0xe0);
    selectTexture(20);
    selectTexture(21);
    flatTexture(21, 0x1c);
    ASSERT_EQ(gCurrentTexture, 21);
    ASSERT_EQ(gDescriptorSlot, 20);
    selectFaceTexture(c.id, c.phase);
    EXPECT_EQ(gDescriptorSlot, c.drawn) << c.id << " " << c.phase;
    EXPECT_EQ(gCurrentTexture, c.current) << c.id << " " << c.phase;
  }
  bmpEffects[9] = saved;
}

TEST_F(SoftRender, DynamicTextureShowsItsNewTexels) {
  std::vector<uint8_t> a(64, 0xe0), b(64, 0x1c);
  gTextureSlots[19] = TextureSlot{};
  gTextureSlots[19].width = gTextureSlots[19].height = 8;
  gTextureSlots[19].format = TEXFMT_RGB_332;
  gTextureSlots[19].memRequired = 64;
  createDynamicTexture(19);
  updateDynamicTexture(19, a.data());
  selectTexture(19);
  rect(10, 10, 40, 40);
  flushSpans();
  EXPECT_EQ(px(20, 20), shade332(0xe0, 14));
  updateDynamicTexture(19, b.data());  // while selected: the rasterizer follows the new texels
  rect(10, 10, 40, 40, 0.6f);
  flushSpans();
  EXPECT_EQ(px(20, 20), shade332(0x1c, 14));
  gTextureSlots[19] = TextureSlot{};
}

TEST_F(SoftRender, SetTextureScaleReadsTheSlotHeader) {
  gTextureSlots[20] = TextureSlot{};
  gTextureSlots[20].width = 128;
  gTextureSlots[20].height = 32;
  setTextureScale(20);
  EXPECT_EQ(gTextureScale[20][0], 128.0f);
  EXPECT_EQ(gTextureScale[20][1], 32.0f);
  EXPECT_EQ(gTextureScale[20][2], 0.0f);
  gTextureSlots[20] = TextureSlot{};
}
}  // namespace

// The Glide-style board's switches belong to that build alone: this build neither lists nor writes them.
TEST(SoftBuildAdjustables, NoGlideBoardSwitches) {
  markTextureInBank(-1);  // does nothing; the bank's own adjustables are linked in
  bool bank = false;
  for (Adjustable* a = gAdjustables; a; a = a->next) {
    EXPECT_STRNE(a->name, "glide_disable_pixel_pipeline");
    EXPECT_STRNE(a->name, "disable_voodoo2");
    if (std::strcmp(a->name, "texture_bank_test_mode") == 0) bank = true;
  }
  EXPECT_TRUE(bank);
}
