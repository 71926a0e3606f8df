// Procedural test textures for the scene tool, tests and benchmarks, as ready TextureSlot records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/texture_slots.h"

struct SceneTexture {
  TextureSlot slot{};
  std::vector<uint8_t> data;  // the texels the record points at
};

// pattern: checker, bricks, rings, noise, stripes, ramp, flat; format: rgb332, yiq, i8, rgb565, p8.
// Returns false for an unknown pattern or format or a side that is not a power of two.
bool makeSceneTexture(const std::string& pattern, const std::string& format, int width, int height,
                      SceneTexture* out);
// The 8-bit RGB colour of a pattern at a texel, before conversion to the texel format.
void scenePatternColour(const std::string& pattern, int x, int y, int width, int height, uint8_t rgb[3]);
