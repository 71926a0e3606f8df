// Arbitrary bytes as a video's .dsc caption file and as an intro.scr script: the captions stay within
// their count bound and fields, the script's arguments within the line buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/avi.h"
#include "frontend/intro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<AviCaption> captions;
  const int r = parseAviDescriptor(text, size, &captions);
  if (r != AVI_DSC_OK && r != AVI_DSC_BAD_FORMAT && r != AVI_DSC_BAD_FORMAT2) __builtin_trap();
  if (captions.size() > static_cast<size_t>(AVI_CAPTIONS_MAX)) __builtin_trap();
  for (const AviCaption& c : captions)
    if (!std::memchr(c.text, 0, sizeof c.text)) __builtin_trap();
  for (const IntroCommand& c : parseIntroScript(text, size))
    if (c.name.empty() || c.argument.size() > static_cast<size_t>(INTRO_LINE - 1)) __builtin_trap();
  return 0;
}
