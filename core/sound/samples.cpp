// The sound device's start and stop, the sample slots, the sample loader and the game sample list.
#include "core/sound/sample_reader.h"
#include "core/sound/sound_internal.h"

#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/sound_device.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Every tuning value starts at 0; adjust.ini sets them.
int32_t disable_ds3d = 0, reverse_stereo = 0, sound_fx_volume = 0, sound_update_frequency = 0,
        sound_start_volume = 0, sound_stop_volume = 0, volume_compatibility_mode = 0;
float sound_attenuation = 0, sound_pan_level = 0, sound_3d_max_distance = 0, sound_3d_min_distance = 0,
      sound_3d_unit = 0, doppler_scale = 0;

// Each adjustable ties an adjust.ini name to the address of one of the globals, so the value set
// for that name lands in the variable the sound code reads.
static IntAdjustable adj_disable_ds3d("disable_ds3d", &disable_ds3d);
static IntAdjustable adj_sound_compatibility_mode("sound_compatibility_mode", &sound_compatibility_mode);
static IntAdjustable adj_reverse_stereo("reverse_stereo", &reverse_stereo);
static FloatAdjustable adj_sound_attenuation("sound_attenuation", &sound_attenuation);
static IntAdjustable adj_sound_fx_volume("sound_fx_volume", &sound_fx_volume);
static FloatAdjustable adj_sound_pan_level("sound_pan_level", &sound_pan_level);
static IntAdjustable adj_sound_update_frequency("sound_update_frequency", &sound_update_frequency);
static IntAdjustable adj_sound_start_volume("sound_start_volume", &sound_start_volume);
static IntAdjustable adj_sound_stop_volume("sound_stop_volume", &sound_stop_volume);
static IntAdjustable adj_volume_compatibility_mode("volume_compatibility_mode", &volume_compatibility_mode);
static FloatAdjustable adj_sound_3d_max_distance("sound_3d_max_distance", &sound_3d_max_distance);
static FloatAdjustable adj_sound_3d_min_distance("sound_3d_min_distance", &sound_3d_min_distance);
static FloatAdjustable adj_sound_3d_unit("sound_3d_unit", &sound_3d_unit);
static FloatAdjustable adj_doppler_scale("doppler_scale", &doppler_scale);

// gSoundFxAttenuation is added to every playSample volume before clamping; resetSoundForTests puts
// both back to 0.
uint8_t gWorldSoundsMuted = 0;
int32_t gSoundFxAttenuation = 0;

namespace sound_state {
// Set by InitSound from gOwnedDevice and cleared by shutdownSound; every play and release checks
// it first.
SoundDevice* device = nullptr;
bool ready = false;
// Allocated by InitSampleManager with slotCount entries; loadSample bounds ids by slotCount, while
// the buffer arrays below are bounded by SAMPLE_BUFFERS. For example, initSound asks for 255
// slots, so id 255 fits the arrays but cannot be loaded.
SampleSlot* slots = nullptr;
int slotCount = 0;
// Indexed by sample id, so a sample's buffer and voice sit at the same index in both arrays.
uint32_t sampleBuffers[SAMPLE_BUFFERS];
uint32_t sampleVoices[SAMPLE_BUFFERS];
// playingBuffers goes up on each looped playSample and down on each stopSample; resetSoundForTests
// zeroes all four.
uint32_t playingBuffers = 0, audibleChannels = 0, channelBuffers = 0, updateCount = 0;
SoundListener listener;
bool sound3D = false;
}  // namespace sound_state
uint32_t gStatsPlayingBuffers = 0, gStatsAudibleChannels = 0;

using namespace sound_state;

