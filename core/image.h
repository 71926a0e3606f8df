// Pictures in the screen's pixel format, and the block copies every 2D screen uses.
#pragma once
#include <cstdint>

// 16-bit pixels from a 24-bit uncompressed TGA read through the packs; fatal when missing.
void loadTga(const char* path, uint16_t** pixels, int* width, int* height);
// The same, but returns false instead of ending the program (bad or missing file).
bool tryLoadTga(const char* path, uint16_t** pixels, int* width, int* height);

void copyPixels(uint16_t* destination, const uint16_t* source, int width, int height, int destinationPitch,
                int sourcePitch);
void copyPixelsKeyed(uint16_t* destination, const uint16_t* source, int width, int height, int destinationPitch,
                     int sourcePitch, uint16_t key);
void copyPixelsReplaceKey(uint16_t* destination, const uint16_t* source, int width, int height,
                          int destinationPitch, int sourcePitch, uint16_t key, uint16_t colour);

// A screen pixel from a file colour: gamma table first, then the pixel format.
uint16_t gammaScreenPixel(int r, int g, int b);
