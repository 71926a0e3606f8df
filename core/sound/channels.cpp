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
  uint8_t has3D;  // placed by the device's 3D source, not by the program's volume and pan
  // Whether a volume (pan) was sent yet: the first is sent whatever it is, -1 included.
  uint8_t volumeSent;
  uint8_t panSent;
  // A 3D channel whose start found every device source taken: it keeps its place by the clock, as a silent
  // channel does, and starts when a source comes free.
  uint8_t waitingForSource;
};

namespace {
SoundChannel gChannels[SOUND_CHANNELS];
int gActive[SOUND_CHANNELS];
int gActiveCount = 0;
uint32_t gGeneration = 0;

// The channel a handle names while the channel still has the handle's generation. That may be a channel
// that has ended and not been taken again: a move or a volume then lands in a free record, which the
// next start clears.
SoundChannel* currentChannel(SoundHandle handle) {
  uint32_t index = handle & 0x3ff;
  if (index == 0) return nullptr;
  SoundChannel& c = gChannels[index];
  if ((handle >> 10) != (c.generation & 0x3fffff)) return nullptr;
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

void sendVolume(SoundChannel& c, int32_t volume) {
  if (c.volumeSent && volume == c.lastVolume) return;
  device->setVolume(c.voice, volume);
  c.lastVolume = volume;
  c.volumeSent = 1;
}

void sendVolumePan(SoundChannel& c, const VolumePan& vp) {
  sendVolume(c, vp.volume);
  int32_t pan = clampPan(vp.pan);
  if (c.panSent && pan == c.lastPan) return;
  device->setPan(c.voice, pan);
  c.lastPan = pan;
  c.panSent = 1;
}

// Gives the channel's copy back. A stop leaves `channelBuffers` as it was; only a channel found ended
// by the update counts it down (`ended`).
void releaseChannelVoice(SoundChannel& c, bool ended) {
  if (c.audible) {
    c.audible = 0;
    --audibleChannels;
  }
  if (c.voice) {
    device->stop(c.voice);
    device->releaseVoice(c.voice);
    c.voice = 0;
    if (ended) --channelBuffers;
  }
  --playingBuffers;
}

// Where a channel that is not playing would be now had it kept playing, counted from its time stamp. 64
// bits, so that a sound silent for a long time runs past its end instead of wrapping round to an early
// position.
uint64_t silentPosition(SoundChannel& c, uint32_t now) {
  uint64_t elapsed = static_cast<uint32_t>(now - c.timeStamp);
  uint64_t pos = device->position(c.voice) + ((elapsed * c.byteRate) >> 10);
  return pos & static_cast<uint64_t>(static_cast<int64_t>(c.alignMask));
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
  // Not playing: where the sound would be now had it kept playing.
  const uint64_t pos = silentPosition(c, now);
  if (!c.looping && pos + 256 >= c.length) {
    releaseChannelVoice(c, true);
    return false;
  }
  if (vp.volume <= sound_start_volume - 10000) return true;
  device->setPosition(c.voice, static_cast<uint32_t>(c.length ? pos % c.length : 0));
  sendVolumePan(c, vp);
  if (device->play(c.voice, c.looping != 0)) {
    c.audible = 1;
    ++audibleChannels;
  } else {
    // Every device source is taken: it stays silent at the position just set, so its silent time counts
    // from now (from the old stamp, the time before would be counted twice and the sound end early).
    c.timeStamp = now;
  }
  return true;
}
// Camera space of a world point for the 3D sources: x to the side, y up, z in depth, in 3D units.
void cameraSpace3D(const float p[3], float out[3]) {
  const SoundListener& l = listener;
  const float qx = p[0] - l.vx, qy = p[1] - l.vy, z = p[2];
  const float a = l.sr * qx + l.cr * qy;
  const float side = l.cr * qx - l.sr * qy;
  // Right of the picture is +side (the pan path's right) and the device's x points right: x3 = -side
  // would put every sound on the wrong side.
  out[0] = reverse_stereo ? -side : side;
  out[1] = l.ct * a - l.st * z;
  out[2] = l.st * a + l.ct * z - l.vz;
}

// One frame of a channel on a 3D source: the position and the velocity the device places it by, the
// volume without any distance attenuation of the program's own, and a start that waited for a position.
void update3DChannel(SoundChannel& c, bool immediate) {
  if (c.pendingPlay) immediate = true;
  (void)immediate;  // every setting takes effect when given: no deferral, no commit at the update's end
  float now[3], before[3];
  cameraSpace3D(c.position, now);
  cameraSpace3D(c.previousPosition, before);
  device->setPosition3D(c.voice, now[0] * sound_3d_unit, now[1] * sound_3d_unit, now[2] * sound_3d_unit);
  device->setVelocity3D(c.voice, doppler_scale * (now[0] - before[0]), doppler_scale * (now[1] - before[1]),
                        doppler_scale * (now[2] - before[2]));
  const int32_t volume =
      gWorldSoundsMuted ? -10000 : clampVolume(static_cast<int64_t>(gSoundFxAttenuation) + c.volumeOffset);
  sendVolume(c, volume);
  if (c.pendingPlay) {
    const bool loop = c.pendingPlay == 2;
    c.pendingPlay = 0;
    if (!device->play(c.voice, loop)) {
      // Every device source is taken: it waits, silent, for one to come free.
      c.waitingForSource = 1;
      c.timeStamp = platTicks();
      if (c.audible) {
        c.audible = 0;
        --audibleChannels;
      }
    }
  }
}

// One frame of a 3D channel waiting for a source; false when a one-shot has run past its end meanwhile.
bool updateWaiting3DChannel(SoundChannel& c) {
  const uint32_t now = platTicks();
  const uint64_t pos = silentPosition(c, now);
  if (!c.looping && pos + 256 >= c.length) {
    releaseChannelVoice(c, true);
    return false;
  }
  update3DChannel(c, false);
  device->setPosition(c.voice, static_cast<uint32_t>(c.length ? pos % c.length : 0));
  if (device->play(c.voice, c.looping != 0)) {
    c.waitingForSource = 0;
    c.audible = 1;
    ++audibleChannels;
  } else {
    c.timeStamp = now;  // its place is the one just given; the wait counts from here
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
  // A new sound starts from where the channel's last one was: its first move measures from there.
  float position[3], previousPosition[3];
  std::memcpy(position, c.position, sizeof position);
  std::memcpy(previousPosition, c.previousPosition, sizeof previousPosition);
  std::memset(&c, 0, sizeof c);
  std::memcpy(c.position, position, sizeof position);
  std::memcpy(c.previousPosition, previousPosition, sizeof previousPosition);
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
    // The device gives no result code: a copy fails only for a sample buffer it no longer holds.
    debugLog("Sound buffer duplication failed (err code: %xh)\n", 0u);
  } else {
    ++channelBuffers;
    if (sound3D && slots[id].positional && device->make3D(c.voice, sound_3d_min_distance, sound_3d_max_distance)) {
      // It starts at its first update, once its position is known.
      c.has3D = 1;
      c.pendingPlay = loop ? 2 : 1;
      c.audible = 1;
      ++audibleChannels;
    } else {
      device->setVolume(c.voice, -10000);
      if (device->play(c.voice, loop != 0)) {
        c.audible = 1;
        ++audibleChannels;
      }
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

// The last argument is taken and left unused: a positional sample weighs the height in full.
SoundHandle playSampleAt(int id, int volumeOffset, const float position[3], uint8_t loop, float attenuation,
                         int startVolume, int stopVolume, float distanceOffset, float) {
  SoundHandle handle = startChannel(id, volumeOffset, loop, attenuation, startVolume, stopVolume, distanceOffset, 1.0f);
  SoundChannel* c = currentChannel(handle);
  if (!c) return 0;
  std::memcpy(c->position, position, sizeof c->position);
  std::memcpy(c->previousPosition, position, sizeof c->previousPosition);
  if (!c->voice) return handle;
  if (c->has3D) {
    update3DChannel(*c, true);
    return handle;
  }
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

void setChannelGenerationForTests(uint32_t generation) { gGeneration = generation; }

bool channelPositionForTests(SoundHandle handle, float position[3]) {
  const SoundChannel* c = currentChannel(handle);
  if (!c) return false;
  std::memcpy(position, c->position, sizeof c->position);
  return true;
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
  // A channel that has already ended is not stopped again: its copy is gone, the counters have been
  // counted down, and it stands in the active list no more.
  if (!c || !c->inUse || !device) return;
  releaseChannelVoice(*c, false);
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
    if (c.has3D) {
      if (c.voice && c.waitingForSource) {
        if (updateWaiting3DChannel(c)) {
          ++i;
          continue;
        }
      } else if (c.voice && (c.pendingPlay || device->isPlaying(c.voice))) {
        update3DChannel(c, false);
        ++i;
        continue;
      } else {
        // Played to its end: the source goes back.
        releaseChannelVoice(c, true);
      }
    } else if (updateChannel(c)) {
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
