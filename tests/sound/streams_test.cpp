// Streamed sound: halves refilled from the file, silence after the data, loops without a gap.
#include "tests/sound/sound_fixture.h"

#include "core/sound/streams.h"
#include "tools/formats/wav_writer.h"

#include <cstdio>

namespace {
// A stream record over a file of the given bytes, with a ring buffer of `size` bytes on the device.
SoundStream makeStream(const std::vector<uint8_t>& data, int bits, uint32_t size, bool looping) {
  SoundStream s{};
  s.file = std::tmpfile();
  std::fwrite(data.data(), 1, data.size(), s.file);
  std::fseek(s.file, 0, SEEK_SET);
  s.total = s.remaining = static_cast<uint32_t>(data.size());
  s.bits = bits;
  s.rate = 8000;
  s.bufferSize = size;
  s.looping = looping;
  s.buffer = soundDevice()->createStreamBuffer(size, 8000, bits);
  return s;
}
}  // namespace

TEST_F(SoundTest, StreamDataEndingInsideAHalfIsFollowedBySilence) {
  startSound();
  for (int bits : {8, 16}) {
    SoundStream s = makeStream({1, 2, 3, 4, 5, 6}, bits, 16, false);
    gDeviceLog.writes.clear();
    EXPECT_EQ(fillStreamHalf(s, 8, 0), 1);
    ASSERT_EQ(gDeviceLog.writes.size(), 1u);
    uint8_t q = bits == 8 ? 128 : 0;
    EXPECT_EQ(gDeviceLog.writes[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, q, q}));
    EXPECT_EQ(s.remaining, 0u);
    std::fclose(s.file);
  }
}

TEST_F(SoundTest, LoopingStreamShorterThanAHalfRepeatsBackToBack) {
  startSound();
  SoundStream s = makeStream({7, 8, 9}, 8, 16, true);
  EXPECT_EQ(fillStreamHalf(s, 8, 0), 0);
  ASSERT_EQ(gDeviceLog.writes.size(), 1u);
  EXPECT_EQ(gDeviceLog.writes[0], (std::vector<uint8_t>{7, 8, 9, 7, 8, 9, 7, 8}));
  EXPECT_EQ(fillStreamHalf(s, 8, 8), 0);
  EXPECT_EQ(gDeviceLog.writes[1], (std::vector<uint8_t>{9, 7, 8, 9, 7, 8, 9, 7}));
  std::fclose(s.file);
}

TEST_F(SoundTest, RangePastTheRingsEndWrapsToItsStart) {
  startSound();
  SoundStream s = makeStream({1, 2, 3, 4, 5, 6, 7, 8}, 8, 16, false);
  fillStreamHalf(s, 8, 12);
  ASSERT_EQ(gDeviceLog.writes.size(), 2u);
  EXPECT_EQ(gDeviceLog.writes[0], (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(gDeviceLog.writes[1], (std::vector<uint8_t>{5, 6, 7, 8}));
  EXPECT_EQ(fillStreamHalf(s, 32, 0), 0) << "a range longer than the ring is refused";
  std::fclose(s.file);
}

TEST_F(SoundTest, OpenedStreamPlaysToItsEndAndIsRemoved) {
  startSound();
  closeAllStreams();  // an empty table: nothing to do
  EXPECT_EQ(streamCount(), 0);
  std::vector<float> pcm(8000, 0.4f);  // one second at 8000 Hz
  std::vector<uint8_t> wav = makeWavMono(pcm, 8000, 8);
  dir_->write("long.wav", std::string(wav.begin(), wav.end()));
  ASSERT_TRUE(openStream("long.wav", false, 2048));
  EXPECT_EQ(streamCount(), 1);
  int left = 0;
  for (int i = 0; i < 60 && streamCount() > 0; ++i) {
    render(50, i == 2 ? &left : nullptr);
    updateSound();
  }
  EXPECT_GT(left, 1000) << "the stream sounded";
  EXPECT_EQ(streamCount(), 0) << "a one-second stream ended within three seconds";
  ASSERT_TRUE(openStream("long.wav", true, 2048));
  for (int i = 0; i < 60; ++i) {
    render(50);
    updateSound();
  }
  EXPECT_EQ(streamCount(), 1) << "a looping stream never ends by itself";
  closeAllStreams();
  EXPECT_EQ(streamCount(), 0);
}