namespace {
// Owns the device; the raw pointer in sound_state is what the other files read, and shutdownSound
// destroys this only after every sample buffer has been released.
std::unique_ptr<SoundDevice> gOwnedDevice;
constexpr int DEFAULT_POOL_SIZE = 8;
// Replaced by InitSound's third argument when that is positive; gPoolUsed counts the numbers
// handed out and only resetSoundForTests lowers it.
int gPoolSize = DEFAULT_POOL_SIZE;
int gPoolUsed = 0;
std::vector<int> gReserved;  // numbers taken from the reservation pool; nothing consults them

// The voice is released before the buffer it plays. Both entries are zeroed afterwards, so a
// second call for the same id does nothing, and ids out of range are ignored.
void releaseSampleBuffer(int id) {
  if (id < 0 || id >= SAMPLE_BUFFERS || !device) return;
  if (sampleVoices[id]) device->releaseVoice(sampleVoices[id]);
  if (sampleBuffers[id]) device->releaseBuffer(sampleBuffers[id]);
  sampleVoices[id] = sampleBuffers[id] = 0;
}

// The id's old buffer and voice are released first, so a reload does not keep two device buffers
// for one id. If creation fails, both entries stay 0 and playSample ignores the id.
void createSampleBuffer(int id, const SampleData& data) {
  if (id >= SAMPLE_BUFFERS) return;
  releaseSampleBuffer(id);
  int bits = data.type == SAMPLE_8BIT ? 8 : 16;
  uint32_t buffer = device->createBuffer(data.pcm.data(), static_cast<uint32_t>(data.pcm.size()), data.rate, bits);
  if (!buffer) {
    debugLog("Sound buffer could not be created\n");
    return;
  }
  sampleBuffers[id] = buffer;
  sampleVoices[id] = device->createVoice(buffer);
  debugLog("Sound buffer located in %s memory\n", "system");
}
}  // namespace

