// Text-described scenes drawn through the renderer operations into the 640x480 frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Settings a caller may impose over the scene's own lines (-1: keep the scene's).
struct SceneOverrides {
  int mmx = -1;          // 0 or 1: the colour path
  int pixelFormat = -1;  // 565 or 555
};

struct SceneFrame {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;  // the presented frame
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  std::vector<uint8_t> rgb() const;  // 8-bit RGB of the frame
};

// Runs the scene text: settings first, then the display opens and the drawing lines run in order,
// ending with the 2D lock and presentFrame. On a bad line returns false with the line in error.
bool runScene(const std::string& text, const SceneOverrides& overrides, SceneFrame* out, std::string* error);
bool loadTextFile(const std::string& path, std::string* text);
