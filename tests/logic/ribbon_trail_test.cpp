// The ribbon's quads: widths shrinking by 0.9, alpha fading by the decay, the skipped young segments
// still carrying the edges on, visibility per triangle, points behind the eye, the untextured colour.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/logic/ribbon_fixture.h"

namespace {
const RibbonView kWholeScreen{0.0, 0.0, 639.0, 479.0};

// Half the screen width between a quad's two corners at one end.
float widthAt(const RibbonQuad& q, int a, int b) { return q.v[b].sy - q.v[a].sy; }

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
      EXPECT_FLOAT_EQ(q[k].v[0].sx, 320.0f + 100.0f * s);
      EXPECT_FLOAT_EQ(q[k].v[1].sx, 420.0f + 100.0f * s);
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
  EXPECT_FLOAT_EQ(q[1].v[1].sx, 320.0f);
  EXPECT_FLOAT_EQ(q[2].v[1].sx, 420.0f);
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
