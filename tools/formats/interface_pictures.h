// Our own interface pictures: the five mouse cursors, the talk screens' arrows and the door picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv_formats {

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // rows top to bottom
  std::vector<uint8_t> palette;  // 768 bytes; index 0 is black, the cursors' transparent colour
};

// Cursor shapes 1..4 and 0 for the default arrow; 32x32, hot spot at pixel (2, 2).
IndexedPicture cursorPicture(int shape);
// The talk arrows (left when left is set), 24x24.
IndexedPicture arrowPicture(bool left);
// The base status bar: 224x8 R, G, B bytes, rows top to bottom, green at the full end to red at the empty.
std::vector<uint8_t> statusBarRgb(int* width, int* height);
// The shop: 640x480 R, G, B bytes, rows top to bottom; pure green (0, 255, 0) marks the windows where the
// part models, the robot preview and the texts show.
std::vector<uint8_t> shopPictureRgb();
// The door: 640x480 R, G, B bytes, rows top to bottom, with a plain plate where titles go.
std::vector<uint8_t> doorPictureRgb();

}  // namespace kv_formats
