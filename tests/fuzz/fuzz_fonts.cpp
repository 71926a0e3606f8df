// Arbitrary bytes as a font: four bytes of sheet size, then the metrics file, then text printed with it.
// The metrics are refused or accepted; an accepted font prints any text without a fault.
#include "core/memory.h"
#include "render/render.h"
#include "ui/fonts.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int w = 1 + (data[0] | (data[1] << 8)) % 512, h = 1 + (data[2] | (data[3] << 8)) % 512;
  data += 4;
  size -= 4;
  const size_t metricsSize = size < FONT_METRICS_SIZE ? size : FONT_METRICS_SIZE;
  int32_t glyphs[256][6];
  char why[160];
  // The exact-size rule is checked on the whole tail too: a longer file is refused.
  parseFontMetrics(data, size, w, h, glyphs, why, sizeof why);
  if (!parseFontMetrics(data, metricsSize, w, h, glyphs, why, sizeof why)) return 0;

  uint8_t* sheet = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(w) * h, __FILE__, __LINE__));
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) sheet[i] = static_cast<uint8_t>(i * 7);
  uint8_t palette[768] = {};
  Font font;
  if (!font.LoadFrom(sheet, w, h, palette, data, metricsSize, 1, -1, "fuzz")) __builtin_trap();

  static std::vector<uint16_t> frame(640 * 480);
  uint16_t* savedPtr = gScreenPtr;
  const int savedPitch = gScreenPitch;
  gScreenPtr = frame.data();
  gScreenPitch = 640 * 2;
  const std::string text(reinterpret_cast<const char*>(data + metricsSize), size - metricsSize);
  const char* t = text.c_str();
  const int x = static_cast<int>(data[0]) * 3 - 100, y = static_cast<int>(data[1]) * 2 - 50;
  font.Print(x, y, t);
  font.PrintCentered(x, y, t, 0x1234, 3);
  font.PrintRight(x, y, t);
  font.PrintStippled(x, y, t);
  font.PrintFaded(x, y, t, 100);
  font.PrintCount(x, y, t, 5);
  volatile int measured = font.TextWidth(t) + font.TextHeight(t);
  (void)measured;
  gScreenPtr = savedPtr;
  gScreenPitch = savedPitch;
  return 0;
}
