// Textures of the Direct3D-style renderer: slot records converted once into device textures with their
// mip chains, dynamic textures, the colour key, texture banks.
#include "render/d3d/dx_internal.h"

#include "core/log.h"
#include "core/memory.h"
#include "core/tables.h"
#include "battlefield/taran.h"
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "robots/parts.h"
#include "ui/small_map.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

uint32_t dxTextureHandles[DX_TEXTURE_SLOTS];
// The device's current texture and the engine's are one variable: two copies drifted apart, and a
// selection skipped against the stale one drew with whatever texture the device held.
int32_t& lastTextureNo = gCurrentTexture;
int gColorKeyTexture = 0, gColorKeyFixed = 0;
int32_t gResidentBank = -1;

namespace {
// Per slot: size and level count of its device texture, and the converted texels of every level so a
// texture can be loaded again without its file.
struct SlotTexture {
  int width = 0, height = 0, levels = 0;
  std::vector<std::vector<uint32_t>> texels;
};
SlotTexture gSlotTextures[DX_TEXTURE_SLOTS];

bool validSlot(int slot) { return slot >= 0 && slot < DX_TEXTURE_SLOTS; }

int bitLength(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

uint32_t gray(uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; }

// The 256 colours (0xAARRGGBB, alpha 0xFF) of a slot's 8-bit texels.
void byteColours(const TextureSlot* r, uint32_t out[256]) {
  switch (r->format) {
    case TEXFMT_YIQ_422: {
      uint16_t out16[256];
      dxNccToPalette(r, out16, out, 0);
      for (int i = 0; i < 256; ++i) out[i] |= 0xFF000000u;
      break;
    }
    case TEXFMT_RGB_332:
      for (int i = 0; i < 256; ++i)
        out[i] = 0xFF000000u | uint32_t{gGammaTable[(i >> 5) * 32]} << 16 |
                 uint32_t{gGammaTable[((i >> 2) & 7) * 32]} << 8 | gGammaTable[(i & 3) * 64];
      break;
    case TEXFMT_P_8:
      for (int i = 0; i < 256; ++i) {
        const uint32_t p = r->table.palette[i];
        out[i] = 0xFF000000u | uint32_t{gGammaTable[(p >> 16) & 255]} << 16 |
                 uint32_t{gGammaTable[(p >> 8) & 255]} << 8 | gGammaTable[p & 255];
      }
      break;
    default:  // intensity, alpha and the rest: the byte as a grey level, without gamma
      for (int i = 0; i < 256; ++i) out[i] = gray(static_cast<uint32_t>(i));
      break;
  }
}

uint32_t expand565(uint16_t t) {
  const uint32_t r = (t & 0xF800) >> 8, g = (t & 0x07E0) >> 3, b = (t & 0x1F) << 3;
  return 0xFF000000u | (r | r >> 5) << 16 | (g | g >> 6) << 8 | (b | b >> 5);
}

// The 16-bit texture format's colour of a texel (red 5, green 6, blue 5 bits): what the texture's
// surface holds, and what its colour key compares.
uint32_t to565(uint32_t argb) {
  return (argb >> 19 & 0x1Fu) << 11 | (argb >> 10 & 0x3Fu) << 5 | (argb >> 3 & 0x1Fu);
}

void releaseSlot(int slot) {
  if (dxTextureHandles[slot] && device) device->ReleaseTexture(dxTextureHandles[slot]);
  dxTextureHandles[slot] = 0;
}

// The slot's device texture of its size and level count, empty; 0 when the device cannot make it.
uint32_t createSlotTexture(int slot) {
  const SlotTexture& t = gSlotTextures[slot];
  return device->CreateTexture(t.width, t.height, t.levels);
}

// Loads the slot's converted levels into the device texture h; a refused load gives h back.
bool loadSlotTexture(int slot, uint32_t h) {
  const SlotTexture& t = gSlotTextures[slot];
  for (int l = 0; l < t.levels; ++l)
    if (device->LoadTextureLevel(h, l, t.texels[static_cast<size_t>(l)].data()) != PDD_OK) {
      device->ReleaseTexture(h);
      return false;
    }
  return true;
}

// The texture memory as the device reports it, logged; a refused query ends the program.
void logTextureMemory(int line) {
  uint32_t total = 0, free = 0;
  checkDxResult(device->AvailableTextureMemory(&total, &free), DX_SOURCE_PATH, line,
                "directDraw2->GetAvailableVidMem(&dc,(LPDWORD)&total,(LPDWORD)&free)");
  debugLog("Texture memory: %d, free: %d\n", static_cast<int>(total), static_cast<int>(free));
}
}  // namespace

void setTextureScale(int slot) {
  if (!validSlot(slot)) return;
  gTextureScale[slot][0] = 256.0f;
  gTextureScale[slot][1] = 256.0f;
  gTextureScale[slot][2] = 0.0f;
  gTextureScale[slot][3] = 0.0f;
}

void dxNccToPalette(const TextureSlot* record, uint16_t out16[256], uint32_t out32[256], int) {
  const NccTable& n = record->table.ncc;
  auto s9 = [](int16_t v) { return (v & 0x100) ? static_cast<int>(v | ~0x1FF) : static_cast<int>(v & 0x1FF); };
  for (int i = 0; i < 256; ++i) {
    const int y = n.yRGB[(i >> 4) & 15], ir = (i >> 2) & 3, qr = i & 3;
    int c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(y + s9(n.iRGB[ir][k]) + s9(n.qRGB[qr][k]), 0, 255);
    const uint32_t R = gGammaTable[c[0]], G = gGammaTable[c[1]], B = gGammaTable[c[2]];
    out32[i] = R << 16 | G << 8 | B;
    out16[i] = static_cast<uint16_t>((R >> 3) << 11 | (G >> 2) << 5 | B >> 3);
  }
}

size_t scaleTextureSlot(TextureSlot* r, int newWidth, int newHeight, size_t sourceBytes) {
  int w = static_cast<int>(r->width), h = static_cast<int>(r->height);
  const int fx = newWidth / w, fy = newHeight / h;
  debugLog("Scaling texture to: %dx%d      (%d,%d)\n", newWidth, newHeight, fx, fy);
  const int bpt = r->format == TEXFMT_RGB_565 ? 2 : 1;
  // The largest level is enlarged even when the header's range counts none: the download writes it.
  const int wanted = std::max(1, r->smallLod - r->largeLod + 1);
  // Only the levels lying wholly in the texels are enlarged: a header whose sizes its data does not fill
  // is read no further than the data goes.
  size_t srcTotal = 0;
  int levels = 0;
  for (; levels < wanted && (w >> levels) > 0 && (h >> levels) > 0; ++levels) {
    const size_t bytes = static_cast<size_t>(w >> levels) * (h >> levels) * bpt;
    if (bytes > sourceBytes - srcTotal) break;
    srcTotal += bytes;
  }
  const size_t written = srcTotal * fx * fy;
  uint8_t* out = static_cast<uint8_t*>(allocMemory(written + 1, __FILE__, __LINE__));
  const uint8_t* src = static_cast<const uint8_t*>(r->data);
  uint8_t* dst = out;
  for (int l = 0; l < levels; ++l) {
    for (int y = 0; y < h; ++y)
      for (int ry = 0; ry < fy; ++ry)
        for (int x = 0; x < w; ++x)
          for (int rx = 0; rx < fx; ++rx) {
            std::memcpy(dst, src + (static_cast<size_t>(y) * w + x) * bpt, bpt);
            dst += bpt;
          }
    src += static_cast<size_t>(w) * h * bpt;
    w >>= 1;
    h >>= 1;
  }
  r->width = static_cast<uint32_t>(newWidth);
  r->height = static_cast<uint32_t>(newHeight);
  r->data = out;
  return written;
}

void dxApplyColorKeyTolerance(TextureSlot* r) {
  if (r->format == TEXFMT_RGB_565) {
    uint16_t* t = static_cast<uint16_t*>(r->data);
    for (uint32_t i = 0; i < r->memRequired / 2; ++i) {
      const int R8 = (t[i] & 0xF800) >> 8, G8 = (t[i] & 0x07E0) >> 3, B8 = (t[i] & 0x1F) << 3;
      t[i] = static_cast<uint16_t>((gGammaTable[R8] >> 3) << 11 | (gGammaTable[G8] >> 2) << 5 | gGammaTable[B8] >> 3);
    }
  }
  if (!noBlending || !gColorKeyTexture || r->memRequired == 0) return;
  const int T = color_key_tolerance * color_key_tolerance;
  auto dist = [](int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
  };
  if (r->format == TEXFMT_RGB_565) {
    uint16_t* t = static_cast<uint16_t*>(r->data);
    if (r->memRequired < 2) return;
    const uint16_t k = t[0];
    const int kr = (k & 0xF800) >> 8, kg = (k & 0x07E0) >> 3, kb = (k & 0x1F) << 3;
    for (uint32_t i = 0; i < r->memRequired / 2; ++i)
      if (dist(kr, kg, kb, (t[i] & 0xF800) >> 8, (t[i] & 0x07E0) >> 3, (t[i] & 0x1F) << 3) < T) t[i] = k;
  } else if (r->format == TEXFMT_YIQ_422) {
    uint16_t o16[256];
    uint32_t o32[256];
    dxNccToPalette(r, o16, o32, 0);
    uint8_t* t = static_cast<uint8_t*>(r->data);
    const uint8_t key = t[0];
    const uint32_t kc = o32[key];
    for (uint32_t i = 0; i < r->memRequired; ++i) {
      const uint32_t c = o32[t[i]];
      if (dist(kc >> 16 & 255, kc >> 8 & 255, kc & 255, c >> 16 & 255, c >> 8 & 255, c & 255) < T) t[i] = key;
    }
  }
}

bool dxNameWantsColorKey(const char* fileName) {
  if (!fileName) return false;
  static const char kWord[] = "EFFECT";
  for (const char* p = fileName; *p; ++p) {
    size_t i = 0;
    while (kWord[i] && p[i] && std::toupper(static_cast<unsigned char>(p[i])) == kWord[i]) ++i;
    if (!kWord[i]) return true;
  }
  return false;
}

void downloadTexture(int slot, TextureSlot* given) {
  if (!validSlot(slot) || !given || !device) return;
  setTextureScale(slot);
  logTextureMemory(__LINE__);
  if (given->width == 0 || given->height == 0 || !given->data || given->width > 4096 || given->height > 4096) {
    debugLog("Texture %d has no texels\n", slot);
    releaseSlot(slot);
    return;
  }
  // The caller's record and buffer stay as they were: enlargements go into buffers of our own.
  TextureSlot r = *given;
  void* enlarged = nullptr;
  // The bytes of texels the record's data holds: the caller's, then each enlargement's.
  size_t held = r.memRequired;
  auto enlarge = [&](int w, int h) {
    held = scaleTextureSlot(&r, w, h, held);
    if (enlarged) freeMemory(enlarged);
    enlarged = r.data;
  };
  if (squareTexturesOnly && r.width != r.height) {
    const int side = static_cast<int>(std::max(r.width, r.height));
    enlarge(side, side);
  }
  if (static_cast<int>(r.width) < minTextureWidth || static_cast<int>(r.height) < minTextureHeight)
    enlarge(std::max(static_cast<int>(r.width), minTextureWidth), std::max(static_cast<int>(r.height), minTextureHeight));
  // The gamma pass and the key snapping change texels: they work on a copy when the buffer is the caller's.
  std::vector<uint8_t> copy;
  if (!enlarged) {
    copy.assign(static_cast<const uint8_t*>(r.data), static_cast<const uint8_t*>(r.data) + r.memRequired);
    copy.push_back(0);
    r.data = copy.data();
  } else if (r.memRequired > held) {
    // Levels the short data could not give were not enlarged: the passes stop where the texels do.
    r.memRequired = static_cast<uint32_t>(held);
  }
  dxApplyColorKeyTolerance(&r);
  releaseSlot(slot);

  int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
  // A header whose range counts no level logs its count as it stands; its largest level is still written.
  int n = std::min(r.smallLod - r.largeLod + 1, bitLength(static_cast<uint32_t>(std::min(w, h))));
  const int bpt = r.format == TEXFMT_RGB_565 ? 2 : 1;
  const uint8_t* src = static_cast<const uint8_t*>(r.data);
  // Only levels that lie wholly in the texel data are read.
  size_t avail = held;
  if (n > 1 && lowQualityTextures && w > 8 && h > 8) {
    src += static_cast<size_t>(w) * h * bpt;
    avail -= std::min(avail, static_cast<size_t>(w) * h * bpt);
    w >>= 1;
    h >>= 1;
    --n;
    debugLog("Skipping the first mipmap\n");
  }
  if (disable_mipmaps) n = 0;
  debugLog("%d,%d - mip: %d\n", h, w, n);
  uint32_t key = 0;
  bool keyed = gColorKeyTexture != 0;
  uint32_t colours[256];
  byteColours(&r, colours);
  SlotTexture& t = gSlotTextures[slot];
  t = SlotTexture{};
  t.width = w;
  t.height = h;
  const int fileLevels = std::max(n, 1);
  int lw = w, lh = h;
  for (int l = 0; l < fileLevels; ++l) {
    const size_t count = static_cast<size_t>(lw) * lh;
    if (count * bpt > avail) break;
    std::vector<uint32_t> level(count);
    for (size_t i = 0; i < count; ++i) {
      if (bpt == 2) {
        uint16_t v;
        std::memcpy(&v, src + i * 2, 2);
        level[i] = expand565(v);
      } else {
        level[i] = colours[src[i]];
      }
      // The key is the 16-bit colour written for the first texel: every texel written in that colour is
      // keyed, whichever source value gave it.
      const uint32_t written = to565(level[i]);
      if (l == 0 && i == 0) key = written;
      if (keyed && written == key) level[i] &= 0x00FFFFFFu;
    }
    src += count * bpt;
    avail -= count * bpt;
    textureMemoryUsed += static_cast<int>(count * 2);
    t.texels.push_back(std::move(level));
    lw = std::max(1, lw >> 1);
    lh = std::max(1, lh >> 1);
  }
  if (enlarged) freeMemory(enlarged);
  if (t.texels.empty()) {
    debugLog("Texture %d: texel data shorter than its size\n", slot);
    t = SlotTexture{};
    return;
  }
  // The chain is the file's: the device samples no level below its smallest (a short chain stays short).
  t.levels = static_cast<int>(t.texels.size());
  debugLog("%s = %d\n", "textureMemoryUsed", textureMemoryUsed);
  const uint32_t handle = createSlotTexture(slot);
  if (!handle) {
    debugLog("CreateSurface failed\n");
    t = SlotTexture{};
    return;
  }
  if (keyed) {
    debugLog("Applying color key\n");
    debugLog("Color key index: %d\n", static_cast<int>(key));
    debugLog("ok\n");
  }
  debugLog("Loading...\n");
  if (!loadSlotTexture(slot, handle)) {
    debugLog("Load failed\n");
    t = SlotTexture{};
    return;
  }
  debugLog("Obtaining handle\n");
  dxTextureHandles[slot] = handle;
  debugLog("Texture located in %s memory\n", "video");
  debugLog("Load ok\n");
}

// A file whose name holds "EFFECT" is recorded (and, when its bank is on the device, uploaded) keyed,
// unless the caller fixed the switch; a switch the caller set stays set.
int textureLoadColorKey(const char* path) {
  const int saved = gColorKeyTexture;
  if (!gColorKeyFixed && dxNameWantsColorKey(path)) gColorKeyTexture = 1;
  return saved;
}

void textureLoadColorKeyDone(int saved) { gColorKeyTexture = saved; }

void createDynamicTexture(int slot) {
  if (!validSlot(slot) || !device) return;
  const TextureSlot& s = gTextureSlots[slot];
  if (s.format != TEXFMT_INTENSITY_8 && s.format != TEXFMT_RGB_332) return;
  if (s.width == 0 || s.height == 0 || s.width > 4096 || s.height > 4096) return;
  releaseSlot(slot);
  SlotTexture& t = gSlotTextures[slot];
  t = SlotTexture{};
  t.width = static_cast<int>(s.width);
  t.height = static_cast<int>(s.height);
  t.levels = 1;
  t.texels.assign(1, std::vector<uint32_t>(static_cast<size_t>(t.width) * t.height, 0xFF000000u));
  // The surface starts black; one the device cannot make, or fill, leaves the slot without a texture.
  const uint32_t h = createSlotTexture(slot);
  if (!h || !loadSlotTexture(slot, h)) {
    debugLog("dxCreateTexture failed\n");
    t = SlotTexture{};
    return;
  }
  dxTextureHandles[slot] = h;
  setTextureScale(slot);
}

void updateDynamicTexture(int slot, const void* texels) {
  if (!validSlot(slot) || !dxTextureHandles[slot] || !texels) return;
  const TextureSlot& s = gTextureSlots[slot];
  SlotTexture& t = gSlotTextures[slot];
  if (t.texels.empty()) return;
  if (s.format == TEXFMT_RGB_565) debugLog("Texture format not supported\n");
  debugLog("%s = %d\n", "memreq", t.width * t.height * (s.format == TEXFMT_RGB_565 ? 2 : 1));
  uint32_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = s.format == TEXFMT_RGB_332
                   ? 0xFF000000u | uint32_t{gGammaTable[(i >> 5) * 32]} << 16 |
                         uint32_t{gGammaTable[((i >> 2) & 7) * 32]} << 8 | gGammaTable[(i & 3) * 64]
                   : gray(gGammaTable[i]);
  const uint8_t* src = static_cast<const uint8_t*>(texels);
  std::vector<uint32_t>& level = t.texels[0];
  for (size_t i = 0; i < level.size(); ++i) level[i] = table[src[i]];
  dxReloadTexture(slot);
}

int dxReloadTexture(int slot) {
  if (!validSlot(slot) || !dxTextureHandles[slot]) return 0;
  const SlotTexture& t = gSlotTextures[slot];
  for (int l = 0; l < t.levels; ++l)
    if (device->LoadTextureLevel(dxTextureHandles[slot], l, t.texels[static_cast<size_t>(l)].data()) != PDD_OK)
      return 0;
  return 1;
}

// GL textures are never lost: nothing needs loading again.
void dxRestoreTextures() { debugLog("Restoring textures\n"); }

namespace {
void releaseAllSlots(bool logEach) {
  dxFlushTriangles();
  textureMemoryUsed = 0;
  for (int slot = 0; slot < DX_TEXTURE_SLOTS; ++slot) {
    if (logEach) debugLog("Releasing texture: %d\n", slot);
    releaseSlot(slot);
    gSlotTextures[slot] = SlotTexture{};
  }
  lastTextureNo = -1;
}
}  // namespace

// The display's close gives the textures back without the clearing's log lines.
void releaseAllTexturesQuietly() { releaseAllSlots(false); }

void clearTextureMemory() {
  debugLog("Clearing texture memory\n");
  releaseAllSlots(true);
  if (device) logTextureMemory(__LINE__);
}

void dxSelectTexture(int slot) {
  if (slot == lastTextureNo) return;
  const uint32_t h = validSlot(slot) ? dxTextureHandles[slot] : 0;
  const int32_t result = dxSetRenderState(PRS_TEXTUREHANDLE, h);
  // A drawing module that names its own place reports from there; any other selection from here.
  if (gTextureSelectionSite) checkDxResultAt(result, *gTextureSelectionSite);
  else checkDxResult(result, DX_SOURCE_PATH, __LINE__, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[slot])");
  lastTextureNo = slot;
}

void dxSelectTextureAt(int slot, const DxCallSite& site) {
  const TextureSelectionSite scope(site);
  dxSelectTexture(slot);
}

void dxSetColorKey() {
  if (!device) return;
  DX_CHECK_TEXT(device->SetTargetColorKey(0), "renderSurface->SetColorKey(DDCKEY_SRCBLT,&ck)");
}

void selectTexture(int slot) { dxSelectTexture(slot); }

namespace {
// A texture of the bank loaded again: a ground tile in the ground's own quality, as it first went up.
void uploadBankTexture(int slot, const TextureBankEntry& e) {
  const int savedLowQuality = lowQualityTextures;
  if (e.ground) lowQualityTextures = lowQualityGroundTextures;
  uploadTexture(slot, textureBankName(slot).c_str());
  lowQualityTextures = savedLowQuality;
}
}  // namespace

void textureJoinedBank(int slot, const char* name) {
  if (!validSlot(slot)) return;
  TextureBankEntry& e = gTextureBank[slot];
  // Keyed as the loader asks now, so a later switch brings it back the same.
  e.colorKey = gColorKeyTexture ? 1 : 0;
  e.noEffectKey = gColorKeyFixed ? 1 : 0;
  e.ground = gDxLoadingGround ? 1 : 0;
  if (gResidentBank >= 0 && (e.bankMask & static_cast<uint32_t>(gResidentBank))) uploadTexture(slot, name);
}

void textureJoinedMoreBanks(int slot, uint32_t addedBanks) {
  if (!validSlot(slot) || gResidentBank < 0 || !(addedBanks & static_cast<uint32_t>(gResidentBank))) return;
  const TextureBankEntry& e = gTextureBank[slot];
  const int savedKey = gColorKeyTexture, savedNoEffect = gColorKeyFixed;
  gColorKeyTexture = e.colorKey;
  gColorKeyFixed = e.noEffectKey;
  uploadBankTexture(slot, e);
  gColorKeyTexture = savedKey;
  gColorKeyFixed = savedNoEffect;
}

// The device keeps no bump maps.
void clearBumpTable(int) {}

void switchTextureBank(int bank) {
  gSelectedTextureBanks = static_cast<uint32_t>(bank);
  if (!texture_bank_test_mode && bank == gResidentBank) return;
  debugLog("Switching to bank: %d\n", bank);
  gResidentBank = bank;
  clearTextureMemory();
  // Each texture goes up keyed as it was when loaded; the caller's switches are put back afterwards so
  // the last reloaded texture's key does not reach textures loaded later.
  const int savedKey = gColorKeyTexture, savedNoEffect = gColorKeyFixed;
  int loaded = 0;
  for (int slot = 0; slot < DX_TEXTURE_SLOTS; ++slot) {
    const TextureBankEntry& e = gTextureBank[slot];
    if (!(e.bankMask & static_cast<uint32_t>(bank))) continue;
    ++loaded;
    // A slot marked into a bank by a material list but never loaded has no file to read.
    if (e.name[0] == 0) continue;
    gColorKeyTexture = e.colorKey;
    gColorKeyFixed = e.noEffectKey;
    uploadBankTexture(slot, e);
  }
  gColorKeyTexture = savedKey;
  gColorKeyFixed = savedNoEffect;
  // The parts' shadows were released with everything else.
  createPartShadows();
  createMapTexture();
  prepareTaranTexture();
  debugLog("%s = %d\n", "topTexture", static_cast<int>(gTopTextureSlot));
  debugLog("Loaded texture no: %d\n", loaded);
}
