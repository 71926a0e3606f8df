// Sound tests: a device wrapper that counts and records every call, over OpenAL Soft's loopback renderer.
#pragma once
#include "core/sound/sound.h"
#include "platform/sound_device.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Whether the recording device offers its inner device's 3D sources (off at each test's start).
extern bool gOffer3DSources;

struct DeviceLog {
  int opens = 0;
  int calls = 0;  // every call through the device interface
  std::map<std::string, int> byName;
  std::map<uint32_t, std::vector<int32_t>> volumes, pans;  // per voice, in order sent
  std::map<uint32_t, std::vector<uint32_t>> positionsSet;
  std::vector<std::vector<uint8_t>> writes;  // writeBuffer data in order
  // Which sound a voice plays, told by its buffer's length: "play 1200 loop", "stop 1200" in order.
  std::map<uint32_t, uint32_t> bufferBytes, voiceBuffer;
  std::vector<std::string> events;
  std::map<uint32_t, std::vector<std::array<float, 3>>> positions3D, velocities3D;  // per voice, in order sent
  bool failOpen = false;
  bool failPlay = false;  // play answers false, as when every device source is taken
};
extern DeviceLog gDeviceLog;

class RecordingDevice : public SoundDevice {
 public:
  explicit RecordingDevice(std::unique_ptr<SoundDevice> inner) : inner_(std::move(inner)) {}
  const char* name() const override { return "recording"; }
  uint32_t createBuffer(const void* pcm, uint32_t bytes, uint32_t rate, int bits) override {
    count("createBuffer");
    const uint32_t b = inner_->createBuffer(pcm, bytes, rate, bits);
    gDeviceLog.bufferBytes[b] = bytes;
    return b;
  }
  uint32_t createStreamBuffer(uint32_t bytes, uint32_t rate, int bits) override {
    count("createStreamBuffer");
    return inner_->createStreamBuffer(bytes, rate, bits);
  }
  bool writeBuffer(uint32_t b, uint32_t offset, const void* pcm, uint32_t bytes) override {
    count("writeBuffer");
    const auto* p = static_cast<const uint8_t*>(pcm);
    gDeviceLog.writes.emplace_back(p, p + bytes);
    return inner_->writeBuffer(b, offset, pcm, bytes);
  }
  void releaseBuffer(uint32_t b) override {
    count("releaseBuffer");
    inner_->releaseBuffer(b);
  }
  uint32_t bufferBytes(uint32_t b) override {
    count("bufferBytes");
    return inner_->bufferBytes(b);
  }
  uint32_t createVoice(uint32_t b) override {
    count("createVoice");
    const uint32_t v = inner_->createVoice(b);
    gDeviceLog.voiceBuffer[v] = b;
    return v;
  }
  void releaseVoice(uint32_t v) override {
    count("releaseVoice");
    inner_->releaseVoice(v);
  }
  bool play(uint32_t v, bool loop) override {
    count("play");
    event("play", v, loop ? " loop" : "");
    if (gDeviceLog.failPlay) return false;
    return inner_->play(v, loop);
  }
  void setLooping(uint32_t v, bool loop) override {
    count("setLooping");
    inner_->setLooping(v, loop);
  }
  void stop(uint32_t v) override {
    count("stop");
    event("stop", v, "");
    inner_->stop(v);
  }
  bool isPlaying(uint32_t v) override {
    count("isPlaying");
    return inner_->isPlaying(v);
  }
  uint32_t position(uint32_t v) override {
    count("position");
    return inner_->position(v);
  }
  void setPosition(uint32_t v, uint32_t bytes) override {
    count("setPosition");
    gDeviceLog.positionsSet[v].push_back(bytes);
    inner_->setPosition(v, bytes);
  }
  void setVolume(uint32_t v, int32_t volume) override {
    count("setVolume");
    gDeviceLog.volumes[v].push_back(volume);
    inner_->setVolume(v, volume);
  }
  void setPan(uint32_t v, int32_t pan) override {
    count("setPan");
    gDeviceLog.pans[v].push_back(pan);
    inner_->setPan(v, pan);
  }
  void setFrequency(uint32_t v, uint32_t hz) override {
    count("setFrequency");
    inner_->setFrequency(v, hz);
  }
  bool musicPlay(std::vector<uint8_t> file, std::string* error) override {
    count("musicPlay");
    return inner_->musicPlay(std::move(file), error);
  }
  void musicStop() override {
    count("musicStop");
    inner_->musicStop();
  }
  void musicSetVolume(int32_t volume) override {
    count("musicSetVolume");
    lastMusicVolume = volume;
    inner_->musicSetVolume(volume);
  }
  bool musicPlaying() override {
    count("musicPlaying");
    return inner_->musicPlaying();
  }
  bool renderLoopback(int16_t* out, int frames) override { return inner_->renderLoopback(out, frames); }
  // The device's 3D sources are hidden unless a test asks for them, so the other tests hear the
  // program's own volume and pan.
  bool has3DSources() const override { return gOffer3DSources && inner_->has3DSources(); }
  bool make3D(uint32_t v, float minDistance, float maxDistance) override {
    count("make3D");
    return inner_->make3D(v, minDistance, maxDistance);
  }
  void setPosition3D(uint32_t v, float x, float y, float z) override {
    count("setPosition3D");
    gDeviceLog.positions3D[v].push_back({x, y, z});
    inner_->setPosition3D(v, x, y, z);
  }
  void setVelocity3D(uint32_t v, float x, float y, float z) override {
    count("setVelocity3D");
    gDeviceLog.velocities3D[v].push_back({x, y, z});
    inner_->setVelocity3D(v, x, y, z);
  }

  static int32_t lastMusicVolume;

 private:
  void event(const char* what, uint32_t voice, const char* tail) {
    const auto b = gDeviceLog.voiceBuffer.find(voice);
    const uint32_t bytes = b == gDeviceLog.voiceBuffer.end() ? 0 : gDeviceLog.bufferBytes[b->second];
    gDeviceLog.events.push_back(std::string(what) + " " + std::to_string(bytes) + tail);
  }
  void count(const char* what) {
    ++gDeviceLog.calls;
    ++gDeviceLog.byName[what];
  }
  std::unique_ptr<SoundDevice> inner_;
};

// Every sound test starts from the off state with the recording loopback opener installed.
class SoundTest : public ::testing::Test {
 public:
  static uint32_t gNow;

 protected:
  void SetUp() override;
  void TearDown() override;
  // InitSound + InitSampleManager through the recording device.
  void startSound();
  // A sample held in memory as a WAV file in the test's directory and loaded under `id`.
  void loadTestSample(int id, uint32_t rate, int bits, uint32_t samples, float level = 0.5f);
  // Renders `ms` milliseconds through the loopback device and returns the peak of each side.
  void render(int ms, int* peakLeft = nullptr, int* peakRight = nullptr);
  // Advances the injected clock.
  static void advance(uint32_t ms);
  std::unique_ptr<ScopedTempDir> dir_;
};
