// State shared by the sound files: the device, the sample slots, the adjustables and the counters.
#pragma once
#include "core/sound/sound.h"

#include <cstdint>

struct SampleSlot {
  uint32_t length;
  uint32_t rate;
  uint8_t type;  // 1 = 8-bit unsigned, 2 = 16-bit signed; always mono
  uint8_t loaded;
  uint8_t positional;  // its channels go to the device's 3D sources when those are in use
};

constexpr int SAMPLE_BUFFERS = 256;

namespace sound_state {
extern SoundDevice* device;  // nullptr: no sound at all
extern bool ready;
extern SampleSlot* slots;
extern int slotCount;
extern uint32_t sampleBuffers[SAMPLE_BUFFERS];  // device buffer of each sample id, 0 = none
extern uint32_t sampleVoices[SAMPLE_BUFFERS];   // the voice that plays the sample's own buffer
extern uint32_t playingBuffers, audibleChannels, channelBuffers, updateCount;
extern SoundListener listener;
extern bool sound3D;  // positional samples play on the device's 3D sources
}  // namespace sound_state

// Adjustables of the sample manager.
extern int32_t disable_ds3d, reverse_stereo, sound_fx_volume, sound_update_frequency, sound_start_volume,
    sound_stop_volume, volume_compatibility_mode;
extern float sound_attenuation, sound_pan_level, sound_3d_max_distance, sound_3d_min_distance, sound_3d_unit,
    doppler_scale;

struct SoundChannel;
struct VolumePan {
  int32_t volume;
  int32_t pan;
};
VolumePan computeVolumePan(const float position[3], float attenuation, float distanceOffset, float heightWeight);
void freeAllChannels();    // channels.cpp: ends every channel (shutdown)
void closeMusicDevice();   // music.cpp: the device is going away
int32_t clampVolume(int64_t volume);
int32_t clampPan(int64_t pan);
