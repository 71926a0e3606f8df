// The video player: .dsc captions, results of a played, skipped and missing video, sound into the
// loopback device, and golden frames of a generated video with its captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/sound/streams.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "frontend/avi.h"
#include "frontend/frontend.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/sound_device.h"
#include "platform/video_file.h"
#include "platform/window.h"
#include "render/render.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tests/frontend/video_screen.h"
#include "tools/formats/png_writer.h"
#include "tests/support/test_paths.h"

namespace {
std::vector<AviCaption> parse(const std::string& text, int* result) {
  AviCaptionTable table;
  *result = parseAviDescriptor(text.data(), text.size(), &table);
  std::vector<AviCaption> out(table.captions, table.captions + table.count);
  freeAviCaptions(&table);
  return out;
}

// The smallest video the reader meets: an uncompressed AVI of one 2x2 picture (the video fuzz target's
// seed, written by hand): it opens, and its picture comes out as stored.
TEST(VideoReader, ATinyUncompressedAviReads) {
  const std::string path = std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_video_file/tiny_uncompressed.avi";
  std::string error;
  std::unique_ptr<VideoReader> video = VideoReader::open(path.c_str(), &error);
  ASSERT_NE(video, nullptr) << error;
  EXPECT_EQ(video->info().width, 2);
  EXPECT_EQ(video->info().height, 2);
  EXPECT_EQ(video->info().frameCount, 1);
  EXPECT_FALSE(video->info().hasAudio);
  uint8_t bgr[12] = {};
  ASSERT_TRUE(video->readFrame(0, bgr));
  const uint8_t expected[12] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 255, 0};
  EXPECT_EQ(std::memcmp(bgr, expected, sizeof bgr), 0);
  EXPECT_FALSE(video->readFrame(1, bgr)) << "one picture only";
}

TEST(AviDescriptor, CaptionsWithRoundedTimesAndTexts) {
  int r = -1;
  const auto c = parse("no=4\r\n0 -> First\r\n  2.5 xx -> Second -> still\n3.5->Third@line\n1->\n", &r);
  ASSERT_EQ(r, AVI_DSC_OK);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].time, 0);
  EXPECT_STREQ(c[0].text, " First\n");
  EXPECT_EQ(c[1].time, 20000000);  // halves go to the even second
  EXPECT_STREQ(c[1].text, " Second -> still\n");
  EXPECT_EQ(c[2].time, 40000000);
  EXPECT_STREQ(c[2].text, "Third@line\n");
  EXPECT_STREQ(c[3].text, "\n");  // an empty caption clears the previous one
}

TEST(AviDescriptor, FaultsAndBounds) {
  const struct {
    const char* text;
    int result;
    size_t captions;
  } cases[] = {
      {"", AVI_DSC_BAD_FORMAT, 0},
      {"count=2\n1->a\n", AVI_DSC_BAD_FORMAT, 0},
      {"no=1\n-> no time\n", AVI_DSC_BAD_FORMAT, 0},
      {"no=1\n1 no arrow\n", AVI_DSC_BAD_FORMAT2, 0},
      {"no=0\n1->never read\n", AVI_DSC_OK, 0},
      {"no=-5\n1->a\n", AVI_DSC_OK, 0},                     // a negative count names nothing
      {"no=99999999999999999999\n1->a\n2->b\n", AVI_DSC_OK, 2},  // a huge count stops at the file's end
      {"no=3\n1->only one\n", AVI_DSC_OK, 1},
      {"no= 2\n1->a\n2->b\n", AVI_DSC_OK, 2},                 // blanks before the count, as a scanf reads it
      {"no=\t 1\n1->a\n", AVI_DSC_OK, 1},
      {"no= \n1->a\n", AVI_DSC_BAD_FORMAT, 0},
      {"no=1\n999->far too late\n", AVI_DSC_OK, 1},
  };
  for (const auto& c : cases) {
    int r = -1;
    const auto out = parse(c.text, &r);
    EXPECT_EQ(r, c.result) << c.text;
    EXPECT_EQ(out.size(), c.captions) << c.text;
  }
  int r = -1;
  EXPECT_EQ(parse("no=1\n999->late\n", &r)[0].time, INT32_MAX);  // past the 32-bit range: never comes
  // The last whole second that fits, and the edges on both sides that are held.
  for (const auto& [line, time] : {std::pair{"no=1\n214->a\n", 2140000000}, std::pair{"no=1\n214.6->a\n", INT32_MAX},
                                   std::pair{"no=1\n-214->a\n", -2140000000}, std::pair{"no=1\n-999->a\n", INT32_MIN}})
    EXPECT_EQ(parse(line, &r)[0].time, time) << line;
}

