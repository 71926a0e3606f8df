// TextureSprite: loading an animated texture's frames and their rectangles, and drawing a frame.
#include "logic/texture_sprite.h"

#include <cstdio>
#include <string>

#include "core/ini.h"
#include "core/log.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "logic/bitmap.h"

namespace {
// Existence means only that the data file system opens the path for reading; the handle closes
// when `file` goes out of scope.
bool dataFileExists(const char* path) {
  VfsFile file;
  return file.Open(path, "rb") != 0;
}

// The rectangle keys of one frame file: its name as formed ("<base><i>.3df") with "_left" ... behind
// it; a missing key gives 0.
void readFrameRect(IniFile& ini, const char* file, float rect[4]) {
  static const char* const kKeys[4] = {"_left", "_top", "_right", "_bottom"};
  for (int k = 0; k < 4; ++k) {
    char key[320];
    // A key is at most the 300-byte frame path plus a seven-letter suffix, so 320 bytes always
    // hold it.
    std::snprintf(key, sizeof key, "%s%s", file, kKeys[k]);
    rect[k] = ini.GetFloat(key, 0.0f);
  }
}
}  // namespace

TextureSprite::TextureSprite(const char* name, float s) : scale(s) {
  const std::string base = name ? name : "";
  // The section is the part after the last slash or backslash: "fx/boom" reads section "boom" of
  // "fx/boom.ini".
  const size_t cut = base.find_last_of("\\/");
  const std::string section = cut == std::string::npos ? base : base.substr(cut + 1);
  const std::string iniPath = base + ".ini";
  // A missing ini file is fatal (the ini reader says which).
  IniFile ini(iniPath.c_str());
  ini.SelectSection(section.c_str());
  int frames = 0;
  for (int i = 0; i < TEXTURE_SPRITE_MAX_FRAMES; ++i) {
    char path[300];
    std::snprintf(path, sizeof path, "%s%d.3df", base.c_str(), i);
    if (!dataFileExists(path)) {
      // The two-digit form differs only for i below 10, so "<base>7.3df" is tried before
      // "<base>07.3df"; a skipped i leaves no gap, since frames counts loaded files only.
      std::snprintf(path, sizeof path, "%s%02d.3df", base.c_str(), i);
      if (!dataFileExists(path)) continue;
    }
    if (gTopTextureSlot < 0) {
      debugLog("Texture sprite %s: no texture slot left for %s\n", base.c_str(), path);
      break;
    }
    // Slots are taken downward from the top, so frame k lands in firstSlot - k, which Draw relies
    // on.
    const int slot = gTopTextureSlot--;
    if (frames == 0) firstSlot = slot;
    loadTexture(slot, path);
    readFrameRect(ini, path, frameRect[frames]);
    float su = 1.0f, sv = 1.0f;
    bitmapTextureScale(slot, &su, &sv);
    const float border = textureSpriteBorder();
    // The rectangle's fractions map into the texture inside its border: with su = 1 and border
    // 0.01, u0 = 0.01 and uSpan = 0.98, so a left edge of 0.5 gives u = 0.5.
    const float u0 = su * border, uSpan = su * (1.0f - border) - u0, v0 = sv * border, vSpan = sv * (1.0f - border) - v0;
    const float* r = frameRect[frames];
    const float fx[4] = {r[0], r[2], r[2], r[0]}, fy[4] = {r[1], r[1], r[3], r[3]};
    for (int k = 0; k < 4; ++k) {
      frameUV[frames][k][0] = u0 + fx[k] * uSpan;
      frameUV[frames][k][1] = v0 + fy[k] * vSpan;
    }
    ++frames;
  }
  frameCount = frames;
  textureNo = firstSlot;
  if (frames == 0) debugLog("Texture sprite %s: no frame files found, nothing is drawn\n", base.c_str());
  debugLog("%s = %d\n", "textureNo", static_cast<int>(textureNo));
}

bool TextureSprite::Draw(float x, float y, float z, float size, int frame, bool keepState) const {
  if (disable_bitmaps || frameCount == 0) return false;
  if (frameCount < 0) frame = 0;
  else frame = ((frame % frameCount) + frameCount) % frameCount;
  return drawSpriteFrame(x, y, z, size * scale, frameRect[frame], frameUV[frame], firstSlot - frame,
                         SpriteKind::TextureSprite, keepState);
}
