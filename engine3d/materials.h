// The process-wide material table and the material-list reader.
#pragma once
#include <cstdint>

struct Face;
struct TextureSprite;

constexpr int MATERIAL_TABLE_SIZE = 512;
constexpr int MATERIAL_NAME_SIZE = 64;  // with the terminating zero
constexpr int MATERIAL_PATH_SIZE = 300;  // a texture file's path, with the terminating zero
constexpr uint16_t ANIMATED_TEXTURE_BIT = 0x4000;
constexpr int EFFECT_SPRITE_COUNT = 512;
// The n-th animated material takes entry 256 + n (and texture id (256 + n) | 0x4000).
constexpr int ANIMATED_MATERIAL_BASE = 256;

struct MaterialEntry {
  char name[MATERIAL_NAME_SIZE];
  uint8_t animated;
  uint8_t twoSided;
  int16_t texture;
};

extern MaterialEntry gMaterialTable[MATERIAL_TABLE_SIZE];
extern int32_t gMaterialCount;
extern int32_t gNextMaterialTextureSlot;
extern TextureSprite* bmpEffects[EFFECT_SPRITE_COUNT];
extern int32_t gAnimatedTextureCount;
extern uint8_t gTextureTwoSided[512];
extern int32_t gIceTextureSlot;
extern char gAnimatedTextureName[256];

// Reads a material list; new textures load from "elemtxt\%s.3df" (elementTextures 1) or "txt\%s.3df".
// Returns false when a line longer than 127 characters or a material name longer than 63 characters
// was skipped; a missing file or a full table ends the program.
bool loadMaterials(const char* path, int elementTextures);
uint16_t findMaterial(const char* name);
// Row index of a material name, or -1.
int findMaterialRow(const char* name);
// Maps the textures of every mesh of the level backdrop list.
void checkTextureMappings();
int compareFacesByTexture(const Face* a, const Face* b);
// The texture slot a texture id draws with for an animation phase (plain ids are their own slot).
int textureSlotOf(uint16_t id, int phase);
// Tests only: empties the table and the counters.
void resetMaterialsForTests();
// Tests and tools only: loads the texture of every material row into its slot again, after the slots
// were handed out afresh (resetTextureSlotsForTests) while the rows, and the models made from them, stay.
void reloadMaterialTextures();
