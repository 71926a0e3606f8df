// The Glide-style build's scattered draw on the layer's recording fake: the parts' alphas go to the board's
// constant (white colour) in part order, then the whole model is drawn once through the clipper, so every
// part shows the last part's alpha; the vertices' alpha and the engine's constant are left alone.
#include <cstring>
#include <vector>

#include "engine3d/animat.h"
#include "engine3d/mesh_types.h"
#include "logic/effect_look.h"
#include "render/render.h"
#include "tests/render_glide/vertex_recorder.h"

namespace {
class GlideScattered : public glidecalls::BoardCallTest {
 protected:
  // The model loaded and its faces flagged by a clipped draw, as a robot's break-up follows its last draw.
  Animat* flaggedModel() {
    Animat* a = load(enginetest::threePartModel(), 1.0f);
    if (!a) return nullptr;
    if (a->Draw(0, 0, 0, 0, 0, 0, nullptr, 15) != 1) return nullptr;
    dev_->recording = true;
    // The robot explosion's look around it, as in the game.
    beginEffectLook(EffectLook::Debris);
    dev_->calls.clear();
    return a;
  }
  // The constant in force for each triangle, in drawing order.
  std::vector<uint32_t> constantPerTriangle() const {
    std::vector<uint32_t> out;
    uint32_t constant = 0;
    for (const PlatGlideCall& c : dev_->calls) {
      if (c.name == "grConstantColorValue") constant = static_cast<uint32_t>(c.args[0]);
      if (c.name == "grDrawTriangle") out.push_back(constant);
    }
    return out;
  }
};

TEST_F(GlideScattered, EveryPartIsDrawnUnderTheLastPartsConstantAlpha) {
  Animat* a = flaggedModel();
  ASSERT_NE(a, nullptr) << log();
  const Point3D offsets[3] = {{0, 0, 0, 0}, {40, 0, 0, 0}, {0, 40, -20, 0}};
  const uint8_t alpha[3] = {10, 200, 90};
  float before[3];
  for (int p = 0; p < 3; ++p) std::memcpy(&before[p], &a->mesh->vertices[a->mesh->faces[a->faceStarts[p]].a].commonIndex, 4);
  // The engine's constant as the caller left it: the look lets it follow to the board, yet the parts'
  // constants hold for the model and the engine's word is not changed.
  const uint32_t savedColour = gConstantColor;
  gConstantColor = 0x11223344u;
  a->DrawScattered(0, 0, 0, -64, offsets, alpha, 0.0f);
  const uint32_t colourAfter = gConstantColor;
  gConstantColor = savedColour;
  endEffectLook(EffectLook::Debris);

  // One constant per part, in part order, white with the part's alpha.
  const std::vector<PlatGlideCall> constants = dev_->of("grConstantColorValue");
  ASSERT_EQ(constants.size(), 3u);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(static_cast<uint32_t>(constants[p].args[0]), 0x00FFFFFFu | static_cast<uint32_t>(alpha[p]) << 24) << p;
  // Every triangle lies under the last part's constant (90).
  const std::vector<uint32_t> seen = constantPerTriangle();
  ASSERT_FALSE(seen.empty());
  for (uint32_t c : seen) EXPECT_EQ(c, 0x5AFFFFFFu);
  // No triangle comes before the last constant: the model is drawn once, after all three.
  size_t lastConstant = 0, firstTriangle = dev_->calls.size();
  for (size_t i = 0; i < dev_->calls.size(); ++i) {
    if (dev_->calls[i].name == "grConstantColorValue") lastConstant = i;
    if (dev_->calls[i].name == "grDrawTriangle" && firstTriangle == dev_->calls.size()) firstTriangle = i;
  }
  EXPECT_LT(lastConstant, firstTriangle);
  EXPECT_EQ(colourAfter, 0x11223344u) << "the engine's constant stays the caller's";
  // The alpha does not go into the vertices.
  for (int p = 0; p < 3; ++p) {
    float now;
    std::memcpy(&now, &a->mesh->vertices[a->mesh->faces[a->faceStarts[p]].a].commonIndex, 4);
    EXPECT_EQ(now, before[p]) << p;
  }
  // The parts stand apart: the second part's corner moved by its offset.
  const Vertex& v = a->mesh->vertices[a->mesh->faces[a->faceStarts[1]].a];
  const Point3D& r = a->restPositions[a->mesh->faces[a->faceStarts[1]].a];
  EXPECT_NEAR(v.x, 40.0f + r.x, 1e-3f);
}

// Blending, alpha combine and depth are the caller's: the scattered draw sets none of them.
TEST_F(GlideScattered, LeavesTheBlendCombineAndDepthToItsCaller) {
  Animat* a = flaggedModel();
  ASSERT_NE(a, nullptr) << log();
  const Point3D offsets[3] = {};
  const uint8_t alpha[3] = {255, 128, 0};
  a->DrawScattered(0, 0, 0, -64, offsets, alpha, 0.5f);
  const std::vector<PlatGlideCall> calls = dev_->calls;
  endEffectLook(EffectLook::Debris);
  dev_->calls = calls;
  EXPECT_GT(count("grDrawTriangle"), 0);
  for (const char* name : {"grAlphaBlendFunction", "grAlphaCombine", "grColorCombine", "grDepthMask", "grDepthBufferFunction"})
    EXPECT_EQ(count(name), 0) << name;
}

// A model that was never loaded draws nothing and changes no constant.
TEST_F(GlideScattered, AModelWithoutMeshMakesNoBoardCall) {
  Animat empty;
  const Point3D offsets[1] = {};
  const uint8_t alpha[1] = {200};
  dev_->recording = true;
  dev_->calls.clear();
  const uint32_t saved = gConstantColor;
  empty.DrawScattered(0, 0, 0, 0, offsets, alpha, 0.0f);
  EXPECT_TRUE(dev_->calls.empty());
  EXPECT_EQ(gConstantColor, saved);
}
}  // namespace
