// The robots' visual states drawn by the Glide-style build through its GL board (llvmpipe, headless):
// the software build's robot-state scene against the software build's golden of it and this build's own.
#include "tests/render_glide/glide_level_fixture.h"
#include "tests/logic/effect_scenes.h"
#include "tests/logic/robot_states_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"
#include "core/adjust.h"
#include "engine3d/clip.h"
#include "logic/effect_models.h"
#include "logic/weapons2.h"
#include "render/glide/effects_glide.h"
#include "render/glide/glide_internal.h"

namespace {
using namespace glidetest;

// Allowances: measured with llvmpipe (mean channel difference / share of pixels beyond 48), plus 0.25 and a
// quarter of a per cent. Most of the difference is the frozen robot: this build screens the ice texture in
// grey over the frame where the software build draws the model flat grey; then the danger glow's sprites,
// tinted orange with a pulsing green here, and the shield's rings, three squares in the ring texture here
// where the software build draws four strips a ring in the glow's picture.
struct LookedTriangle;

class GlideRobotFrames : public GlideLevel {
 protected:
  void SetUp() override {
    GlideLevel::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    disable_voodoo2 = 1;
    effectscenes::setUpEffectWorld(viewer_);
  }
  void TearDown() override {
    effectscenes::tearDownEffectWorld();
    GlideLevel::TearDown();
  }
  void compareWithSoft(const std::string& name, const std::vector<uint8_t>& picture, double mean, double outside) {
    EXPECT_EQ(::checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/logic/golden/" + name + ".png", kFailures,
                                    name, name, picture, mean, outside),
              "");
    bool updated = false;
    const std::string own = checkOwnGolden(name, picture, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  }
  // The triangles a drawing hands over inside a frame from the camera, with the board state of each.
  std::vector<LookedTriangle> looked(const ViewParams& camera, const std::function<void()>& drawing);
  LevelView viewer_;
};

TEST_F(GlideRobotFrames, EachVisualStateAsTheSoftwareBuildShowsIt) {
  const robotstates::StoppedClock clock;
  const robotstates::State* missing = robotstates::placeRobotStates();
  ASSERT_EQ(missing, nullptr) << missing->x << "," << missing->y;
  const std::vector<uint8_t> whole = draw(viewer_, robotstates::wholeCamera());
  EXPECT_EQ(gFatalCount, 0) << log();
  int visible = 0;
  for (Robot* r = gRobots; r; r = r->next) visible += r->draw.visible;
  EXPECT_EQ(visible, 12);
  compareWithSoft("robot-states", whole, 2.89, 0.0211);  // 2.64 / 1.86%
  const std::vector<uint8_t> near = draw(viewer_, robotstates::nearCamera());
  compareWithSoft("robot-states-near", near, 4.87, 0.0439);  // 4.62 / 4.14%
}
}  // namespace

extern int32_t eraser_alpha, eraser_intensity;

namespace {
// A triangle the engine handed over, with whether the board was in an effect look or a state of its own
// for it, and the board's blend, depth writes, colour combine and constant then.
struct LookedTriangle {
  Vertex v[3];
  int lookDepth;
  bool ownState;
  int32_t blend[2];
  bool depthWrites;
  int32_t colourLocal;
  uint32_t constant;
};
std::vector<LookedTriangle> gLookedTriangles;
void seeLookedTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const PlatGlideState& s = gGlide->State();
  gLookedTriangles.push_back(LookedTriangle{{a, b, c}, glideEffectLookDepth(), gGlideOwnState,
                                            {s.blend[0], s.blend[1]}, s.depthMask, s.colorComb[2], s.constant});
}
bool samePlace(const LookedTriangle& t, const LookedTriangle& r) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t.v[i].x - r.v[i].x) > 0.05f || std::fabs(t.v[i].y - r.v[i].y) > 0.05f ||
        std::fabs(t.v[i].z - r.v[i].z) > 0.05f)
      return false;
  return true;
}

std::vector<LookedTriangle> GlideRobotFrames::looked(const ViewParams& camera, const std::function<void()>& drawing) {
  viewer_.SetWorldPasses({}, [&drawing] {
    gTriangleObserver = seeLookedTriangle;
    drawing();
    gTriangleObserver = nullptr;
  });
  gLookedTriangles.clear();
  draw(viewer_, camera);
  viewer_.SetWorldPasses({}, {});
  return gLookedTriangles;
}
}  // namespace

