// The generator's textures: every 3DF file it wrote reads back whole, with nothing left over.
#include "core/texture_file.h"
#include "core/image.h"
#include "core/memory.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
std::vector<uint8_t> readAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

size_t headerLength(const std::vector<uint8_t>& b) {
  size_t pos = 0;
  for (int lines = 0; lines < 4; ++lines)
    while (pos < b.size() && b[pos++] != '\n') {
    }
  return pos;
}
}  // namespace

TEST(GeneratedTextures, EveryFileReadsBackWhole) {
  std::filesystem::path data = std::filesystem::path(KV_BUILD_DIR) / "DATA";
  int files = 0;
  bool formats[16] = {};
  for (const char* dir : {"bkg", "effect"}) {
    if (!std::filesystem::exists(data / dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(data / dir)) {
      if (e.path().extension() != ".3df") continue;
      ++files;
      std::vector<uint8_t> b = readAll(e.path());
      TextureSlot s;
      std::memset(&s, 0, sizeof s);
      ASSERT_EQ(parse3dfHeader(b.data(), b.size(), &s), TdfStatus::Ok) << e.path();
      size_t table = s.format == TEXFMT_P_8 ? TDF_PALETTE_BYTES : s.format == TEXFMT_YIQ_422 ? TDF_NCC_BYTES : 0;
      EXPECT_EQ(b.size(), headerLength(b) + table + s.memRequired) << e.path();
      std::vector<uint8_t> texels(s.memRequired);
      s.data = texels.data();
      EXPECT_EQ(parse3dfBody(b.data(), b.size(), &s), TdfStatus::Ok) << e.path();
      formats[s.format & 15] = true;
    }
  }
  if (files == 0) GTEST_SKIP() << "no generated data in " << data;
  EXPECT_TRUE(formats[TEXFMT_RGB_565]);
  EXPECT_TRUE(formats[TEXFMT_P_8]);
  EXPECT_TRUE(formats[TEXFMT_INTENSITY_8]);
  EXPECT_TRUE(formats[TEXFMT_YIQ_422]);
}

TEST(GeneratedPictures, LoadingPictureDecodes) {
  std::filesystem::path p = std::filesystem::path(KV_BUILD_DIR) / "DATA" / "loading.tga";
  if (!std::filesystem::exists(p)) GTEST_SKIP() << "no generated data";
  std::vector<uint8_t> b = readAll(p);
  uint16_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(decodeTga(b.data(), b.size(), &px, &w, &h, "loading.tga"));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  freeMemory(px);
}