// Every build's samples, the weather's three among them: loadGameSamples leaves the thunder and the wind
// out in a build that shows no weather, so the software build loads the other 65.
const GameSampleInfo gGameSamples[GAME_SAMPLE_COUNT] = {
    {5, "SND_WA_CHAIN", "wav\\wa-chain.wav", SAMPLE_POSITIONAL},
    {7, "SND_WA_HEAT", "wav\\wa-heat.wav", SAMPLE_POSITIONAL},
    {6, "SND_WA_ROCKT", "wav\\wa-rockt.wav", SAMPLE_POSITIONAL},
    {4, "SND_WB_LASER", "wav\\wb-laser.wav", SAMPLE_POSITIONAL},
    {10, "SND_WB_ERASR", "wav\\wb-erasr.wav", SAMPLE_POSITIONAL},
    {15, "SND_WB_PULSE", "wav\\wb-pulse.wav", SAMPLE_POSITIONAL},
    {16, "SND_ZOOM_MOV", "wav\\zoom-mov.wav", SAMPLE_INTERFACE},
    {17, "SND_ZOOM_IN", "wav\\zoom-in.wav", SAMPLE_INTERFACE},
    {18, "SND_ZOOM_OUT", "wav\\zoom-out.wav", SAMPLE_INTERFACE},
    {19, "SND_MENU1", "wav\\menu1.wav", SAMPLE_INTERFACE},
    {21, "SND_SHOP_ON", "wav\\shop-on.wav", SAMPLE_INTERFACE},
    {22, "SND_SHOP_OFF", "wav\\shop-off.wav", SAMPLE_INTERFACE},
    {24, "SND_SET_ENMY", "wav\\set-enmy.wav", SAMPLE_INTERFACE},
    {25, "SND_GO_THERE", "wav\\go-there.wav", SAMPLE_INTERFACE},
    {55, "SND_DOOR", "wav\\door.wav", SAMPLE_INTERFACE},
    {50, "SND_EXPL_BIG", "wav\\expl_big.wav", SAMPLE_POSITIONAL},
    {51, "SND_EXPL_BAS", "wav\\expl_bas.wav", SAMPLE_POSITIONAL},
    {45, "SND_FAN", "wav\\fan.wav", SAMPLE_POSITIONAL},
    {100, "SND_FAN2", "wav\\fan2.wav", SAMPLE_POSITIONAL},
    {46, "SND_STEAM", "wav\\steam.wav", SAMPLE_POSITIONAL},
    {43, "SND_AIR_IN", "wav\\air-in.wav", SAMPLE_POSITIONAL},
    {44, "SND_AIR_OUT", "wav\\air-out.wav", SAMPLE_POSITIONAL},
    {47, "SND_BOOSTDEF", "wav\\boostdef.wav", SAMPLE_POSITIONAL},
    {48, "SND_BOOSTSPD", "wav\\boostspd.wav", SAMPLE_POSITIONAL},
    {49, "SND_BOOSTWPN", "wav\\boostwpn.wav", SAMPLE_POSITIONAL},
    {57, "SND_WINDOW", "wav\\window.wav", SAMPLE_INTERFACE},
    {58, "SND_RELEASE", "wav\\release.wav", SAMPLE_INTERFACE},
    {59, "SND_SCANNER", "wav\\scanner.wav", SAMPLE_PLAIN},
    {29, "SND_WA_MINE", "wav\\wa-mine.wav", SAMPLE_POSITIONAL},
    {30, "SND_WA_MINE2", "wav\\wa-mine2.wav", SAMPLE_POSITIONAL},
    {60, "SND_WHIRLWIN", "wav\\whirlwin.wav", SAMPLE_POSITIONAL},
    {61, "SND_WHIRLSTA", "wav\\whirlsta.wav", SAMPLE_POSITIONAL},
    {8, "SND_MAGNETIC", "wav\\magnetic.wav", SAMPLE_POSITIONAL},
    {11, "SND_INFECTOR", "wav\\infector.wav", SAMPLE_POSITIONAL},
    {62, "SND_INFECT1", "wav\\infect1.wav", SAMPLE_POSITIONAL},
    {63, "SND_NITROBUM", "wav\\nitrobum.wav", SAMPLE_POSITIONAL},
    {64, "SND_FREEZE", "wav\\freeze.wav", SAMPLE_POSITIONAL},
    {9, "SND_NUKE", "wav\\nuke.wav", SAMPLE_POSITIONAL},
    {65, "SND_NITROB", "wav\\nitrob.wav", SAMPLE_POSITIONAL},
    {66, "SND_NITROGEN", "wav\\nitrogen.wav", SAMPLE_POSITIONAL},
    {12, "SND_DISTURB", "wav\\disturb.wav", SAMPLE_POSITIONAL},
    {13, "SND_BUZZER", "wav\\buzzer.wav", SAMPLE_POSITIONAL},
    {67, "SND_FORCEST", "wav\\forcest.wav", SAMPLE_POSITIONAL},
    {87, "SND_THROWMIN", "wav\\throwmin.wav", SAMPLE_POSITIONAL},
    {90, "SND_MONEY", "wav\\money.wav", SAMPLE_POSITIONAL},
    {91, "SND_TEKSTY", "wav\\teksty.wav", SAMPLE_INTERFACE},
    {92, "SND_BOUNCE", "wav\\bounce.wav", SAMPLE_POSITIONAL},
    {93, "SND_ALARM2", "wav\\alarm2.wav", SAMPLE_INTERFACE},
    {94, "SND_RICOCH1", "wav\\ricoch1.wav", SAMPLE_POSITIONAL},
    {95, "SND_RICOCH2", "wav\\ricoch2.wav", SAMPLE_POSITIONAL},
    {96, "SND_LUSKI", "wav\\luski.wav", SAMPLE_POSITIONAL},
    {97, "SND_WA_OILER", "wav\\wa-oiler.wav", SAMPLE_POSITIONAL},
    {72, "SND_FORCEF", "wav\\forcef.wav", SAMPLE_POSITIONAL},
    {98, "SND_LIQUID", "wav\\liquid.wav", SAMPLE_POSITIONAL},
    {99, "SND_CLICK", "wav\\click.wav", SAMPLE_INTERFACE},
    {101, "SND_BANDBTN", "wav\\bandbtn.wav", SAMPLE_INTERFACE},
    {102, "SND_INFECT2", "wav\\infect2.wav", SAMPLE_POSITIONAL},
    {104, "SND_COLISION", "wav\\colision.wav", SAMPLE_POSITIONAL},
    {103, "SND_GATE", "wav\\gate.wav", SAMPLE_POSITIONAL},
    {106, "SND_RAIN1", "wav\\rain1.wav", SAMPLE_INTERFACE},
    {107, "SND_THUNDER1", "wav\\thunder1.wav", SAMPLE_INTERFACE},
    {108, "SND_THUNDER2", "wav\\thunder2.wav", SAMPLE_INTERFACE},
    {109, "SND_BANDIT", "wav\\bandit.wav", SAMPLE_INTERFACE},
    {110, "SND_BUT_ON", "wav\\but-on.wav", SAMPLE_POSITIONAL},
    {111, "SND_BUT_STOP", "wav\\but-stop.wav", SAMPLE_POSITIONAL},
    {112, "SND_WIND", "wav\\wind.wav", SAMPLE_INTERFACE},
    {113, "SND_CANCEL", "wav\\cancel.wav", SAMPLE_INTERFACE},
    {114, "SND_MESSAGE", "wav\\message.wav", SAMPLE_INTERFACE},
};

