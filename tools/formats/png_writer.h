// PNG files of 8-bit RGB pictures: a writer and a reader, shared by the tools and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv_formats {

// rgb: width*height*3 bytes, rows top to bottom.
std::vector<uint8_t> encodePngRgb(int width, int height, const uint8_t* rgb);
bool writePngRgb(const std::string& path, int width, int height, const uint8_t* rgb);

// Reads 8-bit RGB (colour type 2), not interlaced. Every length is checked; false on anything else.
bool decodePngRgb(const uint8_t* bytes, size_t size, int* width, int* height, std::vector<uint8_t>* rgb);
bool readPngRgb(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb);

// 16-bit pixels with the given channel masks to 8-bit RGB; each channel's bits repeat downwards so
// full intensity becomes 255. pitch in pixels.
std::vector<uint8_t> rgbFromPixels16(const uint16_t* pixels, int width, int height, int pitch, uint32_t redMask,
                                     uint32_t greenMask, uint32_t blueMask);

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace kv_formats
