// Channels: handles and generations, the channel limit, looping and stopping, and the per-frame update.
#include "tests/sound/sound_fixture.h"

#include "core/sound/sound_internal.h"

namespace {
const float kHere[3] = {0, 0, 0};
SoundHandle startAt(int id, uint8_t loop, const float* where = kHere) {
  return playSampleAt(id, 0, where, loop, sound_attenuation, sound_start_volume, sound_stop_volume, 0);
}
}  // namespace

TEST_F(SoundTest, HandlesCarryIndexAndGeneration) {
  startSound();
  loadTestSample(SND_CLICK, 22050, 16, 2000);
  SoundHandle a = startAt(SND_CLICK, 1);
  SoundHandle b = startAt(SND_CLICK, 1);
  EXPECT_EQ(a, 1u | 0u << 10);
  EXPECT_EQ(b, 2u | 1u << 10);
  stopChannel(a);
  // The freed channel is the lowest one: same index, next generation.
  SoundHandle c = startAt(SND_CLICK, 1);
  EXPECT_EQ(c, 1u | 2u << 10);
  EXPECT_EQ(activeChannelCount(), 2);

  // The stale handle reaches nothing: not the volume, the position, nor a stop.
  setChannelVolume(a, -5000);
  const float far[3] = {5000, 5000, 0};
  moveChannel(a, far);
  stopChannel(a);
  EXPECT_EQ(activeChannelCount(), 2);
  int setVolumes = gDeviceLog.byName["setVolume"];
  updateSound();
  EXPECT_EQ(gDeviceLog.byName["setVolume"], setVolumes) << "the new sound's volume was touched";
  // Handle 0 is harmless everywhere.
  stopChannel(0);
  moveChannel(0, far);
  setChannelVolume(0, 0);
  EXPECT_EQ(activeChannelCount(), 2);
}

TEST_F(SoundTest, AllChannelsTakenGivesZeroAndHoldsNoMoreSourcesThanTheDeviceHas) {
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 2000);
  for (int i = 0; i < SOUND_CHANNELS - 1; ++i) ASSERT_NE(startAt(SND_FAN, 1), 0u) << i;
  EXPECT_EQ(startAt(SND_FAN, 1), 0u);
  EXPECT_EQ(activeChannelCount(), SOUND_CHANNELS - 1);
  // The loopback device gives fewer sources than 1023: the rest stay silent, counted as not audible.
  SoundCounters k = soundCounters();
  EXPECT_LT(k.audibleChannels, static_cast<uint32_t>(SOUND_CHANNELS - 1));
  EXPECT_GT(k.audibleChannels, 0u);
  EXPECT_EQ(k.channelBuffers, static_cast<uint32_t>(SOUND_CHANNELS - 1));
}

TEST_F(SoundTest, OneShotEndsAndLoopingPlaysOnUntilStopped) {
  startSound();
  loadTestSample(SND_CLICK, 22050, 16, 2205);  // 100 ms
  SoundHandle once = startAt(SND_CLICK, 0);
  SoundHandle loop = startAt(SND_CLICK, 1);
  ASSERT_NE(once, 0u);
  ASSERT_NE(loop, 0u);
  int left = 0, right = 0;
  render(50, &left, &right);
  EXPECT_GT(left, 1000);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 2);
  render(300);
  advance(300);
  updateSound();
  EXPECT_EQ(activeChannelCount(), 1) << "the one-shot ran to its end and was freed";
  // Its handle still has the free channel's generation, but a stop finds nothing left to stop.
  const SoundCounters ended = soundCounters();
  stopChannel(once);
  EXPECT_EQ(soundCounters().playingBuffers, ended.playingBuffers);
  EXPECT_EQ(soundCounters().audibleChannels, ended.audibleChannels);
  EXPECT_EQ(activeChannelCount(), 1) << "the loop left the list";
  render(300, &left, &right);
  EXPECT_GT(left, 1000) << "the loop still sounds after three lengths";
  stopChannel(loop);
  EXPECT_EQ(activeChannelCount(), 0);
  render(10);  // the mixer fades a stopped voice out over a few samples
  render(50, &left, &right);
  EXPECT_LE(left, 2);  // silence, give or take the output's dither
  EXPECT_LE(right, 2);
  SoundCounters k = soundCounters();
  EXPECT_EQ(k.audibleChannels, 0u);
  // The update counted the one-shot's copy down when it found it ended; the stop leaves the loop's.
  EXPECT_EQ(k.channelBuffers, 1u);
}

