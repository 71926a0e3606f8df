// The game's bitmap fonts rendered from the DejaVu faces through FreeType: PCX glyph sheets and
// .fnt metrics (256 records of left, top, right, bottom, advance, baseline, little-endian int32).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv_formats {

struct FontFiles {
  std::string name;          // "plain", "eusml1" ...: name.pcx and name.fnt
  int width = 0, height = 0;  // the sheet
  std::vector<uint8_t> indices;   // the sheet's palette indices; index 0 is the transparent colour
  std::vector<uint8_t> palette;   // 768 bytes
  std::vector<uint8_t> pcx;
  std::vector<uint8_t> fnt;
};

// Where the DejaVu faces lie (KV_DEJAVU_DIR overrides the Debian path).
std::string dejavuDirectory();
// The eleven fonts in the order of the game's global fonts; empty with why set when a face is missing.
std::vector<FontFiles> buildGameFonts(std::string* why);
// One of them by its index (4 is the big font).
bool buildGameFont(int index, FontFiles* out, std::string* why);
// The big font's sheet as the menu inscriptions' texture (txt\kvfont.3df): 256x256 rgb565, the
// transparent colour black; empty when the font cannot be built.
std::vector<uint8_t> menuFontTexture();
// The Unicode character a Windows-1250 code stands for (0 for a code with none).
uint32_t cp1250ToUnicode(uint8_t code);
// Metrics bytes from 256 records.
std::vector<uint8_t> writeFontMetrics(const int32_t glyphs[256][6]);

}  // namespace kv_formats
