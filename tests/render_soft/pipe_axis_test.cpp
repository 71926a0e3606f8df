// The alien force field's pipe model, drawn from one point towards another, lies along the line between
// them and is stretched along it, not across it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_object.h"
#include "logic/beam_graphics.h"
#include "logic/effect_models.h"
#include "tests/support/sample_models.h"
#include "tests/support/test_paths.h"
#include "ui/view.h"

extern float pipe_len, pipe_shift1, pipe_shift2, pipe_load_scale;

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace pipe_axis_test {
namespace {
std::vector<float> gXs, gYs;

class PipeAxis : public ::testing::Test, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    setUpModels();
    initLookupTables();
    std::ofstream("kvpak.lst") << (std::string(KV_BUILD_DIR) + "/DATA/kvdata.big\n");
    shutdownPackFiles();
    loadPackList();
    ASSERT_EQ(mountedPackCount(), 1);
    savedLoadScale_ = pipe_load_scale;
    pipe_load_scale = 1.0f;
    ASSERT_TRUE(loadEffectModel(EffectModel::Pipe)) << log();
    gViewSize = 256;
    updateViewport();
    initClipping();
    savedClipping_ = clipping;
    clipping = 1;
    view = ViewParams{0, -64, 0.0f, 0.0f, -4000.0f};
    setupCamera();
    saved_[0] = pipe_len, saved_[1] = pipe_shift1, saved_[2] = pipe_shift2;
    // The model is 100 units long: a hundredth of the distance makes it reach the far point.
    pipe_len = 0.01f, pipe_shift1 = 0.0f, pipe_shift2 = 0.0f;
    gTriangleObserver = [](const Vertex& a, const Vertex& b, const Vertex& c) {
      for (const Vertex* v : {&a, &b, &c}) {
        gXs.push_back(v->x);
        gYs.push_back(v->y);
      }
    };
  }
  void TearDown() override {
    gTriangleObserver = nullptr;
    clipping = savedClipping_;
    pipe_load_scale = savedLoadScale_;
    pipe_len = saved_[0], pipe_shift1 = saved_[1], pipe_shift2 = saved_[2];
    shutdownPackFiles();
    mountNoPacks();
    tearDownModels();
  }
  int savedClipping_ = 0;
  float savedLoadScale_ = 0.0f;
  float saved_[3] = {};
};

float extent(const std::vector<float>& v) { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); }
}  // namespace

TEST_F(PipeAxis, ThePipeLiesAlongTheLineBetweenItsPoints) {
  struct Case {
    float p1[3], p2[3];
  } const cases[] = {
      {{-400.0f, 0.0f, 0.0f}, {400.0f, 0.0f, 0.0f}},
      {{0.0f, -400.0f, 0.0f}, {0.0f, 400.0f, 0.0f}},
      {{300.0f, 0.0f, 0.0f}, {-300.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p2[0] + c.p2[1]);
    gXs.clear();
    gYs.clear();
    drawPipe(c.p1, c.p2, 0.0f);
    ASSERT_FALSE(gXs.empty()) << "the pipe in the view's middle is drawn";
    const float along = c.p2[0] != c.p1[0] ? extent(gXs) : extent(gYs);
    const float across = c.p2[0] != c.p1[0] ? extent(gYs) : extent(gXs);
    const float length = std::abs(c.p2[0] - c.p1[0]) + std::abs(c.p2[1] - c.p1[1]);
    EXPECT_GT(along, 0.9f * length);
    EXPECT_LT(across, 0.1f * length);
    // It starts at the first point and runs towards the second.
    const float startX = c.p1[0], startY = c.p1[1];
    float nearest = 1e9f;
    for (size_t i = 0; i < gXs.size(); ++i) nearest = std::min(nearest, std::abs(gXs[i] - startX) + std::abs(gYs[i] - startY));
    EXPECT_LT(nearest, 0.1f * length);
  }
  EXPECT_EQ(fatals, 0) << log();
}
}  // namespace pipe_axis_test
