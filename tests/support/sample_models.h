// The generator's animated models, menu scenes and their textures written into a test directory, and
// the menu placements of the generator's adjustment table: what the model and menu golden frames of
// both builds draw.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"

#include "engine3d/menu_scene.h"
#include "engine3d/scene.h"
#include "tests/support/test_support.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/msa_writer.h"

namespace sample_models {
using namespace kv_formats;

inline std::string diskPath(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// The models, scenes and textures as the generator writes them, into the test directory.
inline void writeSampleFiles(const ScopedTempDir& dir) {
  for (const auto& [path, bytes] : animatTextures()) dir.write(diskPath(path), std::string(bytes.begin(), bytes.end()));
  for (const AnimatModelDesc& m : sampleAnimatModels()) {
    dir.write(diskPath(m.materialList), writeMaterialList(m.materials));
    dir.write(diskPath(m.base + ".msh"), writeTextMesh(m.mesh));
    for (size_t s = 0; s < m.animations.size(); ++s) {
      std::vector<uint8_t> b = writeMsa(m.animations[s]);
      dir.write(diskPath(m.animationBase + (s ? std::to_string(s) : "") + ".msa"), std::string(b.begin(), b.end()));
    }
  }
  for (const MenuSceneDesc& s : menuScenes()) {
    const std::string base = "effect/" + s.name;
    dir.write(base + ".txt", writeMaterialList(s.materials));
    dir.write(base + ".msh", writeTextMesh(s.mesh));
    std::vector<uint8_t> b = writeMsa(s.animation);
    dir.write(base + ".msa", std::string(b.begin(), b.end()));
    if (!s.lights.empty()) dir.write(base + ".lts", s.lights);
  }
}

// The menu placements as the generator's adjustment table gives them.
inline void setMenuPlacements() {
  logo1_xpos = -500, logo1_ypos = -300, logo1_zpos = 0, logo1_yangle = 0.3f, logo1_scale = 1.0f;
  logo2_xpos = 500, logo2_ypos = -300, logo2_zpos = 0, logo2_yangle = -0.3f, logo2_scale = 1.0f;
  logo1_xangle = logo1_zangle = logo2_xangle = logo2_zangle = 0.0f;
  trumna_xdisp = 2.1787f, trumna_ydisp = 2.911f, trumna_xstart = trumna_ystart = 0.0f;
  trumna_xangle = trumna_yangle = trumna_zangle = 0.0f;
  logo_fire_spd = 0.02f;
  glide_new_zmult = 12.0f;
  dx_new_zmult = 1.0f;
}

// A test directory holding the sample models, the menu placements set, fatal errors counted.
class SampleModelTest {
 public:
  static inline int fatals = 0;
  void setUpModels() {
    dir_ = std::make_unique<ScopedTempDir>();
    openDebugLogs();
    setExitFunctionForTests([](int) { ++fatals; });
    resetQuitStateForTests();
    fatals = 0;
    resetMaterialsForTests();
    resetAnimatsForTests();
    writeSampleFiles(*dir_);
    setMenuPlacements();
  }
  void tearDownModels() {
    if (!dir_) return;
    resetMenuSceneForTests();
    resetAnimatsForTests();
    resetMaterialsForTests();
    setExitFunctionForTests(nullptr);
    resetQuitStateForTests();
    closeDebugLogsForTests();
    dir_.reset();
  }
  std::string log() const { return dir_ ? dir_->read("DEBUG.LOG") : std::string(); }
  // The directory the models were written into (the current one): a test may add files of its own.
  const ScopedTempDir& modelDir() const { return *dir_; }

 private:
  std::unique_ptr<ScopedTempDir> dir_;
};
}  // namespace sample_models