TEST(AviDescriptor, LongLinesAndTextsStayInsideTheirFields) {
  std::string text = "no=2\n1->" + std::string(3000, 'x') + "\n2->" + std::string(1200, 'y') + "\n";
  int r = -1;
  const auto c = parse(text, &r);
  // A line is read 1023 characters at a time: the rest of the long one is the next "caption" line,
  // which has no time and refuses the file, as a reader of the fixed line buffer does.
  EXPECT_EQ(r, AVI_DSC_BAD_FORMAT);
  text = "no=1\n1->" + std::string(1200, 'y') + "\n";
  const auto d = parse(text, &r);
  ASSERT_EQ(r, AVI_DSC_OK);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(std::strlen(d[0].text), 1015u);
}

// A small video of flat colour bands, one colour a frame, with a tone.
void writeBandsVideo(const std::string& path, int frames, bool withSound) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> rgb(64 * 32 * 3);
    for (size_t p = 0; p < rgb.size(); p += 3) {
      rgb[p] = static_cast<uint8_t>(i * 40);
      rgb[p + 1] = 200;
      rgb[p + 2] = 40;
    }
    pictures.push_back(rgb);
  }
  std::vector<int16_t> pcm;
  if (withSound)
    for (int i = 0; i < 22050 * frames / 10; ++i) pcm.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.1)));
  std::string error;
  ASSERT_TRUE(platWriteAvi(path.c_str(), 64, 32, 10, pictures, pcm, 22050, &error)) << error;
}

std::unique_ptr<SoundDevice> openLoopback(SoundBackend) { return platOpenSoundDeviceDirect(SoundBackend::Loopback); }

// The loopback device, saying that it made each buffer a kilobyte larger than asked for (as a device that
// rounds its rings up would): what the player logs is the device's answer.
class RoundingUpDevice : public SoundDevice {
 public:
  explicit RoundingUpDevice(std::unique_ptr<SoundDevice> inner) : inner_(std::move(inner)) {}
  const char* name() const override { return "rounding up"; }
  uint32_t createBuffer(const void* pcm, uint32_t bytes, uint32_t rate, int bits) override {
    return inner_->createBuffer(pcm, bytes, rate, bits);
  }
  uint32_t createStreamBuffer(uint32_t bytes, uint32_t rate, int bits) override {
    return inner_->createStreamBuffer(bytes, rate, bits);
  }
  bool writeBuffer(uint32_t b, uint32_t offset, const void* pcm, uint32_t bytes) override {
    return inner_->writeBuffer(b, offset, pcm, bytes);
  }
  void releaseBuffer(uint32_t b) override { inner_->releaseBuffer(b); }
  uint32_t bufferBytes(uint32_t b) override { return inner_->bufferBytes(b) + 1024; }
  uint32_t createVoice(uint32_t b) override { return inner_->createVoice(b); }
  void releaseVoice(uint32_t v) override { inner_->releaseVoice(v); }
  bool play(uint32_t v, bool loop) override { return inner_->play(v, loop); }
  void setLooping(uint32_t v, bool loop) override { inner_->setLooping(v, loop); }
  void stop(uint32_t v) override { inner_->stop(v); }
  bool isPlaying(uint32_t v) override { return inner_->isPlaying(v); }
  uint32_t position(uint32_t v) override { return inner_->position(v); }
  void setPosition(uint32_t v, uint32_t bytes) override { inner_->setPosition(v, bytes); }
  void setVolume(uint32_t v, int32_t volume) override { inner_->setVolume(v, volume); }
  void setPan(uint32_t v, int32_t pan) override { inner_->setPan(v, pan); }
  void setFrequency(uint32_t v, uint32_t hz) override { inner_->setFrequency(v, hz); }
  bool musicPlay(std::vector<uint8_t> file, std::string* error) override { return inner_->musicPlay(std::move(file), error); }
  void musicStop() override { inner_->musicStop(); }
  void musicSetVolume(int32_t volume) override { inner_->musicSetVolume(volume); }
  bool musicPlaying() override { return inner_->musicPlaying(); }
  bool renderLoopback(int16_t* out, int frames) override { return inner_->renderLoopback(out, frames); }
  int mixRate() override { return inner_->mixRate(); }

 private:
  std::unique_ptr<SoundDevice> inner_;
};
std::unique_ptr<SoundDevice> openRoundingUp(SoundBackend) {
  std::unique_ptr<SoundDevice> inner = platOpenSoundDeviceDirect(SoundBackend::Loopback);
  if (!inner) return nullptr;
  return std::make_unique<RoundingUpDevice>(std::move(inner));
}

