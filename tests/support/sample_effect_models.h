// The generated pack's effect models for the tests that draw weapon effects: loaded with the sample
// adjustables in force, and everything they made or mounted put back afterwards.
#pragma once
#include <cstdlib>
#include <string>

#include "core/adjust.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "robots/free_object.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace sample_effect_models {
// The adjustables as they were (to give back with restoreAdjustables), then the sample adjust.ini read,
// the effect textures and the area weapons' models loaded from the mounted pack; false when a model is
// missing.
inline bool loadAreaModelsWithSampleValues(const ScopedTempDir& dir, std::string* saved) {
  char* text = nullptr;
  size_t size = 0;
  formatAdjustables(&text, &size);
  saved->assign(text, size);
  std::free(text);
  dir.write("adjust.ini", readWholeFile(std::string(KV_BUILD_DIR) + "/DATA/adjust.ini"));
  loadAdjustables(ADJUST_READ_ONLY);
  InitEffectTextures();
  return loadAreaEffectModels();
}

inline void restoreAdjustables(const ScopedTempDir& dir, const std::string& saved) {
  dir.write("adjust.ini", saved);
  loadAdjustables(ADJUST_READ_ONLY);
}

// The free objects, models, materials, packs and texture slots the drawing left.
inline void unloadEffectScene() {
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  resetAnimatsForTests();
  resetMaterialsForTests();
  shutdownPackFiles();
  mountNoPacks();
  resetTextureSlotsForTests();
}
}  // namespace sample_effect_models
