// The recording device and the sound tests' common start.
#include "tests/sound/sound_fixture.h"

#include "core/startup.h"
#include "core/sound/sound_internal.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/formats/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

// Zeroed at the start of each test by SetUp.
DeviceLog gDeviceLog;
bool gOffer3DSources = false;
int32_t RecordingDevice::lastMusicVolume = 1;
// Read by testClock as the platform clock; it starts each test at 1000 and moves only through
// advance.
uint32_t SoundTest::gNow = 1000;

namespace {
// Counts every open attempt, including ones refused by failOpen, and wraps the loopback device so
// render can pull its mixed output.
std::unique_ptr<SoundDevice> openRecording(SoundBackend) {
  ++gDeviceLog.opens;
  if (gDeviceLog.failOpen) return nullptr;
  auto inner = platOpenSoundDeviceDirect(SoundBackend::Loopback);
  if (!inner) return nullptr;
  return std::make_unique<RecordingDevice>(std::move(inner));
}
uint32_t testClock() { return SoundTest::gNow; }
}  // namespace

void SoundTest::SetUp() {
  // The log and the static values are reset before the opener is installed, so a test's counts
  // start at zero.
  gDeviceLog = DeviceLog{};
  RecordingDevice::lastMusicVolume = 1;
  gNow = 1000;
  platSetClock(testClock);
  platSetSoundDeviceOpener(openRecording);
  resetSoundForTests();
  resetStartupStateForTests();
  platClearInput();
  dir_ = std::make_unique<ScopedTempDir>();
  // Neutral adjustables: no distance attenuation, no pan, stop/start only at -100 dB.
  sound_attenuation = 0;
  sound_pan_level = 0;
  reverse_stereo = 0;
  sound_fx_volume = 0;
  sound_start_volume = 0;
  sound_stop_volume = 0;
  // The program's own volume and pan; the 3D sources' tests offer the device's 3D sources.
  gOffer3DSources = false;
}

void SoundTest::TearDown() {
  // Sound state is reset while the recording opener and clock are still installed; the temporary
  // directory goes last.
  resetSoundForTests();
  resetStartupStateForTests();
  platSetSoundDeviceOpener(nullptr);
  platSetClock(nullptr);
  platClearInput();
  dir_.reset();
}

void SoundTest::startSound() {
  ASSERT_EQ(InitSound(0, 44100, 8), 0);
  ASSERT_EQ(InitSampleManager(8, 255), 0);
}

void SoundTest::loadTestSample(int id, uint32_t rate, int bits, uint32_t samples, float level) {
  std::vector<float> pcm(samples);
  // A sine stepping 0.3 radians a sample, scaled by level.
  for (uint32_t i = 0; i < samples; ++i) pcm[i] = level * std::sin(static_cast<float>(i) * 0.3f);
  std::vector<uint8_t> wav = makeWavMono(pcm, rate, bits);
  std::string name = "s" + std::to_string(id) + ".wav";
  dir_->write(name, std::string(wav.begin(), wav.end()));
  ASSERT_EQ(loadSample(id, name.c_str(), 1, false, true), SAMPLE_OK);
}

void SoundTest::render(int ms, int* peakLeft, int* peakRight) {
  // At 44100 Hz, 50 ms gives 44100*50/1000 = 2205 frames, or 4410 interleaved left/right values.
  int frames = 44100 * ms / 1000;
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  ASSERT_TRUE(soundDevice()->renderLoopback(out.data(), frames));
  int l = 0, r = 0;
  for (int i = 0; i < frames; ++i) {
    // Casting to int before abs keeps -32768 representable, so the peak can reach 32768.
    l = std::max(l, std::abs(static_cast<int>(out[2 * i])));
    r = std::max(r, std::abs(static_cast<int>(out[2 * i + 1])));
  }
  if (peakLeft) *peakLeft = l;
  if (peakRight) *peakRight = r;
}

// Moves only the injected clock; nothing is rendered.
void SoundTest::advance(uint32_t ms) { gNow += ms; }
