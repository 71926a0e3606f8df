// Positional sound: volume and pan along a camera path, silence and resume by time, muting.
#include "tests/sound/sound_fixture.h"

#include "core/sound/sound_internal.h"
#include "logic/flying_mine.h"
#include "robots/legs.h"
#include "robots/robot.h"

#include <cmath>

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace positional_test {

namespace {
SoundHandle startAt(int id, uint8_t loop, const float* where, int volumeOffset = 0) {
  return playSampleAt(id, volumeOffset, where, loop, sound_attenuation, sound_start_volume, sound_stop_volume, 0);
}

SoundListener cameraAt(float x, float y, float height, int rotation, int tilt) {
  double r = rotation * 2 * M_PI / 256, t = tilt * 2 * M_PI / 256;
  SoundListener l;
  l.vx = x;
  l.vy = y;
  l.vz = 0;
  l.ex = x;
  l.ey = y;
  l.ez = -height;
  l.cr = static_cast<float>(std::cos(r));
  l.sr = static_cast<float>(std::sin(r));
  l.ct = static_cast<float>(std::cos(t));
  l.st = static_cast<float>(std::sin(t));
  return l;
}

// The model worked out with doubles and a true square root.
void expected(const SoundListener& l, const float* p, double att, double panLevel, int* volume, double* pan) {
  double dx = p[0] - l.vx, dy = p[1] - l.vy, dz = p[2] - l.vz;
  double d2 = std::max(0.0, dx * dx + dy * dy + dz * dz);
  double v = 200 - std::nearbyint(0.00015 * att * d2);
  *volume = static_cast<int>(std::clamp(v, -10000.0, 0.0));
  double px = p[0] - l.ex, py = p[1] - l.ey, pz = p[2] - l.ez;
  double a = l.sr * px + l.cr * py;
  double side = l.cr * px - l.sr * py;
  double up = l.ct * a - l.st * pz;
  double depth = l.st * a + l.ct * pz;
  *pan = panLevel * side / std::sqrt(side * side + up * up + depth * depth);
}
}  // namespace

TEST_F(SoundTest, VolumeAndPanFollowAScriptedCameraPath) {
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 22050);
  sound_attenuation = 1.0f;
  sound_pan_level = 2500;
  sound_stop_volume = 0;  // never silence: every frame's numbers reach the device
  const float fan[3] = {4100, 3900, -50};
  struct Step {
    float x, y, height;
    int rotation, tilt;
  } path[] = {{4000, 4000, 1750, 0, 20},  {3000, 4000, 1750, 0, 20}, {3000, 4000, 1750, 64, 20},
              {5000, 2000, 1200, 128, 30}, {4100, 3900, 800, 192, 10}, {9000, 9000, 1750, 0, 20}};
  setSoundListener(cameraAt(path[0].x, path[0].y, path[0].height, path[0].rotation, path[0].tilt));
  SoundHandle h = startAt(SND_FAN, 1, fan);
  ASSERT_NE(h, 0u);
  uint32_t voice = 0;
  for (auto& [v, list] : gDeviceLog.pans) voice = v;
  ASSERT_NE(voice, 0u);
  for (const Step& s : path) {
    SoundListener l = cameraAt(s.x, s.y, s.height, s.rotation, s.tilt);
    setSoundListener(l);
    updateSound();
    int volume;
    double pan;
    expected(l, fan, 1.0, 2500, &volume, &pan);
    EXPECT_EQ(gDeviceLog.volumes[voice].back(), volume) << s.x << "," << s.y;
    EXPECT_NEAR(gDeviceLog.pans[voice].back(), pan, 1.0) << s.x << "," << s.y;
  }
}