// Volumes are taken as int64 so the sum of three int32 terms cannot overflow before the clamp. For
// example, -200 + 500 + 0 gives 300, which clamps to 0; -12000 clamps to -10000.
int32_t clampVolume(int64_t volume) { return static_cast<int32_t>(std::clamp<int64_t>(volume, -10000, 0)); }
int32_t clampPan(int64_t pan) { return static_cast<int32_t>(std::clamp<int64_t>(pan, -10000, 10000)); }

// With no_sound set, nothing starts, device stays nullptr, and every later play, stop or load
// returns at once.
void initSound() {
  if (no_sound) return;
  debugLog("Initializing sound\n");
  // The rate argument has no effect: InitSound takes the "-mixRate:" value itself.
  if (InitSound(0, 44100, 8) != 0) debugLog("DSS initialization error\n");
  // The manager comes next whatever the device said: without one it refuses, and the start goes on silent.
  if (InitSampleManager(8, 255) != 0) debugLog("Sample manager initialization error\n");
}

// A second call after a successful one changes nothing. On SOUND_INIT_NO_DEVICE, ready stays
// false, so InitSampleManager and loadSample refuse afterwards.
int InitSound(int, int, int poolSize) {
  if (ready) return 0;
  if (poolSize > 0) gPoolSize = poolSize;
  platSetSoundMixRate(gSoundMixRate);
  gOwnedDevice = platOpenSoundDevice(SoundBackend::Default);
  if (!gOwnedDevice) return SOUND_INIT_NO_DEVICE;
  device = gOwnedDevice.get();
  int rate = gSoundMixRate ? gSoundMixRate : 44100;
  // A mix rate of 0 is logged as 44100, the value the rate variable falls back to.
  debugLog("Stereo: %d, 16-bit: %d, mixing rate: %d\n", gSoundMono ? 0 : 1, gSound8Bit ? 0 : 1, rate & 0xffff);
  // Positional sounds go to the device's own 3D sources when it has them (disable_ds3d is read by
  // nothing: it only stands in adjust.ini).
  sound3D = device->has3DSources();
  debugLog("%s = %d\n", "enable3DSound", sound3D ? 1 : 0);
  // Every id starts without a buffer or voice, so playSample ignores it until loadSample gives it
  // one.
  std::memset(sampleBuffers, 0, sizeof sampleBuffers);
  std::memset(sampleVoices, 0, sizeof sampleVoices);
  ready = true;
  return 0;
}