// The rounding-up device keeping each write to the sound ring, with a play position that moves to the
// other half of the ring at every asking, so that each frame step refills a half.
constexpr uint32_t kRingBytes = 352800;  // the player's sound ring
struct RingWrite {
  uint32_t offset;
  bool silent;
};
std::vector<RingWrite> gRingWrites;
class HalfSwappingDevice : public RoundingUpDevice {
 public:
  using RoundingUpDevice::RoundingUpDevice;
  bool writeBuffer(uint32_t b, uint32_t offset, const void* pcm, uint32_t bytes) override {
    const int16_t* s = static_cast<const int16_t*>(pcm);
    gRingWrites.push_back({offset, std::all_of(s, s + bytes / 2, [](int16_t v) { return v == 0; })});
    return RoundingUpDevice::writeBuffer(b, offset, pcm, bytes);
  }
  uint32_t position(uint32_t) override { return (++askings_ % 2) ? kRingBytes / 2 : 0; }

 private:
  int askings_ = 0;
};
std::unique_ptr<SoundDevice> openHalfSwapping(SoundBackend) {
  std::unique_ptr<SoundDevice> inner = platOpenSoundDeviceDirect(SoundBackend::Loopback);
  if (!inner) return nullptr;
  return std::make_unique<HalfSwappingDevice>(std::move(inner));
}

class AviPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    openVideoScreen(*dir_);
    resetAviPlayer();
    gVideoPathPrefix[0] = 0;
    shown_.clear();
    gSelf = this;
    setAviFrameHook([](int frameNo) { gSelf->onFrame(frameNo); });
  }
  void TearDown() override {
    setAviFrameHook(nullptr);
    resetSoundForTests();
    platSetSoundDeviceOpener(nullptr);
    closeVideoScreen();
    disable_avi = 0;
    dir_.reset();
  }
  virtual void onFrame(int frameNo) {
    shown_.push_back(frameNo);
    if (frameNo == escapeAt_) platPostMessage(InputMessage{MSG_KEYDOWN, KEY_ESCAPE, 0, 0, 0});
    if (soundCheckAt_ == frameNo && soundOutputDevice()) {
      std::vector<int16_t> out(4410 * 2);
      ASSERT_TRUE(soundOutputDevice()->renderLoopback(out.data(), 4410));
      for (int16_t s : out) soundPeak_ = std::max(soundPeak_, std::abs(static_cast<int>(s)));
    }
    if (frameNo == captureAt_) captured_ = platLastFrame();
    if (frameNo == 1) memoryAtFrame1_ = memoryCurrent();
  }
  std::unique_ptr<ScopedTempDir> dir_;
  std::vector<int> shown_;
  int escapeAt_ = -1, soundCheckAt_ = -1, captureAt_ = -1, soundPeak_ = 0;
  int32_t memoryAtFrame1_ = 0;
  std::vector<uint16_t> captured_;
  static AviPlayer* gSelf;
};
AviPlayer* AviPlayer::gSelf = nullptr;

TEST_F(AviPlayer, PlaysToItsEndWithSoundIntoTheLoopbackDevice) {
  writeBandsVideo(dir_->path() + "/bands.avi", 6, true);
  dir_->write("bands.dsc", "no=1\n0 -> Hello\n");
  platSetSoundDeviceOpener(openLoopback);
  ASSERT_EQ(InitSound(0, 44100, 8), 0);
  soundCheckAt_ = 2;
  captureAt_ = 3;
  EXPECT_EQ(playAvi("BANDS.AVI", 0, 64, 100, "bands.dsc", 200), AVI_PLAYED);
  // Frame 0 is never shown (the first shown is the first the clock reaches); every later one is.
  EXPECT_EQ(shown_, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_GT(soundPeak_, 1000) << "the video's tone reaches the device";
  ASSERT_EQ(captured_.size(), 640u * 480u);
  // Frame 3's colour (red 120, green 200, blue 40) covers the video's place and nothing left of it.
  const uint16_t p = captured_[110 * 640 + 80];
  EXPECT_NEAR((p >> 11) & 31, 120 >> 3, 1);
  EXPECT_NEAR((p >> 5) & 63, 200 >> 2, 1);
  EXPECT_NEAR(p & 31, 40 >> 3, 1);
  EXPECT_EQ(captured_[110 * 640 + 60], 0);
  EXPECT_EQ(captured_[132 * 640 + 80], 0) << "no row below the video's 32";
  // The screen is black after the playback.
  const auto& last = platLastFrame();
  EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](uint16_t v) { return v == 0; }));
}