TEST_F(SoundTest, PanSideAndMutingCases) {
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 22050);
  sound_pan_level = 2500;
  sound_stop_volume = 0;
  setSoundListener(cameraAt(0, 0, 1000, 0, 0));
  const float right[3] = {1000, 0, 0};
  struct Case {
    int reverse;
    float level;
    int sign;  // of the pan
  } cases[] = {{0, 2500, 1}, {1, 2500, -1}, {0, 0, 0}};
  for (const Case& c : cases) {
    reverse_stereo = c.reverse;
    sound_pan_level = c.level;
    VolumePan vp = computeVolumePan(right, 1.0f, 0, 1.0f);
    EXPECT_EQ((vp.pan > 0) - (vp.pan < 0), c.sign) << c.reverse << " " << c.level;
  }
  // A sound at the view point is at full volume (200 becomes 0); attenuation 0 is full volume anywhere.
  const float atView[3] = {0, 0, 0};
  EXPECT_EQ(computeVolumePan(atView, 1.0f, 0, 1.0f).volume, 0);
  const float far[3] = {90000, 90000, 0};
  EXPECT_EQ(computeVolumePan(far, 0.0f, 0, 1.0f).volume, 0);
  EXPECT_LT(computeVolumePan(far, 1.0f, 0, 1.0f).volume, -10000);
  gWorldSoundsMuted = 1;
  VolumePan muted = computeVolumePan(right, 1.0f, 0, 1.0f);
  EXPECT_EQ(muted.volume, -10000);
  EXPECT_EQ(muted.pan, 0);
}

// The distance term is worked out in double precision from the float distance, as the constant 0.00015
// is written: at these distances a float product lands just above the half and rounds one step louder.
TEST_F(SoundTest, TheDistanceTermRoundsInDoublePrecision) {
  setSoundListener(cameraAt(0, 0, 1000, 0, 0));
  struct Case {
    float x, attenuation;
    int volume;
  } cases[] = {{1500, 1.0f, -137}, {1300, 1.0f, -53}, {900, 1.0f, 0}, {1100, 2.0f, -163}};
  for (const Case& c : cases) {
    const float at[3] = {c.x, 0, 0};
    EXPECT_EQ(computeVolumePan(at, c.attenuation, 0, 1.0f).volume, c.volume) << c.x << " " << c.attenuation;
  }
}

TEST_F(SoundTest, RenderedPanPutsTheSoundOnItsSide) {
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 22050, 0.8f);
  sound_pan_level = 10000;
  setSoundListener(cameraAt(0, 0, 0, 0, 0));
  const float right[3] = {1000, 0, 0};
  ASSERT_NE(startAt(SND_FAN, 1, right), 0u);
  int left = 0, rightPeak = 0;
  render(100, &left, &rightPeak);
  EXPECT_GT(rightPeak, 2 * left);
}

TEST_F(SoundTest, MutedSoundStartsSilentAndResumesAtTheRightPlace) {
  startSound();
  loadTestSample(SND_FAN, 1000, 8, 100000);  // 1000 bytes a second: one byte a millisecond
  sound_stop_volume = 6000;
  sound_start_volume = 6500;
  gWorldSoundsMuted = 1;
  const float here[3] = {0, 0, 0};
  SoundHandle h = startAt(SND_FAN, 1, here);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
  advance(1234);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 0u) << "still muted";
  gWorldSoundsMuted = 0;
  advance(100);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 1u);
  uint32_t voice = 0;
  for (auto& [v, list] : gDeviceLog.positionsSet) voice = v;
  ASSERT_NE(voice, 0u);
  // byte rate 1000 * 1024 / 1000 = 1024: (1334 ms x 1024) >> 10 = 1334 bytes since the start.
  EXPECT_EQ(gDeviceLog.positionsSet[voice].back(), 1334u);
}

// A silent channel that would resume while every device source is taken stays silent at the position it
// was given; its silent time then counts from there, not a second time from when it fell silent.
TEST_F(SoundTest, AResumeWithNoFreeSourceKeepsTheSoundsPlace) {
  startSound();
  loadTestSample(SND_FAN, 1000, 8, 100000);  // one byte a millisecond
  sound_stop_volume = 6000;
  sound_start_volume = 6500;
  gWorldSoundsMuted = 1;
  const float here[3] = {0, 0, 0};
  ASSERT_NE(startAt(SND_FAN, 0, here), 0u);
  gWorldSoundsMuted = 0;
  gDeviceLog.failPlay = true;
  for (int frame = 0; frame < 4; ++frame) {
    advance(100);
    updateSound();
  }
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
  gDeviceLog.failPlay = false;
  advance(100);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 1u);
  uint32_t voice = 0;
  for (auto& [v, list] : gDeviceLog.positionsSet) voice = v;
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(gDeviceLog.positionsSet[voice], (std::vector<uint32_t>{100, 200, 300, 400, 500}));
}

