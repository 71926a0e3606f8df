// Pixels read back from a GL colour target (RGBA, one byte a channel) into the 16-bit formats of the
// Direct3D-style and Glide-style displays.
#pragma once
#include <cstddef>
#include <cstdint>

// Packs `count` RGBA8 pixels into 16-bit ones: red, green and blue each lose their low `drop[c]` bits and
// move up by `shift[c]`. Every channel must keep 1..8 bits and land inside the 16 bits.
void platPackRgbaPixels(const uint8_t* rgba, uint16_t* out, size_t count, const unsigned drop[3],
                        const unsigned shift[3]);
