// The ribbon's quads: projection of the trail points, the perpendicular edges, fading and visibility.
#include "logic/ribbon_trail.h"

#include <cmath>

#include "core/tables.h"
#include "engine3d/camera.h"
#include "ui/view.h"

int32_t gRibbonTrianglesDrawn = 0;

namespace {
void project(const float p[3], RibbonCorner& c) {
  const float d = cameraDepth(p[0], p[1], p[2]);
  c.depth = d;
  // A point on or behind the eye gets no screen place; its segments are left out.
  c.rhw = d > 0.0f ? gProjDepthScale / d : 0.0f;
  c.sx = (gCamXX * p[0] - gCamXY * p[1] + gCamXC) * c.rhw + gScreenCentreX;
  c.sy = (gCamYX * p[0] - gCamYZ * p[2] + gCamYY * p[1] + gCamYC) * c.rhw + gScreenCentreY;
}

// The two edge corners of an end: its centre moved by -h and +h along the unit perpendicular.
void edges(const RibbonCorner& centre, float h, float px, float py, RibbonCorner& minus, RibbonCorner& plus) {
  minus = centre;
  plus = centre;
  minus.sx = centre.sx - h * px;
  minus.sy = centre.sy - h * py;
  plus.sx = centre.sx + h * px;
  plus.sy = centre.sy + h * py;
}

bool inside(const RibbonCorner& c, const RibbonView& v) {
  return v.x0 < c.sx && c.sx < v.x1 && v.y0 < c.sy && c.sy < v.y1;
}
}  // namespace

RibbonView ribbonGameView() {
  return RibbonView{static_cast<double>(gViewX), static_cast<double>(gViewY),
                    static_cast<double>(gViewX) + gViewWidth - 1, static_cast<double>(gViewY) + gViewHeight - 1};
}

uint32_t ribbonColour(SmokeTrail& trail) {
  if (trail.texture < 0) trail.colour = 0xFF;
  return trail.colour | 0xFF000000u;
}

int buildRibbonQuads(const SmokeTrail& trail, const RibbonView& view, RibbonQuad* out) {
  const int n = trail.capacity;
  int index = trail.head < n ? trail.head : 0;
  RibbonQuad q{};
  project(trail.points[index], q.v[0]);
  q.v[0].alpha = 255;
  RibbonCorner centre = q.v[0];
  float width = trail.size * gProjScaleY12, alpha = 255.0f;
  int count = 0;
  bool fresh = true;  // the older end has no edges yet (the first point, or one after a point behind the eye)
  for (int j = 0; j + 1 < n; ++j) {
    index = index + 1 < n ? index + 1 : 0;
    alpha *= trail.decay;
    width *= 0.9f;
    // The segment runs from the older end as the last quad left it: after a drawn segment that is its
    // newer edge corner on the minus side (the quads chain corner to corner), else the older centre.
    const RibbonCorner older = centre;
    RibbonCorner newer{};
    project(trail.points[index], newer);
    newer.alpha = static_cast<uint8_t>(static_cast<int64_t>(std::nearbyint(alpha)) & 255);
    const bool placed = older.rhw > 0.0f && newer.rhw > 0.0f;
    if (placed) {
      const float dx = newer.sx - q.v[0].sx, dy = newer.sy - q.v[0].sy, len2 = dx * dx + dy * dy;
      // A segment of no length on the screen has no direction: its edges meet in one point.
      const float inv = len2 > 0.0f ? fastInvSqrt(len2) : 0.0f;
      const float px = -dy * inv, py = dx * inv;
      edges(newer, 0.5f * width * newer.rhw, px, py, q.v[1], q.v[3]);
      if (fresh) edges(older, 0.5f * width * older.rhw, px, py, q.v[0], q.v[2]);
      if (j >= trail.fadeAge) {
        const bool in0 = inside(q.v[0], view), in1 = inside(q.v[1], view), in2 = inside(q.v[2], view),
                   in3 = inside(q.v[3], view);
        q.tris = static_cast<uint8_t>(((in0 || in2 || in3) ? RIBBON_TRI_032 : 0) |
                                      ((in0 || in1 || in3) ? RIBBON_TRI_013 : 0));
        if (q.tris) out[count++] = q;
      }
      q.v[0] = q.v[1];
      q.v[2] = q.v[3];
      fresh = false;
      centre = newer;
    } else {
      // Behind the eye: the next segment starts afresh from this point's centre.
      q.v[0] = newer;
      q.v[2] = newer;
      fresh = true;
      centre = newer;
    }
  }
  return count;
}
