// The effect models of the shots and robot overlays: file names, loading and lookup.
#include "logic/effect_models.h"

#include <cstdio>

#include "core/log.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"

namespace {
struct ModelFiles {
  const char* materials;  // material list
  const char* mesh;
  const char* animation;  // read as the .msa of the same name
  bool seenFromInside;    // open shapes (the whirl, the shimmer) turn no face away
};
constexpr ModelFiles kFiles[static_cast<int>(EffectModel::Count)] = {
    {"effect\\rocket.txt", "effect\\rocket.msh", "effect\\rocket.vue", false},
    {"effect\\kometa05.txt", "effect\\kometa05.msh", "effect\\kometa05.vue", false},
    {"effect\\tornado.txt", "effect\\tornado.msh", "effect\\tornado.vue", true},
    {"effect\\bullet.txt", "effect\\bullet.msh", "effect\\bullet.vue", false},
    {"effect\\teleport.txt", "effect\\teleport.msh", "effect\\teleport.vue", true},
    {"effect\\chaingun.txt", "effect\\chaingun.msh", "effect\\chaingun.vue", false},
    {"robots\\eyes.txt", "robots\\eyes.msh", "robots\\eyes.vue", false},
};

Animat* gModels[static_cast<int>(EffectModel::Count)] = {};
int gModelIndex[static_cast<int>(EffectModel::Count)] = {};

// The registry slot still holds the model (emptying the registry frees every model).
bool stillLoaded(int k) {
  return gModels[k] && gModelIndex[k] >= 0 && gModelIndex[k] < MAX_ANIMATED_OBJECTS &&
         gAnimatRegistry[gModelIndex[k]] == gModels[k];
}

bool exists(const char* path) {
  VfsFile file;
  return file.Open(path, "rb") != 0;
}
}  // namespace

void loadEffectModels() {
  for (int k = 0; k < static_cast<int>(EffectModel::Count); ++k) {
    if (stillLoaded(k)) continue;
    gModels[k] = nullptr;
    gModelIndex[k] = -1;
    const ModelFiles& f = kFiles[k];
    if (!exists(f.mesh) || !exists(f.materials)) {
      debugLog("Effect model %s: not in the data, not drawn\n", f.mesh);
      continue;
    }
    loadMaterials(f.materials, 0);
    Animat* model = createAnimat(f.mesh, f.animation, 1.0f);
    gLoadScale = 1.0f;
    if (!model) continue;
    if (f.seenFromInside) model->ResetNormals();
    gModels[k] = model;
    gModelIndex[k] = model->registryIndex;
  }
}

Animat* effectModel(EffectModel kind) {
  const int k = static_cast<int>(kind);
  if (k < 0 || k >= static_cast<int>(EffectModel::Count)) return nullptr;
  return stillLoaded(k) ? gModels[k] : nullptr;
}
