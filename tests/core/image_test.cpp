// TGA and PCX pictures in 5-6-5 and 5-5-5 screen pixels, their refusal of bad files, and the block copies.
#include "core/image.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/pixel_format.h"
#include "tests/support/fatal_capture.h"
#include "tools/formats/pcx_writer.h"
#include "core/pcx.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
const PlatPixelMasks k565{0xF800, 0x07E0, 0x001F};
const PlatPixelMasks k555{0x7C00, 0x03E0, 0x001F};

// A 24-bit TGA whose picture row y, column x has colour (r, g, b) = colour(x, y); stored top down or not.
std::vector<uint8_t> makeTga(int w, int h, bool topDown, uint32_t (*colour)(int, int)) {
  std::vector<uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = static_cast<uint8_t>(w & 255);
  t[13] = static_cast<uint8_t>(w >> 8);
  t[14] = static_cast<uint8_t>(h & 255);
  t[15] = static_cast<uint8_t>(h >> 8);
  t[16] = 24;
  t[17] = topDown ? 0x20 : 0;
  for (int i = 0; i < h; ++i) {
    int y = topDown ? i : h - 1 - i;
    for (int x = 0; x < w; ++x) {
      uint32_t c = colour(x, y);
      t.push_back(static_cast<uint8_t>(c & 255));          // B
      t.push_back(static_cast<uint8_t>((c >> 8) & 255));   // G
      t.push_back(static_cast<uint8_t>((c >> 16) & 255));  // R
    }
  }
  return t;
}

// Top-left red, top-right blue, bottom-left green, the rest white: orientation and channels at once.
uint32_t corners(int x, int y) {
  if (x == 0 && y == 0) return 0xFF0000;
  if (x == 2 && y == 0) return 0x0000FF;
  if (x == 0 && y == 1) return 0x00FF00;
  return 0xFFFFFF;
}

struct ImageTest : ::testing::Test {
  void SetUp() override {
    gGamma = 1.0f;
    initGammaTable();
  }
  void TearDown() override {
    analysePixelFormat(k565);
    gGamma = 1.0f;
    initGammaTable();
  }
};
}  // namespace

TEST_F(ImageTest, TgaKeepsOrientationAndColoursInBothPixelFormats) {
  struct Case {
    PlatPixelMasks masks;
    uint16_t red, blue, green, white;
  } cases[] = {{k565, 0xF800, 0x001F, 0x07E0, 0xFFFF}, {k555, 0x7C00, 0x001F, 0x03E0, 0x7FFF}};
  for (const Case& c : cases)
    for (bool topDown : {true, false}) {
      analysePixelFormat(c.masks);
      std::vector<uint8_t> file = makeTga(3, 2, topDown, corners);
      uint16_t* px = nullptr;
      int w = 0, h = 0;
      ASSERT_TRUE(decodeTga(file.data(), file.size(), &px, &w, &h, "t.tga"));
      EXPECT_EQ(w, 3);
      EXPECT_EQ(h, 2);
      EXPECT_EQ(px[0], c.red) << topDown;
      EXPECT_EQ(px[2], c.blue) << topDown;
      EXPECT_EQ(px[3], c.green) << topDown;
      EXPECT_EQ(px[5], c.white) << topDown;
      freeMemory(px);
    }
}

TEST_F(ImageTest, TgaBytesAreRgbWithGammaApplied) {
  gGamma = 2.0f;
  initGammaTable();
  std::vector<uint8_t> file = makeTga(3, 2, false, [](int x, int y) -> uint32_t {
    return x == 0 && y == 0 ? 0xFF0000u : 0x808080u;
  });
  uint8_t* rgb = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(decodeTgaBytes(file.data(), file.size(), &rgb, &w, &h, "t.tga"));
  EXPECT_EQ(rgb[0], 255);  // the file stores 0, 0, 255 (B, G, R)
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 0);
  // 128 through gamma 2: round(sqrt(128/255) * 255) = 181.
  EXPECT_EQ(rgb[3], 181);
  EXPECT_EQ(rgb[3], gGammaTable[128]);
  freeMemory(rgb);
}

TEST_F(ImageTest, LoadTgaReadsThroughTheFileSystem) {
  ScopedTempDir dir;
  std::vector<uint8_t> file = makeTga(3, 2, true, corners);
  dir.write("pics/corner.tga", std::string(file.begin(), file.end()));
  uint16_t* px = nullptr;
  int w = 0, h = 0;
  loadTga("pics\\CORNER.TGA", &px, &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 0xF800);
  freeMemory(px);
  uint8_t* rgb = nullptr;
  loadTgaBytes("pics\\corner.tga", &rgb, &w, &h);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb[3 * 2 + 2], 255);  // top-right is blue
  freeMemory(rgb);
}

