// 3DF texture files: the text header into a TextureSlot, then the colour table and the texels of all levels.
#pragma once
#include <vector>
#include <cstddef>
#include <cstdint>
#include "core/texture_slot.h"

class ByteSpanReader;

// The largest texel block a header can promise: 256x256 16-bit texels with all nine levels.
constexpr uint32_t TDF_MAX_MEM_REQUIRED = 174762;
constexpr size_t TDF_NCC_BYTES = 80;
constexpr size_t TDF_PALETTE_BYTES = 1024;

enum class TdfStatus { Ok, WrongFormat, UnsupportedFormat, Truncated };

// Reads and checks the header into slot (cleared by the caller); fatal when the file is missing
// ("Unable to open file '%s'\n"), malformed ("Wrong file format (%s)\n") or of an unknown format.
// The result is false only when a fatal exit has been started (tests let it return).
bool read3dfHeader(const char* path, TextureSlot* slot);
// Reads the table and texels into slot->table and slot->data (memRequired bytes, set by the caller).
bool load3dfTexture(const char* path, TextureSlot* slot);
// The 80-byte NCC table: 40 big-endian values, negatives kept as 9-bit two's complement.
void read3dfNccTable(ByteSpanReader& reader, NccTable* table);

// The same steps over bytes in memory; they never end the program.
TdfStatus parse3dfHeader(const uint8_t* data, size_t size, TextureSlot* slot);
// slot must hold format, memRequired and a data block of memRequired bytes (from parse3dfHeader).
TdfStatus parse3dfBody(const uint8_t* data, size_t size, TextureSlot* slot);
// Bytes of texel data per texel of a format (2 for rgb565, 1 for the others).
int bytesPerTexel(int32_t format);

// Tests of code that loads textures by name (material lists, meshes) without caring about their texels:
// a missing texture file reads as these bytes instead of ending the program; nullptr turns it off.
void setMissingTextureStandInForTests(const std::vector<uint8_t>* bytes);
