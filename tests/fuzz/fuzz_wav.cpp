// Fuzz target: arbitrary bytes read as a WAV sample (and as the two other sample formats).
#include "core/sound/sample_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SampleData wav, voice, raw;
  if (readWavSample(data, size, &wav) == 0 && wav.type != SAMPLE_8BIT && wav.pcm.size() % 2) __builtin_trap();
  readVoiceSample(data, size, &voice);
  readRawSample(data, size, &raw);
  return 0;
}