TEST_F(ImageTest, BadTgaFilesAreRefusedBeforeAnyPixelIsWritten) {
  std::vector<uint8_t> good = makeTga(4, 3, true, corners);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 17)});
  cases.push_back({"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  std::vector<uint8_t> wide = good;
  wide[12] = 0x56;  // 1366 pixels: a row of 4098 bytes
  wide[13] = 0x05;
  cases.push_back({"row over 4096 bytes", wide});
  std::vector<uint8_t> zero = good;
  zero[14] = zero[15] = 0;
  cases.push_back({"zero height", zero});
  std::vector<uint8_t> tall = good;
  tall[14] = tall[15] = 0xFF;  // 65535 rows claimed by a tiny file
  cases.push_back({"height beyond the data", tall});
  for (const Case& c : cases) {
    uint16_t* px = nullptr;
    int w = -1, h = -1;
    EXPECT_FALSE(decodeTga(c.bytes.data(), c.bytes.size(), &px, &w, &h, c.what)) << c.what;
    EXPECT_EQ(px, nullptr) << c.what;
    EXPECT_EQ(w, -1) << c.what;
  }
}

// Any height is read when the file holds every row: 5,000 rows of one pixel.
TEST_F(ImageTest, TallTgaWithAllItsRowsIsRead) {
  std::vector<uint8_t> tower(18, 0);
  tower[2] = 2;
  tower[12] = 1;
  tower[14] = 5000 & 0xFF;
  tower[15] = 5000 >> 8;
  tower[16] = 24;
  tower.resize(18 + 5000 * 3, 0x40);
  uint16_t* px = nullptr;
  int w = -1, h = -1;
  ASSERT_TRUE(decodeTga(tower.data(), tower.size(), &px, &w, &h, "tower"));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 5000);
  EXPECT_EQ(px[4999], px[0]);
  freeMemory(px);
}

TEST_F(ImageTest, MissingOrBadTgaIsFatal) {
  FatalCapture fatal;
  uint16_t* px = nullptr;
  int w = 0, h = 0;
  loadTga("nothere.tga", &px, &w, &h);
  EXPECT_EQ(fatal.fatalMessage(), "Unable to open TGA file nothere.tga\n");
  fatal.dir().write("bad.tga", std::string(10, 'x'));
  uint8_t* rgb = nullptr;
  loadTgaBytes("bad.tga", &rgb, &w, &h);
  EXPECT_EQ(fatal.fatalMessage(), "Unable to open TGA file bad.tga\n");
  EXPECT_EQ(px, nullptr);
  EXPECT_EQ(rgb, nullptr);
  EXPECT_EQ(fatal.exitCount(), 2);
}

namespace {
std::vector<uint8_t> testPalette() {
  std::vector<uint8_t> pal(768, 0);
  pal[3 * 1 + 0] = 255;  // 1 red
  pal[3 * 2 + 2] = 255;  // 2 blue
  pal[3 * 200 + 1] = 255;  // 200 green (top bits set: always written as a run)
  return pal;
}
// A named variant of a picture file: one byte changed.
struct PcxCase {
  const char* what;
  std::vector<uint8_t> bytes;
};
std::vector<uint8_t> pcxWithByte(std::vector<uint8_t> file, size_t at, uint8_t v) {
  file[at] = v;
  return file;
}
}  // namespace

TEST_F(ImageTest, PcxRoundTripsThroughTheWriter) {
  // 5 x 3 (odd width: lines padded to 6 bytes), with runs long and short.
  std::vector<uint8_t> idx = {1, 1, 1, 1, 2, 200, 0, 0, 0, 0, 2, 200, 200, 1, 1};
  std::vector<uint8_t> pal = testPalette();
  std::vector<uint8_t> file = kv_formats::writePcx8(5, 3, idx, pal);
  ASSERT_FALSE(file.empty());
  uint8_t* pixels = nullptr;
  uint8_t palette[768];
  int w = 0, h = 0;
  ASSERT_TRUE(decodePcx(file.data(), file.size(), &w, &h, &pixels, palette, "t.pcx"));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 15), idx);
  EXPECT_EQ(std::vector<uint8_t>(palette, palette + 768), pal);
  freeMemory(pixels);

  for (auto masks : {k565, k555}) {
    analysePixelFormat(masks);
    uint16_t* px = nullptr;
    ASSERT_TRUE(decodePcxPixels(file.data(), file.size(), &px, &w, &h, "t.pcx"));
    EXPECT_EQ(px[0], makeScreenPixel(255, 0, 0));
    EXPECT_EQ(px[4], makeScreenPixel(0, 0, 255));
    EXPECT_EQ(px[5], makeScreenPixel(0, 255, 0));
    EXPECT_EQ(px[6], 0);
    freeMemory(px);
  }
}

