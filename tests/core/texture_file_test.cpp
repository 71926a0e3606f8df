// The 3DF reader: header fields, level sizes, tables and texels of every written format, and bad files.
#include "core/memory.h"
#include "core/texture_file.h"
#include "tests/support/fatal_capture.h"
#include "tools/formats/texture_3df.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

using kv_formats::Texture3df;

namespace {
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TextureSlot cleared() {
  TextureSlot s;
  std::memset(&s, 0, sizeof s);
  return s;
}

// Texels that differ in every position and level, within the format's range.
std::vector<uint16_t> pattern(size_t n, bool wide) {
  std::vector<uint16_t> t(n);
  for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint16_t>(wide ? (i * 40503u + 7) & 0xFFFF : (i * 37 + 11) & 255);
  return t;
}
}  // namespace

TEST(TextureFile, HeaderFieldsAndSizes) {
  struct Case {
    const char* header;
    uint32_t width, height;
    int32_t smallLod, largeLod, aspect, format;
    uint32_t memRequired;
  } cases[] = {
      // nine levels of 256x256 rgb565: 2 x (65536 + 16384 + ... + 1)
      {"3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n", 256, 256, 8, 0, 3, TEXFMT_RGB_565, 174762},
      // 2:1 of 64: the height stops at 1 while the width keeps halving (64x32 ... 2x1, 1x1)
      {"3df v1.1\ni8\nlod range: 1 64\naspect ratio: 2 1\n", 64, 32, 8, 2, 2, TEXFMT_INTENSITY_8,
       2048 + 512 + 128 + 32 + 8 + 2 + 1},
      {"3df v1.1\np8\nlod range: 8 32\naspect ratio: 1 4\n", 8, 32, 5, 3, 5, TEXFMT_P_8, 256 + 64 + 16},
      {"3df v1.1\na8\nlod range: 16 16\naspect ratio: 8 1\n", 16, 2, 4, 4, 0, TEXFMT_ALPHA_8, 32},
      {"3df v1.1\nrgb332\nlod range: 8 8\naspect ratio: 1 8\n", 1, 8, 5, 5, 6, TEXFMT_RGB_332, 8},
      // 3:1 is no aspect: the cleared field stays 0 and the texture is square
      {"3df v1.1\nyiq\nlod range: 32 32\naspect ratio: 3 1\n", 32, 32, 3, 3, 0, TEXFMT_YIQ_422, 1024},
      // carriage returns, extra blanks and a longer format line are read as the words they contain
      {"3df v1.1\r\nformat rgb565 \r\nlod range:  2   4\r\naspect ratio: 1 1\r\n", 4, 4, 7, 6, 3, TEXFMT_RGB_565,
       40},
      // a size that is no power of two from 1 to 256 leaves its field cleared; the largest one still
      // gives the width and the height (200 x 200, 100 x 100, ... for nine levels: 0 to 8)
      {"3df v1.1\ni8\nlod range: 1 200\naspect ratio: 1 1\n", 200, 200, 8, 0, 3, TEXFMT_INTENSITY_8,
       40000 + 10000 + 2500 + 625 + 144 + 36 + 9 + 1 + 1},
      {"3df v1.1\nrgb565\nlod range: -4 8\naspect ratio: 1 1\n", 8, 8, 0, 5, 3, TEXFMT_RGB_565, 0},
      {"3df v1.1\nrgb565\nlod range: 99999999999999 8\naspect ratio: 1 1\n", 8, 8, 0, 5, 3, TEXFMT_RGB_565, 0},
      // the smallest level above the largest: no levels, no texel bytes
      {"3df v1.1\nrgb565\nlod range: 256 1\naspect ratio: 1 1\n", 1, 1, 0, 8, 3, TEXFMT_RGB_565, 0},
      // a 1:8 texture of 4 texels is 0 texels wide and holds no texel
      {"3df v1.1\nrgb565\nlod range: 4 4\naspect ratio: 1 8\n", 0, 4, 6, 6, 6, TEXFMT_RGB_565, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytesOf(c.header);
    TextureSlot s = cleared();
    ASSERT_EQ(parse3dfHeader(b.data(), b.size(), &s), TdfStatus::Ok) << c.header;
    EXPECT_EQ(s.width, c.width) << c.header;
    EXPECT_EQ(s.height, c.height) << c.header;
    EXPECT_EQ(s.smallLod, c.smallLod) << c.header;
    EXPECT_EQ(s.largeLod, c.largeLod) << c.header;
    EXPECT_EQ(s.aspect, c.aspect) << c.header;
    EXPECT_EQ(s.format, c.format) << c.header;
    EXPECT_EQ(s.memRequired, c.memRequired) << c.header;
  }
}

TEST(TextureFile, MalformedHeaders) {
  struct Case {
    const char* header;
    TdfStatus status;
  } cases[] = {
      {"3df v1.0\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      {"", TdfStatus::WrongFormat},
      {"3df v1.1\nargb4444\nlod range: 1 8\naspect ratio: 1 1\n", TdfStatus::UnsupportedFormat},
      {"3df v1.1\n", TdfStatus::UnsupportedFormat},
      {"3df v1.1\ni8\nlod range: 8\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      {"3df v1.1\ni8\nlods: 1 8\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      {"3df v1.1\ni8\nlod range: 1 8\naspect: 1 1\n", TdfStatus::WrongFormat},
      {"3df v1.1\ni8\nlod range: 1 8\n", TdfStatus::WrongFormat},
      // texel data beyond a full 256 x 256 pyramid of two-byte texels would be allocated as the header says
      {"3df v1.1\nrgb565\nlod range: 1 100000\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      {"3df v1.1\nrgb565\nlod range: 1 512\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      {"3df v1.1\ni8\nlod range: 300 300\naspect ratio: 1 1\n", TdfStatus::Ok},
      {"3df v1.1\nrgb565\nlod range: 300 300\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      // a largest size below 1
      {"3df v1.1\ni8\nlod range: 1 0\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
      {"3df v1.1\ni8\nlod range: 8 -256\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytesOf(c.header);
    TextureSlot s = cleared();
    EXPECT_EQ(parse3dfHeader(b.data(), b.size(), &s), c.status) << c.header;
  }
}

// Header lines are read into a 255-byte buffer: the first 254 characters read (dropped carriage returns
// among them) make a line, and the rest of a longer one is read as the next line.
TEST(TextureFile, LongHeaderLinesContinueAsTheNextLine) {
  const std::string rest = "\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n";
  struct Case {
    std::string header;
    TdfStatus status;
  } cases[] = {
      // the blanks past 254 characters are the format line
      {"3df v1.1" + std::string(300, ' ') + rest, TdfStatus::UnsupportedFormat},
      // 254 characters fill the buffer: the line feed after them is read as an empty format line
      {"3df v1.1" + std::string(246, ' ') + rest, TdfStatus::UnsupportedFormat},
      {"3df v1.1" + std::string(245, ' ') + rest, TdfStatus::Ok},
      // a carriage return is dropped but counts among the 254 characters read: after 253 others, it ends
      // the line and the line feed is read as an empty format line; after 252, the line feed still fits
      {"3df v1.1" + std::string(245, ' ') + "\r" + rest, TdfStatus::UnsupportedFormat},
      {"3df v1.1" + std::string(244, ' ') + "\r" + rest, TdfStatus::Ok},
      // the format word past the cut is the format line, and the lines that follow are the header's last two
      {"3df v1.1" + std::string(250, ' ') + "rgb565\nlod range: 1 256\naspect ratio: 1 1\n", TdfStatus::Ok},
      // a format word cut in two is no word
      {"3df v1.1" + std::string(244, ' ') + "rgb565\nlod range: 1 256\naspect ratio: 1 1\n",
       TdfStatus::UnsupportedFormat},
      // a long format line: its tail is read where the lod range is expected
      {"3df v1.1\nrgb565" + std::string(260, ' ') + "\nlod range: 1 256\naspect ratio: 1 1\n", TdfStatus::WrongFormat},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytesOf(c.header);
    TextureSlot s = cleared();
    EXPECT_EQ(parse3dfHeader(b.data(), b.size(), &s), c.status) << c.header.size();
  }
  FatalCapture fatal;
  fatal.dir().write("padded.3df", "3df v1.1" + std::string(300, ' ') + rest);
  TextureSlot s = cleared();
  EXPECT_FALSE(read3dfHeader("padded.3df", &s));
  EXPECT_EQ(fatal.fatalMessage(), "Unsupported texture format\n");
}

TEST(TextureFile, EveryWrittenFormatReadsBackExactly) {
  struct Case {
    const char* word;
    int small, large, aw, ah;
  } cases[] = {{"rgb565", 1, 64, 1, 1}, {"rgb565", 4, 32, 2, 1}, {"p8", 1, 32, 1, 4},
               {"i8", 2, 16, 1, 1},     {"a8", 1, 8, 8, 1},      {"rgb332", 8, 8, 1, 2}};
  for (const Case& c : cases) {
    Texture3df t;
    t.formatWord = c.word;
    t.smallSize = c.small;
    t.largeSize = c.large;
    t.aspectWidth = c.aw;
    t.aspectHeight = c.ah;
    bool wide = t.formatWord == "rgb565";
    t.texels = pattern(kv_formats::texelCount3df(t), wide);
    if (t.formatWord == "p8")
      for (uint32_t i = 0; i < 256; ++i) t.palette.push_back(0xFF000000u | (i * 0x010203u));
    std::vector<uint8_t> file = kv_formats::write3df(t);
    ASSERT_FALSE(file.empty()) << c.word;

    TextureSlot s = cleared();
    ASSERT_EQ(parse3dfHeader(file.data(), file.size(), &s), TdfStatus::Ok) << c.word;
    int w, h;
    kv_formats::levelSize3df(t, &w, &h);
    EXPECT_EQ(s.width, static_cast<uint32_t>(w)) << c.word;
    EXPECT_EQ(s.height, static_cast<uint32_t>(h)) << c.word;
    EXPECT_EQ(s.memRequired, t.texels.size() * (wide ? 2 : 1)) << c.word;
    std::vector<uint8_t> data(s.memRequired);
    s.data = data.data();
    ASSERT_EQ(parse3dfBody(file.data(), file.size(), &s), TdfStatus::Ok) << c.word;
    if (wide) {
      std::vector<uint16_t> got(t.texels.size());
      std::memcpy(got.data(), data.data(), data.size());
      EXPECT_EQ(got, t.texels) << c.word;
    } else {
      EXPECT_EQ(std::vector<uint16_t>(data.begin(), data.end()), t.texels) << c.word;
    }
    if (t.formatWord == "p8") {
      EXPECT_EQ(std::vector<uint32_t>(s.table.palette, s.table.palette + 256), t.palette);
    }
  }
}

TEST(TextureFile, NccTableKeepsNegativeValuesAsNineBits) {
  std::string text = "3df v1.1\nyiq\nlod range: 2 2\naspect ratio: 1 1\n";
  std::vector<uint8_t> file = bytesOf(text);
  auto be16 = [&](uint16_t v) {
    file.push_back(static_cast<uint8_t>(v >> 8));
    file.push_back(static_cast<uint8_t>(v & 255));
  };
  for (int i = 0; i < 16; ++i) be16(static_cast<uint16_t>(i * 16 + 3));
  for (int i = 0; i < 12; ++i) be16(static_cast<uint16_t>(i % 2 ? 0x10000 - (i + 1) : i * 5));  // odd ones negative
  for (int i = 0; i < 12; ++i) be16(i == 0 ? 0xFFF0 : static_cast<uint16_t>(i));
  for (uint8_t t : {0x12, 0x34, 0x56, 0x78}) file.push_back(t);

  TextureSlot s = cleared();
  ASSERT_EQ(parse3dfHeader(file.data(), file.size(), &s), TdfStatus::Ok);
  EXPECT_EQ(s.memRequired, 4u);
  uint8_t texels[4];
  s.data = texels;
  ASSERT_EQ(parse3dfBody(file.data(), file.size(), &s), TdfStatus::Ok);
  EXPECT_EQ(s.table.ncc.yRGB[5], 83);
  EXPECT_EQ(s.table.ncc.iRGB[0][1], 0x1FE);  // -2 -> 9-bit form
  EXPECT_EQ(s.table.ncc.iRGB[1][1], 20);
  EXPECT_EQ(s.table.ncc.qRGB[0][0], 0x1F0);  // -16
  EXPECT_EQ(s.table.ncc.qRGB[3][2], 11);
  EXPECT_EQ(texels[0], 0x12);
  EXPECT_EQ(texels[3], 0x78);

  // Without its whole table the file is refused.
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(text.size()) + 40);
  EXPECT_EQ(parse3dfBody(cut.data(), cut.size(), &s), TdfStatus::Truncated);
}

TEST(TextureFile, ShortTexelDataIsRefused) {
  Texture3df t;
  t.formatWord = "rgb565";
  t.smallSize = 1;
  t.largeSize = 8;
  t.texels = pattern(kv_formats::texelCount3df(t), true);
  std::vector<uint8_t> file = kv_formats::write3df(t);
  file.pop_back();
  TextureSlot s = cleared();
  ASSERT_EQ(parse3dfHeader(file.data(), file.size(), &s), TdfStatus::Ok);
  std::vector<uint8_t> data(s.memRequired, 0xAB);
  s.data = data.data();
  EXPECT_EQ(parse3dfBody(file.data(), file.size(), &s), TdfStatus::Truncated);
  // A slot claiming more than any header can promise is refused before a byte is written.
  s.memRequired = TDF_MAX_MEM_REQUIRED + 2;
  EXPECT_EQ(parse3dfBody(file.data(), file.size(), &s), TdfStatus::WrongFormat);
}

TEST(TextureFile, FatalMessagesThroughTheFileSystem) {
  FatalCapture fatal;
  TextureSlot s = cleared();
  EXPECT_FALSE(read3dfHeader("effect\\missing.3df", &s));
  EXPECT_EQ(fatal.fatalMessage(), "Unable to open file 'effect\\missing.3df'\n");
  fatal.dir().write("old.3df", "3df v1.0\nrgb565\nlod range: 1 1\naspect ratio: 1 1\nxx");
  EXPECT_FALSE(read3dfHeader("old.3df", &s));
  EXPECT_EQ(fatal.fatalMessage(), "Wrong file format (old.3df)\n");
  fatal.dir().write("odd.3df", "3df v1.1\nargb8888\nlod range: 1 1\naspect ratio: 1 1\n");
  EXPECT_FALSE(read3dfHeader("odd.3df", &s));
  EXPECT_EQ(fatal.fatalMessage(), "Unsupported texture format\n");

  fatal.dir().write("t.3df", "3df v1.1\ni8\nlod range: 2 2\naspect ratio: 1 1\nabcd");
  s = cleared();
  ASSERT_TRUE(read3dfHeader("T.3DF", &s));
  uint8_t texels[4];
  s.data = texels;
  ASSERT_TRUE(load3dfTexture("t.3df", &s));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(texels), 4), "abcd");
  // The texels are read as the slot describes them, after the first four lines, whatever the header now
  // says: the slot's buffer was sized by the slot's own memRequired.
  const struct {
    const char* header;
    const char* body;
    const char* texels;
  } kChanged[] = {
      {"3df v1.1\na8\nlod range: 2 2\naspect ratio: 1 1\n", "efgh", "efgh"},
      {"3df v1.1\ni8\nlod range: 4 4\naspect ratio: 1 1\n", "0123456789abcdef", "0123"},
      {"3df v1.0\nargb8888\nlod range: x\nnone\n", "ijkl", "ijkl"},
  };
  for (const auto& c : kChanged) {
    SCOPED_TRACE(c.header);
    fatal.dir().write("t.3df", std::string(c.header) + c.body);
    std::memset(texels, 0, sizeof texels);
    ASSERT_TRUE(load3dfTexture("t.3df", &s));
    EXPECT_EQ(s.format, TEXFMT_INTENSITY_8);
    EXPECT_EQ(s.memRequired, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texels), 4), c.texels);
  }
  EXPECT_EQ(fatal.exitCount(), 3);
  // A file too short for the slot's texels is refused.
  fatal.dir().write("t.3df", "3df v1.1\ni8\nlod range: 2 2\naspect ratio: 1 1\nab");
  EXPECT_FALSE(load3dfTexture("t.3df", &s));
  EXPECT_EQ(fatal.fatalMessage(), "Wrong file format (t.3df)\n");
  EXPECT_EQ(fatal.exitCount(), 4);
  // Bytes past the texels are never read, however many follow (here well past 1 MB).
  fatal.dir().write("big.3df", "3df v1.1\ni8\nlod range: 2 2\naspect ratio: 1 1\nwxyz" + std::string(3u << 20, 'z'));
  s = cleared();
  ASSERT_TRUE(read3dfHeader("big.3df", &s));
  s.data = texels;
  ASSERT_TRUE(load3dfTexture("big.3df", &s));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(texels), 4), "wxyz");
  EXPECT_EQ(fatal.exitCount(), 4);
}

