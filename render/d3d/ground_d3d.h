// What the ground passes of the Direct3D-style build drew, for tests and the frame statistics.
#pragma once
#include "platform/d3d_device.h"

struct DxGroundCounters {
  int quads = 0;        // cells (or halves of cells) drawn straight from gGroundQuad
  int clipBatches = 0;  // clipper calls over the cells at the view's edge
};
extern DxGroundCounters gDxGround;
// The four corners of the cell being drawn, as the device takes them.
extern PlatTLVertex gGroundQuad[4];
