// "nosound" and a device that will not open: the game runs silent and makes no audio call at all.
#include "tests/sound/sound_fixture.h"

#include "core/game_console.h"
#include "core/sound/streams.h"
#include "core/log.h"
#include "core/startup.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace {
void exerciseEverything() {
  loadGameSamples();
  playSample(SND_CLICK, 0, 0, 1);
  stopSample(SND_CLICK);
  const float p[3] = {1, 2, 3};
  SoundHandle h = playSampleAt(SND_FAN, 0, p, 1, 1.0f, 0, 0, 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(startChannel(SND_FAN, 0, 1, 1.0f, 0, 0, 0, 1.0f), 0u);
  moveChannel(h, p);
  stopChannel(h);
  updateSound();
  EXPECT_FALSE(openStream("x.wav", true, 4096));
  updateStreams();
  closeAllStreams();
  setMusicMode(MUSIC_MENU, 0);
  onCdNotify();
  applyVolumeSettings();
  gameConsolePrint("a notice with a sound");
  drawGameConsole();
  stopCdTrack();
  closeCdAudio();
  shutdownSound();
}
}  // namespace

TEST_F(SoundTest, NoSoundSwitchMakesNoAudioCalls) {
  no_sound = 1;
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  initSound();
  closeDebugLogsForTests();
  // Nothing is started, so the start-up has nothing to say.
  EXPECT_EQ(dir_->read("DEBUG.LOG"), "");
  EXPECT_FALSE(soundReady());
  EXPECT_EQ(InitSampleManager(8, 255), SAMPLE_NOT_READY);
  EXPECT_EQ(loadSample(SND_CLICK, "wav\\click.wav", 1, true, false), SAMPLE_NOT_READY);
  exerciseEverything();
  EXPECT_EQ(gDeviceLog.opens, 0);
  EXPECT_EQ(gDeviceLog.calls, 0);
}

TEST_F(SoundTest, DeviceThatWillNotOpenLeavesTheGameSilent) {
  gDeviceLog.failOpen = true;
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  initSound();
  closeDebugLogsForTests();
  // The sample manager is still asked for, and its refusal is logged after the device's.
  const std::string log = dir_->read("DEBUG.LOG");
  EXPECT_NE(log.find("DSS initialization error\nSample manager initialization error\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(gDeviceLog.opens, 1);
  EXPECT_FALSE(soundReady());
  EXPECT_EQ(InitSound(0, 44100, 8), SOUND_INIT_NO_DEVICE);
  exerciseEverything();
  EXPECT_EQ(gDeviceLog.calls, 0);
}

// The sound start leaves the music to the graphics start-up, which starts it once.
TEST_F(SoundTest, SoundStartLeavesTheMusicToTheGraphicsStart) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  initSound();
  closeDebugLogsForTests();
  const std::string log = dir_->read("DEBUG.LOG");
  EXPECT_NE(log.find("Initializing sound\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("numCD"), std::string::npos) << log;
}

namespace {
// OpenAL Soft reads its driver list once, when the process first uses it: its null output stands in
// for a sound card from the start (the loopback device the other tests use needs no driver).
[[maybe_unused]] const int gNullDriver = setenv("ALSOFT_DRIVERS", "null", 0);
}  // namespace

// The "-mixRate:" switch reaches the output device: it mixes at the asked rate, or 44100 without one.
TEST(SoundMixRate, TheDefaultOutputMixesAtTheAskedRate) {
  const char* savedSound = std::getenv("KV_SOUND");
  const std::string keptSound = savedSound ? savedSound : "";
  setenv("KV_SOUND", "openal", 1);
  for (const auto& [asked, mixing] : {std::pair{22050, 22050}, std::pair{0, 44100}, std::pair{32000, 32000}}) {
    platSetSoundMixRate(asked);
    std::unique_ptr<SoundDevice> d = platOpenSoundDeviceDirect(SoundBackend::Default);
    ASSERT_NE(d, nullptr) << "OpenAL Soft's null output";
    EXPECT_EQ(d->mixRate(), mixing) << asked;
  }
  platSetSoundMixRate(0);
  if (savedSound) setenv("KV_SOUND", keptSound.c_str(), 1);
  else unsetenv("KV_SOUND");
}