// A sound file read into a slot without a texel buffer (or with a size no header gives) is refused with
// the loader's fatal text, and the log says the slot, not the file, was at fault.
TEST(TextureFile, ASlotWithoutItsBufferIsRefusedBeforeReading) {
  FatalCapture fatal;
  fatal.dir().write("t.3df", "3df v1.1\ni8\nlod range: 2 2\naspect ratio: 1 1\nabcd");
  TextureSlot s = cleared();
  ASSERT_TRUE(read3dfHeader("t.3df", &s));
  ASSERT_EQ(s.memRequired, 4u);
  uint8_t texels[4] = {};
  const struct {
    uint8_t* data;
    uint32_t memRequired;
    const char* line;
  } kCases[] = {
      {nullptr, 4, "3DF file t.3df: the slot has no buffer for its 4 bytes of texels\n"},
      {texels, TDF_MAX_MEM_REQUIRED + 1, "3DF file t.3df: the slot has no buffer for its 174763 bytes of texels\n"},
  };
  int exits = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.memRequired);
    s.data = c.data;
    s.memRequired = c.memRequired;
    EXPECT_FALSE(load3dfTexture("t.3df", &s));
    std::string log = fatal.takeLog();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_NE(log.find("Wrong file format (t.3df)\n"), std::string::npos) << log;
    EXPECT_EQ(fatal.exitCount(), ++exits);
    resetQuitStateForTests();
  }
  EXPECT_EQ(texels[0], 0);
}

