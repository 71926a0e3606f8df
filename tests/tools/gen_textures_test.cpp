// The generator's textures: every 3DF file it wrote reads back whole, with nothing left over.
#include "core/texture_file.h"
#include "core/image.h"
#include "core/memory.h"
#include "core/vfs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {
// The build's pack, where the generator ships its textures and pictures.
class GeneratedData : public ::testing::Test {
 protected:
  // Each test gets a fresh working directory, and the pack is mounted through a kvpak.lst written
  // into it; a missing pack stops the test at set-up instead of failing in the body.
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_)) << "the build's pack is missing";
  }
  // Unmounts before the directory that held the pack list goes, and mountNoPacks puts back the
  // disk-only reading the other tests expect.
  void TearDown() override {
    shutdownPackFiles();
    mountNoPacks();
    dir_.reset();
  }
  // Reads a whole entry, which must come from the pack rather than from a loose file; an entry
  // that cannot be opened gives an empty buffer after the failed expectation.
  static std::vector<uint8_t> readPacked(const std::string& name) {
    VfsFile f(name.c_str(), "rb");
    EXPECT_TRUE(f.IsOpen() && f.FromPack()) << name;
    std::vector<uint8_t> b(static_cast<size_t>(f.IsOpen() ? f.Size() : 0));
    if (!b.empty()) {
      EXPECT_TRUE(f.ReadExact(b.data(), static_cast<int>(b.size()))) << name;
    }
    return b;
  }

 private:
  std::unique_ptr<ScopedTempDir> dir_;
};

// The header is the bytes up to and including the fourth newline, or the whole buffer when there
// are fewer: "a\nb\nc\nd\nXY" gives 8.
size_t headerLength(const std::vector<uint8_t>& b) {
  size_t pos = 0;
  for (int lines = 0; lines < 4; ++lines)
    while (pos < b.size() && b[pos++] != '\n') {
    }
  return pos;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

TEST_F(GeneratedData, EveryTextureReadsBackWhole) {
  int files = 0, groundTiles = 0, effectTextures = 0;
  bool formats[16] = {};
  for (const std::string& name : packEntryNames(0)) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".3df") != 0) continue;
    ++files;
    std::vector<uint8_t> b = readPacked(name);
    TextureSlot s;
    std::memset(&s, 0, sizeof s);
    ASSERT_EQ(parse3dfHeader(b.data(), b.size(), &s), TdfStatus::Ok) << name;
    // Palette and NCC textures carry a table between the header and the texels; a file is whole
    // only when header, table and texel bytes add up to its exact size.
    size_t table = s.format == TEXFMT_P_8 ? TDF_PALETTE_BYTES : s.format == TEXFMT_YIQ_422 ? TDF_NCC_BYTES : 0;
    EXPECT_EQ(b.size(), headerLength(b) + table + s.memRequired) << name;
    std::vector<uint8_t> texels(s.memRequired);
    s.data = texels.data();
    EXPECT_EQ(parse3dfBody(b.data(), b.size(), &s), TdfStatus::Ok) << name;
    // The low four bits index the sixteen flags, so each format seen is marked once.
    formats[s.format & 15] = true;
    // Entry names may use either slash; folding to backslashes lets one prefix test count both.
    std::replace(lower.begin(), lower.end(), '/', '\\');
    if (startsWith(lower, "bkg\\")) ++groundTiles;
    if (startsWith(lower, "effect\\")) ++effectTextures;
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(groundTiles, 0);
  EXPECT_GT(effectTextures, 0);
  EXPECT_TRUE(formats[TEXFMT_RGB_565]);
  EXPECT_TRUE(formats[TEXFMT_P_8]);
  EXPECT_TRUE(formats[TEXFMT_INTENSITY_8]);
  EXPECT_TRUE(formats[TEXFMT_YIQ_422]);
}

TEST_F(GeneratedData, LoadingPictureDecodes) {
  std::vector<uint8_t> b = readPacked("loading.tga");
  ASSERT_FALSE(b.empty());
  uint16_t* px = nullptr;
  int w = 0, h = 0;
  // The decoded pixels are given back with freeMemory below.
  ASSERT_TRUE(decodeTga(b.data(), b.size(), &px, &w, &h, "loading.tga"));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  freeMemory(px);
}
