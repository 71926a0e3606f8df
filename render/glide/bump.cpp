// Bump maps of the ground tiles on a board with two texture units: the height texture of every tile
// slot kept twice (alpha-intensity in unit 0, intensity in unit 1), shared by name, the built-in plain
// bump for tiles without a file of their own, and the texture-bank switch that puts them back.
#include "render/glide/glide_internal.h"
#include "render/render.h"

#include "battlefield/taran.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/texture_file.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "robots/parts.h"
#include "ui/small_map.h"

#include <cctype>
#include <cmath>
#include <cstring>

char gBumpName[512][BUMP_NAME_SIZE];
uint8_t gBumpLoaded[512];
uint32_t gBumpTmu0Address[512], gBumpTmu1Address[512];
uint32_t gPlainBumpTmu0Address = 0, gPlainBumpTmu1Address = 0;
int32_t gResidentBank = -1;
uint8_t gDisableBump = 0, gDisableTrilinear = 0;
// The build's own [config] keys, written after Filtering in this order.
static ConfigBuildKey cfg_disable_bump("DisableBump", &gDisableBump, 0, "Filtering");
static ConfigBuildKey cfg_disable_trilinear("DisableTrilinearFiltering", &gDisableTrilinear, 0, "DisableBump");

namespace {
uint32_t align8(uint32_t v) { return (v + 7u) & ~7u; }

// The plain bump's height of download-buffer texel i: a cosine of period 16 texels along the buffer.
uint8_t plainBumpHeight(size_t i) {
  return static_cast<uint8_t>(128 + static_cast<int>(std::nearbyint(127.0f * gCosTable[(16 * i) & 255])));
}

void mipmapNearest(bool blendLevels) {
  gGlide->TexMipMapMode(PGR_TMU0, PGR_MIPMAP_NEAREST, blendLevels);
  gGlide->TexMipMapMode(PGR_TMU1, PGR_MIPMAP_NEAREST, blendLevels);
}

bool sameName(const char* a, const char* b) { return std::strncmp(a, b, BUMP_NAME_SIZE) == 0; }

// Places a loaded height texture in both units; false (nothing written) when a copy would not fit below
// the dynamic textures, whose space a bump must not take.
bool placeBump(int slot, const TextureSlot& header) {
  PlatGrTexInfo info{header.smallLod, header.largeLod, header.aspect, PGR_TEXFMT_INTENSITY_8, header.data};
  const uint32_t size1 = gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info);
  if (size1 > header.memRequired) {
    debugLog("Bump for slot %d: its levels need more bytes than its file holds\n", slot);
    return false;
  }
  info.format = PGR_TEXFMT_ALPHA_INTENSITY_88;
  const uint32_t size0 = gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info);
  if (gTmu0Next + size0 >= gTmu0Top || gTmu1Next + size1 >= gTmu1Top) {
    debugLog("Bump for slot %d does not fit texture memory\n", slot);
    return false;
  }
  info.format = PGR_TEXFMT_INTENSITY_8;
  gBumpTmu1Address[slot] = gTmu1Next;
  gGlide->TexDownloadMipMap(PGR_TMU1, gTmu1Next, PGR_MIPMAPLEVELMASK_BOTH, &info);
  gTmu1Next = align8(gTmu1Next + size1);
  const uint8_t* heights = static_cast<const uint8_t*>(header.data);
  uint8_t* pairs = static_cast<uint8_t*>(allocMemory(size0 ? size0 : 1, "..\\voodoo2", __LINE__));
  for (uint32_t i = 0; i < size0 / 2; ++i) {
    pairs[2 * i] = heights[i];
    pairs[2 * i + 1] = 0x80;
  }
  info.format = PGR_TEXFMT_ALPHA_INTENSITY_88;
  info.data = pairs;
  gBumpTmu0Address[slot] = gTmu0Next;
  gGlide->TexDownloadMipMap(PGR_TMU0, gTmu0Next, PGR_MIPMAPLEVELMASK_BOTH, &info);
  gTmu0Next = align8(gTmu0Next + size0);
  freeMemory(pairs);
  return true;
}
}  // namespace

