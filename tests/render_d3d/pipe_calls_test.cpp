// The alien's pipe beam in the Direct3D-style build on the recording device: its grey pulses with the
// cosine of the frame's step, cut off to a whole grey.
#include "tests/render_d3d/d3d_model_fixture.h"

#include "core/adjust.h"
#include "logic/beam_graphics.h"
#include "logic/effect_models.h"

namespace {
class D3dPipe : public D3dModel {
 protected:
  void TearDown() override {
    gFrameCounter = savedFrame_;
    D3dModel::TearDown();
  }
  int32_t savedFrame_ = gFrameCounter;
};

TEST_F(D3dPipe, ThePipesGreyFollowsTheCosineCutOff) {
  // The walker's files stand in for the pipe model.
  const ScopedTempDir& files = modelDir();
  files.write("effect/pipe.txt", files.read("robots/kvwalker.txt"));
  files.write("effect/pipe.msh", files.read("robots/kvwalker.msh"));
  files.write("effect/pipe.msa", files.read("robots/kvwalker.msa"));
  float* loadScale = static_cast<float*>(findAdjustable("pipe_load_scale")->variable);
  float* length = static_cast<float*>(findAdjustable("pipe_len")->variable);
  int32_t* intensity = static_cast<int32_t*>(findAdjustable("pipe_intensity")->variable);
  int32_t* amplitude = static_cast<int32_t*>(findAdjustable("pipe_int_amp")->variable);
  const float savedScale = *loadScale, savedLength = *length;
  const int32_t savedIntensity = *intensity, savedAmplitude = *amplitude;
  *loadScale = 1.0f;
  ASSERT_TRUE(loadEffectModel(EffectModel::Pipe)) << log();
  lookAtOrigin(2500.0f);
  *length = 0.01f;
  *intensity = 100;
  *amplitude = 51;
  // Step 4 x 16 = 64: cosine 0, sine 1 (100 rather than 151); step 4 x 8 = 32: 100 + 51 x 0.7071 = 136.06,
  // cut off to 136.
  for (const auto& [frame, grey] : {std::pair{16, 100u}, std::pair{8, 136u}}) {
    SCOPED_TRACE(frame);
    gFrameCounter = frame;
    dev().calls.clear();
    const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {100.0f, 0.0f, 0.0f};
    drawPipe(a, b, -50.0f);
    dxFlushTriangles();
    ASSERT_FALSE(draws().empty());
    for (const PlatDeviceCall* d : draws())
      for (uint16_t i : d->indices) ASSERT_EQ(d->vertices[i].color & 0x00FFFFFFu, grey * 0x010101u);
  }
  *loadScale = savedScale;
  *length = savedLength;
  *intensity = savedIntensity;
  *amplitude = savedAmplitude;
}
}  // namespace
