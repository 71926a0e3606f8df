// The effect models of the shots and robot overlays: file names, loading and lookup.
#include "logic/effect_models.h"

#include <cstdio>

#include "core/adjust.h"
#include "core/log.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"

// Mesh load scales of the effect models (the rest load at 1.0); the coffin scale belongs to a model
// this build does not load yet.
float eraser_load_scale = 0.0f, tornado_load_scale = 0.0f, chaingun_load_scale = 0.0f, alien_weapon_load_scale = 0.0f,
      alien_laser_load_scale = 0.0f, pipe_load_scale = 0.0f, switch_load_scale = 0.0f, trumna_load_scale = 0.0f;
static FloatAdjustable adj_eraser_load_scale("eraser_load_scale", &eraser_load_scale);
static FloatAdjustable adj_tornado_load_scale("tornado_load_scale", &tornado_load_scale);
static FloatAdjustable adj_chaingun_load_scale("chaingun_load_scale", &chaingun_load_scale);
static FloatAdjustable adj_alien_weapon_load_scale("alien_weapon_load_scale", &alien_weapon_load_scale);
static FloatAdjustable adj_alien_laser_load_scale("alien_laser_load_scale", &alien_laser_load_scale);
static FloatAdjustable adj_pipe_load_scale("pipe_load_scale", &pipe_load_scale);
static FloatAdjustable adj_switch_load_scale("switch_load_scale", &switch_load_scale);
static FloatAdjustable adj_trumna_load_scale("trumna_load_scale", &trumna_load_scale);

namespace {
struct ModelFiles {
  const char* materials;  // material list
  const char* mesh;
  const char* animation;  // read as the .msa of the same name
  bool seenFromInside;    // open shapes (the whirl, the shimmer) turn no face away
  const float* loadScale;  // null: 1.0
  float pivotX = 0.0f, pivotY = 0.0f;  // the model's offset from its placement point, turned with it
};
constexpr ModelFiles kFiles[static_cast<int>(EffectModel::Count)] = {
    {"effect\\rocket.txt", "effect\\rocket.msh", "effect\\rocket.vue", false, nullptr},
    {"effect\\kometa05.txt", "effect\\kometa05.msh", "effect\\kometa05.vue", false, &eraser_load_scale},
    // The whirl stands off its placement point, so its spin swings it round the point.
    {"effect\\tornado.txt", "effect\\tornado.msh", "effect\\tornado.vue", true, &tornado_load_scale, 30.0f, -20.0f},
    {"effect\\bullet.txt", "effect\\bullet.msh", "effect\\bullet.vue", false, nullptr},
    {"effect\\teleport.txt", "effect\\teleport.msh", "effect\\teleport.vue", true, nullptr},
    {"effect\\chaingun.txt", "effect\\chaingun.msh", "effect\\chaingun.vue", false, &chaingun_load_scale},
    {"robots\\eyes.txt", "robots\\eyes.msh", "robots\\eyes.vue", false, &alien_weapon_load_scale},
    // An open tube, seen through from either side.
    {"effect\\pipe.txt", "effect\\pipe.msh", "effect\\pipe.msa", true, &pipe_load_scale},
    {"effect\\shot.txt", "effect\\shot.msh", "effect\\shot.msa", false, &alien_laser_load_scale},
    // Flat glows lying on the ground, seen from above and below alike.
    {"effect\\alien-u.txt", "effect\\alien-u.msh", "effect\\alien-u.msa", true, &switch_load_scale},
    {"effect\\alien-d.txt", "effect\\alien-d.msh", "effect\\alien-d.msa", true, &switch_load_scale},
    {"effect\\alien-m.txt", "effect\\alien-m.msh", "effect\\alien-m.msa", true, &switch_load_scale},
    {"effect\\alien-l.txt", "effect\\alien-l.msh", "effect\\alien-l.msa", true, &switch_load_scale},
    {"effect\\alien-r.txt", "effect\\alien-r.msh", "effect\\alien-r.msa", true, &switch_load_scale},
    {"robots\\bigt.txt", "robots\\bigt.msh", "robots\\bigt.msa", false, &alien_weapon_load_scale},
};

// Held by entry and serial: emptying the registry frees every model, and a later model may take a freed
// model's entry and even its address.
AnimatRef gModels[static_cast<int>(EffectModel::Count)];

bool stillLoaded(int k) { return gModels[k].Alive(); }

bool exists(const char* path) {
  VfsFile file;
  return file.Open(path, "rb") != 0;
}
}  // namespace

void loadEffectModels() {
  for (int k = 0; k < static_cast<int>(EffectModel::Count); ++k) {
    if (stillLoaded(k)) continue;
    gModels[k] = AnimatRef{};
    const ModelFiles& f = kFiles[k];
    if (!exists(f.mesh) || !exists(f.materials)) {
      debugLog("Effect model %s: not in the data, not drawn\n", f.mesh);
      continue;
    }
    loadMaterials(f.materials, 0);
    // A scale of 0 (missing from adjust.ini) would flatten the model to a point: such a model loads at 1.0.
    const float scale = f.loadScale && *f.loadScale > 0.0f ? *f.loadScale : 1.0f;
    Animat* model = createAnimat(f.mesh, f.animation, scale);
    gLoadScale = 1.0f;
    if (!model) continue;
    if (f.seenFromInside) model->ResetNormals();
    model->pivotX = f.pivotX;
    model->pivotY = f.pivotY;
    gModels[k].Hold(model);
  }
}

Animat* effectModel(EffectModel kind) {
  const int k = static_cast<int>(kind);
  if (k < 0 || k >= static_cast<int>(EffectModel::Count)) return nullptr;
  return stillLoaded(k) ? gModels[k].model : nullptr;
}
