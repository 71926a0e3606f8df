// The ribbon's quads: widths shrinking by 0.9, alpha fading by the decay, the quads chained corner to
// corner, the skipped young segments still carrying the edges on, visibility per triangle, points behind
// the eye, the untextured colour.
#include <gtest/gtest.h>

#include <cmath>

#include "render/render.h"
#include "tests/logic/ribbon_fixture.h"

namespace {
const RibbonView kWholeScreen{0.0, 0.0, 639.0, 479.0};

// The screen width between a quad's two corners at one end.
float widthAt(const RibbonQuad& q, int a, int b) {
  return std::hypot(q.v[b].sx - q.v[a].sx, q.v[b].sy - q.v[a].sy);
}
// The middle of a quad's end: the projected trail point.
float middleX(const RibbonQuad& q, int a, int b) { return 0.5f * (q.v[a].sx + q.v[b].sx); }

struct Case {
  const char* name;
  int fadeAge;
  RibbonView view;
  int quads;
  // Per drawn quad: the segment it is (0 = at the newest point), its triangles.
  int segment[3];
  uint8_t tris[3];
};

TEST(RibbonQuads, TableOfSegments) {
  RibbonCamera camera;
  const Case cases[] = {
      {"all", 0, kWholeScreen, 3, {0, 1, 2}, {3, 3, 3}},
      {"two young segments skipped", 2, kWholeScreen, 1, {2}, {3}},
      // The last segment lies right of x = 430 entirely: neither triangle.
      {"last off screen", 0, RibbonView{0, 0, 430, 479}, 2, {0, 1}, {3, 3}},
      // Segment 0's older corners are left of the view and its lower newer corner below it: only the
      // triangle (0, 1, 3), through corner 1.
      {"one triangle", 0, RibbonView{330, 0, 639, 245}, 3, {0, 1, 2}, {RIBBON_TRI_013, 3, 3}},
      {"nothing on screen", 0, RibbonView{0, 0, 300, 479}, 0, {}, {}},
  };
  // Widths (pixels) and alpha bytes at the newer end of segments 0, 1, 2; 127.5 rounds to even.
  const float widths[3] = {18.0f, 16.2f, 14.58f};
  const uint8_t alphas[3] = {128, 64, 32};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto trail = RibbonCamera::straightTrail();
    trail->fadeAge = c.fadeAge;
    RibbonQuad q[TRAIL_MAX_POINTS];
    const int n = buildRibbonQuads(*trail, c.view, q);
    ASSERT_EQ(n, c.quads);
    for (int k = 0; k < n; ++k) {
      const int s = c.segment[k];
      EXPECT_EQ(q[k].tris, c.tris[k]);
      // Older end at x = 100 s, newer end at 100 (s + 1), both on the line y = 240.
      EXPECT_NEAR(middleX(q[k], 0, 2), 320.0f + 100.0f * s, 1e-3f);
      EXPECT_NEAR(middleX(q[k], 1, 3), 420.0f + 100.0f * s, 1e-3f);
      EXPECT_FLOAT_EQ(q[k].v[1].sy + q[k].v[3].sy, 480.0f);
      EXPECT_NEAR(widthAt(q[k], 1, 3), widths[s], 1e-3f);
      // The older end keeps the width it was given as the segment before's newer end; the first point
      // takes segment 0's width.
      EXPECT_NEAR(widthAt(q[k], 0, 2), s == 0 ? widths[0] : widths[s - 1], 1e-3f);
      EXPECT_EQ(q[k].v[1].alpha, alphas[s]);
      EXPECT_EQ(q[k].v[3].alpha, alphas[s]);
      EXPECT_EQ(q[k].v[0].alpha, s == 0 ? 255 : alphas[s - 1]);
      for (const RibbonCorner& v : q[k].v) {
        EXPECT_FLOAT_EQ(v.depth, 12.0f);
        EXPECT_FLOAT_EQ(v.rhw, 1.0f);
      }
    }
  }
}

TEST(RibbonQuads, FartherPointsAreNarrower) {
  RibbonCamera camera;
  auto trail = RibbonCamera::straightTrail();
  trail->points[1][2] = 24.0f;  // twice as far: half the pixels
  trail->points[1][1] = 50.0f;
  RibbonQuad q[TRAIL_MAX_POINTS];
  ASSERT_EQ(buildRibbonQuads(*trail, kWholeScreen, q), 3);
  EXPECT_FLOAT_EQ(q[0].v[1].rhw, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v[1].depth, 24.0f);
  // The perpendicular of a slanted screen segment still gives the half widths on either side.
  const float dx = q[0].v[3].sx - q[0].v[1].sx, dy = q[0].v[3].sy - q[0].v[1].sy;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 9.0f, 1e-3f);
}

