// Positional sound on the device's 3D sources: a positional sample's channel is placed in camera space
// by the device, starts at its first placement, takes its velocity from its last move and its volume
// from the offsets alone; other samples, and every sample with the 3D sources turned off, keep the
// program's own volume and pan.
#include "tests/sound/sound_fixture.h"

#include "core/sound/sound_internal.h"
#include "tools/formats/wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {
class Sound3DChannels : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    gOffer3DSources = true;
    sound_3d_unit = 0.01f;
    sound_3d_min_distance = 10.0f;
    sound_3d_max_distance = 60.0f;
    doppler_scale = 0.5f;
    startSound();
    if (!soundDevice()->has3DSources()) GTEST_SKIP() << "the loopback renderer has no 3D sources";
    loadTestSample(SND_FAN, 22050, 16, 22050);  // positional
    loadPlainSample(SND_CLICK);
    // Looking along +y from (1000, 1000), level.
    listener_.vx = 1000, listener_.vy = 1000, listener_.vz = -500;
    listener_.ex = 1000, listener_.ey = 1000, listener_.ez = -1500;
    listener_.cr = 1, listener_.sr = 0, listener_.ct = 1, listener_.st = 0;
    setSoundListener(listener_);
  }
  void TearDown() override {
    gOffer3DSources = false;
    sound_3d_unit = sound_3d_min_distance = sound_3d_max_distance = doppler_scale = 0.0f;
    gWorldSoundsMuted = 0;
    gSoundFxAttenuation = 0;
    SoundTest::TearDown();
  }
  void loadPlainSample(int id) {
    std::vector<float> pcm(2000, 0.3f);
    const std::vector<uint8_t> wav = makeWavMono(pcm, 22050, 8);
    dir_->write("plain.wav", std::string(wav.begin(), wav.end()));
    ASSERT_EQ(loadSample(id, "plain.wav", 1, true, false), SAMPLE_OK);
  }
  // The camera space of the rule: side from the view point, height and depth with the height unchanged.
  std::array<float, 3> expected(const float p[3]) const {
    const SoundListener& l = listener_;
    const float qx = p[0] - l.vx, qy = p[1] - l.vy, a = l.sr * qx + l.cr * qy, side = l.cr * qx - l.sr * qy;
    return {-side * 0.01f, (l.ct * a - l.st * p[2]) * 0.01f, (l.st * a + l.ct * p[2] - l.vz) * 0.01f};
  }
  uint32_t onlyVoice(const std::map<uint32_t, std::vector<std::array<float, 3>>>& m) const {
    return m.size() == 1 ? m.begin()->first : 0;
  }
  SoundListener listener_;
};

TEST_F(Sound3DChannels, APositionalChannelIsPlacedByTheDeviceAndStartsOncePlaced) {
  const float fan[3] = {1300, 1800, -40};
  gSoundFxAttenuation = -300;
  const SoundHandle h = playSampleAt(SND_FAN, -200, fan, 1, 1.0f, 0, 0, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(gDeviceLog.byName["make3D"], 1);
  EXPECT_EQ(gDeviceLog.byName["setPan"], 0);
  const uint32_t voice = onlyVoice(gDeviceLog.positions3D);
  ASSERT_NE(voice, 0u);
  const std::array<float, 3> want = expected(fan);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(gDeviceLog.positions3D[voice].back()[k], want[k], 1e-4f) << k;
  // The volume is the offsets alone, however far the sound is; it starts looping after its placement.
  EXPECT_EQ(gDeviceLog.volumes[voice].back(), -500);
  ASSERT_FALSE(gDeviceLog.events.empty());
  EXPECT_EQ(gDeviceLog.events.back().substr(0, 5), "play ");
  EXPECT_NE(gDeviceLog.events.back().find(" loop"), std::string::npos);
  EXPECT_TRUE(soundDevice()->isPlaying(voice));
  // A move: the next update places it anew, with the move as its velocity (times doppler_scale).
  const float moved[3] = {1500, 1700, -40};
  moveChannel(h, moved);
  updateSound();
  const std::array<float, 3> now = expected(moved);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(gDeviceLog.positions3D[voice].back()[k], now[k], 1e-4f) << k;
    EXPECT_NEAR(gDeviceLog.velocities3D[voice].back()[k], 0.5f * (now[k] - want[k]) / 0.01f, 1e-2f) << k;
  }
  // Muted world sounds: silent, still placed.
  gWorldSoundsMuted = 1;
  updateSound();
  EXPECT_EQ(gDeviceLog.volumes[voice].back(), -10000);
  EXPECT_EQ(activeChannelCount(), 1);
  stopChannel(h);
  EXPECT_EQ(activeChannelCount(), 0);
}

// A one-shot on a 3D source ends when the device has played it to its end.
TEST_F(Sound3DChannels, AOneShotEndsWhenItsSourceHasPlayedItOut) {
  const float fan[3] = {1000, 1200, 0};
  ASSERT_NE(playSampleAt(SND_FAN, 0, fan, 0, 1.0f, 0, 0, 0), 0u);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 1);
  render(1200);  // the sample lasts one second
  updateSound();
  EXPECT_EQ(activeChannelCount(), 0);
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
}

// Samples that are not positional, and every sample on a device without 3D sources, use the volume and
// pan; disable_ds3d, which only stands in adjust.ini, leaves a device's 3D sources in use.
TEST_F(Sound3DChannels, OtherSamplesAndADeviceWithout3DSourcesKeepTheProgramsOwnMix) {
  const float where[3] = {1300, 1800, -40};
  ASSERT_NE(playSampleAt(SND_CLICK, 0, where, 0, 1.0f, 0, 0, 0), 0u);
  EXPECT_EQ(gDeviceLog.byName["make3D"], 0);
  EXPECT_EQ(gDeviceLog.byName["setPan"], 1);
  shutdownSound();
  gDeviceLog = DeviceLog{};
  disable_ds3d = 1;
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 22050);
  ASSERT_NE(playSampleAt(SND_FAN, 0, where, 1, 1.0f, 0, 0, 0), 0u);
  EXPECT_EQ(gDeviceLog.byName["make3D"], 1);
  disable_ds3d = 0;
  shutdownSound();
  gDeviceLog = DeviceLog{};
  gOffer3DSources = false;
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 22050);
  ASSERT_NE(playSampleAt(SND_FAN, 0, where, 1, 1.0f, 0, 0, 0), 0u);
  EXPECT_EQ(gDeviceLog.byName["make3D"], 0);
  EXPECT_EQ(gDeviceLog.byName["setPosition3D"], 0);
  EXPECT_EQ(gDeviceLog.byName["setPan"], 1);
}
}  // namespace