bool soundReady() { return ready; }
SoundDevice* soundDevice() { return device; }

// Needs a successful InitSound first. A repeat call frees the old slot array and starts a zeroed
// one, which drops every loaded mark; the device buffers in sampleBuffers are not touched.
int InitSampleManager(int reserve, int count) {
  if (!ready) return SAMPLE_NOT_READY;
  // A negative count is taken as 0 too: times the slot size it would ask for some 4 GB and end the game.
  if (count <= 0) count = 256;
  if (slots) freeMemory(slots);
  slots = static_cast<SampleSlot*>(allocMemory(sizeof(SampleSlot) * static_cast<size_t>(count), "..\\sound\\smp_man", __LINE__));
  std::memset(slots, 0, sizeof(SampleSlot) * static_cast<size_t>(count));
  slotCount = count;
  gReserved.clear();
  // Numbers are taken from the top of the pool down, at most 16 per call. With a pool of 8 and
  // reserve 8, this pushes 7, 6, … 0 and gPoolUsed reaches 8, so a later call takes none.
  for (int i = 0; i < std::min(reserve, 16) && gPoolUsed < gPoolSize; ++i) gReserved.push_back(gPoolSize - 1 - gPoolUsed++);
  return 0;
}

// kind chooses the reader: 1 WAV, 2 Creative Voice, 3 raw; any other kind fails as
// SAMPLE_BAD_FORMAT.
int loadSample(int id, const char* fileName, int kind, bool interfaceSound, bool positional) {
  debugLog("Loading sample: %s\n", fileName);
  if (!ready || !slots || id < 0 || id >= slotCount) return SAMPLE_NOT_READY;
  // This reset happens before the file is opened. A reload that then fails leaves the slot
  // unloaded, while any buffer the id had earlier stays in sampleBuffers.
  if (slots[id].loaded) {
    // A reload starts the slot afresh but keeps its positional mark, which a failed load leaves as it was.
    const uint8_t positionalBefore = slots[id].positional;
    slots[id] = SampleSlot{};
    slots[id].positional = positionalBefore;
  }
  debugLog("Loading sample (part2): %s\n", fileName);
  VfsFile file;
  if (!file.Open(fileName, "rb")) return SAMPLE_CANNOT_OPEN;
  long size = file.Size();
  // A 0-byte file gets through here; the reader rejects it as too short.
  if (size < 0 || size > 64 * 1024 * 1024) {
    debugLog("Bad sample file: %s (%s)\n", fileName, size < 0 ? "its size cannot be read" : "file above 64 MB");
    return SAMPLE_BAD_FORMAT;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // The 64 MB cap above keeps the size within the int that ReadExact takes.
  if (size > 0 && !file.ReadExact(bytes.data(), static_cast<int>(size))) {
    debugLog("Bad sample file: %s (it cannot be read)\n", fileName);
    return SAMPLE_BAD_FORMAT;
  }
  file.Close();
  SampleData data;
  int rc = SAMPLE_BAD_FORMAT;
  switch (kind) {
    case 1: rc = readWavSample(bytes.data(), bytes.size(), &data); break;
    case 2: rc = readVoiceSample(bytes.data(), bytes.size(), &data); break;
    case 3: rc = readRawSample(bytes.data(), bytes.size(), &data); break;
    default: break;
  }
  if (rc != SAMPLE_OK) return rc;
  SampleSlot& slot = slots[id];
  // Length is the byte count after the reader has trimmed it. For example, a 16-bit WAV declaring
  // 1001 data bytes yields 1000.
  slot.length = static_cast<uint32_t>(data.pcm.size());
  slot.rate = data.rate;
  slot.type = data.type;
  slot.loaded = 1;
  (void)interfaceSound;
  slot.positional = positional ? 1 : 0;
  // Slot fields are filled before the device buffer is made, so a failed buffer creation still
  // leaves the slot marked loaded with SAMPLE_OK returned.
  createSampleBuffer(id, data);
  return SAMPLE_OK;
}

bool isWeatherOnlySample(int id) { return id == SND_THUNDER1 || id == SND_THUNDER2 || id == SND_WIND; }

// Every entry is read as a WAV (kind 1). SAMPLE_PLAIN entries such as SND_SCANNER load with both
// the interface and positional flags false. A failed sample is logged and the rest still load.
void loadGameSamples() {
  const bool weather = buildLoadsWeatherSamples();
  for (const GameSampleInfo& s : gGameSamples) {
    if (!weather && isWeatherOnlySample(s.id)) continue;
    if (loadSample(s.id, s.file, 1, s.use == SAMPLE_INTERFACE, s.use == SAMPLE_POSITIONAL) != SAMPLE_OK)
      debugLog("error loading sample\n");
  }
}

// Calls are ignored without a device, in no-draw mode, for ids outside 0 to 255, or for ids with
// no voice. A voice already playing is restarted from position 0.
void playSample(int id, int volume, int pan, uint8_t loop) {
  if (!device || gNoDrawMode || id < 0 || id >= SAMPLE_BUFFERS || !sampleVoices[id]) return;
  uint32_t voice = sampleVoices[id];
  if (device->isPlaying(voice)) device->setPosition(voice, 0);
  // The voice is set to the floor before play and to its real volume right after, so it does not
  // start at the volume left from its last use.
  device->setVolume(voice, -10000);
  device->play(voice, loop != 0);
  device->setVolume(voice, clampVolume(static_cast<int64_t>(volume) + sound_fx_volume + gSoundFxAttenuation));
  device->setPan(voice, pan);  // as given: the device keeps a pan within its own range
  // Only looped plays are counted, since a one-shot ends on its own; stopSample lowers the count.
  if (loop) ++playingBuffers;
}

void stopSample(int id) {
  if (!device || id < 0 || id >= SAMPLE_BUFFERS || !sampleVoices[id]) return;
  device->stop(sampleVoices[id]);
  --playingBuffers;
}

// Streams, channels and music are closed before the sample buffers, and the device itself goes
// last. With no device, only the slot array is freed and the flags are cleared.
void shutdownSound() {
  closeAllStreams();
  freeAllChannels();
  closeMusicDevice();
  if (device) {
    for (int id = slotCount - 1; id >= 0; --id)
      if (slots && slots[id].loaded) slots[id] = SampleSlot{};
    // Runs over all 256 ids rather than only loaded slots, since a buffer can outlive its slot's
    // loaded mark.
    for (int id = SAMPLE_BUFFERS - 1; id >= 0; --id) releaseSampleBuffer(id);
    debugLog("Closing DirectSound system\n");
  }
  if (slots) freeMemory(slots);
  slots = nullptr;
  slotCount = 0;
  gOwnedDevice.reset();
  // The closing log pair appears only when a device was open; device is still set at this point
  // even though its owner has just been reset.
  if (device) debugLog("ok\n");
  device = nullptr;
  ready = false;
  sound3D = false;
}

// A copy of the four counters at the time of the call; later updates do not change it.
SoundCounters soundCounters() { return SoundCounters{playingBuffers, audibleChannels, channelBuffers, updateCount}; }

// Music is reset before shutdownSound runs. Afterwards the reservation pool, counters, mute and
// attenuation flags and the listener return to their start values, the listener with cosines 1 and
// sines 0.
void resetSoundForTests() {
  resetMusicForTests();
  shutdownSound();
  gPoolSize = DEFAULT_POOL_SIZE;
  gPoolUsed = 0;
  gReserved.clear();
  playingBuffers = audibleChannels = channelBuffers = updateCount = 0;
  gStatsPlayingBuffers = gStatsAudibleChannels = 0;
  gWorldSoundsMuted = 0;
  gSoundFxAttenuation = 0;
  gNoDrawMode = 0;
  listener = SoundListener{};
}
