// The recording device with one of the generator's sample models loaded and the camera looking at the
// origin: the set-up of the model drawing tests of the Direct3D-style renderer.
#pragma once
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/support/sample_models.h"

class D3dModel : public D3dRecording, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    setUpModels();
    initLookupTables();
  }
  void TearDown() override {
    if (model_) destroyAnimat(model_);
    model_ = nullptr;
    tearDownModels();
    D3dRecording::TearDown();
  }
  // Loads a model (its material list, mesh and animation) at the scale and looks at the origin from the
  // distance; the device's list starts empty. Call through ASSERT_NO_FATAL_FAILURE.
  void load(const char* materials, const char* mesh, const char* animation, float scale, float distance) {
    ASSERT_TRUE(loadMaterials(materials, 0)) << log();
    model_ = createAnimat(mesh, animation, scale);
    ASSERT_NE(model_, nullptr) << log();
    lookAtOrigin(distance);
    dev().calls.clear();
  }
  // The generator's walker, the model of the robot drawing tests.
  void loadWalker() { load("robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.msa", 2.0f, 2500.0f); }
  Animat* model_ = nullptr;
};
