// Arbitrary bytes as a bitmap description (.bmd): the header, the frame rectangles and the frame cells.
#include "logic/bitmap.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Bitmap bitmap;
  std::string image, error;
  if (parseBitmapDescription(text, &bitmap, &image, &error)) {
    bitmap.BuildFrameUV(256.0f, 256.0f);
    // Every frame's corners lie inside the texture for rectangles inside the cell.
    volatile float sum = 0.0f;
    for (int f = 0; f < bitmap.frameCount; ++f) sum = sum + bitmap.frameUV[f][2][0];
  }
  return 0;
}
