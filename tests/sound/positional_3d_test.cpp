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
  // The camera space of the rule: side from the view point (right of the picture is +x, as the device
  // takes it), height and depth with the height unchanged.
  std::array<float, 3> expected(const float p[3]) const {
    const SoundListener& l = listener_;
    const float qx = p[0] - l.vx, qy = p[1] - l.vy, a = l.sr * qx + l.cr * qy, side = l.cr * qx - l.sr * qy;
    return {side * 0.01f, (l.ct * a - l.st * p[2]) * 0.01f, (l.st * a + l.ct * p[2] - l.vz) * 0.01f};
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

// A channel started without a position keeps where its channel's last sound was: its first move is
// measured from there, not from the world's origin.
TEST_F(Sound3DChannels, ANewSoundsFirstMoveIsMeasuredFromItsChannelsLastPosition) {
  const float first[3] = {1300, 1800, -40};
  const SoundHandle h1 = playSampleAt(SND_FAN, -200, first, 1, 1.0f, 0, 0, 0);
  ASSERT_NE(h1, 0u);
  stopChannel(h1);
  const SoundHandle h2 = startChannel(SND_FAN, -200, 1, 1.0f, 0, 0, 0, 1.0f);
  ASSERT_NE(h2, 0u);
  const float moved[3] = {1500, 1700, -40};
  moveChannel(h2, moved);
  updateSound();
  ASSERT_FALSE(gDeviceLog.velocities3D.empty());
  const uint32_t voice = gDeviceLog.velocities3D.rbegin()->first;  // the newer copy
  const std::array<float, 3> was = expected(first), now = expected(moved);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(gDeviceLog.velocities3D[voice].back()[k], 0.5f * (now[k] - was[k]) / 0.01f, 1e-2f) << k;
  stopChannel(h2);
}

// A sound right of the picture is heard on the right on the 3D sources, as the program's own pan puts it,
// and one on the left on the left: rendered through OpenAL Soft's loopback device.
TEST_F(Sound3DChannels, ASoundIsHeardOnTheSideOfThePictureItStandsOnAsThePanPutsIt) {
  const struct {
    const char* name;
    float where[3];
    bool right;
  } cases[] = {{"right of the picture", {1600, 1100, -40}, true}, {"left of the picture", {400, 1100, -40}, false}};
  for (const bool threeD : {true, false}) {
    // Each path from a fresh start: the device's 3D sources are taken up at the start or not at all.
    shutdownSound();
    gOffer3DSources = threeD;
    sound_pan_level = 10000;
    startSound();
    loadTestSample(SND_FAN, 22050, 16, 22050, 0.8f);
    setSoundListener(listener_);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(threeD ? "3D sources, " : "pan, ") + c.name);
      const SoundHandle h = playSampleAt(SND_FAN, 0, c.where, 1, 0.0f, 0, 0, 0);
      ASSERT_NE(h, 0u);
      EXPECT_EQ(gDeviceLog.byName["make3D"] > 0, threeD);
      // The mixer takes a source's settings at its next update: the first 100 ms are not measured.
      render(100);
      int left = 0, right = 0;
      render(100, &left, &right);
      ASSERT_GT(std::max(left, right), 1000);
      if (c.right) EXPECT_GT(right, left + left / 4) << "left " << left << ", right " << right;
      else EXPECT_GT(left, right + right / 4) << "left " << left << ", right " << right;
      stopChannel(h);
      gDeviceLog = DeviceLog{};
    }
  }
}

// A looping sound on a 3D source that finds every source of the device taken waits for one, as a silent
// channel of the pan path does: when others stop, it gets a source and is heard.
TEST_F(Sound3DChannels, LoopingSoundsBeyondTheDevicesSourcesStartWhenSourcesComeFree) {
  const float fan[3] = {1100, 1200, -40};
  std::vector<SoundHandle> handles;
  for (int i = 0; i < 400; ++i) {
    handles.push_back(playSampleAt(SND_FAN, 0, fan, 1, 1.0f, 0, 0, 0));
    ASSERT_NE(handles.back(), 0u) << i;
  }
  updateSound();
  EXPECT_EQ(activeChannelCount(), 400);
  const uint32_t sources = soundCounters().audibleChannels;
  ASSERT_GT(sources, 200u) << "the device has fewer sources than this test counts on";
  ASSERT_LT(sources, 400u) << "the device has a source for every sound: nothing waits";
  for (int i = 0; i < 200; ++i) stopChannel(handles[i]);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 200);
  EXPECT_EQ(soundCounters().audibleChannels, 200u);
  int playing = 0;
  for (const auto& [voice, list] : gDeviceLog.positions3D) playing += soundDevice()->isPlaying(voice) ? 1 : 0;
  EXPECT_EQ(playing, 200);
  for (int i = 200; i < 400; ++i) stopChannel(handles[i]);
  EXPECT_EQ(activeChannelCount(), 0);
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
}

// A one-shot that waits for a source keeps its place by the clock: given a source, it plays from where it
// would be by then; still waiting at its end, it is over.
TEST_F(Sound3DChannels, AOneShotWaitingForASourceKeepsItsPlaceByTheClock) {
  const float fan[3] = {1000, 1200, 0};
  gDeviceLog.failPlay = true;  // as when every source of the device is taken
  const SoundHandle first = playSampleAt(SND_FAN, 0, fan, 0, 1.0f, 0, 0, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
  advance(300);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 1);
  gDeviceLog.failPlay = false;
  advance(100);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 1u);
  const uint32_t voice = onlyVoice(gDeviceLog.positions3D);
  ASSERT_NE(voice, 0u);
  // 22050 16-bit samples a second, 45158 bytes a millisecond x 1024: refused again at 300 ms, at
  // (300 x 45158) >> 10 = 13229, even: 13228; given a source 100 ms later, 13228 + 4409 = 17637, even: 17636.
  EXPECT_EQ(gDeviceLog.positionsSet[voice], (std::vector<uint32_t>{13228, 17636}));
  EXPECT_TRUE(soundDevice()->isPlaying(voice));
  stopChannel(first);

  // The sample lasts one second: still without a source after it, the sound has ended.
  gDeviceLog.failPlay = true;
  ASSERT_NE(playSampleAt(SND_FAN, 0, fan, 0, 1.0f, 0, 0, 0), 0u);
  EXPECT_EQ(activeChannelCount(), 1);
  advance(1000);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 0);
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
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
