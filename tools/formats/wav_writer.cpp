// Writer of mono PCM WAV files.
#include "tools/formats/wav_writer.h"

#include <algorithm>
#include <cmath>

namespace {
// Builds a mono PCM WAV in memory: a 44-byte RIFF header with little-endian fields, then each
// sample clamped to -1..1 and scaled to 8-bit unsigned or 16-bit signed.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

// Any bits value other than 8 writes 16-bit data. For example, 0.5 becomes 16384 in 16-bit, or 64
// + 128 = 192 in 8-bit.
std::vector<uint8_t> makeWavMono(const std::vector<float>& samples, uint32_t rate, int bits) {
  const uint32_t bytesPerSample = bits == 8 ? 1 : 2;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * bytesPerSample;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, rate);
  put32(out, rate * bytesPerSample);
  put16(out, bytesPerSample);
  put16(out, bits == 8 ? 8 : 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (float s : samples) {
    float c = std::clamp(s, -1.0f, 1.0f);
    if (bits == 8) {
      out.push_back(static_cast<uint8_t>(std::lrint(c * 127.0f) + 128));
    } else {
      put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f))));
    }
  }
  return out;
}
