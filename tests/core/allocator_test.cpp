// The game allocator: fill patterns, counters, foreign and double frees.
#include "core/memory.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

namespace {
struct AllocatorTest : ::testing::Test {
  void SetUp() override {
    resetMemoryCountersForTests();
    new_stress = 0;
  }
  void TearDown() override { new_stress = 0; }
};

bool allBytes(const void* p, size_t n, uint8_t v) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != v) return false;
  return true;
}
}  // namespace

TEST_F(AllocatorTest, FillPatternFollowsNewStress) {
  struct Case {
    int stress;
    uint8_t byte;
  } cases[] = {{0, 0x00}, {1, 0x55}, {2, 0xD6}};
  for (const Case& c : cases) {
    new_stress = c.stress;
    void* p = allocMemory(333, __FILE__, __LINE__);
    EXPECT_TRUE(allBytes(p, 333, c.byte)) << "new_stress " << c.stress;
    freeMemory(p);
  }
}

// A block its caller overwrites skips only the zero fill: the stress patterns still show stale reads.
TEST_F(AllocatorTest, OverwriteBlocksKeepTheStressPatterns) {
  struct Case {
    int stress;
    uint8_t byte;
  } cases[] = {{1, 0x55}, {2, 0xD6}};
  for (const Case& c : cases) {
    new_stress = c.stress;
    void* p = allocMemoryForOverwrite(333, __FILE__, __LINE__);
    EXPECT_TRUE(allBytes(p, 333, c.byte)) << "new_stress " << c.stress;
    freeMemory(p);
  }
  EXPECT_EQ(memoryCurrent(), 0);
}

TEST_F(AllocatorTest, BlocksAreSixteenByteAligned) {
  for (size_t n : {1u, 7u, 16u, 1000u}) {
    void* p = allocMemory(n, __FILE__, __LINE__);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    freeMemory(p);
  }
}

TEST_F(AllocatorTest, CurrentAndPeakCount) {
  void* a = allocMemory(100, __FILE__, __LINE__);
  void* b = allocMemory(50, __FILE__, __LINE__);
  freeMemory(a);
  EXPECT_EQ(memoryCurrent(), 50);
  EXPECT_EQ(memoryPeak(), 150);
  freeMemory(b);
  EXPECT_EQ(memoryCurrent(), 0);
  EXPECT_EQ(memoryPeak(), 150);
}

TEST_F(AllocatorTest, ZeroSizeGivesDistinctPointersAndNoCount) {
  void* a = allocMemory(0, __FILE__, __LINE__);
  void* b = allocMemory(0, __FILE__, __LINE__);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(memoryCurrent(), 0);
  freeMemory(a);
  freeMemory(b);
  EXPECT_EQ(memoryCurrent(), 0);
}

TEST_F(AllocatorTest, ForeignNullAndDoubleFreesAreRefused) {
  freeMemory(nullptr);
  // A block from the standard heap with room before it, so the header read stays inside it.
  uint8_t* raw = static_cast<uint8_t*>(std::malloc(64));
  std::memset(raw, 0, 64);
  freeMemory(raw + 32);
  EXPECT_EQ(memoryCurrent(), 0);
  std::free(raw);

  void* p = allocMemory(40, __FILE__, __LINE__);
  freeMemory(p);
  EXPECT_EQ(memoryCurrent(), 0);
}

TEST_F(AllocatorTest, BlocksForOverwriteAreCountedAlignedAndFreedLikeTheOthers) {
  void* a = allocMemoryForOverwrite(100, __FILE__, __LINE__);
  void* b = allocMemory(50, __FILE__, __LINE__);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  std::memset(a, 0xAB, 100);
  EXPECT_EQ(memoryCurrent(), 150);
  freeMemory(a);
  EXPECT_EQ(memoryCurrent(), 50);
  freeMemory(b);
  EXPECT_EQ(memoryCurrent(), 0);
  EXPECT_EQ(memoryPeak(), 150);
}
