// The game allocator: fill patterns, counters, foreign and double frees.
#include "core/memory.h"
#include "core/startup.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
struct AllocatorTest : ::testing::Test {
  void SetUp() override {
    resetMemoryCountersForTests();
    new_stress = 0;
  }
  void TearDown() override {
    new_stress = 0;
    setMemoryLimitForTests(0);
  }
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

// Every block reads as the fill pattern, a block the heap hands out again after a free included.
TEST_F(AllocatorTest, ReusedBlocksReadAsTheFillPattern) {
  for (int stress : {0, 1, 2}) {
    new_stress = 3;  // no fill: leave the old bytes where the pattern has to replace them
    void* old = allocMemory(333, __FILE__, __LINE__);
    std::memset(old, 0xAB, 333);
    freeMemory(old);
    new_stress = stress;
    void* p = allocMemory(333, __FILE__, __LINE__);
    EXPECT_TRUE(allBytes(p, 333, stress == 0 ? 0x00 : stress == 1 ? 0x55 : 0xD6)) << "new_stress " << stress;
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

// A block the heap cannot give is null for tryAllocMemory and leaves the counters alone; one it can give
// is an ordinary block (counted, filled, freed by freeMemory).
TEST_F(AllocatorTest, TryAllocGivesNullWhenTheHeapRunsOut) {
  new_stress = 1;
  void* held = allocMemory(600, __FILE__, __LINE__);
  setMemoryLimitForTests(1000);
  EXPECT_EQ(tryAllocMemory(401, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(tryAllocMemory(SIZE_MAX, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(memoryCurrent(), 600);
  EXPECT_EQ(memoryPeak(), 600);
  void* p = tryAllocMemory(400, __FILE__, __LINE__);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(allBytes(p, 400, 0x55));
  EXPECT_EQ(memoryCurrent(), 1000);
  freeMemory(p);
  freeMemory(held);
  EXPECT_EQ(memoryCurrent(), 0);
  setMemoryLimitForTests(0);
  p = tryAllocMemory(5000, __FILE__, __LINE__);
  EXPECT_NE(p, nullptr) << "no limit once it is lifted";
  freeMemory(p);
}

// A size that is a negative count turned unsigned must end the program with the out-of-memory message,
// not wrap round into a tiny block the header and the fill then run past.
using AllocatorDeathTest = AllocatorTest;
TEST_F(AllocatorDeathTest, SizesThatWrapTheHeaderEndWithOutOfMemory) {
  // The exit runs for real in the child, from a clean quit state, and says why on stderr. (A death test
  // suite runs before the others, shuffled or not: no other test's threads or locks are about yet.)
  resetQuitStateForTests();
  setExitFunctionForTests(nullptr);
  setFatalEchoForTests(true);
  for (size_t size : {SIZE_MAX, SIZE_MAX - 4, SIZE_MAX - (MEMORY_HEADER - 1)}) {
    EXPECT_EXIT(allocMemory(size, __FILE__, __LINE__), ::testing::ExitedWithCode(EXIT_FATAL), "Out of memory")
        << size;
  }
}

// The test limit runs allocMemory out as the heap would: the fatal "Out of memory".
TEST_F(AllocatorDeathTest, AllocMemoryPastTheLimitEndsWithOutOfMemory) {
  resetQuitStateForTests();
  setExitFunctionForTests(nullptr);
  setFatalEchoForTests(true);
  EXPECT_EXIT(
      {
        setMemoryLimitForTests(100);
        allocMemory(101, __FILE__, __LINE__);
      },
      ::testing::ExitedWithCode(EXIT_FATAL), "Out of memory");
}

// A request the heap refuses is counted before the program ends, so the exit's "memory: %d,%d" line
// shows what was asked for; the caption table's tryAllocMemory refusal stays uncounted (tested above).
TEST_F(AllocatorDeathTest, RefusedRequestIsInTheExitsMemoryCount) {
  resetQuitStateForTests();
  setFatalEchoForTests(false);
  setExitFunctionForTests([](int code) {
    std::fprintf(stderr, "counted %d peak %d\n", memoryCurrent(), memoryPeak());
    std::_Exit(code);
  });
  EXPECT_EXIT(
      {
        void* held = allocMemory(40, __FILE__, __LINE__);
        (void)held;
        setMemoryLimitForTests(100);
        allocMemory(101, __FILE__, __LINE__);
      },
      ::testing::ExitedWithCode(EXIT_FATAL), "counted 141 peak 141");
  setExitFunctionForTests(nullptr);
  setFatalEchoForTests(true);
}
