// The generated sample data: every game sample loads through the reader, both music tracks decode, and
// the weather's samples are heard when it plays them.
#include "tests/sound/sound_fixture.h"

#include "battlefield/weather.h"
#include "core/image_reader.h"
#include "core/sound/sound_internal.h"
#include "core/vfs.h"
#include "platform/audio_decoder.h"
#include "robots/free_object.h"
#include "tools/formats/wav_writer.h"

#include <cmath>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include "tests/support/test_paths.h"

namespace {
// Enters the generated data directory, with its packs mounted, for the length of a test.
struct InDataDir {
  InDataDir() {
    char here[4096];
    previous = getcwd(here, sizeof here) ? here : ".";
    ok = chdir((std::string(KV_BUILD_DIR) + "/DATA").c_str()) == 0;
    shutdownPackFiles();
    loadPackList();
  }
  ~InDataDir() {
    shutdownPackFiles();
    mountNoPacks();
    if (chdir(previous.c_str()) != 0) std::perror("chdir");
  }
  std::string previous;
  bool ok;
};
}  // namespace

// This build (the software one, which shows no weather) loads 65 of the table's samples: not the
// thunder and the wind. Those load as the hardware builds' table loads them.
TEST_F(SoundTest, EveryGeneratedGameSampleLoads) {
  InDataDir data;
  ASSERT_TRUE(data.ok);
  startSound();
  loadGameSamples();
  EXPECT_EQ(gDeviceLog.byName["createBuffer"], 65);
  int weatherOnly = 0;
  for (const GameSampleInfo& s : gGameSamples) {
    if (!isWeatherOnlySample(s.id)) continue;
    ++weatherOnly;
    EXPECT_FALSE(sound_state::slots[s.id].loaded) << s.name;
    EXPECT_EQ(loadSample(s.id, s.file, 1, true, false), SAMPLE_OK) << s.name;
  }
  EXPECT_EQ(weatherOnly, 3);
  int eight = 0, sixteen = 0;
  for (const GameSampleInfo& s : gGameSamples) {
    const SampleSlot& slot = sound_state::slots[s.id];
    EXPECT_TRUE(slot.loaded) << s.name;
    EXPECT_GT(slot.length, 100u) << s.name;
    EXPECT_NE(sound_state::sampleBuffers[s.id], 0u) << s.name;
    (slot.type == 1 ? eight : sixteen)++;
  }
  EXPECT_GT(eight, 0);
  EXPECT_GT(sixteen, 0);
}

TEST_F(SoundTest, GeneratedMusicTracksDecode) {
  InDataDir data;
  ASSERT_TRUE(data.ok);
  for (const char* track : {"music\\track02.wav", "music\\track03.wav"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readWholeFile(track, bytes, 64u << 20)) << track;
    std::string error;
    auto decoder = AudioDecoder::open(bytes, 44100, 2, &error);
    ASSERT_TRUE(decoder) << track << ": " << error;
    std::vector<int16_t> pcm(44100 * 2);
    int frames = 0, peak = 0;
    for (int n; (n = decoder->read(pcm.data(), 44100)) > 0;) {
      frames += n;
      for (int i = 0; i < n * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    }
    EXPECT_GT(frames, 44100 * 5) << track << " lasts more than five seconds";
    EXPECT_LT(frames, 44100 * 30) << track << " is short";
    EXPECT_GT(peak, 3000) << track << " is audible";
    EXPECT_LT(peak, 32767) << track << " does not clip";
  }
}

TEST(AudioDecoder, RefusesWhatIsNotSoundAndResamplesWhatIs) {
  std::string error;
  EXPECT_FALSE(AudioDecoder::open({}, 44100, 2, &error));
  EXPECT_FALSE(error.empty());
  std::vector<uint8_t> text(1000, 'z');
  EXPECT_FALSE(AudioDecoder::open(text, 44100, 2, &error));
  // One second at 11025 Hz comes out as one second at 44100 Hz, the same on both sides.
  std::vector<float> tone(11025);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.2f);
  auto decoder = AudioDecoder::open(makeWavMono(tone, 11025, 8), 44100, 2, &error);
  ASSERT_TRUE(decoder) << error;
  std::vector<int16_t> pcm(2 * 50000);
  int frames = 0;
  bool same = true;
  for (int n; (n = decoder->read(pcm.data(), 50000)) > 0;) {
    for (int i = 0; i < n; ++i) same = same && pcm[2 * i] == pcm[2 * i + 1];
    frames += n;
  }
  EXPECT_NEAR(frames, 44100, 64);
  EXPECT_TRUE(same);
}

// The hardware builds' storm thunder and snow wind gust play their generated samples, at their volumes,
// audibly (loaded here as those builds' sample table loads them).
TEST_F(SoundTest, ThunderAndWindGustsAreHeard) {
  InDataDir data;
  ASSERT_TRUE(data.ok);
  startSound();
  loadGameSamples();
  for (const GameSampleInfo& s : gGameSamples) {
    if (isWeatherOnlySample(s.id)) {
      ASSERT_EQ(loadSample(s.id, s.file, 1, true, false), SAMPLE_OK) << s.name;
    }
  }
  resetWeather();
  thunder_volume = -300;
  wind_volume = -800;
  gWind = WindState{};
  const int32_t fx = sound_fx_volume + gSoundFxAttenuation;
  struct Case {
    const char* what;
    void (*start)();
    std::vector<int> ids;
    int32_t volume;
  };
  const Case cases[] = {{"thunder", startStorm, {SND_THUNDER1, SND_THUNDER2}, thunder_volume},
                        {"wind gust", startWindGust, {SND_WIND}, wind_volume}};
  for (const Case& c : cases) {
    const int plays = gDeviceLog.byName["play"];
    c.start();
    EXPECT_EQ(gDeviceLog.byName["play"], plays + 1) << c.what;
    int heard = 0;
    for (int id : c.ids) {
      const std::vector<int32_t>& v = gDeviceLog.volumes[sound_state::sampleVoices[id]];
      if (!v.empty() && v.back() == clampVolume(int64_t{c.volume} + fx)) ++heard;
    }
    EXPECT_EQ(heard, 1) << c.what;
    int left = 0, right = 0;
    render(150, &left, &right);
    EXPECT_GT(left + right, 200) << c.what;
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  resetWeather();
}
