// Lookup tables, gamma and the cosmetic generator.
#include "core/cosmetic_rand.h"
#include "core/image_gamma.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

TEST(Tables, ClampSineCosine) {
  initLookupTables();
  EXPECT_EQ(gFloatClamp[0], 0.0f);
  EXPECT_EQ(gFloatClamp[255], 255.0f);
  EXPECT_EQ(gFloatClamp[300], 255.0f);
  EXPECT_EQ(gFloatClamp[511], 255.0f);
  EXPECT_FLOAT_EQ(gSinTable[64], 1.0f);
  EXPECT_FLOAT_EQ(gCosTable[128], -1.0f);
  EXPECT_EQ(gSinTable[0], 0.0f);
  for (int i = 0; i < 256; ++i) {
    double a = i * 3.141592653 * 0.0078125;
    EXPECT_NEAR(gSinTable[i], std::sin(a), 1e-6) << i;
    EXPECT_NEAR(gCosTable[i], std::cos(a), 1e-6) << i;
  }
  ASSERT_NE(gClipVertices, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gClipVertices) % 32, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(gClipFaces) - static_cast<uint8_t*>(gClipVertices), 0x20000);
}

// The tables are pinned bit for bit: every machine of a network game must compute the same values.
TEST(Tables, SineBitsArePinned) {
  initLookupTables();
  uint32_t hash = 2166136261u;
  for (int i = 0; i < 256; ++i) {
    uint32_t s, c;
    std::memcpy(&s, &gSinTable[i], 4);
    std::memcpy(&c, &gCosTable[i], 4);
    hash = (hash ^ s) * 16777619u;
    hash = (hash ^ c) * 16777619u;
  }
  // Fingerprint of the tables as first computed; a change here means machines would disagree.
  EXPECT_EQ(hash, 1996533194u) << "table fingerprint";
}

TEST(Tables, GammaIdentityAndFloor) {
  gGamma = 1.0f;
  initGammaTable();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(gGammaTable[i], i);
  gGamma = 0.05f;
  initGammaTable();
  EXPECT_FLOAT_EQ(gGamma, 0.1f);
  EXPECT_EQ(gGammaTable[0], 0);
  EXPECT_EQ(gGammaTable[255], 255);
  gGamma = 2.0f;
  initGammaTable();
  // round(sqrt(128/255) * 255) = 181
  EXPECT_EQ(gGammaTable[128], 181);
  gGamma = 1.0f;
  initGammaTable();
}

TEST(CosmeticRand, SequenceIsPinned) {
  seedCosmeticRand(0);
  const int expected[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612};
  for (int e : expected) EXPECT_EQ(cosmeticRand(), e);
  seedCosmeticRand(0);
  EXPECT_EQ(cosmeticRand(), 38);
  for (int i = 0; i < 10000; ++i) {
    int v = cosmeticRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

// A build whose board applies the gamma keeps the identity table and leaves the Gamma setting as it
// stands, however small: the value written to the settings at exit is the one read.
TEST(Tables, GammaLeftAsItStandsWhenBoardAppliesGamma) {
  const uint8_t savedTakes = gImagesTakeGamma;
  const float savedGamma = gGamma;
  gImagesTakeGamma = 0;
  const struct {
    float in, out;
  } cases[] = {{0.05f, 0.05f}, {0.0f, 0.0f}, {-3.0f, -3.0f}, {0.1f, 0.1f}, {2.5f, 2.5f}};
  for (const auto& c : cases) {
    gGamma = c.in;
    initGammaTable();
    EXPECT_FLOAT_EQ(gGamma, c.out) << c.in;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(gGammaTable[i], i) << c.in;
  }
  gImagesTakeGamma = savedTakes;
  gGamma = savedGamma;
  initGammaTable();
}

// The estimate halves the input's bit pattern as a signed word (the sign bit is kept), so a negative input
// comes out as the arithmetic shift gives it, whatever the build; positive inputs are plain 1/sqrt(x).
TEST(Tables, FastInvSqrtShiftsTheBitsArithmetically) {
  for (float x : {-4.0f, -1.0f, -1.0e-30f, -3.5e20f, 0.25f, 2.0f, 10000.0f}) {
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Halving rounded towards minus infinity: what an arithmetic shift right by one does.
    const int64_t halved = (static_cast<int64_t>(bits) - (bits < 0 && (bits & 1) ? 1 : 0)) / 2;
    const uint32_t start = static_cast<uint32_t>(static_cast<int64_t>(0x5F3759DF) - halved);
    float y;
    std::memcpy(&y, &start, sizeof y);
    const float h = 0.5f * x;
    y = y * (1.5f - h * y * y);
    y = y * (1.5f - h * y * y);
    const float got = fastInvSqrt(x);
    uint32_t gotBits, wantBits;
    std::memcpy(&gotBits, &got, sizeof gotBits);
    std::memcpy(&wantBits, &y, sizeof wantBits);
    EXPECT_EQ(gotBits, wantBits) << x;
    if (x > 0.0f) {
      EXPECT_NEAR(got, 1.0f / std::sqrt(x), 1.0e-5f / std::sqrt(x)) << x;
    }
  }
}

// The clipping pool is one block for the process: a second start (tools and tests start over) clears it
// and takes no new block, so nothing is lost and nothing is left over from before.
TEST(Tables, ASecondStartClearsTheClippingPoolInItsOwnBlock) {
  initLookupTables();
  void* const vertices = gClipVertices;
  uint8_t* const pool = static_cast<uint8_t*>(gClipVertices);
  std::memset(pool, 0xAB, 0x30000);
  const int32_t inUse = memoryCurrent();
  initLookupTables();
  EXPECT_EQ(gClipVertices, vertices);
  EXPECT_EQ(memoryCurrent(), inUse);
  size_t left = 0;
  for (size_t i = 0; i < 0x30000; ++i) left += pool[i] != 0;
  EXPECT_EQ(left, 0u);
}
