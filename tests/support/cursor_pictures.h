// Gives back every cursor sprite and both arrow pictures, so a test leaves no loaded picture behind
// (the game's own freeMouseSprite releases only the default sprite).
#pragma once

#include "core/memory.h"
#include "ui/draw2d.h"

inline void releaseCursorPictures() {
  auto release = [](Picture16& p) {
    if (p.pixels) freeMemory(p.pixels);
    p = Picture16{};
  };
  for (Picture16& p : gMouseSprites) release(p);
  release(gArrowLeft);
  release(gArrowRight);
}
