// Arbitrary bytes as a video file, read as the player reads one: its description, its first pictures and
// its sound. A file that opens must describe a picture the reader can hand out, and every read stays
// within its buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzvid");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::writeFuzzFile("in.avi", data, size);
  std::string error;
  std::unique_ptr<VideoReader> video = VideoReader::open("in.avi", &error);
  if (!video) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const VideoInfo& info = video->info();
  if (info.width <= 0 || info.height <= 0 || info.width > 4096 || info.height > 4096) __builtin_trap();
  std::vector<uint8_t> picture(static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 3);
  for (int i = 0; i < 3; ++i)
    if (!video->readFrame(i, picture.data())) break;
  if (info.hasAudio) {
    if (info.audioChannels != 1) __builtin_trap();
    std::vector<int16_t> sound(4096);
    for (int i = 0; i < 4; ++i) {
      const int n = video->readAudio(sound.data(), static_cast<int>(sound.size()));
      if (n < 0 || n > static_cast<int>(sound.size())) __builtin_trap();
      if (n == 0) break;
    }
  }
  return 0;
}
