// Arbitrary bytes read as a TGA picture, a PCX picture and a 3DF texture: refused or decoded, never a fault.
#include "core/image.h"
#include "core/memory.h"
#include "core/texture_file.h"
#include "core/pcx.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0;
  uint16_t* pixels = nullptr;
  if (decodeTga(data, size, &pixels, &w, &h, "fuzz.tga")) freeMemory(pixels);
  uint8_t* bytes = nullptr;
  if (decodeTgaBytes(data, size, &bytes, &w, &h, "fuzz.tga")) freeMemory(bytes);

  uint8_t* indices = nullptr;
  uint8_t palette[768];
  if (decodePcx(data, size, &w, &h, &indices, palette, "fuzz.pcx")) {
    // Every pixel must lie inside the block the decoder promised.
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) sink = sink ^ indices[i];
    freeMemory(indices);
  }
  if (decodePcxPixels(data, size, &pixels, &w, &h, "fuzz.pcx")) freeMemory(pixels);

  TextureSlot slot;
  std::memset(&slot, 0, sizeof slot);
  if (parse3dfHeader(data, size, &slot) == TdfStatus::Ok) {
    if (slot.memRequired > TDF_MAX_MEM_REQUIRED) __builtin_trap();  // a header may never promise more
    std::vector<uint8_t> texels(slot.memRequired);
    slot.data = texels.data();
    parse3dfBody(data, size, &slot);
  }
  return 0;
}