// The first volume and pan of a sound are sent whatever they are: -1 (a hundredth of a decibel below
// full, a hair to the left) is no "nothing sent yet".
// A started sound device with a sample and a listener at the origin for which a sound 100 units to the left
// gets volume -1 and pan -1.
class FirstVolumeTest : public SoundTest {
 protected:
  void startMinusOneSound() {
    startSound();
    loadTestSample(SND_FAN, 1000, 8, 100000);
    sound_attenuation = 1.0f;
    sound_pan_level = 1.0f;
    reverse_stereo = 0;
    sound_stop_volume = 6000;
    setSoundListener(cameraAt(0, 0, 0, 0, 0));
  }
};

TEST_F(FirstVolumeTest, AFirstVolumeAndPanOfMinusOneAreSent) {
  startMinusOneSound();
  // Level with the eye and straight to its left: pan round(1 x -1) = -1; at the view point: volume 0,
  // and the offset -1 makes it -1.
  const float left[3] = {-100, 0, 0};
  ASSERT_NE(playSampleAt(SND_FAN, -1, left, 1, 0.0f, sound_start_volume, sound_stop_volume, 0), 0u);
  ASSERT_EQ(gDeviceLog.volumes.size(), 1u);
  const uint32_t voice = gDeviceLog.volumes.begin()->first;
  EXPECT_EQ(gDeviceLog.volumes[voice].back(), -1);
  ASSERT_FALSE(gDeviceLog.pans[voice].empty());
  EXPECT_EQ(gDeviceLog.pans[voice].back(), -1);
  // Unchanged in the next frame: nothing is sent again.
  const size_t volumesSent = gDeviceLog.volumes[voice].size(), pansSent = gDeviceLog.pans[voice].size();
  advance(10);
  updateSound();
  EXPECT_EQ(gDeviceLog.volumes[voice].size(), volumesSent);
  EXPECT_EQ(gDeviceLog.pans[voice].size(), pansSent);
}

// A channel's first volume and pan that come from a frame's update, not from its start at a place, are sent
// whatever they are too: a hum started without a position (a force field, a tornado, an animated obstacle)
// and a sound that began silent far away and resumes as the camera comes close. Taking a last value of -1
// for "none sent yet" would leave both at the start's -10000 until their volume changed.
TEST_F(FirstVolumeTest, AFirstVolumeAndPanOfMinusOneFromAnUpdateAreSent) {
  const float left[3] = {-100, 0, 0};
  const float far[3] = {-100000, 0, 0};
  struct Case {
    const char* what;
    bool startedAtAPlace;  // through playSampleAt (far away, silent) rather than startChannel
  } cases[] = {{"started without a position", false}, {"resumed from a silent start", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetSoundForTests();
    gDeviceLog = DeviceLog{};
    startMinusOneSound();
    sound_start_volume = 6000;
    SoundHandle h = c.startedAtAPlace
                        ? playSampleAt(SND_FAN, -1, far, 1, 1.0f, sound_start_volume, sound_stop_volume, 0)
                        : startChannel(SND_FAN, -1, 1, 1.0f, sound_start_volume, sound_stop_volume, 0.0f, 1.0f);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(gDeviceLog.volumes.size(), 1u);
    const uint32_t voice = gDeviceLog.volumes.begin()->first;
    ASSERT_EQ(gDeviceLog.volumes[voice], (std::vector<int32_t>{-10000}));  // silent while it starts
    EXPECT_TRUE(gDeviceLog.pans[voice].empty());
    moveChannel(h, left);
    advance(10);
    updateSound();
    // Volume 0 at the view point with the offset -1; pan round(1 x -1) straight to the left.
    EXPECT_EQ(gDeviceLog.volumes[voice].back(), -1);
    ASSERT_EQ(gDeviceLog.pans[voice].size(), 1u);
    EXPECT_EQ(gDeviceLog.pans[voice].back(), -1);
    EXPECT_EQ(soundCounters().audibleChannels, 1u);
  }
}

// The game's positional sounds are heard from no distance offset: a flying mine's launch and its hit
// on a robot 20 units from the view point sound at 200 - 1.5 x 400 = -400 (with an offset of 1 the
// squared distance would be 399 and the sound a little louder).
TEST_F(SoundTest, AFlyingMinesSoundsHaveNoDistanceOffset) {
  startSound();
  loadTestSample(SND_THROWMIN, 1000, 8, 2000);
  loadTestSample(SND_WA_MINE, 1000, 8, 3000);
  sound_attenuation = 10000.0f;
  setSoundListener(cameraAt(0, 0, 0, 0, 0));
  const float start[3] = {20, 0, 0}, target[3] = {500, 0, 0};
  FlyingMine mine(nullptr, 0, start, 0, target);
  mine.StartSound();
  Robot* robot = new Robot(1);
  robot->pos[0] = 0;
  robot->pos[1] = 20;
  robot->pos[2] = 0;
  robot->mine_timer = 0;
  robot->boostered = 0;
  mine.HitTheRobot(robot);
  delete robot;
  std::map<uint32_t, int32_t> byLength;
  for (const auto& [voice, list] : gDeviceLog.volumes)
    byLength[gDeviceLog.bufferBytes[gDeviceLog.voiceBuffer[voice]]] = list.back();
  EXPECT_EQ(byLength[2000], -400);
  EXPECT_EQ(byLength[3000], -400);
}

TEST_F(SoundTest, LoopingSilentPositionWrapsIntoTheSample) {
  startSound();
  loadTestSample(SND_FAN, 1000, 8, 1000);
  sound_stop_volume = 6000;
  sound_start_volume = 6500;
  gWorldSoundsMuted = 1;
  const float here[3] = {0, 0, 0};
  ASSERT_NE(startAt(SND_FAN, 1, here), 0u);
  advance(123456);
  gWorldSoundsMuted = 0;
  updateSound();
  uint32_t voice = 0;
  for (auto& [v, list] : gDeviceLog.positionsSet) voice = v;
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(gDeviceLog.positionsSet[voice].back(), 456u);
  EXPECT_EQ(activeChannelCount(), 1);
}

TEST_F(SoundTest, SilentOneShotEndsWhenItsVirtualPositionPassesLengthLess256) {
  startSound();
  loadTestSample(SND_BOUNCE, 1000, 8, 1000);
  sound_stop_volume = 6000;
  sound_start_volume = 6500;
  gWorldSoundsMuted = 1;
  const float here[3] = {0, 0, 0};
  ASSERT_NE(startAt(SND_BOUNCE, 0, here), 0u);
  advance(743);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 1);
  advance(1);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 0) << "1000-byte one-shot ends at 744";
}

