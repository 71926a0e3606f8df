// Arbitrary bytes as a video's .dsc caption file and as an intro.scr script: the captions stay within
// their count bound and fields, the script's arguments within the line buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/avi.h"
#include "frontend/intro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  AviCaptionTable captions;
  const int r = parseAviDescriptor(text, size, &captions);
  if (r != AVI_DSC_OK && r != AVI_DSC_BAD_FORMAT && r != AVI_DSC_BAD_FORMAT2) __builtin_trap();
  if (captions.count < 0 || captions.count > AVI_CAPTIONS_MAX) __builtin_trap();
  if (r != AVI_DSC_OK && captions.captions) __builtin_trap();
  for (int i = 0; i < captions.count; ++i)
    if (!std::memchr(captions.captions[i].text, 0, sizeof captions.captions[i].text)) __builtin_trap();
  freeAviCaptions(&captions);
  for (const IntroCommand& c : parseIntroScript(text, size))
    if (c.name.empty() || c.argument.size() > static_cast<size_t>(INTRO_LINE - 1)) __builtin_trap();
  return 0;
}
