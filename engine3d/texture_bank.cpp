// The texture bank records of the 512 texture slots, and the bank adjustables of the hardware builds.
#include "engine3d/texture_bank.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"

#include <cstring>

TextureBankEntry gTextureBank[512];
// All bits set: unless a loader narrows it, a new texture belongs to every bank.
uint32_t gTextureBankMask = 0xFFFFFFFFu;

int32_t texture_bank_test_mode = 0, enable_lowres = 0;
float bump_lx = 0.0f, bump_ly = 0.0f, bump_rad = 0.0f;

// Each adjustable ties a name to the variable beside it, registered while statics are initialised.
static IntAdjustable adj_texture_bank_test_mode("texture_bank_test_mode", &texture_bank_test_mode);
static FloatAdjustable adj_bump_lx("bump_lx", &bump_lx);
static FloatAdjustable adj_bump_ly("bump_ly", &bump_ly);
static FloatAdjustable adj_bump_rad("bump_rad", &bump_rad);
static IntAdjustable adj_enable_lowres("enable_lowres", &enable_lowres);
// The Glide-style board's two switches, registered in every build so that each keeps the same rows.
int32_t glide_disable_pixel_pipeline = 0, disable_voodoo2 = 0;
static IntAdjustable adj_glide_disable_pixel_pipeline("glide_disable_pixel_pipeline", &glide_disable_pixel_pipeline);
static IntAdjustable adj_disable_voodoo2("disable_voodoo2", &disable_voodoo2);

// An out-of-range slot quits. The record's bank mask is replaced, not extended, by the current
// one.
void addTextureToBank(int slot, const char* name) {
  if (slot < 0 || slot >= 512) {
    quitOnError("MAX_TEXTURES - za malo\n");
    return;
  }
  TextureBankEntry& e = gTextureBank[slot];
  size_t n = std::strlen(name);
  if (n > TEXTURE_NAME_SIZE) {
    debugLog("Texture name too long, kept %d characters: %s\n", TEXTURE_NAME_SIZE, name);
    n = TEXTURE_NAME_SIZE;
  }
  // Zeroing first keeps a shorter name from leaving bytes of the slot's previous name.
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, name, n);
  e.bankMask = gTextureBankMask;
  textureJoinedBank(slot, name);
}

std::string textureBankName(int slot) {
  if (slot < 0 || slot >= 512) return std::string();
  const TextureBankEntry& e = gTextureBank[slot];
  // strnlen stops at 64 when a full-length name has no terminator.
  return std::string(e.name, strnlen(e.name, sizeof e.name));
}

void markTextureInBank(int slot) {
  if (slot < 0 || slot >= 512) return;
  TextureBankEntry& e = gTextureBank[slot];
  // Example: entry mask 0b0011 and current mask 0b0110 give added 0b0100 and a new mask of 0b0111;
  // only new bits on a named slot are reported.
  const uint32_t added = gTextureBankMask & ~e.bankMask;
  e.bankMask |= gTextureBankMask;
  if (added && e.name[0]) textureJoinedMoreBanks(slot, added);
}

// Also zeroes every name, bank mask and colour-key byte.
void clearTextureBank() { std::memset(gTextureBank, 0, sizeof gTextureBank); }