TEST_F(ImageTest, PcxRunsMayCrossLineEnds) {
  // Two lines of 4 bytes written as one run of 8.
  std::vector<uint8_t> file(128, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = 3;  // xmax
  file[10] = 1;  // ymax
  file[65] = 1;
  file[66] = 4;
  file.push_back(0xC8);
  file.push_back(2);
  file.push_back(0x0C);
  std::vector<uint8_t> pal = testPalette();
  file.insert(file.end(), pal.begin(), pal.end());
  uint8_t* pixels = nullptr;
  uint8_t palette[768];
  int w = 0, h = 0;
  ASSERT_TRUE(decodePcx(file.data(), file.size(), &w, &h, &pixels, palette, "run.pcx"));
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), std::vector<uint8_t>(8, 2));
  freeMemory(pixels);
}

TEST_F(ImageTest, PcxFilesTheDecoderCannotHoldAreRefused) {
  std::vector<uint8_t> good = kv_formats::writePcx8(4, 4, std::vector<uint8_t>(16, 7), testPalette());
  auto with = [&](size_t at, uint8_t v) { return pcxWithByte(good, at, v); };
  const PcxCase cases[] = {
      {"too short for header and palette", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
      {"width beyond limit", with(9, 0x20)},  // xmax 8195
      {"xmax before xmin", with(4, 9)},
  };
  for (const PcxCase& c : cases) {
    uint8_t* pixels = nullptr;
    uint8_t palette[768];
    int w = -1, h = -1;
    EXPECT_FALSE(decodePcx(c.bytes.data(), c.bytes.size(), &w, &h, &pixels, palette, c.what)) << c.what;
    EXPECT_EQ(pixels, nullptr) << c.what;
  }
}

// The header's first four bytes, its plane count and the byte before the palette are not looked at:
// the pixels are read as 8-bit runs and the palette is the file's last 768 bytes.
TEST_F(ImageTest, PcxHeaderKindBytesAndPaletteMarkerAreNotChecked) {
  const std::vector<uint8_t> pal = testPalette();
  std::vector<uint8_t> good = kv_formats::writePcx8(4, 4, std::vector<uint8_t>(16, 7), pal);
  auto with = [&](size_t at, uint8_t v) { return pcxWithByte(good, at, v); };
  const PcxCase cases[] = {
      {"another maker", with(0, 11)},
      {"another encoding", with(2, 0)},
      {"4 bits", with(3, 4)},
      {"3 planes", with(65, 3)},
      {"no palette marker", with(good.size() - 769, 0)},
      {"line shorter than width", with(66, 2)},
  };
  for (const PcxCase& c : cases) {
    uint8_t* pixels = nullptr;
    uint8_t palette[768];
    int w = -1, h = -1;
    ASSERT_TRUE(decodePcx(c.bytes.data(), c.bytes.size(), &w, &h, &pixels, palette, c.what)) << c.what;
    EXPECT_EQ(w, 4) << c.what;
    EXPECT_EQ(h, 4) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), std::vector<uint8_t>(16, 7)) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(palette, palette + 768), pal) << c.what;
    freeMemory(pixels);
  }
}

