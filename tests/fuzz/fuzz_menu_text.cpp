// Arbitrary bytes as a menu text window's file, read plain and as a report with text variables: the
// store keeps at most 100 terminated lines of at most 79 characters.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frontend/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool report : {false, true}) {
    const int n = fillMenuTextLines(reinterpret_cast<const char*>(data), size, report);
    if (n < 0 || n > MENU_TEXT_LINES) __builtin_trap();
    for (int i = 0; i < n; ++i)
      if (!std::memchr(gMenuTextLines[i], 0, MENU_TEXT_LINE_SIZE) || gMenuTextLinePointers[i] != gMenuTextLines[i])
        __builtin_trap();
  }
  return 0;
}