// A half refilled after the track's sound has ended is written with silence: the looping ring never
// plays the sound it held before again, and the video plays on to its end.
TEST_F(AviPlayer, HalvesRefilledAfterTheSoundEndsAreSilent) {
  writeBandsVideo(dir_->path() + "/bands.avi", 6, true);  // 1.3 s of sound, less than half the ring
  gRingWrites.clear();
  platSetSoundDeviceOpener(openHalfSwapping);
  ASSERT_EQ(InitSound(0, 44100, 8), 0);
  EXPECT_EQ(playAvi("BANDS.AVI", 0, 64, 100, nullptr, 200), AVI_PLAYED);
  EXPECT_EQ(shown_, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_GE(gRingWrites.size(), 4u);
  EXPECT_EQ(gRingWrites[0].offset, 0u);
  EXPECT_FALSE(gRingWrites[0].silent) << "the first half holds the track";
  EXPECT_EQ(gRingWrites[1].offset, kRingBytes / 2);
  EXPECT_TRUE(gRingWrites[1].silent);
  EXPECT_EQ(gRingWrites[2].offset, 0u) << "the first half is refilled once the position has left it";
  for (size_t i = 2; i < gRingWrites.size(); ++i) EXPECT_TRUE(gRingWrites[i].silent) << i;
}

// The sound ring's log line gives the size the device reports for the ring it made.
TEST_F(AviPlayer, TheSoundBufferLineShowsTheSizeTheDeviceMade) {
  writeBandsVideo(dir_->path() + "/bands.avi", 3, true);
  platSetSoundDeviceOpener(openRoundingUp);
  ASSERT_EQ(InitSound(0, 44100, 8), 0);
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  EXPECT_EQ(playAvi("BANDS.AVI", 0, 64, 100, nullptr, 200), AVI_PLAYED);
  const std::string log = dir_->read("DEBUG.LOG");
  closeDebugLogsForTests();
  EXPECT_NE(log.find("Sound buffer created successfully, size: 353824\n"), std::string::npos) << log;
}

TEST_F(AviPlayer, EscapeSkipsAndAMissingFileRepeatsTheLastResult) {
  writeBandsVideo(dir_->path() + "/bands.avi", 8, false);
  // Before any video has played, a missing one counts as skipped (it ends the logo chain).
  EXPECT_EQ(playAvi("pak2\\nothing.avi", 0, 0, 0, nullptr, 400), AVI_SKIPPED);
  EXPECT_EQ(playAvi("bands.avi", 0, 0, 0, nullptr, 400), AVI_PLAYED);
  EXPECT_EQ(playAvi("pak2\\nothing.avi", 0, 0, 0, nullptr, 400), AVI_PLAYED);
  escapeAt_ = 2;
  shown_.clear();
  EXPECT_EQ(playAvi("bands.avi", 0, 0, 0, nullptr, 400), AVI_SKIPPED);
  EXPECT_EQ(shown_, (std::vector<int>{1, 2}));
  EXPECT_EQ(playAvi("pak2\\nothing.avi", 0, 0, 0, nullptr, 400), AVI_SKIPPED);
  // A held Space stops it before the first frame; the key is still down for the next one.
  shown_.clear();
  escapeAt_ = -1;
  platPostMessage(InputMessage{MSG_KEYDOWN, KEY_SPACE, 0, 0, 0});
  EXPECT_EQ(playAvi("bands.avi", 0, 0, 0, nullptr, 400), AVI_SKIPPED);
  EXPECT_TRUE(shown_.empty());
  disable_avi = 1;
  EXPECT_EQ(playAvi("bands.avi", 0, 0, 0, nullptr, 400), 0);
}

TEST_F(AviPlayer, LinesAreCutAtTheBottomAndRightOfTheScreen) {
  writeBandsVideo(dir_->path() + "/bands.avi", 3, false);
  captureAt_ = 1;
  // 64 pixels wide at x 592 leaves 48 (a multiple of 16); every second line from 470 reaches 478 only.
  EXPECT_EQ(playAvi("bands.avi", 1, 592, 470, nullptr, 400), AVI_PLAYED);
  ASSERT_EQ(captured_.size(), 640u * 480u);
  for (int y : {470, 472, 474, 476, 478}) EXPECT_NE(captured_[y * 640 + 600], 0) << y;
  for (int y : {471, 473, 479}) EXPECT_EQ(captured_[y * 640 + 600], 0) << y;
  EXPECT_NE(captured_[470 * 640 + 639], 0);
  // From an odd line the nine lines left hold four rows (rounded down): line 479 stays black.
  captured_.clear();
  EXPECT_EQ(playAvi("bands.avi", 1, 592, 471, nullptr, 400), AVI_PLAYED);
  ASSERT_EQ(captured_.size(), 640u * 480u);
  for (int y : {471, 473, 475, 477}) EXPECT_NE(captured_[y * 640 + 600], 0) << y;
  for (int y : {472, 478, 479}) EXPECT_EQ(captured_[y * 640 + 600], 0) << y;
}

// The caption table of a playback is a block of the game allocator, room for the count the file names,
// held while the video plays and given back when it ends; a file that names none takes nothing.
TEST_F(AviPlayer, CaptionTableComesFromTheGameAllocatorAndIsGivenBack) {
  writeBandsVideo(dir_->path() + "/bands.avi", 3, false);
  dir_->write("three.dsc", "no=3\n0->a\n1->b\n2->c\n");
  dir_->write("five.dsc", "no=5\n0->only\n1->two\n");
  dir_->write("none.dsc", "no=0\n0->never read\n");
  ASSERT_EQ(playAvi("bands.avi", 0, 0, 0, nullptr, 400), AVI_PLAYED);  // whatever a first playback keeps
  const int32_t before = memoryCurrent();
  ASSERT_EQ(playAvi("bands.avi", 0, 0, 0, nullptr, 400), AVI_PLAYED);
  const int32_t withoutCaptions = memoryAtFrame1_;
  EXPECT_EQ(memoryCurrent(), before);
  const struct {
    const char* dsc;
    int32_t tableBytes;
  } cases[] = {{"three.dsc", 3 * 1020}, {"five.dsc", 5 * 1020}, {"none.dsc", 0}, {"missing.dsc", 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(playAvi("bands.avi", 0, 0, 0, c.dsc, 400), AVI_PLAYED) << c.dsc;
    EXPECT_EQ(memoryAtFrame1_ - withoutCaptions, c.tableBytes) << c.dsc;
    EXPECT_EQ(memoryCurrent(), before) << c.dsc << ": the table is given back when the video ends";
  }
  // A missing video gives the table back too.
  EXPECT_EQ(playAvi("pak2\\nothing.avi", 0, 0, 0, "three.dsc", 400), AVI_PLAYED);
  EXPECT_EQ(memoryCurrent(), before);
}

// No room for the caption table is fatal, before anything is shown.
TEST_F(AviPlayer, NoMemoryForTheCaptionTableIsFatal) {
  dir_->write("three.dsc", "no=3\n0->a\n1->b\n2->c\n");
  // The exit runs for real in the child, which says why on stderr.
  EXPECT_EXIT(
      {
        resetQuitStateForTests();
        setExitFunctionForTests(nullptr);
        setFatalEchoForTests(true);
        setMemoryLimitForTests(static_cast<size_t>(std::max(memoryCurrent(), 0)) + 2 * 1020);
        playAvi("pak2\\nothing.avi", 0, 0, 0, "three.dsc", 400);
      },
      ::testing::ExitedWithCode(EXIT_FATAL), "Out of memory \\(\\.dsc\\)");
}

class AviGolden : public AviPlayer {
 protected:
  void onFrame(int frameNo) override {
    AviPlayer::onFrame(frameNo);
    if (frameNo == 2 || frameNo == 6) frames_.push_back(platLastFrame());
  }
  std::vector<std::vector<uint16_t>> frames_;
};

TEST_F(AviGolden, GeneratedIntroVideoWithCaptions) {
  const std::string video = std::string(KV_BUILD_DIR) + "/DATA/pak2/intro0.avi";
  ASSERT_EQ(playAvi(video.c_str(), 1, 0, 60, "intro0.dsc", 405), AVI_PLAYED);
  ASSERT_EQ(frames_.size(), 2u);
  const char* names[2] = {"video-intro0-frame2", "video-intro0-frame6"};
  std::string updated;
  for (int i = 0; i < 2; ++i) {
    const PlatPixelMasks m = platDisplayMasks();
    const std::vector<uint8_t> rgb = kv_formats::rgbFromPixels16(frames_[i].data(), 640, 480, 640, m.red, m.green, m.blue);
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/frontend/golden/" + names[i] + ".png",
                                             std::string(KV_BUILD_DIR) + "/frontend_failures", names[i], 640, 480, rgb);
    if (g.result == GoldenResult::Updated) updated += g.message + "\n";
    if (g.result == GoldenResult::Mismatch) ADD_FAILURE() << g.message;
  }
  if (!updated.empty()) GTEST_SKIP() << updated;
}
}  // namespace
