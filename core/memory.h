// The game allocator: guarded blocks, current and peak byte counters, fill patterns.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

void* allocMemory(size_t size, const char* sourceFile, int line);
void freeMemory(void* block);
// As allocMemory, but a block the heap cannot give is null instead of the fatal "Out of memory", for
// callers that end with their own message.
void* tryAllocMemory(size_t size, const char* sourceFile, int line);

int32_t memoryCurrent();
int32_t memoryPeak();
void resetMemoryCountersForTests();
// Puts the counters back as a test found them.
void setMemoryCountersForTests(int32_t current, int32_t peak);
// Tests make the heap run out: a block that would take the current count above `bytes` is refused
// (0 lifts the limit).
void setMemoryLimitForTests(size_t bytes);

extern int new_stress;

// Records that are neither serialized nor world objects (a robot's AI data) derive from this: new and delete
// go through allocMemory and freeMemory, so the counters see them and running out of memory is fatal.
struct GameAllocated {
  static void* operator new(size_t size) { return allocMemory(size, "object", 0); }
  static void operator delete(void* block) { freeMemory(block); }
};

constexpr uint32_t MEMORY_GUARD = 0x12345678u;
// 16 bytes on 64-bit so blocks stay aligned; the guard word lies just before the block.
constexpr size_t MEMORY_HEADER = 16;
