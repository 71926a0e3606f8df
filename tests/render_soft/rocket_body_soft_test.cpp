// The software build's rocket bodies: a guided rocket's body is added in the rocket's colour as it stands
// (no alpha of its own, so its strength is the colour's top bits), and the heat-guided missile's body is
// drawn in the render state and constant colour the draws before it left.
#include "tests/render_soft/soft_fixture.h"

#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "logic/effect_models.h"
#include "logic/rockets.h"
#include "tests/support/sample_models.h"
#include "ui/view.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace rocket_body_soft_test {
namespace {
class SoftRocketBody : public SoftRender, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    SoftRender::SetUp();
    setUpModels();
    initLookupTables();
    ASSERT_TRUE(loadMaterials("robots\\kvwalker.txt", 0)) << log();
    // The walker's files serve as the rocket's effect model.
    const ScopedTempDir& files = modelDir();
    files.write("effect/rocket.txt", files.read("robots/kvwalker.txt"));
    files.write("effect/rocket.msh", files.read("robots/kvwalker.msh"));
    files.write("effect/rocket.msa", files.read("robots/kvwalker.msa"));
    ASSERT_TRUE(loadEffectModel(EffectModel::Rocket)) << log();
    gViewSize = 256;
    updateViewport();
    initClipping();
    clipping = 1;
    view = ViewParams{0, -40, 0.0f, 0.0f, -2500.0f};
    setupCamera();
    flushSpans();
    gSpanBatchCount = 0;
    gSpanRecordCount = 0;
  }
  void TearDown() override {
    gSpanBatchCount = 0;
    gSpanRecordCount = 0;
    tearDownModels();
    SoftRender::TearDown();
  }
};
}  // namespace

// The guided rocket's body is added in `glowColour`, a colour with its alpha byte 0: every span of it
// takes the constant's top bits as they are (red's high nibble), not those of a full alpha.
TEST_F(SoftRocketBody, TheGuidedRocketsBodyIsAddedInItsColourAsItStands) {
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  auto* rocket = new GuidedRocket(nullptr, 0, start, 0, target, 0);
  for (const uint32_t colour : {0x00A05030u, 0x0030FF80u}) {
    SCOPED_TRACE(colour);
    rocket->glowColour = colour;
    gSpanBatchCount = 0;
    gSpanRecordCount = 0;
    rocket->Draw();
    ASSERT_GT(gSpanBatchCount, 0) << "the rocket at the view's centre is drawn";
    int bodySpans = 0, record = 0;
    for (int i = 0; i < gSpanBatchCount; ++i) {
      const SpanBatch& b = gSpanBatches[i];
      for (int k = 0; k < b.spanCount; ++k, ++record) {
        if ((b.state & RS_TRANSLUCENT) == 0) continue;
        ++bodySpans;
        EXPECT_EQ(gSpanRecords[record].intensity, static_cast<int32_t>(colour >> 20));
      }
    }
    EXPECT_GT(bodySpans, 0);
    gSpanBatchCount = 0;
    gSpanRecordCount = 0;
  }
  delete rocket;
  EXPECT_EQ(fatals, 0) << log();
}

// The heat-guided missile sets no state before its body: the body's faces go out in the state word the
// draws before it left (here plain, not added), and the constant colour is not touched for it.
TEST_F(SoftRocketBody, TheHeatGuidedMissilesBodyKeepsTheStateItFinds) {
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  auto* rocket = new TrailedRocket(nullptr, 0, start, 0, target);
  for (const uint32_t state : {0u, static_cast<uint32_t>(RS_TRANSLUCENT)}) {
    SCOPED_TRACE(state);
    gRenderState = state;
    gConstantColor = 0x40302010u;
    gSpanBatchCount = 0;
    gSpanRecordCount = 0;
    rocket->Draw();
    ASSERT_GT(gSpanBatchCount, 0) << "the missile at the view's centre is drawn";
    // The body is drawn first; the smoke and the glow follow it in their own added state.
    EXPECT_EQ(gSpanBatches[0].state & 0x3FF00u, state & 0x3FF00u);
    if (state & RS_TRANSLUCENT) {
      EXPECT_EQ(gSpanRecords[0].intensity, static_cast<int32_t>(0x40302010u) >> 20);
    }
    gSpanBatchCount = 0;
    gSpanRecordCount = 0;
  }
  delete rocket;
  EXPECT_EQ(fatals, 0) << log();
}
}  // namespace rocket_body_soft_test
