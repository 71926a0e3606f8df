// Readers of the sample files (WAV, Creative Voice, raw "bb") from bytes in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum SampleType : uint8_t { SAMPLE_8BIT = 1, SAMPLE_16BIT = 2 };

struct SampleData {
  std::vector<uint8_t> pcm;  // mono; 8-bit unsigned or 16-bit signed little-endian
  uint32_t rate = 0;
  uint8_t type = 0;
};

// Each returns 0 on success or 5 when the format is not accepted (a log line says why).
int readWavSample(const uint8_t* bytes, size_t size, SampleData* out);
int readVoiceSample(const uint8_t* bytes, size_t size, SampleData* out);
int readRawSample(const uint8_t* bytes, size_t size, SampleData* out);
