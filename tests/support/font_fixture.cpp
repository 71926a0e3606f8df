// Sample fonts for tests: the generator's DejaVu sheets decoded in memory into the global fonts.
#include "tests/support/font_fixture.h"
#include "tools/formats/font_builder.h"
#include "ui/fonts.h"
#include "core/pcx.h"

#include <string>
#include <vector>

bool loadSampleFontsForTests() {
  // The sample fonts are built once per process by this static initializer; the builder's reason
  // for a failure is discarded, so a failed build shows up only through the count check below.
  static const std::vector<kv_formats::FontFiles> fonts = [] {
    std::string why;
    return kv_formats::buildGameFonts(&why);
  }();
  // One built font per global font index 0 to 10; any other count returns false before any font is
  // loaded.
  if (fonts.size() != 11) return false;
  for (int i = 0; i < 11; ++i) {
    const kv_formats::FontFiles& f = fonts[static_cast<size_t>(i)];
    int w = 0, h = 0;
    uint8_t* sheet = nullptr;
    uint8_t palette[768];
    if (!decodePcx(f.pcx.data(), f.pcx.size(), &w, &h, &sheet, palette, f.name.c_str())) return false;
    if (!globalFont(i)->LoadFrom(sheet, w, h, palette, f.fnt.data(), f.fnt.size(), 0, -1, f.name.c_str())) return false;
  }
  // Reached only after all eleven fonts loaded.
  pointMenuFontAtBigfont();
  return true;
}

void freeSampleFontsForTests() { shutdownFonts(); }