// The quads chain corner to corner: a segment's older corners are the last one's newer corners, and
// its edge runs across the screen line from the older end's minus-side corner to its own trail point
// (so on a straight trail the second segment already leans). The first segment runs between points.
TEST(RibbonQuads, EachSegmentRunsFromTheCornerTheLastOneLeft) {
  RibbonCamera camera;
  auto trail = RibbonCamera::straightTrail();
  RibbonQuad q[TRAIL_MAX_POINTS];
  ASSERT_EQ(buildRibbonQuads(*trail, kWholeScreen, q), 3);
  EXPECT_FLOAT_EQ(q[0].v[1].sx, 420.0f);
  EXPECT_FLOAT_EQ(q[0].v[1].sy, 231.0f);
  EXPECT_FLOAT_EQ(q[0].v[3].sy, 249.0f);
  for (int k = 1; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(q[k].v[0].sx, q[k - 1].v[1].sx);
    EXPECT_EQ(q[k].v[0].sy, q[k - 1].v[1].sy);
    EXPECT_EQ(q[k].v[2].sx, q[k - 1].v[3].sx);
    EXPECT_EQ(q[k].v[2].sy, q[k - 1].v[3].sy);
    const float pointX = middleX(q[k], 1, 3), pointY = 0.5f * (q[k].v[1].sy + q[k].v[3].sy);
    const float runX = pointX - q[k].v[0].sx, runY = pointY - q[k].v[0].sy;
    const float edgeX = q[k].v[3].sx - q[k].v[1].sx, edgeY = q[k].v[3].sy - q[k].v[1].sy;
    EXPECT_NEAR(runX * edgeX + runY * edgeY, 0.0f, 1e-2f) << "the edge stands across that run";
  }
  // Segment 1 runs from (420, 231) to (520, 240): its half width of 8.1 leans by 9 in 100.
  const float len = std::hypot(100.0f, 9.0f);
  EXPECT_NEAR(q[1].v[1].sx, 520.0f + 8.1f * 9.0f / len, 1e-3f);
  EXPECT_NEAR(q[1].v[1].sy, 240.0f - 8.1f * 100.0f / len, 1e-3f);
}

TEST(RibbonQuads, SegmentsTouchingAPointBehindTheEyeAreLeftOut) {
  RibbonCamera camera;
  auto trail = RibbonCamera::straightTrail();
  trail->points[2][2] = -5.0f;
  RibbonQuad q[TRAIL_MAX_POINTS];
  // Segments 1 and 2 end or start behind the eye; segment 0 alone remains.
  ASSERT_EQ(buildRibbonQuads(*trail, kWholeScreen, q), 1);
  EXPECT_FLOAT_EQ(q[0].v[1].sx, 420.0f);
  trail->points[2][2] = 0.0f;  // on the eye's plane: no division by zero either
  ASSERT_EQ(buildRibbonQuads(*trail, kWholeScreen, q), 1);
}

TEST(RibbonQuads, WalksTheRingFromItsHeadAndWraps) {
  RibbonCamera camera;
  auto trail = RibbonCamera::straightTrail();
  // Newest entry at index 2: the walk goes 2, 3, 0, 1.
  trail->head = 2;
  RibbonQuad q[TRAIL_MAX_POINTS];
  ASSERT_EQ(buildRibbonQuads(*trail, kWholeScreen, q), 3);
  EXPECT_FLOAT_EQ(q[0].v[0].sx, 520.0f);
  EXPECT_FLOAT_EQ(q[0].v[1].sx, 620.0f);
  EXPECT_NEAR(middleX(q[1], 1, 3), 320.0f, 1e-3f);
  EXPECT_NEAR(middleX(q[2], 1, 3), 420.0f, 1e-3f);
}

TEST(RibbonQuads, UntexturedRibbonsTurnBlue) {
  auto plain = RibbonCamera::straightTrail(-1);
  plain->colour = 0x123456;
  EXPECT_EQ(ribbonColour(*plain), 0xFF0000FFu);
  EXPECT_EQ(plain->colour, 0xFFu);
  auto textured = RibbonCamera::straightTrail(3);
  textured->colour = 0x123456;
  EXPECT_EQ(ribbonColour(*textured), 0xFF123456u);
}
}  // namespace

namespace {
// Whatever blending and colour the caller had set, the ribbon leaves the blending off and the
// constant colour white; the rest of the state word stays the caller's. The trail keeps its own colour,
// textured or not.
TEST(RibbonDraw, EndsWithBlendingOffAndTheConstantWhite) {
  RibbonCamera camera;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  const uint8_t savedIntensity = gAlphaIntensity;
  struct Before {
    uint32_t state, colour;
  };
  const Before cases[] = {{RS_TEXTURED, 0xFFFFFFFFu},
                          {RS_TRANSLUCENT | RS_ADDITIVE, 0x80402010u},
                          {RS_GROUND | RS_TRANSLUCENT, 0x00000000u}};
  for (const Before& b : cases) {
    SCOPED_TRACE(b.state);
    gRenderState = b.state;
    gConstantColor = b.colour;
    auto trail = RibbonCamera::straightTrail(-1);
    trail->colour = 0x123456;
    trail->Draw();
    EXPECT_EQ(trail->colour, 0x123456u);
    EXPECT_EQ(gRenderState, b.state & ~(RS_TRANSLUCENT | RS_ADDITIVE));
    EXPECT_EQ(gConstantColor, 0xFFFFFFFFu);
  }
  gRenderState = savedState, gConstantColor = savedColour, gAlphaIntensity = savedIntensity;
}
}  // namespace
