// TextureSprite: an animated texture (frames in consecutive slots counting down from the first).
#pragma once
#include <cstdint>

struct TextureSprite {
  TextureSprite(const char* name, float scale);
  int32_t textureNo = 0;    // texture id of frame 0
  int32_t frameCount = -1;  // -1: one fixed frame
  int32_t firstSlot = 0;    // slot of frame 0; frame k lies in slot firstSlot - k
};
