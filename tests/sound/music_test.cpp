// Music: modes and their tracks, the end-of-track notice, empty tracks, and the player's volumes.
#include "tests/sound/sound_fixture.h"

#include "core/log.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "platform/input.h"
#include "tests/support/test_support.h"
#include "tools/formats/wav_writer.h"

#include <cmath>

extern int32_t first_game_track, last_game_track, menu_track_no;

namespace {
struct MusicTest : SoundTest {
  void SetUp() override {
    SoundTest::SetUp();
    first_game_track = 3;
    last_game_track = 5;
    menu_track_no = 2;
    for (int t : {2, 3, 4, 5, 8}) writeTrack(t, 2.2f);  // plays one second
  }
  void writeTrack(int track, float seconds) {
    std::vector<float> pcm(static_cast<size_t>(seconds * 22050), 0.3f);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.3f * std::sin(static_cast<float>(i) * 0.1f);
    std::vector<uint8_t> wav = makeWavMono(pcm, 22050, 16);
    char name[32];
    std::snprintf(name, sizeof name, "music/track%02d.wav", track);
    dir_->write(name, std::string(wav.begin(), wav.end()));
  }
  void startAll() {
    startSound();
    InitCdAudio();
  }
  // Renders until the end-of-track message arrives; false when it never does. `renderedMs` gets how
  // long that took.
  bool renderUntilTrackEnds(int* renderedMs = nullptr) {
    for (int i = 0; i < 100; ++i) {
      render(50);
      InputMessage m;
      while (platPeekMessage(&m, true))
        if (m.message == MSG_MUSIC_DONE) {
          if (renderedMs) *renderedMs = (i + 1) * 50;
          return true;
        }
    }
    return false;
  }
};
}  // namespace

TEST_F(MusicTest, MenuTrackRepeatsAfterItsEnd) {
  startAll();
  setMusicMode(MUSIC_MENU, 0);
  EXPECT_EQ(currentMusicTrack(), 2);
  EXPECT_TRUE(soundDevice()->musicPlaying());
  ASSERT_TRUE(renderUntilTrackEnds());
  EXPECT_FALSE(soundDevice()->musicPlaying());
  onCdNotify();
  EXPECT_EQ(currentMusicTrack(), 2);
  EXPECT_TRUE(soundDevice()->musicPlaying());
  // The same mode again does not restart the track.
  int plays = gDeviceLog.byName["musicPlay"];
  setMusicMode(MUSIC_MENU, 0);
  EXPECT_EQ(gDeviceLog.byName["musicPlay"], plays);
}

// A track plays to one second before its end, counted in whole seconds; one under two seconds long
// holds nothing to play.
TEST_F(MusicTest, ATrackEndsOneWholeSecondBeforeItsEnd) {
  writeTrack(2, 3.6f);  // 3 whole seconds: plays 2
  startAll();
  setMusicMode(MUSIC_MENU, 0);
  int ms = 0;
  ASSERT_TRUE(renderUntilTrackEnds(&ms));
  EXPECT_GE(ms, 2000);
  EXPECT_LT(ms, 2500);
  onCdNotify();
  stopCdTrack();
  writeTrack(8, 1.5f);
  setMusicMode(MUSIC_CREDITS, 0);
  EXPECT_FALSE(soundDevice()->musicPlaying());
}

TEST_F(MusicTest, GameTracksStartBySeedAndFollowInOrder) {
  startAll();
  setMusicMode(MUSIC_GAME, 7);  // 3 + 7 mod 3 = 4
  EXPECT_EQ(currentMusicTrack(), 4);
  int expectedNext[] = {5, 3, 4};
  for (int next : expectedNext) {
    ASSERT_TRUE(renderUntilTrackEnds());
    onCdNotify();
    EXPECT_EQ(currentMusicTrack(), next);
  }
  setMusicMode(MUSIC_CREDITS, 0);
  EXPECT_EQ(currentMusicTrack(), 8);
  setMusicMode(MUSIC_NONE, 0);
  EXPECT_FALSE(soundDevice()->musicPlaying());
  EXPECT_FALSE(musicTrackPlaying());
}

TEST_F(MusicTest, LastTrackNotAboveFirstAlwaysStartsAtTheFirst) {
  last_game_track = 3;
  startAll();
  setMusicMode(MUSIC_GAME, 12345);
  EXPECT_EQ(currentMusicTrack(), 3);
}

