// Channels: copies of samples placed in the world, addressed by handles, kept up to date every frame.
#include "core/sound/sound_internal.h"

#include "core/log.h"
#include "platform/platform.h"
#include "platform/sound_device.h"

#include <cstring>

using namespace sound_state;

struct SoundChannel {
  float position[3];
  uint32_t byteRate;  // bytes per millisecond x 1024
  int32_t alignMask;  // -1 for 8-bit, -2 for 16-bit samples
  uint32_t length;
  int32_t startVolume;
  int32_t stopVolume;
  float attenuation;
  float distanceOffset;
  float heightWeight;
  int32_t lastPan;
  int32_t lastVolume;
  int32_t volumeOffset;
  uint32_t voice;  // the channel's copy of the sample, 0 = none
  uint32_t timeStamp;
  uint32_t generation;
  float previousPosition[3];
  uint8_t pendingPlay;
  uint8_t looping;
  uint8_t inUse;
  uint8_t audible;
};

namespace {
SoundChannel gChannels[SOUND_CHANNELS];
int gActive[SOUND_CHANNELS];
int gActiveCount = 0;
uint32_t gGeneration = 0;

SoundChannel* currentChannel(SoundHandle handle) {
  uint32_t index = handle & 0x3ff;
  if (index == 0) return nullptr;
  SoundChannel& c = gChannels[index];
  if (!c.inUse || (handle >> 10) != (c.generation & 0x3fffff)) return nullptr;
  return &c;
}

void removeFromActive(int index) {
  for (int i = 0; i < gActiveCount; ++i)
    if (gActive[i] == index) {
      gActive[i] = gActive[--gActiveCount];
      return;
    }
}

// The volume of a channel for this frame with its offsets, in the device's range.
VolumePan channelVolumePan(const SoundChannel& c) {
  VolumePan vp = computeVolumePan(c.position, c.attenuation, c.distanceOffset, c.heightWeight);
  vp.volume = clampVolume(static_cast<int64_t>(vp.volume) + gSoundFxAttenuation + c.volumeOffset);
  return vp;
}

void sendVolumePan(SoundChannel& c, const VolumePan& vp) {
  if (vp.volume != c.lastVolume) {
    device->setVolume(c.voice, vp.volume);
    c.lastVolume = vp.volume;
  }
  int32_t pan = clampPan(vp.pan);
  if (pan != c.lastPan) {
    device->setPan(c.voice, pan);
    c.lastPan = pan;
  }
}

void releaseChannelVoice(SoundChannel& c) {
  if (c.audible) {
    c.audible = 0;
    --audibleChannels;
  }
  if (c.voice) {
    device->stop(c.voice);
    device->releaseVoice(c.voice);
    c.voice = 0;
    --channelBuffers;
  }
  --playingBuffers;
}

// One frame of a channel; false when it has ended.
bool updateChannel(SoundChannel& c) {
  VolumePan vp = channelVolumePan(c);
  if (!c.voice) return false;
  uint32_t now = platTicks();
  if (device->isPlaying(c.voice)) {
    if (vp.volume <= c.stopVolume - 10000) {
      c.timeStamp = now;
      device->stop(c.voice);
      c.audible = 0;
      --audibleChannels;
    } else {
      sendVolumePan(c, vp);
    }
    return true;
  }
  // Not playing: where the sound would be now had it kept playing. 64 bits, so that a sound silent for
  // a long time runs past its end instead of wrapping round to an early position.
  uint64_t elapsed = static_cast<uint32_t>(now - c.timeStamp);
  uint64_t pos = device->position(c.voice) + ((elapsed * c.byteRate) >> 10);
  pos &= static_cast<uint64_t>(static_cast<int64_t>(c.alignMask));
  if (!c.looping && pos + 256 >= c.length) {
    releaseChannelVoice(c);
    return false;
  }
  if (vp.volume <= sound_start_volume - 10000) return true;
  device->setPosition(c.voice, static_cast<uint32_t>(c.length ? pos % c.length : 0));
  sendVolumePan(c, vp);
  if (device->play(c.voice, c.looping != 0)) {
    c.audible = 1;
    ++audibleChannels;
  }
  return true;
}
}  // namespace

void setSoundListener(const SoundListener& l) { listener = l; }

