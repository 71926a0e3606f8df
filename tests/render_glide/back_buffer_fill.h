// Fills the Glide-style build's back buffer through the write lock, without presenting it: what a
// read-back of the frame must then find.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "render/glide/glide_internal.h"

namespace glidetest {
inline void fillBackBuffer(uint16_t colour) {
  ASSERT_EQ(lockFrame(), 1);
  for (int y = 0; y < 480; ++y)
    std::fill_n(reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch), 640, colour);
  unlockFrame();
}
}  // namespace glidetest
