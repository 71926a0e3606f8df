// Decoding of music files held in memory into interleaved 16-bit PCM (FFmpeg).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioDecoder {
 public:
  // Opens an encoded file held in memory; the output is 16-bit interleaved at the given rate and
  // channel count (1 or 2). nullptr with a reason when it holds no decodable audio stream.
  static std::unique_ptr<AudioDecoder> open(std::vector<uint8_t> file, int rate, int channels, std::string* error);
  virtual ~AudioDecoder() = default;
  // Fills up to `frames` frames; returns the frames written, 0 at the end of the sound (or on an error).
  virtual int read(int16_t* out, int frames) = 0;
};
