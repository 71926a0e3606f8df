// The median-cut colour quantizer: a 64x64x64 histogram of 6-bit colours to a palette and a lookup table.
#pragma once
#include <cstdint>

// histogram: 262144 counts indexed channel2 << 12 | channel1 << 6 | channel0. Writes up to count
// entries of three bytes (channel 0, 1, 2, each 0 to 63) and turns every non-empty count into the
// index of its palette entry. Returns the number of entries made.
int buildMedianCutPalette(int32_t* histogram, uint8_t* palette, int count);
