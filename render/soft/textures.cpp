// Texture download: 3DF texel formats to 8-bit indices with a palette, shade tables and half-size texels.
#include "render/soft/soft_internal.h"

#include "core/log.h"
#include "core/quantizer.h"
#include "core/memory.h"
#include "core/tables.h"
#include "engine3d/texture_slots.h"

#include <algorithm>
#include <cstring>
#include <vector>

TextureDescriptor gTextureDescriptors[MAX_TEXTURE_SLOTS];
uint8_t gTextureLoaded[MAX_TEXTURE_SLOTS];
int32_t gCurrentTexture = -1;
int32_t gDescriptorSlot = -1;
float gTextureScale[512][4];
CurrentTexture gTex{};

namespace {
// A slot's conversion block, held only while its download runs, and the size it last downloaded.
uint8_t* gConversionBlocks[MAX_TEXTURE_SLOTS];
int32_t gDownloadedWidth[MAX_TEXTURE_SLOTS], gDownloadedHeight[MAX_TEXTURE_SLOTS];

void releaseConversionBlock(int slot) {
  if (gConversionBlocks[slot]) freeMemory(gConversionBlocks[slot]);
  gConversionBlocks[slot] = nullptr;
}

// The largest side a texture may have; 3DF files stop at 256, this leaves room for run-time textures.
constexpr uint32_t MAX_TEXTURE_SIDE = 2048;

bool validSlot(int slot) { return slot >= 0 && slot < MAX_TEXTURE_SLOTS; }
bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
int highestBit(uint32_t v) {
  int s = 0;
  while (v >>= 1) ++s;
  return s;
}
// An NCC value as a 9-bit signed number: bit 8 set fills every higher bit; without it the value is
// taken as it stands, higher bits and all.
int ncc9(int16_t v) {
  const int x = v;
  return (x & 0x100) ? (x | ~0x1ff) : x;
}
int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

void releaseTextures() {
  for (int s = 0; s < MAX_TEXTURE_SLOTS; ++s) {
    if (gTextureDescriptors[s].block) freeMemory(gTextureDescriptors[s].block);
    gTextureDescriptors[s] = TextureDescriptor{};
    gTextureLoaded[s] = 0;
    releaseConversionBlock(s);
  }
  gCurrentTexture = -1;
  gDescriptorSlot = -1;
  gTex = CurrentTexture{};
}

void setTextureScale(int slot) {
  if (!validSlot(slot)) return;
  gTextureScale[slot][0] = static_cast<float>(gTextureSlots[slot].width);
  gTextureScale[slot][1] = static_cast<float>(gTextureSlots[slot].height);
  gTextureScale[slot][2] = 0.0f;
  gTextureScale[slot][3] = 0.0f;
}

void buildTextureShades(int slot, int w, int h, const uint8_t* texels, const uint32_t* palette) {
  TextureDescriptor& d = gTextureDescriptors[slot];
  const size_t texelBytes = static_cast<size_t>(w) * h;
  const size_t halfBytes = (w > 1 && h > 1) ? texelBytes / 4 : 0;
  // Small textures also keep the palette entry of each texel, so the wide colour path loads it at once.
  const bool expand = texelBytes <= EXPANDED_TEXELS;
  const size_t coloursAt = (texelBytes + halfBytes + 2 * (PALETTE_BYTES + SHADE_BYTES) + 15) & ~size_t{15};
  const size_t blockBytes = expand ? coloursAt + 4 * (texelBytes + halfBytes) : texelBytes + halfBytes + 2 * (PALETTE_BYTES + SHADE_BYTES);
  // The block of an earlier download goes first, so the two are never held at once.
  if (d.block) freeMemory(d.block);
  d.block = nullptr;
  // Every byte is written below but the padding before the colours, which is cleared here.
  uint8_t* block = static_cast<uint8_t*>(allocMemory(blockBytes, "..\\t2jd.cpp", __LINE__));
  if (expand) {
    const size_t written = texelBytes + halfBytes + 2 * (PALETTE_BYTES + SHADE_BYTES);
    std::memset(block + written, 0, coloursAt - written);
  }
  d.width = w;
  d.height = h;
  d.widthMask = w - 1;
  d.heightMask = h - 1;
  d.widthShift = highestBit(static_cast<uint32_t>(w));
  d.heightShift = highestBit(static_cast<uint32_t>(h));
  d.block = block;
  d.shades = reinterpret_cast<uint16_t*>(block + PALETTE_BYTES);
  d.texels = block + PALETTE_BYTES + SHADE_BYTES;
  uint8_t* second = d.texels + texelBytes;
  d.halfTexels = halfBytes ? second + PALETTE_BYTES + SHADE_BYTES : nullptr;
  std::memcpy(block, palette, PALETTE_BYTES);
  std::memcpy(d.texels, texels, texelBytes);
  d.colours = expand ? reinterpret_cast<uint32_t*>(block + coloursAt) : nullptr;
  d.halfColours = expand && halfBytes ? d.colours + texelBytes : nullptr;
  if (d.colours)
    for (size_t i = 0; i < texelBytes; ++i) d.colours[i] = palette[texels[i]];

  for (int l = 0; l < 16; ++l)
    for (int j = 0; j < 256; ++j) {
      const uint32_t c = palette[j];
      const int r = static_cast<int>((c >> 16) & 255) * l / 15;
      const int g = static_cast<int>((c >> 8) & 255) * l / 15;
      const int b = static_cast<int>(c & 255) * l / 15;
      d.shades[l * 256 + j] = packPixel(r, g, b);
    }
  std::memcpy(second, block, PALETTE_BYTES + SHADE_BYTES);

  if (!d.halfTexels) return;
  // Neighbouring blocks often average to the same colour: their nearest palette entry is remembered
  // (the search below always gives the same entry for the same colour).
  constexpr uint32_t NEAREST_CACHE = 1024;
  uint32_t cachedColour[NEAREST_CACHE];
  uint8_t cachedEntry[NEAREST_CACHE];
  std::memset(cachedColour, 0xFF, sizeof cachedColour);
  const int hw = w / 2, hh = h / 2;
  for (int by = 0; by < hh; ++by)
    for (int bx = 0; bx < hw; ++bx) {
      const uint8_t* t0 = texels + (2 * by) * w + 2 * bx;
      const uint8_t* t1 = t0 + w;
      const uint32_t q[4] = {palette[t0[0]], palette[t0[1]], palette[t1[0]], palette[t1[1]]};
      int ar = 0, ag = 0, ab = 0;
      for (uint32_t c : q) {
        ar += (c >> 16) & 255;
        ag += (c >> 8) & 255;
        ab += c & 255;
      }
      ar >>= 2;
      ag >>= 2;
      ab >>= 2;
      const uint32_t colour = static_cast<uint32_t>(ar) << 16 | static_cast<uint32_t>(ag) << 8 | static_cast<uint32_t>(ab);
      const uint32_t line = (colour * 2654435761u) >> 22;
      if (cachedColour[line] == colour) {
        const uint8_t best = cachedEntry[line];
        d.halfTexels[by * hw + bx] = best;
        if (d.halfColours) d.halfColours[by * hw + bx] = palette[best];
        continue;
      }
      int best = 0;
      int bestDist = 0x7fffffff;
      for (int j = 0; j < 256; ++j) {
        const uint32_t c = palette[j];
        const int dr = static_cast<int>((c >> 16) & 255) - ar;
        const int dg = static_cast<int>((c >> 8) & 255) - ag;
        const int db = static_cast<int>(c & 255) - ab;
        const int dist = dr * dr + dg * dg + db * db;
        if (dist < bestDist) {
          bestDist = dist;
          best = j;
        }
      }
      cachedColour[line] = colour;
      cachedEntry[line] = static_cast<uint8_t>(best);
      d.halfTexels[by * hw + bx] = static_cast<uint8_t>(best);
      if (d.halfColours) d.halfColours[by * hw + bx] = palette[best];
    }
}

void downloadTexture(int slot, TextureSlot* record) {
  if (!validSlot(slot) || !record) {
    debugLog("downloadTexture: slot %d refused\n", slot);
    return;
  }
  const uint32_t w = record->width, h = record->height;
  if (!powerOfTwo(w) || !powerOfTwo(h) || w > MAX_TEXTURE_SIDE || h > MAX_TEXTURE_SIDE) {
    debugLog("downloadTexture: slot %d has a bad size %ux%u\n", slot, w, h);
    return;
  }
  const int format = record->format;
  const bool wide = format == TEXFMT_RGB_565;
  // Other formats (alpha, palettes of their own) are not converted: such a slot is still loaded, and
  // shows black, so that selecting it never draws with the texture selected before.
  const bool converted = format == TEXFMT_RGB_332 || format == TEXFMT_YIQ_422 || format == TEXFMT_INTENSITY_8 || wide;
  const size_t texels = static_cast<size_t>(w) * h;
  if (converted && (!record->data || record->memRequired < texels * (wide ? 2 : 1))) {
    debugLog("downloadTexture: slot %d has %u bytes of texels, %zu needed\n", slot, record->memRequired,
             texels * (wide ? 2 : 1));
    return;
  }

  // Only the texels written below are read (one byte each, or the wide path's four).
  releaseConversionBlock(slot);
  uint8_t* temp = static_cast<uint8_t*>(allocMemory(texels * 4, "..\\wuc.cpp", __LINE__));
  gConversionBlocks[slot] = temp;
  gDownloadedWidth[slot] = static_cast<int32_t>(w);
  gDownloadedHeight[slot] = static_cast<int32_t>(h);
  uint32_t pal[256] = {};
  const uint8_t* gamma = gGammaTable;
  auto rgb = [](int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
  };
  switch (format) {
    case TEXFMT_RGB_332:
      for (int i = 0; i < 256; ++i) pal[i] = rgb(gamma[i & 0xe0], gamma[(i & 0x1c) << 3], gamma[(i & 3) << 6]);
      break;
    case TEXFMT_YIQ_422: {
      const NccTable& n = record->table.ncc;
      for (int i = 0; i < 256; ++i) {
        const int y = n.yRGB[i >> 4];
        const int16_t* iq = n.iRGB[(i >> 2) & 3];
        const int16_t* qq = n.qRGB[i & 3];
        pal[i] = rgb(gamma[clampByte(y + ncc9(iq[0]) + ncc9(qq[0]))], gamma[clampByte(y + ncc9(iq[1]) + ncc9(qq[1]))],
                     gamma[clampByte(y + ncc9(iq[2]) + ncc9(qq[2]))]);
      }
      break;
    }
    case TEXFMT_INTENSITY_8:
      for (int i = 0; i < 256; ++i) pal[i] = rgb(gamma[i], gamma[i], gamma[i]);
      break;
    default:
      break;
  }
  if (!converted) {
    std::memset(temp, 0, texels);
  } else if (!wide) {
    std::memcpy(temp, record->data, texels);
  } else {
    // Gamma goes into a copy: the caller's texels stay as they are, so a second download of the same
    // data looks the same as the first.
    const uint16_t* src = static_cast<const uint16_t*>(record->data);
    // One histogram for every download, all zero between downloads: a fresh megabyte per texture cost its
    // pages' faults, and clearing the whole of it cost more than the few colours a texture has.
    static std::vector<int32_t> histogram(QUANT_HISTOGRAM_SIZE);
    static std::vector<uint32_t> present;
    int32_t* hist = histogram.data();
    present.clear();
    uint32_t* index = reinterpret_cast<uint32_t*>(temp);  // 6-bit colour index of each texel, in place
    for (size_t i = 0; i < texels; ++i) {
      const uint16_t p = src[i];
      const uint32_t r5 = static_cast<uint32_t>(gamma[((p >> 11) & 31) << 3]) >> 3;
      const uint32_t g6 = static_cast<uint32_t>(gamma[((p >> 5) & 63) << 2]) >> 2;
      const uint32_t b5 = static_cast<uint32_t>(gamma[(p & 31) << 3]) >> 3;
      const uint32_t k = ((r5 << 1) << 12) | (g6 << 6) | (b5 << 1);
      index[i] = k;
      if (hist[k]++ == 0) present.push_back(k);
    }
    uint8_t p3[256 * 3] = {};
    buildMedianCutPalette(hist, p3, 256);
    for (int i = 0; i < 256; ++i) pal[i] = rgb(p3[3 * i + 2] << 2, p3[3 * i + 1] << 2, p3[3 * i] << 2);
    // Reading index[i] (4 bytes at 4i) before writing byte i keeps the in-place narrowing safe.
    for (size_t i = 0; i < texels; ++i) temp[i] = static_cast<uint8_t>(hist[index[i]] & 255);
    for (uint32_t k : present) hist[k] = 0;
  }
  gTextureScale[slot][0] = static_cast<float>(w);
  gTextureScale[slot][1] = static_cast<float>(h);
  gTextureScale[slot][2] = 0.0f;
  gTextureScale[slot][3] = 0.0f;
  buildTextureShades(slot, static_cast<int>(w), static_cast<int>(h), temp, pal);
  releaseConversionBlock(slot);
  gTextureLoaded[slot] = 1;
  // The rasterizer may hold this slot's old texels.
  if (gDescriptorSlot == slot) selectTextureDescriptor(slot);
}

void selectTextureDescriptor(int slot) {
  if (!validSlot(slot) || !gTextureLoaded[slot]) return;
  const TextureDescriptor& d = gTextureDescriptors[slot];
  gDescriptorSlot = slot;
  if (gHalfResolution && d.halfTexels) {
    gTex.width = d.width / 2;
    gTex.height = d.height / 2;
    gTex.widthMask16 = ((d.width - 1) >> 1) << 16;
    gTex.heightMask16 = ((d.height - 1) >> 1) << 16;
    gTex.widthShift = d.widthShift - 1;
    gTex.heightShift = d.heightShift - 1;
    gTex.texels = d.halfTexels;
    gTex.colours = d.halfColours;
  } else {
    // A texture with a side of 1 has no half-size texels: it is drawn full size (its batches carry
    // full-size coordinates, see rasterizeTriangle).
    gTex.width = d.width;
    gTex.height = d.height;
    gTex.widthMask16 = (d.width - 1) << 16;
    gTex.heightMask16 = (d.height - 1) << 16;
    gTex.widthShift = d.widthShift;
    gTex.heightShift = d.heightShift;
    gTex.texels = d.texels;
    gTex.colours = d.colours;
  }
  gTex.shades = reinterpret_cast<const uint16_t*>(gTex.texels - SHADE_BYTES);
  gTex.palette = reinterpret_cast<const uint32_t*>(gTex.texels - SHADE_BYTES - PALETTE_BYTES);
}

void selectTexture(int slot) {
  gCurrentTexture = slot;
  if (validSlot(slot) && gTextureLoaded[slot]) selectTextureDescriptor(slot);
}

void createDynamicTexture(int slot) {
  if (validSlot(slot)) releaseConversionBlock(slot);
}

void updateDynamicTexture(int slot, const void* data) {
  if (!validSlot(slot)) return;
  gTextureSlots[slot].data = const_cast<void*>(data);
  downloadTexture(slot, &gTextureSlots[slot]);
}