// A track that will not play is logged and leaves the playing mark set: nothing else starts until a stop.
TEST_F(MusicTest, ATrackThatWillNotPlayLeavesTheMusicSilentUntilAStop) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  writeTrack(4, 0.0f);
  startAll();
  setMusicMode(MUSIC_GAME, 1);  // track 4: empty
  EXPECT_EQ(currentMusicTrack(), 4);
  EXPECT_FALSE(soundDevice()->musicPlaying());
  EXPECT_TRUE(musicTrackPlaying());
  const int plays = gDeviceLog.byName["musicPlay"];
  EXPECT_EQ(playCdTrack(5), 0);
  EXPECT_EQ(currentMusicTrack(), 4);
  EXPECT_EQ(gDeviceLog.byName["musicPlay"], plays);
  setMusicMode(MUSIC_MENU, 0);  // the mode's stop clears the mark
  EXPECT_EQ(currentMusicTrack(), 2);
  EXPECT_TRUE(soundDevice()->musicPlaying());
  closeDebugLogsForTests();
  const std::string log = dir_->read("DEBUG.LOG");
  EXPECT_NE(log.find("Starting cd track 4\nMCI_PLAY failed ("), std::string::npos) << log;
  EXPECT_EQ(log.find("Starting cd track 5"), std::string::npos) << log;
}

// At the exit the sound device goes first; the stop that follows still finds the track playing.
TEST_F(MusicTest, TheExitLogsTheStopOfAPlayingTrack) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  startAll();
  setMusicMode(MUSIC_MENU, 0);
  shutdownSound();
  stopCdTrack();
  closeCdAudio();
  closeDebugLogsForTests();
  const std::string log = dir_->read("DEBUG.LOG");
  EXPECT_NE(log.find("Stopping cd\nok\nClosing mixer\n"), std::string::npos) << log;
}

TEST_F(MusicTest, StaleNoticeOfAReplacedTrackIsIgnored) {
  startAll();
  setMusicMode(MUSIC_GAME, 0);
  ASSERT_TRUE(renderUntilTrackEnds());
  setMusicMode(MUSIC_MENU, 0);  // the notice of track 3 is still on its way
  onCdNotify();
  EXPECT_EQ(currentMusicTrack(), 2);
  EXPECT_EQ(gDeviceLog.byName["musicPlay"], 2);
}

TEST_F(MusicTest, NoCdAudioDoesNothing) {
  startAll();
  disable_cd = 1;
  int calls = gDeviceLog.calls;
  setMusicMode(MUSIC_MENU, 0);
  onCdNotify();
  EXPECT_EQ(playCdTrack(2), 0);
  stopCdTrack();
  EXPECT_EQ(gDeviceLog.calls, calls);
  EXPECT_EQ(musicMode(), MUSIC_NONE);
}

TEST_F(MusicTest, VolumeSettingsBecomeGameGains) {
  struct Case {
    int fx;
    int32_t attenuation;
  } cases[] = {{100, -1}, {95, -1}, {50, -64}, {0, -8192}, {150, -1}, {-20, -8192}};
  startAll();
  for (const Case& c : cases) {
    gSoundFxVolume = c.fx;
    applyVolumeSettings();
    EXPECT_EQ(gSoundFxAttenuation, c.attenuation) << c.fx;
  }
  // The music setting scales the amplitude: 30 is 0.3 of full.
  gMusicVolume = 30;
  applyVolumeSettings();
  EXPECT_NEAR(soundVolumeToGain(RecordingDevice::lastMusicVolume), 0.3f, 0.001f);
  gMusicVolume = 0;
  applyVolumeSettings();
  EXPECT_EQ(soundVolumeToGain(RecordingDevice::lastMusicVolume), 0.0f);
}

TEST_F(MusicTest, ALoopingTrackLogsEveryRestart) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  startAll();
  setMusicMode(MUSIC_MENU, 0);
  for (int loop = 0; loop < 3; ++loop) {
    ASSERT_TRUE(renderUntilTrackEnds());
    logCdNotification();
    onCdNotify();
    EXPECT_TRUE(soundDevice()->musicPlaying()) << "loop " << loop;
  }
  closeDebugLogsForTests();
  const std::string log = dir_->read("DEBUG.LOG");
  auto count = [&](const std::string& line) {
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Starting cd track 2\n"), 4) << "the first start and three restarts";
  EXPECT_EQ(count("Restarting CD\n"), 3);
  EXPECT_EQ(count("Notify:"), 3);
  EXPECT_EQ(count("Stopping cd\n"), 4) << "the mode's own stop and each restart's";
}