namespace {
// Writes rgb (w x h, one level) as a yiq texture, reads it back and checks table and indices.
void yiqRoundTrip(const std::vector<uint8_t>& rgb, int size, int tolerance) {
  kv_formats::NccEncoding e = kv_formats::encodeNcc(rgb);
  Texture3df t;
  t.formatWord = "yiq";
  t.smallSize = t.largeSize = size;
  t.ncc = e.table;
  t.texels = e.indices;
  std::vector<uint8_t> file = kv_formats::write3df(t);
  ASSERT_FALSE(file.empty());
  TextureSlot s = cleared();
  ASSERT_EQ(parse3dfHeader(file.data(), file.size(), &s), TdfStatus::Ok);
  EXPECT_EQ(s.format, TEXFMT_YIQ_422);
  std::vector<uint8_t> texels(s.memRequired);
  s.data = texels.data();
  ASSERT_EQ(parse3dfBody(file.data(), file.size(), &s), TdfStatus::Ok);
  EXPECT_EQ(std::vector<uint16_t>(texels.begin(), texels.end()), e.indices);
  // The reader's table, its 9-bit values widened back to signed, is the encoder's table.
  std::vector<int16_t> read(40);
  for (int i = 0; i < 16; ++i) read[i] = s.table.ncc.yRGB[i];
  for (int i = 0; i < 12; ++i) {
    int iv = s.table.ncc.iRGB[i / 3][i % 3], qv = s.table.ncc.qRGB[i / 3][i % 3];
    EXPECT_GE(iv, 0);
    EXPECT_LT(iv, 512);
    read[16 + i] = static_cast<int16_t>(iv >= 256 ? iv - 512 : iv);
    read[28 + i] = static_cast<int16_t>(qv >= 256 ? qv - 512 : qv);
  }
  EXPECT_EQ(read, e.table);
  for (size_t k = 0; k < texels.size(); ++k) {
    int r, g, b;
    kv_formats::decodeNcc(read, texels[k], &r, &g, &b);
    EXPECT_NEAR(r, rgb[k * 3], tolerance) << k;
    EXPECT_NEAR(g, rgb[k * 3 + 1], tolerance) << k;
    EXPECT_NEAR(b, rgb[k * 3 + 2], tolerance) << k;
  }
}
}  // namespace

TEST(TextureFile, YiqFromTheEncoderReadsBack) {
  // A grey ramp of 16 steps: I and Q are 0 and the 16 Y levels are the ramp itself, so every texel
  // comes back within the rounding of the table values.
  std::vector<uint8_t> grey;
  for (int k = 0; k < 16; ++k)
    for (int c = 0; c < 3; ++c) grey.push_back(static_cast<uint8_t>(k * 17));
  yiqRoundTrip(grey, 4, 2);
  // Two colours: each sits at one end of the Y, I and Q ranges, which are table levels.
  std::vector<uint8_t> two;
  for (int k = 0; k < 16; ++k) {
    bool first = (k / 4 + k) % 2 == 0;
    for (uint8_t v : first ? std::vector<uint8_t>{200, 60, 40} : std::vector<uint8_t>{30, 90, 210}) two.push_back(v);
  }
  yiqRoundTrip(two, 4, 3);
}