// Pixel data that ends before the picture is full is read as far as it goes; the rest of the picture
// stays as the allocator left it (zeros).
TEST_F(ImageTest, PcxDataThatEndsEarlyIsReadAsFarAsItGoes) {
  const int savedStress = new_stress;
  new_stress = 0;
  std::vector<uint8_t> good = kv_formats::writePcx8(4, 4, std::vector<uint8_t>(16, 7), testPalette());
  {
    std::vector<uint8_t> tall = good;
    tall[11] = 0x0F;  // ymax 3843: far more rows than the four encoded
    uint8_t* pixels = nullptr;
    uint8_t palette[768];
    int w = -1, h = -1;
    ASSERT_TRUE(decodePcx(tall.data(), tall.size(), &w, &h, &pixels, palette, "tall"));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3844);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), std::vector<uint8_t>(16, 7));
    EXPECT_EQ(pixels[16], 0x0C) << "the byte before the palette is the data's last";
    EXPECT_EQ(pixels[17], 0);
    EXPECT_EQ(pixels[4 * 3844 - 1], 0);
    freeMemory(pixels);
  }
  {
    // One run byte, then the palette: the byte before it is data, so the run repeats it.
    std::vector<uint8_t> b(good.begin(), good.begin() + 129);
    ASSERT_EQ(b[128], 0xC4);
    b.push_back(0x0C);
    b.insert(b.end(), 768, 0);
    uint8_t* pixels = nullptr;
    uint8_t palette[768];
    int w = -1, h = -1;
    ASSERT_TRUE(decodePcx(b.data(), b.size(), &w, &h, &pixels, palette, "short runs"));
    std::vector<uint8_t> expected(16, 0);
    for (int i = 0; i < 4; ++i) expected[static_cast<size_t>(i)] = 0x0C;
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), expected);
    freeMemory(pixels);
  }
  new_stress = savedStress;
}

TEST_F(ImageTest, LoadPcxFailureIsFatalWithItsMessage) {
  FatalCapture fatal;
  uint16_t* px = nullptr;
  int w = 0, h = 0;
  loadPcx("mouse\\none.pcx", &px, &w, &h);
  EXPECT_EQ(fatal.fatalMessage(), "Unable to load 256 color PCX file (mouse\\none.pcx).\n");
  EXPECT_EQ(px, nullptr);
  std::vector<uint8_t> file = kv_formats::writePcx8(2, 2, {1, 2, 2, 1}, testPalette());
  fatal.dir().write("ok.pcx", std::string(file.begin(), file.end()));
  loadPcx("OK.PCX", &px, &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[1], 0x001F);
  freeMemory(px);
}

// LoadPcx answers false when the pixels cannot be allocated, as for a missing file, and ends nothing.
TEST_F(ImageTest, LoadPcxWithoutMemoryForThePixelsIsRefused) {
  FatalCapture fatal;
  std::vector<uint8_t> file = kv_formats::writePcx8(40, 30, std::vector<uint8_t>(1200, 3), testPalette());
  fatal.dir().write("big.pcx", std::string(file.begin(), file.end()));
  uint8_t* pixels = nullptr;
  uint8_t palette[768];
  int w = 0, h = 0;
  setMemoryLimitForTests(static_cast<size_t>(std::max(memoryCurrent(), 0)) + 1000);
  EXPECT_EQ(LoadPcx("big.pcx", &w, &h, &pixels, palette), 0);
  setMemoryLimitForTests(0);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(fatal.exitCount(), 0) << fatal.fatalMessage();
  ASSERT_EQ(LoadPcx("big.pcx", &w, &h, &pixels, palette), 1);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(pixels[1199], 3);
  freeMemory(pixels);
}

TEST(PixelCopies, PlainKeyedAndReplacedCopiesHonourPitches) {
  // Source 3x2 inside a pitch of 4 pixels; destination pitch 5 pixels.
  const uint16_t K = 0xF81F;
  uint16_t src[8] = {1, K, 3, 99, K, 5, K, 99};
  auto fresh = [] {
    std::vector<uint16_t> d(10, 7);
    return d;
  };
  std::vector<uint16_t> d = fresh();
  copyPixels(d.data(), src, 3, 2, 10, 8);
  EXPECT_EQ(d, (std::vector<uint16_t>{1, K, 3, 7, 7, K, 5, K, 7, 7}));
  d = fresh();
  copyPixelsKeyed(d.data(), src, 3, 2, 10, 8, K);
  EXPECT_EQ(d, (std::vector<uint16_t>{1, 7, 3, 7, 7, 7, 5, 7, 7, 7}));
  d = fresh();
  copyPixelsReplaceKey(d.data(), src, 3, 2, 10, 8, K, 0x1234);
  EXPECT_EQ(d, (std::vector<uint16_t>{1, 0x1234, 3, 7, 7, 0x1234, 5, 0x1234, 7, 7}));

  uint16_t keys[4] = {K, K, K, K};
  d = fresh();
  copyPixelsKeyed(d.data(), keys, 2, 2, 10, 4, K);
  EXPECT_EQ(d, fresh());
  copyPixelsReplaceKey(d.data(), keys, 2, 2, 10, 4, K, 3);
  EXPECT_EQ(d, (std::vector<uint16_t>{3, 3, 7, 7, 7, 3, 3, 7, 7, 7}));
}
