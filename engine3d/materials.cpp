// The material table: material lists bind material names to textures loaded into slots from 0 up.
#include "engine3d/materials.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "engine3d/texture_bank.h"
#include "core/vfs.h"
#include "engine3d/mesh_types.h"
#include "engine3d/texture_slots.h"
#include "logic/texture_sprite.h"

MaterialEntry gMaterialTable[MATERIAL_TABLE_SIZE];
int32_t gMaterialCount = 0;
// Plain materials take slots from 0 up, one per new row; loadMaterials keeps this below both
// gTopTextureSlot and TEXTURE_SLOT_COUNT.
int32_t gNextMaterialTextureSlot = 0;
TextureSprite* bmpEffects[EFFECT_SPRITE_COUNT];
int32_t gAnimatedTextureCount = 0;
uint8_t gTextureTwoSided[512];
// Shared by every material whose texture name contains "ice_texture"; loadMaterials loads nothing
// into it.
int32_t gIceTextureSlot = 0;
char gAnimatedTextureName[256];

namespace {
// The file each slot below gNextMaterialTextureSlot was loaded from, for reloadMaterialTextures.
char gMaterialTexturePath[TEXTURE_SLOT_COUNT][MATERIAL_PATH_SIZE];

// Copies at most size - 1 characters and terminates.
void copyBounded(char* out, size_t size, const char* in) {
  // size must be at least 1; with size 4, "abcdef" becomes "abc".
  size_t n = std::strlen(in);
  if (n >= size) n = size - 1;
  std::memcpy(out, in, n);
  out[n] = 0;
}
}  // namespace

void resetMaterialsForTests() {
  std::memset(gMaterialTable, 0, sizeof(gMaterialTable));
  gMaterialCount = 0;
  gNextMaterialTextureSlot = 0;
  // Only the entries loadMaterials fills are freed; each sprite was built with placement new in an
  // allocMemory block, so it is destroyed by hand before its block is freed.
  for (int i = ANIMATED_MATERIAL_BASE; i < EFFECT_SPRITE_COUNT; ++i) {
    if (bmpEffects[i]) {
      bmpEffects[i]->~TextureSprite();
      freeMemory(bmpEffects[i]);
    }
    bmpEffects[i] = nullptr;
  }
  gAnimatedTextureCount = 0;
  std::memset(gTextureTwoSided, 0, sizeof(gTextureTwoSided));
  std::memset(gMaterialTexturePath, 0, sizeof(gMaterialTexturePath));
}

void reloadMaterialTextures() {
  for (int slot = 0; slot < gNextMaterialTextureSlot && slot < TEXTURE_SLOT_COUNT; ++slot)
    if (gMaterialTexturePath[slot][0]) loadTexture(slot, gMaterialTexturePath[slot]);
}

int findMaterialRow(const char* name) {
  // Exact, case-sensitive comparison over the used rows only; the first match wins.
  for (int i = 0; i < gMaterialCount; ++i)
    if (std::strcmp(gMaterialTable[i].name, name) == 0) return i;
  return -1;
}

uint16_t findMaterial(const char* name) {
  int row = findMaterialRow(name);
  if (row < 0) {
    quitOnError("Texture not found: '%s'\n", name);
    return 0;
  }
  // For an animated material this is its sprite id with ANIMATED_TEXTURE_BIT set, not a slot; the
  // cast keeps the bits.
  return static_cast<uint16_t>(gMaterialTable[row].texture);
}

// Orders faces by ascending texture id, returning -1, 0 or 1, so a sort groups the faces that
// share a texture.
int compareFacesByTexture(const Face* a, const Face* b) {
  if (a->texture < b->texture) return -1;
  return a->texture > b->texture ? 1 : 0;
}

// Example: id 0x4101 names sprite 257; with firstSlot 40 and frameCount 4, phase 6 gives slot 38,
// and phase -1 (4294967295 unsigned, remainder 3) gives slot 37.
int textureSlotOf(uint16_t id, int phase) {
  if (!(id & ANIMATED_TEXTURE_BIT)) return id;
  int n = id & ~ANIMATED_TEXTURE_BIT;
  // An id whose other bits reach EFFECT_SPRITE_COUNT, or name an empty entry, draws with slot 0.
  const TextureSprite* s = n < EFFECT_SPRITE_COUNT ? bmpEffects[n] : nullptr;
  if (!s) return 0;
  if (s->frameCount <= 0) return s->firstSlot;  // -1: one fixed frame (0 would divide by zero)
  // The phase is a clock that may have wrapped below zero: taken unsigned, the frames still run down
  // from the first slot and never above it.
  return s->firstSlot - static_cast<int>(static_cast<uint32_t>(phase) % static_cast<uint32_t>(s->frameCount));
}

