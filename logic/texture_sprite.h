// TextureSprite: an animated texture whose frames are texture files of their own, loaded into
// consecutive slots counting down from the first, with each frame's rectangle from an ini file.
#pragma once
#include <cstdint>

constexpr int TEXTURE_SPRITE_MAX_FRAMES = 100;

struct TextureSprite {
  // Reads "<name>.ini" (section: the name's last component; a missing file is fatal) and the frames
  // "<name><i>.3df" or "<name><ii>.3df", i = 0 .. 99; missing frame files are skipped. A frame's
  // rectangle comes from the keys "<frame file>_left", "_top", "_right" and "_bottom".
  TextureSprite(const char* name, float scale);
  // An empty sprite loading nothing, whose frames the caller fills in.
  TextureSprite() = default;
  // A camera-facing square at a world point showing frame (wrapped into the frame count) from the
  // slot firstSlot - frame; false when nothing was drawn. As Bitmap::Draw otherwise.
  bool Draw(float x, float y, float z, float size, int frame, bool keepState) const;

  int32_t textureNo = 0;    // texture id of frame 0
  int32_t frameCount = -1;  // frames loaded; -1: one fixed frame
  int32_t firstSlot = 0;    // slot of frame 0; frame k lies in slot firstSlot - k
  float scale = 1.0f;
  // Each frame's rectangle (fractions of the texture, 0 .. 1) and its corners' texture coordinates.
  float frameRect[TEXTURE_SPRITE_MAX_FRAMES][4] = {};
  float frameUV[TEXTURE_SPRITE_MAX_FRAMES][4][2] = {};
};
