// The 8-bit run-length PCX decoder of the font module (fonts, mouse sprites and the core's loadPcx use it).
#pragma once
#include <cstddef>
#include <cstdint>

// Limits of the pictures the game reads; larger claims are refused before anything is allocated.
constexpr int PCX_MAX_SIDE = 4096;

// Reads an 8-bit PCX through the packs: newly allocated 8-bit pixels (allocMemory, rows top to bottom,
// width each) and the 768-byte R, G, B palette. Non-zero on success; a bad file is logged and gives 0.
int LoadPcx(const char* path, int* width, int* height, uint8_t** pixels, uint8_t* palette);

// The same from bytes in memory; name is only used in the log line of a refused file.
bool decodePcx(const uint8_t* data, size_t size, int* width, int* height, uint8_t** pixels, uint8_t* palette,
               const char* name);
