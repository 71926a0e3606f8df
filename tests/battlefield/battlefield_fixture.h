// Shared by the battlefield file tests: a small tile catalogue written into the current directory.
#pragma once
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/formats/texture_3df.h"

namespace bftest {
// An 8 by 8 texture the catalogue's lines can name.
inline std::string smallTexture3df() {
  kv_formats::Texture3df t;
  t.formatWord = "rgb565";
  t.smallSize = t.largeSize = 8;
  t.texels.assign(8 * 8, 0x5A5A);
  std::vector<uint8_t> bytes = kv_formats::write3df(t);
  return std::string(bytes.begin(), bytes.end());
}

// Writes bkg/cat.txt with the given text and a texture for every name in names.
inline void writeCatalogue(const ScopedTempDir& dir, const std::string& text, const std::vector<std::string>& names) {
  dir.write("bkg/cat.txt", text);
  dir.write("bkg/bumps/bumps.ini", "[bumps]\n");
  const std::string tex = smallTexture3df();
  for (const std::string& n : names) dir.write("bkg/" + n, tex);
}

// The three tiles the start-up requires.
inline void writeMinimalCatalogue(const ScopedTempDir& dir) {
  writeCatalogue(dir, "ice.3df\n*water.3df\n*acid.3df\n", {"ice.3df", "water.3df", "acid.3df"});
}
}  // namespace bftest
