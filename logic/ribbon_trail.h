// The ribbon behind a heat-guided rocket or an eraser shot: its screen quads, computed once for every build.
#pragma once
#include <cstdint>

#include "logic/trails.h"

// One corner of a ribbon quad on the screen: position, camera depth d and 12 / d, and its alpha byte.
struct RibbonCorner {
  float sx, sy, depth, rhw;
  uint8_t alpha;
};

// A segment of the ribbon: corners 0 and 2 are its edges at the older end, 1 and 3 at the newer end
// (texture coordinates (0,0), (1,0), (0,1), (1,1)). `tris` bit 0 asks for the triangle (0, 3, 2), bit 1
// for (0, 1, 3): each is wanted when one of its corners lies inside the view rectangle.
struct RibbonQuad {
  RibbonCorner v[4];
  uint8_t tris;
};
constexpr uint8_t RIBBON_TRI_032 = 1, RIBBON_TRI_013 = 2;

// The open view rectangle: a corner is inside when x0 < sx < x1 and y0 < sy < y1.
struct RibbonView {
  double x0, y0, x1, y1;
};

// The game view's rectangle (left .. left + width - 1, top .. top + height - 1).
RibbonView ribbonGameView();

// Walks the trail from its newest point: the width starts at the trail's size in screen scale and
// shrinks by 0.9 per segment, the alpha starts at 255 and is multiplied by the trail's decay per
// segment. Segments younger than the trail's age, with an end behind the eye, or with no corner in the
// view are left out. Writes at most TRAIL_MAX_POINTS - 1 quads; returns how many.
int buildRibbonQuads(const SmokeTrail& trail, const RibbonView& view, RibbonQuad* out);

// The hardware builds' ribbon colour word (alpha byte set): a trail without a texture is made blue.
uint32_t ribbonColour(SmokeTrail& trail);

// Draws the ribbon: defined by each renderer (the triangle routine, transformed-and-lit vertices, the
// board's clipper).
void drawRibbonTrail(SmokeTrail& trail);

// Triangles of ribbons handed to the device since the last reset (tests read it).
extern int32_t gRibbonTrianglesDrawn;
