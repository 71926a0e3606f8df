// The texture bank: which file each texture slot holds and to which level banks it belongs.
#pragma once
#include <cstdint>
#include <string>

constexpr int TEXTURE_NAME_SIZE = 64;

struct TextureBankEntry {
  char name[TEXTURE_NAME_SIZE];  // the path, up to 64 characters: not terminated when it fills them
  uint32_t bankMask;
  // The hardware builds' colour-key state the texture was loaded with; kv_soft never writes them.
  uint8_t colorKey;     // drawn colour-keyed
  uint8_t noEffectKey;  // automatic keying of EFFECT textures was off
  uint8_t ground;       // a ground tile, loaded again in the ground's own quality
};

extern TextureBankEntry gTextureBank[512];
// The banks given to textures registered from now on; all bits by default.
extern uint32_t gTextureBankMask;

extern int32_t texture_bank_test_mode, enable_lowres;
extern float bump_lx, bump_ly, bump_rad;

// The path a slot's record holds (its 64 characters, or up to the terminator), empty for none.
std::string textureBankName(int slot);
// Records the texture loadTexture has just put into slot; the renderer decides when it reaches the device.
void addTextureToBank(int slot, const char* name);
// Adds the current banks to a slot that a material uses again.
void markTextureInBank(int slot);
// Empties all 512 records (graphics start-up).
void clearTextureBank();
// Making a bank resident is the renderer's switchTextureBank (render/render.h); kv_soft keeps all.
