// Music and the player's volumes: the music modes play track files, the next track starts at a track's end.
#include "core/sound/sound_internal.h"

#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int32_t cd_volume = 0, cd_volume_fade = 0, first_game_track = 0, last_game_track = 0, menu_track_no = 0;
static IntAdjustable adj_cd_volume("cd_volume", &cd_volume);
static IntAdjustable adj_cd_volume_fade("cd_volume_fade", &cd_volume_fade);
static IntAdjustable adj_disable_cd("disable_cd", &disable_cd);  // the variable is the start-up's (command line)
static IntAdjustable adj_first_game_track("first_game_track", &first_game_track);
static IntAdjustable adj_last_game_track("last_game_track", &last_game_track);
static IntAdjustable adj_menu_track_no("menu_track_no", &menu_track_no);

using namespace sound_state;

namespace {
constexpr int CREDITS_TRACK = 8;
bool gInitialised = false;
bool gPlaying = false;
uint8_t gCurrentTrack = 1;
int gMode = MUSIC_NONE;

// Track n is the file "music\trackNN.wav".
std::string trackFile(int track) {
  char name[32];
  std::snprintf(name, sizeof name, "music\\track%02d.wav", track);
  return name;
}

bool readWhole(const std::string& path, std::vector<uint8_t>* out) {
  VfsFile f;
  if (!f.Open(path.c_str(), "rb")) return false;
  long size = f.Size();
  if (size <= 0 || size > 256L * 1024 * 1024) return false;
  out->resize(static_cast<size_t>(size));
  return f.ReadExact(out->data(), static_cast<int>(size));
}

// The music setting 0..100 scales the amplitude; in hundredths of a decibel for the device.
int32_t musicVolumeOf(int setting) {
  setting = std::clamp(setting, 0, 100);
  if (setting == 0) return -10000;
  return clampVolume(static_cast<int64_t>(std::lrint(2000.0 * std::log10(setting / 100.0))));
}

}  // namespace

void InitCdAudio() {
  if (gInitialised) return;
  gInitialised = true;
  debugLog("device no: %d\n", 0);
  debugLog("%s = %d\n", "numCD", 0);
  debugLog("%s = %d\n", "numWave", 0);
  debugLog("%s = %d\n", "numMixers", 0);
  // The effect volume lives in the game's own gains; the system mixer is never touched.
  volume_compatibility_mode = 1;
  applyVolumeSettings();
}

void applyVolumeSettings() {
  int v = std::clamp(gSoundFxVolume, 0, 100);
  if (volume_compatibility_mode) gSoundFxAttenuation = -(1 << ((1300 - 13 * v) / 100));
  if (device) device->musicSetVolume(musicVolumeOf(gMusicVolume));
}

int playCdTrack(int track) {
  if (disable_cd || !gInitialised || gPlaying) return 0;
  gCurrentTrack = static_cast<uint8_t>(track);
  gPlaying = true;
  debugLog("Starting cd track %d\n", gCurrentTrack);
  std::string error;
  std::vector<uint8_t> file;
  bool ok = false;
  if (!device) error = "no sound device";
  else if (!readWhole(trackFile(gCurrentTrack), &file)) error = "cannot open " + trackFile(gCurrentTrack);
  else ok = device->musicPlay(std::move(file), &error);
  // A track that will not play leaves the playing mark set: the music is silent until the next stop.
  if (!ok) {
    debugLog("MCI_PLAY failed (%s)\n", error.c_str());
    return 1;
  }
  return 0;
}

void stopCdTrack() {
  if (disable_cd) return;
  debugLog("Stopping cd\n");
  if (gPlaying) {
    if (device) device->musicStop();
    gPlaying = false;
    debugLog("ok\n");
  }
}

void setMusicMode(int mode, int seed) {
  if (disable_cd) return;
  debugLog("Adjust: %d\n", mode);
  if (mode == gMode) return;
  gMode = mode;
  switch (mode) {
    case MUSIC_NONE: stopCdTrack(); break;
    case MUSIC_MENU:
      stopCdTrack();
      playCdTrack(static_cast<uint8_t>(menu_track_no));
      break;
    case MUSIC_GAME: {
      stopCdTrack();
      int track = first_game_track;
      if (last_game_track > first_game_track) track += seed % (last_game_track - first_game_track + 1);
      playCdTrack(static_cast<uint8_t>(track));
      break;
    }
    case MUSIC_CREDITS:
      stopCdTrack();
      playCdTrack(CREDITS_TRACK);
      break;
    default: break;
  }
}

void onCdNotify() {
  if (disable_cd) return;
  // A notice of a track that was stopped or replaced since it was posted is not a track's end.
  if (!gPlaying || (device && device->musicPlaying())) return;
  debugLog("Notify:   %d\n", gMode);
  switch (gMode) {
    case MUSIC_MENU:
      stopCdTrack();
      playCdTrack(static_cast<uint8_t>(menu_track_no));
      break;
    case MUSIC_GAME: {
      stopCdTrack();
      int next = gCurrentTrack + 1;
      if (next > last_game_track) next = first_game_track;
      playCdTrack(static_cast<uint8_t>(next));
      break;
    }
    case MUSIC_CREDITS:
      stopCdTrack();
      playCdTrack(CREDITS_TRACK);
      break;
    default: break;
  }
}

void logCdNotification() {
  debugLog("Notification\n");
  debugLog("CD notification\n");
  debugLog("Restarting CD\n");
}

void closeCdAudio() {
  if (!gInitialised) return;
  if (device) device->musicStop();
  debugLog("Closing mixer\n");
  gInitialised = false;
}

// The device is going: the music stops with it, but the playing mark is left to stopCdTrack, which the
// shutdown runs next and which logs the stop of a playing track.
void closeMusicDevice() {
  if (device) device->musicStop();
}

int musicMode() { return gMode; }
int currentMusicTrack() { return gCurrentTrack; }
bool musicTrackPlaying() { return gPlaying; }

void resetMusicForTests() {
  closeMusicDevice();
  gInitialised = false;
  gPlaying = false;
  gCurrentTrack = 1;
  gMode = MUSIC_NONE;
}
