// Pictures in the screen's pixel format, and the block copies every 2D screen uses.
#pragma once
#include <cstddef>
#include <cstdint>

// A TGA row is at most 4096 bytes (1365 pixels); wider pictures are refused.
constexpr int TGA_MAX_ROW_BYTES = 4096;

// 16-bit screen pixels from a 256-colour PCX read through the packs; fatal when it cannot be read.
void loadPcx(const char* path, uint16_t** pixels, int* width, int* height);
// 16-bit pixels from a 24-bit uncompressed TGA read through the packs; fatal when missing or bad.
void loadTga(const char* path, uint16_t** pixels, int* width, int* height);
// R, G, B bytes (gamma applied, rows top to bottom) from a 24-bit TGA; fatal when missing or bad.
void loadTgaBytes(const char* path, uint8_t** bytes, int* width, int* height);
// The same as loadTga, but returns false instead of ending the program (bad or missing file).
bool tryLoadTga(const char* path, uint16_t** pixels, int* width, int* height);

// Decoders of pictures already in memory (name only labels the log line of a refused file). The
// pixel block is allocated with allocMemory and belongs to the caller.
bool decodeTga(const uint8_t* data, size_t size, uint16_t** pixels, int* width, int* height, const char* name);
bool decodeTgaBytes(const uint8_t* data, size_t size, uint8_t** bytes, int* width, int* height, const char* name);
bool decodePcxPixels(const uint8_t* data, size_t size, uint16_t** pixels, int* width, int* height, const char* name);

void copyPixels(uint16_t* destination, const uint16_t* source, int width, int height, int destinationPitch,
                int sourcePitch);
void copyPixelsKeyed(uint16_t* destination, const uint16_t* source, int width, int height, int destinationPitch,
                     int sourcePitch, uint16_t key);
void copyPixelsReplaceKey(uint16_t* destination, const uint16_t* source, int width, int height,
                          int destinationPitch, int sourcePitch, uint16_t key, uint16_t colour);

// A screen pixel from a file colour: gamma table first, then the pixel format.
uint16_t gammaScreenPixel(int r, int g, int b);
