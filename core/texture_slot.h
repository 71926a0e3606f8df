// TextureSlot: one of the 512 texture slots, holding a 3DF texture's header and colour table.
#pragma once
#include <cstdint>

// Texel formats, numbered as the 3DF files and the Glide-style back end number them.
enum TextureFormat : int32_t {
  TEXFMT_RGB_332 = 0,
  TEXFMT_YIQ_422 = 1,
  TEXFMT_ALPHA_8 = 2,
  TEXFMT_INTENSITY_8 = 3,
  TEXFMT_ALPHA_INTENSITY_44 = 4,
  TEXFMT_P_8 = 5,
  TEXFMT_ARGB_8332 = 8,
  TEXFMT_AYIQ_8422 = 9,
  TEXFMT_RGB_565 = 10,
  TEXFMT_ARGB_1555 = 11,
  TEXFMT_ARGB_4444 = 12,
  TEXFMT_ALPHA_INTENSITY_88 = 13,
  TEXFMT_AP_88 = 14,
};

struct NccTable {
  uint8_t yRGB[16];
  int16_t iRGB[4][3];
  int16_t qRGB[4][3];
  uint32_t packed[12];
};

constexpr int TEXTURE_SLOT_COUNT = 512;

struct TextureSlot {
  uint32_t width;
  uint32_t height;
  int32_t smallLod;
  int32_t largeLod;
  int32_t aspect;
  int32_t format;
  union {
    NccTable ncc;
    uint32_t palette[256];
    uint8_t bytes[1024];
  } table;
  void* data;  // texels of all levels while loaded (from allocMemory)
  uint32_t memRequired;
};

