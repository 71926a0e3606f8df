// Frame statistics and screenshots: the fps meter, the statistics text and the TGA pictures.
#include "core/sound/sound.h"
#include "core/startup.h"
#include "logic/logic_loop.h"
#include "platform/platform.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/frame_stats.h"

#include <fstream>
#include <iterator>

namespace {
// Reads the whole file at path into memory, byte for byte.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// An independent reading of the picture: header fields by offset, rows bottom-up, 1-5-5-5 little-endian.
bool readTga555(const std::vector<uint8_t>& b, std::vector<uint16_t>* out) {
  // Only an uncompressed true-colour picture (type 2) of 16 bits per pixel with its full 18-byte
  // header is read; anything else is refused.
  if (b.size() < 18 || b[2] != 2 || b[16] != 16) return false;
  // Width and height are little-endian words: bytes 0x80, 2 give 640 and 0xE0, 1 give 480.
  const int w = b[12] + 256 * b[13], h = b[14] + 256 * b[15];
  // Bit 5 of the descriptor byte puts the first stored row at the top.
  const bool topDown = (b[17] & 0x20) != 0;
  // The size must match exactly: the header, the identification field of b[0] bytes and the
  // pixels, with nothing after them.
  if (b.size() != 18 + static_cast<size_t>(w) * h * 2 + b[0]) return false;
  out->assign(static_cast<size_t>(w) * h, 0);
  for (int row = 0; row < h; ++row) {
    // Bottom-up storage: the file's first row is the picture's last, so row 0 lands on y = h - 1.
    const int y = topDown ? row : h - 1 - row;
    for (int x = 0; x < w; ++x) {
      // The pixels start after the header and the identification field.
      const size_t at = 18 + b[0] + (static_cast<size_t>(row) * w + x) * 2;
      (*out)[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    }
  }
  return true;
}
}  // namespace

// The frame-rate figures and the screenshot series are reset before and after each test, so
// neither carries over into the next test.
class Screenshots : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    resetFpsForTests();
    gScreenshotSeries = 0;
  }
  void TearDown() override {
    gScreenshotSeries = 0;
    resetFpsForTests();
    UiFrame::TearDown();
  }
};

TEST_F(Screenshots, PicturesAreNumberedReadBackEqualToTheFrame) {
  ScopedTempDir dir;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame_[static_cast<size_t>(y) * 640 + x] = makeScreenPixel(x * 255 / 639, y * 255 / 479, (x ^ y) & 255);
  saveScreenshot();  // the series is off: nothing
  EXPECT_FALSE(dir.exists("ref00000.tga"));
  gScreenshotSeries = 1;
  saveScreenshot();
  // Changed only after the first picture, so the second picture differs from the first in this one
  // pixel.
  frame_[0] = 0xFFFF;
  saveScreenshot();
  ASSERT_TRUE(dir.exists("ref00000.tga"));
  ASSERT_TRUE(dir.exists("ref00001.tga"));
  EXPECT_EQ(gScreenshotNumber, 2);

  const std::vector<uint8_t> first = readFile(dir.path() + "/ref00000.tga");
  ASSERT_EQ(first.size(), 18u + 640 * 480 * 2);
  // Type 2, 640 by 480, 16 bits, descriptor 0: an uncompressed picture stored bottom-up.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 16, 0};
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 18), std::vector<uint8_t>(header, header + 18));
  std::vector<uint16_t> ours, theirs;
  ASSERT_TRUE(decodeScreenshot(first.data(), first.size(), &ours));
  ASSERT_TRUE(readTga555(first, &theirs));
  EXPECT_EQ(ours, theirs);
  // The first picture was taken before the change, so the expected pixels use the earlier value.
  frame_[0] = makeScreenPixel(0, 0, 0);
  for (size_t i = 0; i < frame_.size(); ++i) {
    const uint16_t p = frame_[i];
    // 5-6-5 to 1-5-5-5: red moves down one bit, green loses its lowest bit and blue stays, so
    // 0xFFFF becomes 0x7FFF.
    const uint16_t expected = static_cast<uint16_t>(((p >> 11) << 10) | (((p >> 6) & 31) << 5) | (p & 31));
    ASSERT_EQ(ours[i], expected) << "pixel " << i;
  }
  const std::vector<uint8_t> second = readFile(dir.path() + "/ref00001.tga");
  ASSERT_TRUE(decodeScreenshot(second.data(), second.size(), &ours));
  EXPECT_EQ(ours[0], 0x7FFF);  // the top-left pixel is the last one of the file
  // The top row is stored last, so its first pixel begins 640 * 2 bytes before the end of the
  // file; its low byte is the 0xFF of 0x7FFF.
  EXPECT_EQ(second[second.size() - 640 * 2], 0xFF);
}

TEST_F(Screenshots, OurReaderRefusesOtherPictures) {
  // The second argument is the frame's pitch in bytes: 640 pixels of 2 bytes each.
  std::vector<uint8_t> bytes = encodeScreenshot(frame_.data(), 640 * 2);
  std::vector<uint16_t> out;
  EXPECT_TRUE(decodeScreenshot(bytes.data(), bytes.size(), &out));
  EXPECT_FALSE(decodeScreenshot(bytes.data(), bytes.size() - 1, &out));
  bytes[16] = 24;
  EXPECT_FALSE(decodeScreenshot(bytes.data(), bytes.size(), &out));
}

TEST_F(Screenshots, FpsIsZeroBeforeAHundredFramesAndStatisticsStayHidden) {
  ASSERT_TRUE(loadSampleFontsForTests());
  const int32_t savedHide = hide_statistics, savedX = stats_x, savedY = stats_y;
  hide_statistics = 0, stats_x = 8, stats_y = 20;
  // A hundred calls leave the measuring period open, so no rate is known yet.
  for (int i = 0; i < 100; ++i) updateFps();
  EXPECT_EQ(gFps, 0.0f);
  drawStatistics();
  EXPECT_EQ(painted(), 0);
  // The sleep makes the period last at least about 19 ms; 100 frames in that time give under
  // 100000 / 19 frames per second.
  platSleep(20);
  updateFps();  // the hundredth frame after the first closes the period
  EXPECT_GT(gFps, 0.0f);
  EXPECT_LT(gFps, 100000.0f / 19.0f);
  // The first measured rate is both the lowest and the highest seen so far.
  EXPECT_EQ(gMinFps, gFps);
  EXPECT_EQ(gMaxFps, gFps);
  drawStatistics();
  EXPECT_GT(painted(), 100);
  // The frame is cleared, so the next count sees only what the hidden statistics draw.
  frame_.assign(frame_.size(), 0);
  hide_statistics = 1;
  drawStatistics();
  EXPECT_EQ(painted(), 0);
  hide_statistics = savedHide, stats_x = savedX, stats_y = savedY;
  freeSampleFontsForTests();
}

TEST_F(Screenshots, StatisticsShowTheSyncIntervalAndTheSoundUpdatesCounters) {
  const int32_t savedSync = gSyncEvery;
  gSyncEvery = 10;
  gStatsPlayingBuffers = 7;
  gStatsAudibleChannels = 3;
  char stats[256], counters[128];
  statisticsTexts(stats, sizeof stats, counters, sizeof counters);
  EXPECT_NE(std::string(stats).find("sync every: 10\n"), std::string::npos) << stats;
  EXPECT_NE(std::string(counters).find(", c2=7, c3=3, "), std::string::npos) << counters;
  gSyncEvery = savedSync;
  gStatsPlayingBuffers = gStatsAudibleChannels = 0;
}