TEST_F(SoundTest, PlaySampleAppliesTheOffsetsAndRewindsAPlayingSample) {
  startSound();
  loadTestSample(SND_WINDOW, 22050, 8, 22050);
  sound_fx_volume = -300;
  gSoundFxAttenuation = -64;
  playSample(SND_WINDOW, -100, 20000, 0);
  uint32_t voice = sound_state::sampleVoices[SND_WINDOW];
  ASSERT_EQ(gDeviceLog.volumes[voice].size(), 2u);
  EXPECT_EQ(gDeviceLog.volumes[voice][0], -10000);  // silent while it starts
  EXPECT_EQ(gDeviceLog.volumes[voice][1], -464);
  EXPECT_EQ(gDeviceLog.pans[voice].back(), 20000);  // sent as given
  render(100);
  playSample(SND_WINDOW, -20000, 0, 0);
  EXPECT_EQ(gDeviceLog.volumes[voice].back(), -10000);  // clamped
  ASSERT_EQ(gDeviceLog.positionsSet[voice].size(), 1u);
  EXPECT_EQ(gDeviceLog.positionsSet[voice][0], 0u);
  gNoDrawMode = 1;
  int plays = gDeviceLog.byName["play"];
  playSample(SND_WINDOW, 0, 0, 0);
  EXPECT_EQ(startAt(SND_WINDOW, 0), 0u);
  EXPECT_EQ(gDeviceLog.byName["play"], plays);
}

TEST_F(SoundTest, MissingAndBadFilesAreSkippedWithTheirResults) {
  startSound();
  EXPECT_EQ(loadSample(SND_CLICK, "nothere.wav", 1, true, false), SAMPLE_CANNOT_OPEN);
  dir_->write("bad.wav", "RIFF....WAVEnot a wav file at all, just text that is long enough");
  EXPECT_EQ(loadSample(SND_CLICK, "bad.wav", 1, true, false), SAMPLE_BAD_FORMAT);
  EXPECT_EQ(loadSample(300, "bad.wav", 1, true, false), SAMPLE_NOT_READY);
  EXPECT_EQ(loadSample(-1, "bad.wav", 1, true, false), SAMPLE_NOT_READY);
  EXPECT_EQ(startAt(SND_CLICK, 0), 0u);
  // The game list: all missing here, every load fails and the rest goes on.
  loadGameSamples();
  EXPECT_EQ(gDeviceLog.byName["createBuffer"], 0);
}

TEST_F(SoundTest, TheUpdateHandsItsBufferAndAudibleCountsToTheStatistics) {
  startSound();
  loadTestSample(SND_FAN, 22050, 16, 2000);
  ASSERT_NE(startAt(SND_FAN, 1), 0u);
  ASSERT_NE(startAt(SND_FAN, 1), 0u);
  // Only the update copies them: between updates the statistics keep what the last one saw.
  EXPECT_EQ(gStatsAudibleChannels, 0u);
  updateSound();
  const SoundCounters k = soundCounters();
  EXPECT_EQ(gStatsPlayingBuffers, k.playingBuffers);
  EXPECT_EQ(gStatsAudibleChannels, 2u);
  EXPECT_GE(gStatsPlayingBuffers, 2u);
}

// A slot count of 0, or a negative one, makes the full table of 256: id 255 then loads.
TEST_F(SoundTest, ASlotCountOfZeroOrLessMakesAllSlots) {
  startSound();
  for (int count : {0, -5}) {
    ASSERT_EQ(InitSampleManager(8, count), 0) << count;
    loadTestSample(255, 22050, 8, 100);
  }
  ASSERT_EQ(InitSampleManager(8, 255), 0);
  EXPECT_EQ(loadSample(255, "s255.wav", 1, false, true), SAMPLE_NOT_READY);
}
