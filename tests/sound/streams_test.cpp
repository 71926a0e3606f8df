// Streamed sound: halves refilled from the file, silence after the data, loops without a gap.
#include "tests/sound/sound_fixture.h"

#include "core/sound/streams.h"
#include "tools/formats/wav_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

namespace {
// A device whose streaming rings play by a clock the test moves: every byte that passes the play
// position is appended to what was heard. A ring that no longer loops plays to its end and stops.
// Writes can be refused, as a buffer that cannot be locked.
class ClockDevice : public SoundDevice {
 public:
  struct Voice {
    uint32_t buffer = 0;
    bool playing = false, looping = false;
    uint64_t played = 0;  // bytes since the start, over all rounds
  };
  static ClockDevice* current;
  static bool refuseWrites;
  std::vector<std::vector<uint8_t>> rings;
  std::vector<Voice> voices;
  std::vector<uint8_t> heard;

  ClockDevice() { current = this; }
  ~ClockDevice() override { current = nullptr; }
  // Plays n bytes of every playing voice.
  void advance(uint32_t n) {
    for (Voice& v : voices) {
      const std::vector<uint8_t>& ring = rings[v.buffer - 1];
      for (uint32_t i = 0; i < n && v.playing; ++i) {
        heard.push_back(ring[v.played % ring.size()]);
        ++v.played;
        if (!v.looping && v.played % ring.size() == 0) v.playing = false;
      }
    }
  }
  const char* name() const override { return "clock"; }
  uint32_t createBuffer(const void*, uint32_t, uint32_t, int) override { return 0; }
  uint32_t createStreamBuffer(uint32_t bytes, uint32_t, int bits) override {
    rings.emplace_back(bytes, bits == 8 ? 128 : 0);
    return static_cast<uint32_t>(rings.size());
  }
  bool writeBuffer(uint32_t b, uint32_t offset, const void* pcm, uint32_t bytes) override {
    if (refuseWrites || b == 0 || b > rings.size() || offset + bytes > rings[b - 1].size()) return false;
    std::memcpy(rings[b - 1].data() + offset, pcm, bytes);
    return true;
  }
  void releaseBuffer(uint32_t) override {}
  uint32_t bufferBytes(uint32_t b) override { return b && b <= rings.size() ? static_cast<uint32_t>(rings[b - 1].size()) : 0; }
  uint32_t createVoice(uint32_t b) override {
    voices.push_back(Voice{b});
    return static_cast<uint32_t>(voices.size());
  }
  void releaseVoice(uint32_t v) override { voices[v - 1].playing = false; }
  bool play(uint32_t v, bool loop) override {
    voices[v - 1].playing = true;
    voices[v - 1].looping = loop;
    return true;
  }
  void setLooping(uint32_t v, bool loop) override { voices[v - 1].looping = loop; }
  void stop(uint32_t v) override { voices[v - 1].playing = false; }
  bool isPlaying(uint32_t v) override { return voices[v - 1].playing; }
  uint32_t position(uint32_t v) override {
    const Voice& voice = voices[v - 1];
    return static_cast<uint32_t>(voice.played % rings[voice.buffer - 1].size());
  }
  void setPosition(uint32_t, uint32_t) override {}
  void setVolume(uint32_t, int32_t) override {}
  void setPan(uint32_t, int32_t) override {}
  void setFrequency(uint32_t, uint32_t) override {}
  bool musicPlay(std::vector<uint8_t>, std::string*) override { return false; }
  void musicStop() override {}
  void musicSetVolume(int32_t) override {}
  bool musicPlaying() override { return false; }
};
ClockDevice* ClockDevice::current = nullptr;
bool ClockDevice::refuseWrites = false;

std::unique_ptr<SoundDevice> openClockDevice(SoundBackend) { return std::make_unique<ClockDevice>(); }

class ClockedStreams : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ClockDevice::refuseWrites = false;
    platSetSoundDeviceOpener(openClockDevice);
    startSound();
  }
  void TearDown() override {
    closeAllStreams();
    ClockDevice::refuseWrites = false;
    SoundTest::TearDown();
  }
  // A WAV file of `bytes` bytes of sound data at 8000 Hz, each byte (or sample) different from silence.
  std::string wavFile(uint32_t bytes, int bits) {
    const uint32_t samples = bits == 8 ? bytes : bytes / 2;
    std::vector<float> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = (i % 2 ? 0.25f : 0.5f);
    std::vector<uint8_t> wav = makeWavMono(pcm, 8000, bits);
    const std::string name = "s" + std::to_string(bytes) + "_" + std::to_string(bits) + ".wav";
    dir_->write(name, std::string(wav.begin(), wav.end()));
    data = std::vector<uint8_t>(wav.end() - bytes, wav.end());
    return name;
  }
  std::vector<uint8_t> data;
};
}  // namespace

