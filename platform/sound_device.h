// The sound device: mono PCM buffers, cheap duplicates that share their data, volumes, pans, streams, music.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Volumes are in hundredths of a decibel (0 full, -10000 silent); pans run from -10000 (left) to 10000 (right).
constexpr int32_t SOUND_VOLUME_MIN = -10000;
constexpr int32_t SOUND_PAN_RANGE = 10000;

// A buffer is one loaded sample (or one streaming ring); a voice is a playable copy of a buffer that shares
// its data. Ids are small positive numbers; 0 is "none". A voice holds a hardware source only while it
// plays, so silent voices cost nothing and the device never asks for more sources than it has.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  virtual const char* name() const = 0;

  // A buffer of mono PCM: 8-bit unsigned or 16-bit signed little-endian. 0 when it cannot be made.
  virtual uint32_t createBuffer(const void* pcm, uint32_t bytes, uint32_t rate, int bits) = 0;
  // A streaming ring of `bytes` (a multiple of 4) in two halves, filled with silence; a voice of it plays
  // the halves in turn, round and round while it loops, and each half is taken afresh from what was
  // written into it while the other half played.
  virtual uint32_t createStreamBuffer(uint32_t bytes, uint32_t rate, int bits) = 0;
  // Writes into a streaming ring at a byte offset, also while it plays; false for other buffers.
  virtual bool writeBuffer(uint32_t buffer, uint32_t offset, const void* pcm, uint32_t bytes) = 0;
  virtual void releaseBuffer(uint32_t buffer) = 0;
  // The size in bytes the device holds for a buffer (0 for one it does not know).
  virtual uint32_t bufferBytes(uint32_t buffer) = 0;

  // A voice playing a buffer from its start; it begins stopped, at full volume and centred.
  virtual uint32_t createVoice(uint32_t buffer) = 0;
  virtual void releaseVoice(uint32_t voice) = 0;
  // Plays from the voice's position; false when no source was free (the voice stays stopped).
  virtual bool play(uint32_t voice, bool loop) = 0;
  virtual void setLooping(uint32_t voice, bool loop) = 0;
  virtual void stop(uint32_t voice) = 0;  // keeps the position
  virtual bool isPlaying(uint32_t voice) = 0;
  // Play position in bytes; a one-shot voice that ran to its end reports the buffer's length.
  virtual uint32_t position(uint32_t voice) = 0;
  virtual void setPosition(uint32_t voice, uint32_t bytes) = 0;
  virtual void setVolume(uint32_t voice, int32_t volume) = 0;
  virtual void setPan(uint32_t voice, int32_t pan) = 0;
  virtual void setFrequency(uint32_t voice, uint32_t hz) = 0;

  // 3D voices, placed by the device itself: a position and a velocity relative to a listener standing at
  // the origin with x to the right, y up and z ahead; full volume within the minimum distance, then
  // falling as minimum / distance out to the maximum. A device without 3D sources answers false and
  // ignores the rest; so does a voice that was not made 3D (its pan is ignored once it is).
  virtual bool has3DSources() const { return false; }
  virtual bool make3D(uint32_t voice, float minDistance, float maxDistance) { return false; }
  virtual void setPosition3D(uint32_t voice, float x, float y, float z) {}
  virtual void setVelocity3D(uint32_t voice, float x, float y, float z) {}

  // Music: a whole encoded file (any format the decoder reads), decoded and streamed up to one second
  // before its end in whole seconds (a track shorter than two seconds holds no sound). When it has played
  // that far the device posts MSG_MUSIC_DONE to the input queue. False (with a reason) when it cannot
  // be decoded or holds no sound.
  virtual bool musicPlay(std::vector<uint8_t> file, std::string* error) = 0;
  virtual void musicStop() = 0;
  virtual void musicSetVolume(int32_t volume) = 0;
  virtual bool musicPlaying() = 0;

  // The loopback device renders into memory on demand (interleaved stereo 16-bit, 44100 Hz); it also
  // does the music's decoding work there, so tests drive time by rendering. Others return false.
  virtual bool renderLoopback(int16_t* out, int frames) { return false; }
  // The rate the device mixes at, in Hz (0 when it cannot say).
  virtual int mixRate() { return 0; }
};

// How the device is chosen: the default output, OpenAL Soft's loopback (tests), or none at all.
enum class SoundBackend { Default, Loopback, None };

// Opens a device; nullptr means no sound (the caller runs silent). Logs what it chose. Default picks None
// when running headless unless KV_SOUND=openal, and also when KV_SOUND=none.
std::unique_ptr<SoundDevice> platOpenSoundDevice(SoundBackend backend);

// The mixing rate the default output is opened at (0 or below: 44100). The loopback device keeps 44100.
void platSetSoundMixRate(int hz);

// Tests replace the opener (e.g. with one that wraps the device in a call counter); nullptr restores it.
using SoundDeviceOpener = std::unique_ptr<SoundDevice> (*)(SoundBackend backend);
void platSetSoundDeviceOpener(SoundDeviceOpener opener);
// The opener itself, which ignores any replacement (a test's wrapper opens the real device through it).
std::unique_ptr<SoundDevice> platOpenSoundDeviceDirect(SoundBackend backend);

// Gain factor of a volume in hundredths of a decibel (-10000 and below give exactly 0).
float soundVolumeToGain(int32_t volume);