SoundHandle startChannel(int id, int volumeOffset, uint8_t loop, float attenuation, int startVolume, int stopVolume,
                         float distanceOffset, float heightWeight) {
  if (!device || gNoDrawMode || id < 0 || id >= SAMPLE_BUFFERS || !sampleBuffers[id] || id >= slotCount) return 0;
  int index = 0;
  for (int i = 1; i < SOUND_CHANNELS; ++i)
    if (!gChannels[i].inUse) {
      index = i;
      break;
    }
  if (!index) return 0;
  SoundChannel& c = gChannels[index];
  std::memset(&c, 0, sizeof c);
  c.attenuation = attenuation;
  c.heightWeight = heightWeight;
  c.distanceOffset = distanceOffset;
  c.startVolume = startVolume;
  c.stopVolume = stopVolume;
  c.looping = loop;
  c.volumeOffset = volumeOffset;
  c.inUse = 1;
  ++playingBuffers;
  c.voice = device->createVoice(sampleBuffers[id]);
  if (!c.voice) {
    debugLog("Sound buffer duplication failed (err code: %xh)\n", 0u);
  } else {
    ++channelBuffers;
    device->setVolume(c.voice, -10000);
    if (device->play(c.voice, loop != 0)) {
      c.audible = 1;
      ++audibleChannels;
    }
  }
  c.timeStamp = platTicks();
  gActive[gActiveCount++] = index;
  const SampleSlot& slot = slots[id];
  uint32_t bytesPerSample = slot.type == 2 ? 2 : 1;
  c.byteRate = static_cast<uint32_t>(static_cast<uint64_t>(slot.rate) * 1024 * bytesPerSample / 1000);
  c.alignMask = slot.type == 2 ? -2 : -1;
  c.length = slot.length;
  c.lastPan = -1;
  c.lastVolume = -1;
  c.generation = gGeneration;
  SoundHandle handle = static_cast<uint32_t>(index) | gGeneration << 10;
  ++gGeneration;
  return handle;
}

SoundHandle playSampleAt(int id, int volumeOffset, const float position[3], uint8_t loop, float attenuation,
                         int startVolume, int stopVolume, float distanceOffset) {
  SoundHandle handle =
      startChannel(id, volumeOffset, loop, attenuation, startVolume, stopVolume, distanceOffset, 1.0f);
  SoundChannel* c = currentChannel(handle);
  if (!c) return 0;
  std::memcpy(c->position, position, sizeof c->position);
  std::memcpy(c->previousPosition, position, sizeof c->previousPosition);
  if (!c->voice) return handle;
  VolumePan vp = channelVolumePan(*c);
  if (vp.volume > c->stopVolume - 10000) {
    sendVolumePan(*c, vp);
  } else {
    // It starts silent and resumes when the camera comes close.
    c->timeStamp = platTicks();
    device->stop(c->voice);
    if (c->audible) {
      c->audible = 0;
      --audibleChannels;
    }
  }
  return handle;
}

void moveChannel(SoundHandle handle, const float position[3]) {
  SoundChannel* c = currentChannel(handle);
  if (!c) return;
  std::memcpy(c->previousPosition, c->position, sizeof c->position);
  std::memcpy(c->position, position, sizeof c->position);
}

void setChannelVolume(SoundHandle handle, int volumeOffset) {
  if (SoundChannel* c = currentChannel(handle)) c->volumeOffset = volumeOffset;
}

void stopChannel(SoundHandle handle) {
  SoundChannel* c = currentChannel(handle);
  if (!c || !device) return;
  releaseChannelVoice(*c);
  c->inUse = 0;
  c->looping = 0;
  removeFromActive(static_cast<int>(c - gChannels));
}

void updateSound() {
  if (!device) return;
  ++updateCount;
  if (sound_update_frequency < 1) sound_update_frequency = 1;
  int i = 0;
  while (i < gActiveCount) {
    SoundChannel& c = gChannels[gActive[i]];
    if (updateChannel(c)) {
      ++i;
      continue;
    }
    c.inUse = 0;
    gActive[i] = gActive[--gActiveCount];
  }
  gStatsPlayingBuffers = playingBuffers;
  gStatsAudibleChannels = audibleChannels;
  updateStreams();
}

void freeAllChannels() {
  if (device)
    for (int i = 0; i < gActiveCount; ++i) {
      SoundChannel& c = gChannels[gActive[i]];
      if (c.voice) {
        device->stop(c.voice);
        device->releaseVoice(c.voice);
      }
    }
  std::memset(gChannels, 0, sizeof gChannels);
  gActiveCount = 0;
  gGeneration = 0;
}

int activeChannelCount() { return gActiveCount; }
