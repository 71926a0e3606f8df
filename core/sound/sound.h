// Sound effects: the device's start and stop, samples, channels placed in the world, streams and music.
#pragma once
#include <cstdint>

class SoundDevice;

// A playing channel: channel index (bits 0-9) | generation << 10; 0 is no channel.
using SoundHandle = uint32_t;

// The game samples: the ids are the contract with every caller.
enum SampleId : int {
  SND_WB_LASER = 4, SND_WA_CHAIN = 5, SND_WA_ROCKT = 6, SND_WA_HEAT = 7, SND_MAGNETIC = 8, SND_NUKE = 9,
  SND_WB_ERASR = 10, SND_INFECTOR = 11, SND_DISTURB = 12, SND_BUZZER = 13, SND_WB_PULSE = 15,
  SND_ZOOM_MOV = 16, SND_ZOOM_IN = 17, SND_ZOOM_OUT = 18, SND_MENU1 = 19, SND_SHOP_ON = 21, SND_SHOP_OFF = 22,
  SND_SET_ENMY = 24, SND_GO_THERE = 25, SND_WA_MINE = 29, SND_WA_MINE2 = 30, SND_AIR_IN = 43, SND_AIR_OUT = 44,
  SND_FAN = 45, SND_STEAM = 46, SND_BOOSTDEF = 47, SND_BOOSTSPD = 48, SND_BOOSTWPN = 49, SND_EXPL_BIG = 50,
  SND_EXPL_BAS = 51, SND_DOOR = 55, SND_WINDOW = 57, SND_RELEASE = 58, SND_SCANNER = 59, SND_WHIRLWIN = 60,
  SND_WHIRLSTA = 61, SND_INFECT1 = 62, SND_NITROBUM = 63, SND_FREEZE = 64, SND_NITROB = 65, SND_NITROGEN = 66,
  SND_FORCEST = 67, SND_FORCEF = 72, SND_THROWMIN = 87, SND_MONEY = 90, SND_TEKSTY = 91, SND_BOUNCE = 92,
  SND_ALARM2 = 93, SND_RICOCH1 = 94, SND_RICOCH2 = 95, SND_LUSKI = 96, SND_WA_OILER = 97, SND_LIQUID = 98,
  SND_CLICK = 99, SND_FAN2 = 100, SND_BANDBTN = 101, SND_INFECT2 = 102, SND_GATE = 103, SND_COLISION = 104,
  SND_RAIN1 = 106, SND_THUNDER1 = 107, SND_THUNDER2 = 108, SND_BANDIT = 109, SND_BUT_ON = 110, SND_BUT_STOP = 111,
  SND_WIND = 112, SND_CANCEL = 113, SND_MESSAGE = 114,
};

// One entry of the game sample list: id, file and how it is loaded.
enum SampleUse : uint8_t { SAMPLE_PLAIN, SAMPLE_INTERFACE, SAMPLE_POSITIONAL };
struct GameSampleInfo {
  int id;
  const char* name;  // the id's name, e.g. "SND_CLICK"
  const char* file;  // e.g. "wav\\click.wav"
  SampleUse use;
};
constexpr int GAME_SAMPLE_COUNT = 68;
extern const GameSampleInfo gGameSamples[GAME_SAMPLE_COUNT];
// The weather's thunder and wind (SND_THUNDER1, SND_THUNDER2, SND_WIND): in the sample table of the
// builds that show weather only. Each renderer says whether its build does: the hardware builds load all
// 68 samples, the software build 65.
bool isWeatherOnlySample(int id);
bool buildLoadsWeatherSamples();

// loadSample results
enum : int { SAMPLE_OK = 0, SAMPLE_CANNOT_OPEN = 1, SAMPLE_NO_MEMORY = 2, SAMPLE_NOT_READY = 4, SAMPLE_BAD_FORMAT = 5 };
constexpr int SOUND_INIT_NO_DEVICE = 14;
constexpr int SOUND_CHANNELS = 1024;  // index 0 is never used

// The window creation's sound step: "nosound" or a device that cannot open leaves the game silent.
void initSound();
int InitSound(int zero, int rate, int poolSize);
int InitSampleManager(int reserve, int slotCount);
void loadGameSamples();
void shutdownSound();
bool soundReady();

int loadSample(int id, const char* fileName, int kind, bool interfaceSound, bool positional);
void playSample(int id, int volume, int pan, uint8_t loop);
void stopSample(int id);

SoundHandle startChannel(int id, int volumeOffset, uint8_t loop, float attenuation, int startVolume, int stopVolume,
                         float distanceOffset, float heightWeight);
// Starts the channel with height weight 1.0 and places it; the last argument (the legs pass their own
// factor) has no effect.
SoundHandle playSampleAt(int id, int volumeOffset, const float position[3], uint8_t loop, float attenuation,
                         int startVolume, int stopVolume, float distanceOffset, float unused = 1.0f);
void moveChannel(SoundHandle handle, const float position[3]);
void setChannelVolume(SoundHandle handle, int volumeOffset);
void stopChannel(SoundHandle handle);
void updateSound();

// What positional sounds are heard from: the view point (vx, vy, vz), the eye point and the cosine and
// sine of the view's rotation and tilt. The camera sets it every frame before updateSound.
struct SoundListener {
  float vx = 0, vy = 0, vz = 0;
  float ex = 0, ey = 0, ez = 0;
  float cr = 1, sr = 0, ct = 1, st = 0;
};
void setSoundListener(const SoundListener& listener);

// Streamed sound, refilled by updateSound.
void updateStreams();
void closeAllStreams();

// Music (tracks are files "music\trackNN.wav") and the player's volumes.
enum MusicMode : int { MUSIC_NONE = 0, MUSIC_MENU = 1, MUSIC_GAME = 2, MUSIC_CREDITS = 3 };
void InitCdAudio();
void applyVolumeSettings();
void setMusicMode(int mode, int seed);
int playCdTrack(int track);
void stopCdTrack();
void onCdNotify();  // the end of a track (MSG_MUSIC_DONE)
void logCdNotification();  // the notice's log lines, written by the window procedure for every notice
void closeCdAudio();
int musicMode();
int currentMusicTrack();
bool musicTrackPlaying();

extern uint8_t gWorldSoundsMuted;
extern int32_t gSoundFxAttenuation;
extern uint8_t gNoDrawMode;

// Counters of the sample manager (diagnostics and the frame statistics).
struct SoundCounters {
  uint32_t playingBuffers, audibleChannels, channelBuffers, updateCount;
};
SoundCounters soundCounters();
// The playing buffers and audible channels as the last updateSound left them (the frame statistics'
// c2 and c3).
extern uint32_t gStatsPlayingBuffers, gStatsAudibleChannels;
int activeChannelCount();

// Tests: the device in use (or nullptr), and a way back to the start state.
SoundDevice* soundDevice();
void resetSoundForTests();
void resetMusicForTests();
// Tests: the generation the next channel start takes (after 2^21 starts a handle no longer fits a positive
// int32), and where the channel a handle names stands (false when it names none).
void setChannelGenerationForTests(uint32_t generation);
bool channelPositionForTests(SoundHandle handle, float position[3]);
