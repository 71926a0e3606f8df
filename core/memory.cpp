// allocMemory/freeMemory over the standard heap.
#include "core/memory.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KV_ASAN 1
#endif

int new_stress = 0;  // registered with the start-up's adjustables

namespace {
std::atomic<int32_t> gMemoryCurrent{0};
std::atomic<int32_t> gMemoryPeak{0};

// Header: 64-bit size, 4 reserved bytes, then the guard word.
struct BlockHeader {
  uint64_t size;
  uint32_t reserved;
  uint32_t guard;
};
static_assert(sizeof(BlockHeader) == MEMORY_HEADER, "header size");

void addCurrent(int32_t delta) {
  int32_t now = gMemoryCurrent.fetch_add(delta) + delta;
  int32_t peak = gMemoryPeak.load();
  while (now > peak && !gMemoryPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

int32_t memoryCurrent() { return gMemoryCurrent.load(); }
int32_t memoryPeak() { return gMemoryPeak.load(); }
void resetMemoryCountersForTests() { setMemoryCountersForTests(0, 0); }

void setMemoryCountersForTests(int32_t current, int32_t peak) {
  gMemoryCurrent = current;
  gMemoryPeak = peak;
}

namespace {
size_t gMemoryLimit = 0;  // 0: the heap alone decides

// Null when the heap (or a test's limit) refuses. `counted` is what the count stood at before this request.
uint8_t* takeBlock(size_t size, int32_t counted) {
  if (gMemoryLimit &&
      (size > gMemoryLimit || static_cast<size_t>(std::max<int32_t>(counted, 0)) > gMemoryLimit - size))
    return nullptr;
  // A size within a header of the top (a negative count turned unsigned) would wrap to a tiny request.
  void* raw = size <= SIZE_MAX - MEMORY_HEADER ? std::malloc(size + MEMORY_HEADER) : nullptr;
  if (!raw) return nullptr;
  BlockHeader* h = static_cast<BlockHeader*>(raw);
  h->size = size;
  h->reserved = 0;
  h->guard = MEMORY_GUARD;
  return static_cast<uint8_t*>(raw) + MEMORY_HEADER;
}

void fillBlock(uint8_t* block, size_t size) {
  switch (new_stress) {
    case 0: std::memset(block, 0x00, size); break;
    case 1: std::memset(block, 0x55, size); break;
    case 2: std::memset(block, 0xD6, size); break;
    default: break;
  }
}
}  // namespace

void setMemoryLimitForTests(size_t bytes) { gMemoryLimit = bytes; }

void* allocMemory(size_t size, const char*, int) {
  // The request is counted before the heap answers, so the exit's memory line after a refusal shows
  // what was asked for.
  const int32_t before = gMemoryCurrent.load();
  addCurrent(static_cast<int32_t>(size));
  uint8_t* block = takeBlock(size, before);
  if (!block) {
    const char* text = languageTextOrNull(1125);
    if (!text) text = "Out of memory";
    if (exitUnderWay()) {
      // The exit in progress (its release of the level data, say) cannot be started again from inside
      // itself: the display would be shut a second time and the box shown over a half-released program.
      debugLog("%s\n", text);
      std::fflush(nullptr);
      std::_Exit(EXIT_FATAL);
    }
    errorBox("%s", text);
    std::_Exit(EXIT_FATAL);  // reached when a test's exit function returned, or another thread's exit began meanwhile
  }
  fillBlock(block, size);
  return block;
}

// A refusal here is not the end of the program: only a block given out is counted.
void* tryAllocMemory(size_t size, const char*, int) {
  uint8_t* block = takeBlock(size, gMemoryCurrent.load());
  if (!block) return nullptr;
  addCurrent(static_cast<int32_t>(size));
  fillBlock(block, size);
  return block;
}

void freeMemory(void* block) {
  if (!block) return;
  uint8_t* p = static_cast<uint8_t*>(block);
#ifdef KV_ASAN
  // A block that is not ours has no readable header in front of it; asking would be a fault.
  if (__asan_region_is_poisoned(p - MEMORY_HEADER, MEMORY_HEADER)) return;
#endif
  BlockHeader* h = reinterpret_cast<BlockHeader*>(p - MEMORY_HEADER);
  if (h->guard != MEMORY_GUARD) return;
  h->guard = 0;  // a second free of the same block is then refused
  addCurrent(-static_cast<int32_t>(h->size));
  std::free(h);
}
