// Writer of mono PCM WAV files (8-bit unsigned or 16-bit signed), the sample format the game reads.
#pragma once
#include <cstdint>
#include <vector>

// samples in -1..1; bits 8 or 16. The file is the plain 44-byte header followed by the data chunk.
std::vector<uint8_t> makeWavMono(const std::vector<float>& samples, uint32_t rate, int bits);