TEST_F(SoundTest, LongSilentOneShotEndsInsteadOfWrapping) {
  // 22050 Hz 16-bit: 45158 bytes a millisecond x 1024; 32-bit arithmetic wraps after about 95 seconds
  // and would bring the sound back at an early position.
  startSound();
  loadTestSample(SND_EXPL_BIG, 22050, 16, 22050 * 2);
  sound_stop_volume = 6000;
  sound_start_volume = 6500;
  gWorldSoundsMuted = 1;
  const float here[3] = {0, 0, 0};
  ASSERT_NE(startAt(SND_EXPL_BIG, 0, here), 0u);
  gWorldSoundsMuted = 0;
  advance(96000);  // ((96000 x 45158) mod 2^32) >> 10 = 39258 bytes: before the end in 32 bits
  updateSound();
  EXPECT_EQ(activeChannelCount(), 0);
  EXPECT_EQ(gDeviceLog.byName["setPosition"], 0);
}

TEST_F(SoundTest, ShortOneShotSilencedEndsToo) {
  // Shorter than 256 bytes: "length - 256" must not wrap round to a huge end.
  startSound();
  loadTestSample(SND_CLICK, 1000, 8, 100);
  sound_stop_volume = 6000;
  sound_start_volume = 6500;
  gWorldSoundsMuted = 1;
  const float here[3] = {0, 0, 0};
  ASSERT_NE(startAt(SND_CLICK, 0, here), 0u);
  advance(10);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 0);
}

TEST_F(SoundTest, FarSoundStopsAndComesBackWhenTheCameraApproaches) {
  startSound();
  loadTestSample(SND_FAN, 1000, 8, 100000);
  sound_attenuation = 1.0f;
  sound_stop_volume = 6000;   // stop at -40 dB
  sound_start_volume = 6500;  // resume above -35 dB
  setSoundListener(cameraAt(0, 0, 0, 0, 0));
  const float fan[3] = {0, 0, 0};
  ASSERT_NE(startAt(SND_FAN, 1, fan), 0u);
  EXPECT_EQ(soundCounters().audibleChannels, 1u);
  // 5500 units away: 200 - round(0.00015 x 30250000) = -4337 <= -4000: stops.
  setSoundListener(cameraAt(5500, 0, 0, 0, 0));
  advance(10);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
  // 5000 units: -3550, above -4000 but not above -3500: stays silent (the hysteresis).
  setSoundListener(cameraAt(5000, 0, 0, 0, 0));
  advance(10);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 0u);
  // 4000 units: -2200: resumes, 30 ms after it fell silent.
  setSoundListener(cameraAt(4000, 0, 0, 0, 0));
  advance(20);
  updateSound();
  EXPECT_EQ(soundCounters().audibleChannels, 1u);
  uint32_t voice = 0;
  for (auto& [v, list] : gDeviceLog.positionsSet) voice = v;
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(gDeviceLog.positionsSet[voice].back(), 30u);
  EXPECT_EQ(gDeviceLog.volumes[voice].back(), -2200);
}