void createPlainBump() {
  if (!gVoodoo2 || !gGlide) return;
  mipmapNearest(false);
  gTmu0Next = align8(gTmu0Next);
  gTmu1Next = align8(gTmu1Next);
  debugLog("Creating plain bump\n");
  PlatGrTexInfo info{PGR_LOD_1, PGR_LOD_64, PGR_ASPECT_1x1, PGR_TEXFMT_ALPHA_INTENSITY_88, nullptr};
  const uint32_t size0 = gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info);
  uint8_t* buffer = static_cast<uint8_t*>(allocMemory(size0, "..\\voodoo2", __LINE__));
  for (uint32_t i = 0; i < size0 / 2; ++i) {
    buffer[2 * i] = plainBumpHeight(i);
    buffer[2 * i + 1] = 128;
  }
  info.data = buffer;
  gPlainBumpTmu0Address = gTmu0Next;
  if (gTmu0Next + size0 >= gTmu0Top) {
    freeMemory(buffer);
    quitOnError("Out of 3DFX memory\n");
    return;
  }
  gGlide->TexDownloadMipMap(PGR_TMU0, gTmu0Next, PGR_MIPMAPLEVELMASK_BOTH, &info);
  gTmu0Next = (gTmu0Next + size0 + 7u) & ~7u;
  info.format = PGR_TEXFMT_INTENSITY_8;
  const uint32_t size1 = gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info);
  for (uint32_t i = 0; i < size1; ++i) buffer[i] = plainBumpHeight(i);
  gPlainBumpTmu1Address = gTmu1Next;
  if (gTmu1Next + size1 >= gTmu1Top) {
    freeMemory(buffer);
    quitOnError("Out of 3DFX memory (TMU1)\n");
    return;
  }
  gGlide->TexDownloadMipMap(PGR_TMU1, gTmu1Next, PGR_MIPMAPLEVELMASK_BOTH, &info);
  gTmu1Next = (gTmu1Next + size1 + 7u) & ~7u;
  freeMemory(buffer);
  mipmapNearest(true);
}

void clearBumpTable() {
  if (gVoodoo2) std::memset(gBumpLoaded, 0, sizeof gBumpLoaded);
}

void clearBumpTable(int) { clearBumpTable(); }

void loadBump(int slot, const char* name) {
  if (!gVoodoo2 || !gGlide || slot < 0 || slot >= 512 || !name) return;
  char stored[BUMP_NAME_SIZE] = {};
  std::memcpy(stored, name, strnlen(name, BUMP_NAME_SIZE));
  std::memcpy(gBumpName[slot], stored, BUMP_NAME_SIZE);
  for (int j = 0; j < 512; ++j) {
    if (j == slot || !gBumpLoaded[j] || !sameName(stored, gBumpName[j])) continue;
    debugLog("Bump already present: %12s\n", name);
    gBumpTmu0Address[slot] = gBumpTmu0Address[j];
    gBumpTmu1Address[slot] = gBumpTmu1Address[j];
    gBumpLoaded[slot] = 1;
    return;
  }
  char path[32];
  std::snprintf(path, sizeof path, "BKG\\BUMPS\\%.12s", stored);
  VfsFile file(path, "rb");
  const bool present = file.IsOpen();
  gBumpLoaded[slot] = 1;
  debugLog("Loading bump from: %12s, stat: %d\n", path, present ? 1 : 0);
  mipmapNearest(false);
  bool placed = false;
  if (present) {
    file.Close();
    TextureSlot header;
    std::memset(&header, 0, sizeof header);
    if (read3dfHeader(path, &header)) {
      header.data = allocMemory(header.memRequired ? header.memRequired : 1, "..\\voodoo2", __LINE__);
      if (load3dfTexture(path, &header)) {
        // Packed as for any loaded texture; the two copies go down without a table and the header is
        // dropped after them, so a palette in the same bytes is lost to nobody.
        glidePackNccTable(&header.table.ncc);
        placed = placeBump(slot, header);
      }
      freeMemory(header.data);
    }
  }
  // A missing or oversized bump file leaves the tile with the plain bump (a file the texture loaders
  // cannot read ends the game there, as any texture file does).
  if (!placed) {
    gBumpTmu0Address[slot] = gPlainBumpTmu0Address;
    gBumpTmu1Address[slot] = gPlainBumpTmu1Address;
  }
  mipmapNearest(true);
}

