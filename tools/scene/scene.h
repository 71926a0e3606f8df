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

// The scene language, one command a line ('#' starts a comment, '|' may separate vertices):
//   mmx 0|1, format 565|555, zmult K, light MULT          settings (wherever they stand)
//   liquid water|acid|ice R G B, liquidslots NAME TOP COUNT  liquid ramp colours and their slots
//   texture SLOT PATTERN FORMAT W H   a procedural texture downloaded into a slot
//                                     (checker bricks rings noise stripes ramp flat; rgb332 yiq i8 rgb565 p8)
//   select SLOT, state WORD, constant 0xAARRGGBB, alphaintensity 0|1, half 0|1
//   clear, cleardepth, flush, rect X0 Y0 X1 Y1 R G B (a 2D fill of the memory frame)
//   tri V V V, quad V V V V           V = x y oow u v r g b a (u, v in texels)
//   level SIZE                        the generated battlefield of SIZE x SIZE cells (textures included)
//   camera X Y DISTANCE ROT TILT      the camera over the full viewport; frame N sets the frame counter
//   ground 1|0                        one frame of ground, lake beds and liquids (0: the camera stood still)
// Runs the scene text: settings first, then the display opens and the drawing lines run in order,
// ending with the 2D lock and presentFrame. On a bad line returns false with the line in error.
bool runScene(const std::string& text, const SceneOverrides& overrides, SceneFrame* out, std::string* error);
bool loadTextFile(const std::string& path, std::string* text);
