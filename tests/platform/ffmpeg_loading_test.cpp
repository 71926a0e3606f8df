// FFmpeg's libraries stay out of a program until it first decodes a file, and then decode as before.
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio_decoder.h"
#include "tools/formats/wav_writer.h"

namespace {
bool libraryLoaded(const char* name) {
  struct Search {
    const char* name;
    bool found;
  } search{name, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, s->name)) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}
}  // namespace

TEST(FfmpegLoading, LibrariesLoadWhenTheFirstFileIsDecoded) {
  // Nothing in this program has decoded a file yet (a suite runs in a process of its own).
  EXPECT_FALSE(libraryLoaded("libavformat.so"));
  EXPECT_FALSE(libraryLoaded("libavcodec.so"));
  std::vector<float> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  std::string error;
  auto decoder = AudioDecoder::open(makeWavMono(tone, 22050, 16), 44100, 2, &error);
  ASSERT_TRUE(decoder) << error;
  std::vector<int16_t> pcm(44100 * 2);
  int frames = 0, peak = 0;
  for (int n; (n = decoder->read(pcm.data(), 44100)) > 0;) {
    frames += n;
    for (int i = 0; i < n * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
  }
  EXPECT_NEAR(frames, 44100, 64);  // one second, resampled to 44.1 kHz
  EXPECT_GT(peak, 8000);  // the tone, not silence
  EXPECT_TRUE(libraryLoaded("libavformat.so"));
}
