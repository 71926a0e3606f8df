// Arbitrary bytes as credits.dat: every page read from them keeps within its ten lines of 51 characters,
// each line's text ends inside its field, and the reading always reaches the end of the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/credits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CreditsText text;
  text.data.assign(reinterpret_cast<const char*>(data), size);
  for (int pages = 0;; ++pages) {
    // Each page reads at least one line, so there are never more pages than bytes.
    if (pages > static_cast<int>(size) + 1) __builtin_trap();
    CreditsPage page;
    const size_t before = text.pos;
    readCreditsPage(text, &page);
    if (page.count < 0 || page.count > CREDITS_PAGE_LINES) __builtin_trap();
    if (page.smallCount < 0 || page.smallCount > page.count) __builtin_trap();
    for (int i = 0; i < page.count; ++i)
      if (!std::memchr(page.lines[i].text, 0, sizeof page.lines[i].text)) __builtin_trap();
    if (page.count == 0) break;
    if (text.pos <= before) __builtin_trap();
  }
  if (!text.AtEnd()) __builtin_trap();
  return 0;
}