// The eraser's comet is added to the frame in its own texture tinted by its grey, weighed by its alpha,
// and writes no depth: its triangles go to the board in a state of its own, not the engine's word.
TEST_F(GlideRobotFrames, TheEraserCometIsAddedInItsGreyWithoutDepthWrites) {
  Animat* comet = effectModel(EffectModel::Comet);
  ASSERT_NE(comet, nullptr) << log();
  const float start[4] = {effectscenes::cellCentre(12), effectscenes::cellCentre(12), -60.0f, 0.0f};
  const float target[4] = {effectscenes::cellCentre(16), effectscenes::cellCentre(12), 0.0f, 0.0f};
  auto* shot = new Eraser(nullptr, 0, start, 0, target, 0);
  addFreeObject(shot);
  for (int i = 0; i < 2; ++i) shot->UpdatePos();
  ASSERT_LT(shot->deleteCountdown, 0);
  const ViewParams camera = robotstates::cameraAt(12.5f, 10.0f, 700.0f);
  auto trianglesOf = [&](const std::function<void()>& drawing) { return looked(camera, drawing); };
  const uint8_t light[18] = {};
  const std::vector<LookedTriangle> reference = trianglesOf(
      [&] { comet->Draw(shot->pos[0], shot->pos[1], -shot->pos[2], (shot->heading + 64) & 255, 0, 0, light, -1); });
  ASSERT_GT(reference.size(), 4u);
  const std::vector<LookedTriangle> drawn = trianglesOf([shot] { shot->Draw(); });
  int body = 0;
  for (const LookedTriangle& t : drawn) {
    bool isBody = false;
    for (const LookedTriangle& r : reference) isBody = isBody || samePlace(t, r);
    if (!isBody) continue;
    ++body;
    EXPECT_TRUE(t.ownState);
    EXPECT_EQ(t.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(t.blend[1], PGR_BLEND_ONE);
    EXPECT_FALSE(t.depthWrites);
    EXPECT_EQ(t.colourLocal, PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(t.constant, static_cast<uint32_t>(eraser_alpha & 255) << 24 |
                              static_cast<uint32_t>(std::clamp(eraser_intensity, 0, 255)) * 0x010101u);
  }
  EXPECT_EQ(body, static_cast<int>(reference.size()));
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The teleport beam is the scaled model lit like the robot: fading (phase 80, alpha 255 - 16 x 10 = 95)
// its triangles carry the robot's lit vertex colours into the lit combine, weighed by the constant's
// alpha and added to the frame without depth writes.
TEST_F(GlideRobotFrames, TheFadingTeleportBeamIsTheScaledModelInTheRobotsLight) {
  Animat* beam = effectModel(EffectModel::Teleport);
  ASSERT_NE(beam, nullptr) << log();
  Robot* r = effectscenes::standing(0, 12, 12);
  ASSERT_NE(r, nullptr);
  r->teleport_phase = 80;
  const ViewParams camera = robotstates::cameraAt(12.0f, 10.0f, 900.0f);
  auto trianglesOf = [&](const std::function<void()>& drawing) { return looked(camera, drawing); };
  // The robot's light as a dynamic light would leave it: a different level from each side.
  const std::vector<LookedTriangle> drawn = trianglesOf([r] {
    if (!r->PrepareDraw()) return;
    r->Draw();
    for (int i = 0; i < 18; ++i) r->draw.light[i] = static_cast<uint8_t>(60 + 10 * i);
    r->DrawEffects();
  });
  // The same model drawn scaled by the robot's light at the spin the pass turned it to.
  const Adjustable* radius = findAdjustable("teleport_radius");
  const Adjustable* height = findAdjustable("teleport_display_scale");
  ASSERT_TRUE(radius && height);
  const float across = *static_cast<const float*>(radius->variable), up = *static_cast<const float*>(height->variable);
  const std::vector<LookedTriangle> reference = trianglesOf([&] {
    beam->DrawScaled(r->pos[0], r->pos[1], r->pos[2], r->draw.teleportSpin, 0, 0,
                     r->draw.light, across, across, up, -1);
  });
  ASSERT_GT(reference.size(), 4u);
  int matched = 0, coloured = 0;
  for (const LookedTriangle& t : drawn) {
    const LookedTriangle* ref = nullptr;
    for (const LookedTriangle& c : reference)
      if (samePlace(t, c)) ref = &c;
    if (!ref) continue;
    ++matched;
    EXPECT_EQ(t.constant, 0x5FFFFFFFu);
    EXPECT_EQ(t.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(t.blend[1], PGR_BLEND_ONE);
    EXPECT_FALSE(t.depthWrites);
    EXPECT_EQ(t.colourLocal, PGR_COMBINE_LOCAL_ITERATED);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(t.v[i].r, ref->v[i].r);
      EXPECT_FLOAT_EQ(t.v[i].g, ref->v[i].g);
      EXPECT_FLOAT_EQ(t.v[i].b, ref->v[i].b);
      coloured += t.v[i].r + t.v[i].g + t.v[i].b > 0.0f;
    }
  }
  EXPECT_EQ(matched, static_cast<int>(reference.size()));
  EXPECT_GT(coloured, 0) << "the robot's light reaches the beam";
  r->teleport_phase = 0;
}