// Positions of no number, or so far that the volume term leaves every integer range, are silent; a pan of
// no number is the middle.
TEST_F(SoundTest, PositionsOfNoNumberAreSilentAndCentred) {
  sound_pan_level = 2500;
  const struct {
    const char* what;
    float position[3];
    bool centred;
  } cases[] = {
      {"infinity and not a number", {INFINITY, NAN, 0}, true},
      {"not a number", {NAN, 0, 0}, true},
      {"far beyond every integer range", {1e18f, 0, 0}, false},
      {"infinitely far", {-INFINITY, 0, 0}, false},
  };
  for (const auto& c : cases) {
    VolumePan vp = computeVolumePan(c.position, 1.0f, 0, 1.0f);
    EXPECT_LE(vp.volume, -10000) << c.what;
    if (c.centred) {
      EXPECT_EQ(vp.pan, 0) << c.what;
    }
    EXPECT_LE(std::abs(vp.pan), 10000) << c.what;
  }
}

// The height between the sound and the view point counts in full in a positional sound's distance,
// whatever its last argument says: the legs' own factor, passed there, changes nothing either.
TEST_F(SoundTest, TheHeightCountsInFullWhateverTheLastArgument) {
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 22050);
  sound_stop_volume = 0;
  const float savedAttenuation = legs_sound_attenuation, savedZscale = legs_sound_zscale;
  const int32_t savedStart = legs_sound_start_volume, savedStop = legs_sound_stop_volume;
  const float savedMaxDist = legs_sound_max_dist;
  const int32_t savedDisabled = disable_legs_sounds;
  legs_sound_attenuation = 1.0f;
  legs_sound_start_volume = legs_sound_stop_volume = 0;
  legs_sound_max_dist = 0.0f;
  disable_legs_sounds = 0;
  setSoundListener(cameraAt(4000, 4000, 1750, 0, 20));
  // 3000 below the view point: 0.00015 x 3000² is 1350, so 200 - 1350 at full weight.
  const float below[3] = {4000, 4000, 3000};
  struct Case {
    float factor;
    int volume;
  } cases[] = {{1.0f, -1150}, {0.3f, -1150}, {0.0f, -1150}};
  for (const Case& c : cases) {
    gDeviceLog.volumes.clear();
    const SoundHandle h = playSampleAt(SND_FAN, 0, below, 1, 1.0f, 0, 0, 0.0f, c.factor);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(gDeviceLog.volumes.size(), 1u);
    EXPECT_EQ(gDeviceLog.volumes.begin()->second.back(), c.volume) << c.factor;
    stopChannel(h);
  }
  // A walking robot's legs pass their own factor: the height still counts in full.
  legs_sound_zscale = 0.3f;
  gDeviceLog.volumes.clear();
  {
    Robot robot(0);
    robot.pos[0] = below[0];
    robot.pos[1] = below[1];
    robot.pos[2] = below[2];
    RobotLegs legs(nullptr, "Legs_4Tires");
    legs.robot = &robot;
    legs.walk_sample = SND_FAN;
    legs.cur_route = 0;
    legs.Update();
    ASSERT_NE(legs.sound_channel, 0u);
    ASSERT_EQ(gDeviceLog.volumes.size(), 1u);
    EXPECT_EQ(gDeviceLog.volumes.begin()->second.back(), -1150);
  }
  legs_sound_attenuation = savedAttenuation;
  legs_sound_zscale = savedZscale;
  legs_sound_start_volume = savedStart;
  legs_sound_stop_volume = savedStop;
  legs_sound_max_dist = savedMaxDist;
  disable_legs_sounds = savedDisabled;
}

}  // namespace positional_test