void reloadBump(int slot) {
  if (slot < 0 || slot >= 512 || gBumpName[slot][0] == 0) return;
  // A full 12-character name fills its field with no terminator: hand over a terminated copy.
  char name[BUMP_NAME_SIZE + 1] = {};
  std::memcpy(name, gBumpName[slot], BUMP_NAME_SIZE);
  loadBump(slot, name);
}

void groundTextureBankLoading(bool) {}

void tileTextureLoaded(int slot, char* name, IniFile* bumps) {
  if (!name) return;
  for (char* p = name; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  char value[256];
  if (bumps) bumps->GetString(name, value, sizeof value, name);
  else std::snprintf(value, sizeof value, "%s", name);
  if (!std::strstr(name, value)) debugLog("-> ");
  loadBump(slot, value);
}

void switchTextureBank(int bank) {
  gSelectedTextureBanks = static_cast<uint32_t>(bank);
  if (!texture_bank_test_mode && bank == gResidentBank) return;
  debugLog("Switching to bank: %d\n", bank);
  gResidentBank = bank;
  clearTextureMemory();
  int loaded = 0;
  for (int slot = 0; slot < 512; ++slot) {
    const TextureBankEntry& e = gTextureBank[slot];
    if (!(e.bankMask & static_cast<uint32_t>(bank))) continue;
    ++loaded;
    // A slot marked into a bank by a material list but never loaded has no file to read.
    if (e.name[0] == 0) continue;
    uploadTexture(slot, textureBankName(slot).c_str());
  }
  createPlainBump();
  clearBumpTable();
  for (int slot = 0; slot < 512; ++slot) reloadBump(slot);
  // The dynamic textures went with the rest of the memory: each is placed again from the top, the parts'
  // shadows first, so the small map and the taran's picture do not land on an old shadow's place.
  createPartShadows();
  createMapTexture();
  prepareTaranTexture();
  debugLog("%s = %d\n", "topTexture", static_cast<int>(gTopTextureSlot));
  debugLog("Loaded texture no: %d\n", loaded);
}

void textureJoinedBank(int slot, const char* name) {
  const uint32_t banks = gTextureBank[slot].bankMask;
  if (gResidentBank >= 0 && (banks & static_cast<uint32_t>(gResidentBank))) uploadTexture(slot, name);
}

// The board's keying is chosen by each drawing, not per texture.
int textureLoadColorKey(const char*) { return 0; }
void textureLoadColorKeyDone(int) {}

void textureJoinedMoreBanks(int slot, uint32_t addedBanks) {
  if (gResidentBank >= 0 && (addedBanks & static_cast<uint32_t>(gResidentBank)))
    uploadTexture(slot, textureBankName(slot).c_str());
}

// The options menu shows bump mapping on while it is not disabled.
int bumpOptionValue() { return gDisableBump ? 0 : 1; }
void setBumpOption(int value) { gDisableBump = value == 0 ? 1 : 0; }

void resetBumpsForTests() {
  std::memset(gBumpName, 0, sizeof gBumpName);
  std::memset(gBumpLoaded, 0, sizeof gBumpLoaded);
  std::memset(gBumpTmu0Address, 0, sizeof gBumpTmu0Address);
  std::memset(gBumpTmu1Address, 0, sizeof gBumpTmu1Address);
  gPlainBumpTmu0Address = gPlainBumpTmu1Address = 0;
  gResidentBank = -1;
}
