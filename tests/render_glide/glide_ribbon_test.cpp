// The ribbon trail of the Glide-style build on the recording board: the board state while its
// triangles go out (tinted or flat blue, additive, alpha from the corners, no depth writes), the
// corners with the snapping bias, what it leaves behind, wireframe and the view test's counting.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "render/glide/glide_internal.h"
#include "tests/logic/ribbon_fixture.h"
#include "tests/support/test_support.h"

namespace {
class RibbonRecorder : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  std::vector<PlatGlideState> atTriangle;
  std::vector<PlatGrVertex> corners;
  int lineCalls = 0;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int n, bool lines) override {
    if (lines) {
      ++lineCalls;
      return;
    }
    atTriangle.push_back(State());
    corners.insert(corners.end(), v, v + n);
  }
};

class GlideRibbon : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = std::make_unique<RibbonRecorder>(1);
    glideUseDevice(dev_.get());
    openDisplay();
    camera_ = std::make_unique<RibbonCamera>();
  }
  void TearDown() override {
    camera_.reset();
    wireframe = 0;
    closeDisplay();
    glideUseDevice(nullptr);
  }
  std::unique_ptr<RibbonRecorder> dev_;
  std::unique_ptr<RibbonCamera> camera_;
  ScopedTempDir dir_;
};

TEST_F(GlideRibbon, TexturedRibbonIsTintedAddedAndFadedByItsCorners) {
  auto trail = RibbonCamera::straightTrail(3);
  trail->colour = 0x204060;
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 6);
  ASSERT_EQ(dev_->atTriangle.size(), 6u);
  for (const PlatGlideState& s : dev_->atTriangle) {
    EXPECT_FALSE(s.depthMask);
    EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
    EXPECT_EQ(s.colorComb[0], PGR_COMBINE_FUNCTION_SCALE_OTHER);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
    EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_ITERATED);
    EXPECT_EQ(s.constant, 0xFF204060u);
  }
  // The first triangle is (0, 3, 2) of segment 0: corners at x 320 and 420, snapped by the bias; the
  // newer end's alpha 128.
  ASSERT_GE(dev_->corners.size(), 3u);
  EXPECT_FLOAT_EQ(dev_->corners[0].x - PLAT_GR_SNAP_BIAS, 320.0f);
  EXPECT_FLOAT_EQ(dev_->corners[1].x - PLAT_GR_SNAP_BIAS, 420.0f);
  EXPECT_FLOAT_EQ(dev_->corners[1].a, 128.0f);
  EXPECT_FLOAT_EQ(dev_->corners[0].a, 255.0f);
  EXPECT_FLOAT_EQ(dev_->corners[1].oow, 1.0f);
  // Left behind: depth writes and tests on, opaque, textured Gouraud, alpha still from the corners,
  // a white constant.
  const PlatGlideState& after = dev_->State();
  EXPECT_TRUE(after.depthMask);
  EXPECT_EQ(after.depthFunc, PGR_CMP_LESS);
  EXPECT_EQ(after.blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
  EXPECT_EQ(after.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(after.alphaComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(after.constant, 0xFFFFFFFFu);
}

// The texture's coordinates run over the slot's own range as it stands, slot 0 (a slot like any other)
// included; a zero range (no texture downloaded there) puts every corner at the texture's origin.
TEST_F(GlideRibbon, TextureCoordinatesRunOverTheSlotsRangeSlotZeroToo) {
  struct Case {
    int slot;
    float sScale, tScale;
  };
  const Case cases[] = {{0, 128.0f, 64.0f}, {3, 128.0f, 64.0f}, {5, 0.0f, 0.0f}};
  const TmuResidency saved[3] = {gTmuResidency[0], gTmuResidency[3], gTmuResidency[5]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    gTmuResidency[c.slot].sScale = c.sScale;
    gTmuResidency[c.slot].tScale = c.tScale;
    auto trail = RibbonCamera::straightTrail(c.slot);
    dev_->corners.clear();
    trail->Draw();
    ASSERT_GE(dev_->corners.size(), 3u);
    // The first triangle's second corner is the newer end of the first segment's top edge: u 1, v 0;
    // its third is the older end of the bottom edge: u 0, v 1.
    EXPECT_FLOAT_EQ(dev_->corners[1].tmuvtx[0].sow, c.sScale * dev_->corners[1].oow);
    EXPECT_FLOAT_EQ(dev_->corners[2].tmuvtx[0].tow, c.tScale * dev_->corners[2].oow);
    EXPECT_EQ(gCurrentTexture, c.slot);
  }
  gTmuResidency[0] = saved[0];
  gTmuResidency[3] = saved[1];
  gTmuResidency[5] = saved[2];
}

TEST_F(GlideRibbon, UntexturedRibbonIsOpaqueBlueThroughTheAdditiveBlend) {
  auto trail = RibbonCamera::straightTrail(-1);
  trail->colour = 0x204060;
  trail->Draw();
  ASSERT_FALSE(dev_->atTriangle.empty());
  for (const PlatGlideState& s : dev_->atTriangle) {
    EXPECT_EQ(s.colorComb[0], PGR_COMBINE_FUNCTION_LOCAL);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(s.constant, 0xFF0000FFu);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
    EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_ITERATED);
  }
  EXPECT_EQ(trail->colour, 0xFFu);
}

TEST_F(GlideRibbon, WireframeDrawsNothingButCounts) {
  wireframe = 1;
  auto trail = RibbonCamera::straightTrail(3);
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 6);
  EXPECT_TRUE(dev_->atTriangle.empty());
  EXPECT_EQ(dev_->lineCalls, 0);
}

// Every triangle goes to the board's utility clipper, which cuts it to the clip window: the ribbon's
// far end past a narrowed window is not drawn, though each visible triangle still counts.
TEST_F(GlideRibbon, TrianglesAreCutToTheClipWindow) {
  dev_->ClipWindow(0, 0, 470, 480);
  dev_->recording = true;
  dev_->calls.clear();
  auto trail = RibbonCamera::straightTrail(3);
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 6);
  EXPECT_EQ(dev_->of("guDrawTriangleWithClip").size(), 6u);
  EXPECT_TRUE(dev_->of("grDrawTriangle").empty());
  ASSERT_FALSE(dev_->corners.empty());
  float right = 0.0f;
  for (const PlatGrVertex& v : dev_->corners) right = std::max(right, v.x - PLAT_GR_SNAP_BIAS);
  EXPECT_FLOAT_EQ(right, 470.0f);
  dev_->ClipWindow(0, 0, 640, 480);
}

TEST_F(GlideRibbon, TrianglesWithoutACornerInTheViewAreNeitherDrawnNorCounted) {
  gViewX = 331, gViewWidth = 309, gViewY = 0, gViewHeight = 246;
  auto trail = RibbonCamera::straightTrail(3);
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 5);
  EXPECT_EQ(dev_->atTriangle.size(), 5u);
}
}  // namespace