// Played by the clock, a stream is heard as its data then silence, whatever the data's length against
// the ring, and it ends within one ring length of the data's end.
TEST_F(ClockedStreams, HalvesRefillInTurnAndTheStreamEndsWithinARingOfItsData) {
  const struct {
    uint32_t bytes, ring;
    int bits;
  } cases[] = {
      {496, 4000, 8},     // 62 ms in a 500 ms ring: all of it in the first fill
      {3000, 4000, 8},    // into the second half
      {6000, 4000, 8},    // one and a half rings: ends on a half's edge
      {10002, 4000, 8},   // ends inside a half, three rounds in
      {8000, 4000, 16},   // silence of 16-bit sound is 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes in a ring of " << c.ring << ", " << c.bits << "-bit");
    const std::string file = wavFile(c.bytes, c.bits);
    ClockDevice* dev = ClockDevice::current;
    ASSERT_NE(dev, nullptr);
    dev->heard.clear();
    ASSERT_TRUE(openStream(file.c_str(), false, c.ring));
    ASSERT_EQ(streamCount(), 1);
    // Updates every 80 bytes (10 ms of 8-bit sound), well inside a half.
    for (int i = 0; i < 1000 && streamCount() > 0; ++i) {
      dev->advance(80);
      updateStreams();
    }
    ASSERT_EQ(streamCount(), 0) << "the stream ended and was removed";
    ASSERT_GE(dev->heard.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), dev->heard.begin())) << "the data in order, once";
    const uint8_t quiet = c.bits == 8 ? 128 : 0;
    EXPECT_TRUE(std::all_of(dev->heard.begin() + data.size(), dev->heard.end(), [&](uint8_t b) { return b == quiet; }));
    EXPECT_LE(dev->heard.size() - data.size(), c.ring) << "heard " << dev->heard.size();
    EXPECT_EQ(dev->heard.size() % c.ring, 0u) << "a ring that stops plays to its end";
  }
}

// A write the device refuses uses up no data: the next refill writes what the refused one would have.
TEST_F(ClockedStreams, ARefusedWriteLeavesTheDataForTheNextRefill) {
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping ? "looping" : "once");
    SoundStream s = makeStream({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8, 16, looping);
    ASSERT_NE(s.buffer, 0u);
    // A looping stream is past its end once, so the refused refill would have started a new pass.
    EXPECT_EQ(fillStreamHalf(s, 8, 0), 0);
    ClockDevice::refuseWrites = true;
    const uint32_t before = s.remaining;
    EXPECT_EQ(fillStreamHalf(s, 8, 12), 0) << "refused, across the ring's end";
    EXPECT_EQ(s.remaining, before);
    EXPECT_EQ(fillStreamHalf(s, 8, 8), 0);
    EXPECT_EQ(s.remaining, before);
    ClockDevice::refuseWrites = false;
    EXPECT_EQ(fillStreamHalf(s, 8, 8), looping ? 0 : 1);
    const std::vector<uint8_t>& ring = ClockDevice::current->rings[s.buffer - 1];
    const std::vector<uint8_t> expected =
        looping ? std::vector<uint8_t>{9, 10, 1, 2, 3, 4, 5, 6} : std::vector<uint8_t>{9, 10, 128, 128, 128, 128, 128, 128};
    EXPECT_EQ(std::vector<uint8_t>(ring.begin() + 8, ring.end()), expected);
    std::fclose(s.file);
  }
}

// A looping stream plays on round its data for ever: a refill that ends exactly at the end of the data
// only ends a pass. One with no data at all fills its ring with silence instead of reading for ever.
TEST_F(ClockedStreams, ALoopingStreamNeverEndsAndOneWithoutDataPlaysSilence) {
  ClockDevice* dev = ClockDevice::current;
  ASSERT_NE(dev, nullptr);
  auto playFor = [&](const std::string& file, int updates) {
    dev->heard.clear();
    if (!openStream(file.c_str(), true, 1024)) return false;
    for (int i = 0; i < updates; ++i) {
      dev->advance(80);
      updateStreams();
    }
    return true;
  };
  ASSERT_TRUE(playFor(wavFile(512, 8), 100));  // the data fills exactly one half of the ring
  EXPECT_EQ(streamCount(), 1);
  ASSERT_GE(dev->heard.size(), 8 * data.size());
  for (size_t at = 0; at + data.size() <= dev->heard.size(); at += data.size())
    EXPECT_TRUE(std::equal(data.begin(), data.end(), dev->heard.begin() + static_cast<long>(at))) << "pass at " << at;
  closeAllStreams();

  ASSERT_TRUE(playFor(wavFile(0, 8), 20));
  EXPECT_EQ(streamCount(), 1);
  ASSERT_FALSE(dev->heard.empty());
  EXPECT_TRUE(std::all_of(dev->heard.begin(), dev->heard.end(), [](uint8_t b) { return b == 128; }));
}