// Each line is "material,texture": a known material only marks its slot in the current texture
// bank, while a new one gets a row and, unless animated or ice, a fresh slot with its texture
// loaded.
bool loadMaterials(const char* path, int elementTextures) {
  debugLog("Adding material names from %s\n", path);
  VfsFile file;
  if (!file.Open(path, "rb")) {
    quitOnError("Unable to open file '%s'\n", path);
    return false;
  }
  // A line of up to 127 characters, its line feed and the terminator.
  char line[129];
  bool ok = true;
  while (file.Gets(line, sizeof(line))) {
    size_t len = std::strlen(line);
    // A longer line is read whole and refused: its names would not fit anyway.
    if (len == sizeof(line) - 1 && line[len - 1] != '\n') {
      // The rest up to the line feed or the end of the file is thrown away, so the next read
      // starts on the following line; a 127-character line with its line feed also fills the
      // buffer but ends in '\n' and is kept.
      int c;
      while ((c = file.GetChar()) >= 0 && c != '\n') {
      }
      debugLog("Material list %s: line longer than 127 characters skipped\n", path);
      ok = false;
      continue;
    }
    if (line[0] == '#' || line[0] == '\n' || line[0] == 0) continue;
    char* save = nullptr;
    // Consecutive separators count as one, so "a,,b" gives texture "b"; a third field is ignored,
    // and a line of commas alone yields no material.
    char* material = strtok_r(line, ",\n", &save);
    char* texture = strtok_r(nullptr, ",\n", &save);
    if (!material) continue;
    if (!texture) texture = const_cast<char*>("");
    int known = findMaterialRow(material);
    if (known >= 0) {
      // Known rows only join the current texture bank; animated ids are no slot numbers.
      if (!gMaterialTable[known].animated) markTextureInBank(gMaterialTable[known].texture);
      continue;
    }
    if (std::strlen(material) >= MATERIAL_NAME_SIZE) {
      debugLog("Material list %s: material name '%s' longer than %d characters refused\n", path, material,
               MATERIAL_NAME_SIZE - 1);
      ok = false;
      continue;
    }
    if (gMaterialCount >= MATERIAL_TABLE_SIZE) {
      debugLog("Material table full (%d rows) at '%s' in %s\n", MATERIAL_TABLE_SIZE, material, path);
      quitOnError("MATERIAL_TABLE_SIZE - za malo\n");
      return false;
    }
    MaterialEntry& row = gMaterialTable[gMaterialCount];
    std::memset(&row, 0, sizeof(row));
    copyBounded(row.name, sizeof(row.name), material);
    // "ANIwater" is animated; "wall_2" and "x-2y" are both two-sided, since "_2" or "-2" may stand
    // anywhere in the name.
    row.animated = std::strncmp(material, "ANI", 3) == 0;
    row.twoSided = std::strstr(material, "_2") != nullptr || std::strstr(material, "-2") != nullptr;
    if (row.animated) {
      if (ANIMATED_MATERIAL_BASE + gAnimatedTextureCount >= EFFECT_SPRITE_COUNT) {
        debugLog("Too many animated materials at '%s' in %s\n", material, path);
        quitOnError("EFFECT_SPRITE_COUNT - za malo\n");
        return false;
      }
      copyBounded(gAnimatedTextureName, sizeof(gAnimatedTextureName), texture);
      void* block = allocMemory(sizeof(TextureSprite), "..\\asc", __LINE__);
      TextureSprite* sprite = new (block) TextureSprite(gAnimatedTextureName, 1.0f);
      bmpEffects[ANIMATED_MATERIAL_BASE + gAnimatedTextureCount] = sprite;
      // The third animated material (count 2) takes entry 258 and id 258 | 0x4000 = 0x4102.
      row.texture = static_cast<int16_t>((gAnimatedTextureCount + ANIMATED_MATERIAL_BASE) | ANIMATED_TEXTURE_BIT);
      ++gAnimatedTextureCount;
    } else if (std::strstr(texture, "ice_texture")) {
      // It takes no slot of its own, records no path and leaves gTextureTwoSided untouched.
      row.texture = static_cast<int16_t>(gIceTextureSlot);
    } else {
      if (gNextMaterialTextureSlot >= gTopTextureSlot || gNextMaterialTextureSlot >= TEXTURE_SLOT_COUNT) {
        quitOnError("MAX_TEXTURES - za malo\n");
        return false;
      }
      int slot = gNextMaterialTextureSlot;
      row.texture = static_cast<int16_t>(slot);
      char* texPath = gMaterialTexturePath[slot];
      // Recorded per slot so reloadMaterialTextures can load the same file again; snprintf cuts a
      // longer path at MATERIAL_PATH_SIZE - 1 characters.
      std::snprintf(texPath, MATERIAL_PATH_SIZE, elementTextures ? "elemtxt\\%s.3df" : "txt\\%s.3df", texture);
      gTextureTwoSided[slot] = row.twoSided;
      debugLog("Adding material: '%s' as texture '%s' (%d) %s\n", row.name, texPath, gMaterialCount,
               row.twoSided ? "(2-sided)" : "");
      loadTexture(slot, texPath);
      ++gNextMaterialTextureSlot;
    }
    ++gMaterialCount;
  }
  file.Close();
  return ok;
}
