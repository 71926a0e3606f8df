// What the ground passes of the Direct3D-style build drew, for tests and the frame statistics.
#pragma once
#include "platform/d3d_device.h"

struct DxGroundCounters {
  int quads = 0;        // cells (or halves of cells) drawn straight from gGroundQuad
  int clipBatches = 0;  // clipper calls that held cells at the view's edge
};
extern DxGroundCounters gDxGround;
// The four corners of the cell being drawn, as the device takes them.
extern PlatTLVertex gGroundQuad[4];
// How a ground texture slot is drawn: the slot to select and the offsets and scale of its coordinates.
// The ground texture bank gives every slot it loads {slot, 0, 0, 1}; a slot it never loaded reads zeros.
struct GroundTexture {
  int txtNo = 0;
  float uOffset = 0.0f, vOffset = 0.0f, scale = 0.0f;
};
extern GroundTexture gGroundTextures[512];
// The tile rotation sets as the device takes them, in whole textures (rotation byte & 15 picks the set):
// the base square from 1/128 to 255/256, mirrored and turned; negative values stay as they are, the
// sampler repeats the texture.
const float (*dxTileRotationUV(int rotation))[2];
