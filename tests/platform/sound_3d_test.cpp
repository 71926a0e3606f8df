// The sound device's 3D sources on OpenAL Soft's loopback renderer: a 3D voice is heard from where it
// stands and fades with its distance between the minimum and the maximum; a plain voice keeps its pan
// and full volume whatever 3D calls it gets.
#include "platform/sound_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
struct Peaks {
  int left = 0, right = 0;
  int loudest() const { return std::max(left, right); }
};

class Sound3D : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = platOpenSoundDeviceDirect(SoundBackend::Loopback);
    if (!device_) GTEST_SKIP() << "no OpenAL loopback renderer";
    ASSERT_TRUE(device_->has3DSources());
    // One second of a loud 441 Hz tone.
    std::vector<int16_t> pcm(44100);
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lrint(16000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * i / 44100.0)));
    buffer_ = device_->createBuffer(pcm.data(), static_cast<uint32_t>(pcm.size() * 2), 44100, 16);
    ASSERT_NE(buffer_, 0u);
  }
  void TearDown() override {
    if (!device_) return;
    device_->releaseBuffer(buffer_);
    device_.reset();
  }
  // Plays a voice set up by `setUp` and renders 200 ms: the peak of each side in the second 100.
  template <typename SetUp>
  Peaks hear(SetUp setUp) {
    const uint32_t v = device_->createVoice(buffer_);
    EXPECT_NE(v, 0u);
    setUp(v);
    EXPECT_TRUE(device_->play(v, true));
    // The mixer takes a source's new settings at its next update: the first 100 ms are not measured.
    std::vector<int16_t> out(4410 * 2);
    EXPECT_TRUE(device_->renderLoopback(out.data(), 4410));
    EXPECT_TRUE(device_->renderLoopback(out.data(), 4410));
    device_->stop(v);
    device_->releaseVoice(v);
    Peaks p;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      p.left = std::max(p.left, std::abs(static_cast<int>(out[i])));
      p.right = std::max(p.right, std::abs(static_cast<int>(out[i + 1])));
    }
    return p;
  }
  Peaks at(float x, float y, float z, float minDistance = 1.0f, float maxDistance = 100.0f) {
    return hear([&](uint32_t v) {
      ASSERT_TRUE(device_->make3D(v, minDistance, maxDistance));
      device_->setPosition3D(v, x, y, z);
    });
  }
  std::unique_ptr<SoundDevice> device_;
  uint32_t buffer_ = 0;
};

TEST_F(Sound3D, AVoiceIsHeardOnTheSideItStands) {
  const Peaks right = at(4.0f, 0.0f, 1.0f), left = at(-4.0f, 0.0f, 1.0f), ahead = at(0.0f, 0.0f, 1.0f);
  EXPECT_GT(right.right, 2 * right.left);
  EXPECT_GT(left.left, 2 * left.right);
  EXPECT_NEAR(ahead.left, ahead.right, ahead.loudest() / 20 + 1);
  // Moved while it plays, it follows.
  const Peaks moved = hear([&](uint32_t v) {
    ASSERT_TRUE(device_->make3D(v, 1.0f, 100.0f));
    device_->setPosition3D(v, -4.0f, 0.0f, 1.0f);
    EXPECT_TRUE(device_->play(v, true));
    device_->setPosition3D(v, 4.0f, 0.0f, 1.0f);
  });
  EXPECT_GT(moved.right, 2 * moved.left);
}

// Full volume within the minimum distance; then minimum / distance, held at the maximum.
TEST_F(Sound3D, AVoiceFadesAsMinimumOverDistanceUpToTheMaximum) {
  const Peaks plain = hear([&](uint32_t v) { device_->setPan(v, 0); });
  ASSERT_GT(plain.loudest(), 1000);
  struct Case {
    float z, minDistance, maxDistance, share;
  } const cases[] = {
      {0.5f, 1.0f, 100.0f, 1.0f},  {1.0f, 1.0f, 100.0f, 1.0f},  {4.0f, 1.0f, 100.0f, 0.25f},
      {10.0f, 1.0f, 100.0f, 0.1f}, {10.0f, 5.0f, 100.0f, 0.5f}, {40.0f, 1.0f, 20.0f, 0.05f},
  };
  for (const Case& c : cases) {
    const Peaks p = at(0.0f, 0.0f, c.z, c.minDistance, c.maxDistance);
    const float share = static_cast<float>(p.loudest()) / static_cast<float>(plain.loudest());
    EXPECT_NEAR(share, c.share, 0.1f * c.share + 0.01f) << "distance " << c.z << " min " << c.minDistance;
  }
}

// A plain voice ignores 3D positions; a streaming ring cannot be made 3D; distances of no number fall
// back to sound ones.
TEST_F(Sound3D, PlainVoicesRingsAndBadDistances) {
  const Peaks plain = hear([&](uint32_t v) { device_->setPan(v, 0); });
  const Peaks ignored = hear([&](uint32_t v) {
    device_->setPan(v, 0);
    device_->setPosition3D(v, 50.0f, 0.0f, 50.0f);
  });
  EXPECT_NEAR(ignored.left, plain.left, plain.left / 20 + 1);
  EXPECT_NEAR(ignored.right, plain.right, plain.right / 20 + 1);
  const uint32_t ring = device_->createStreamBuffer(4096, 44100, 16);
  ASSERT_NE(ring, 0u);
  const uint32_t rv = device_->createVoice(ring);
  EXPECT_FALSE(device_->make3D(rv, 1.0f, 10.0f));
  device_->releaseVoice(rv);
  device_->releaseBuffer(ring);
  const Peaks odd = at(0.0f, 0.0f, 1.0f, NAN, -3.0f);
  EXPECT_GT(odd.loudest(), plain.loudest() / 2);
}
}  // namespace
