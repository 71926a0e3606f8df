// The effect models of the weapons, explosions, switches and the alien level: their files, their load
// order and scales, loading and lookup.
#include "logic/effect_models.h"

#include <cstdio>

#include "core/adjust.h"
#include "core/adjust_checks.h"
#include "core/log.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/texture_bank.h"
#include "logic/area_common.h"

// Mesh load scales of the effect models (the others load at fixed scales); the coffin scale belongs to a
// model this build does not load yet.
float eraser_load_scale = 0.0f, tornado_load_scale = 0.0f, chaingun_load_scale = 0.0f, alien_weapon_load_scale = 0.0f,
      alien_laser_load_scale = 0.0f, pipe_load_scale = 0.0f, switch_load_scale = 0.0f, trumna_load_scale = 0.0f,
      spd_bst_load_scale = 0.0f;

namespace {
// What a model's row says besides its files and its scale.
enum : unsigned {
  RESET_NORMALS = 1,  // faces turned to no side: seen from both
  BASE_FRAME_0 = 2,   // seated by its first frame's lowest point whatever frame is drawn
  BANK_6 = 4,         // its textures belong to texture bank 6
};

struct ModelFiles {
  const char* materials;  // material list; null: none (the model uses materials listed before it)
  const char* mesh;
  const char* animation;  // read as the .msa of the same name
  float scale;            // when no adjustable gives it
  const float* adjustable;
  const char* adjustableName;
  unsigned flags;
  float pivotX, pivotY;  // the model's offset from its placement point, turned with it
};

#define ADJ(name) 0.0f, &name, #name
constexpr ModelFiles kFiles[static_cast<int>(EffectModel::Count)] = {
    {"effect\\rocket.txt", "effect\\rocket.msh", "effect\\rocket.vue", 1.0f, nullptr, nullptr, BASE_FRAME_0, 0, 0},
    {"effect\\bullet.txt", "effect\\bullet.msh", "effect\\bullet.vue", 1.0f, nullptr, nullptr, 0, 0, 0},
    {"effect\\grenade.txt", "effect\\grenade.msh", "effect\\grenade.vue", ADJ(grenade_load_scale), 0, 0, 0},
    {"effect\\xplode.txt", "effect\\xplode.msh", "effect\\xplode.vue", 5.0f, nullptr, nullptr, 0, 0, 0},
    {"effect\\xplode3.txt", "effect\\xplode3.msh", "effect\\xplode3.vue", 1.5f, nullptr, nullptr, 0, 0, 0},
    {"effect\\teleport.txt", "effect\\teleport.msh", "effect\\teleport.vue", 1.0f, nullptr, nullptr, RESET_NORMALS, 0, 0},
    {"effect\\disturb.txt", "effect\\disturb.msh", "effect\\disturb.vue", 0.1f, nullptr, nullptr, 0, 0, 0},
    {"effect\\nuke.txt", "effect\\nuke.msh", "effect\\nuke.vue", 0.1f, nullptr, nullptr, 0, 0, 0},
    {"effect\\kometa05.txt", "effect\\kometa05.msh", "effect\\kometa05.vue", ADJ(eraser_load_scale), 0, 0, 0},
    {"effect\\sw-glow.txt", "effect\\sw-glow.msh", "effect\\sw-glow.vue", ADJ(switch_load_scale), 0, 0, 0},
    {nullptr, "effect\\alien-u.msh", "effect\\alien-u.msa", ADJ(switch_load_scale), 0, 0, 0},
    {nullptr, "effect\\alien-d.msh", "effect\\alien-d.msa", ADJ(switch_load_scale), 0, 0, 0},
    {nullptr, "effect\\alien-m.msh", "effect\\alien-m.msa", ADJ(switch_load_scale), 0, 0, 0},
    {nullptr, "effect\\alien-l.msh", "effect\\alien-l.msa", ADJ(switch_load_scale), 0, 0, 0},
    {nullptr, "effect\\alien-r.msh", "effect\\alien-r.msa", ADJ(switch_load_scale), 0, 0, 0},
    // The whirl stands off its placement point, so its spin swings it round the point.
    {"effect\\tornado.txt", "effect\\tornado.msh", "effect\\tornado.vue", ADJ(tornado_load_scale), RESET_NORMALS, 30.0f, -20.0f},
    {"effect\\chaingun.txt", "effect\\chaingun.msh", "effect\\chaingun.vue", ADJ(chaingun_load_scale), 0, 0, 0},
    {"effect\\granat.txt", "effect\\granat.msh", "effect\\granat.vue", ADJ(nitrogrenade_load_scale), 0, 0, 0},
    {"effect\\pipe.txt", "effect\\pipe.msh", "effect\\pipe.msa", ADJ(pipe_load_scale), RESET_NORMALS, 0, 0},
    {"effect\\cl.txt", "effect\\cl.msh", "effect\\cl.vue", ADJ(cloud_load_scale), 0, 0, 0},
    {"effect\\qlka.txt", "effect\\qlka.msh", "effect\\qlka.msa", ADJ(qlka_load_scale), 0, 0, 0},
    {"effect\\aliensp.txt", "effect\\aliensp.msh", "effect\\aliensp.msa", ADJ(spd_bst_load_scale),
     RESET_NORMALS | BASE_FRAME_0, 0, 0},
    {"robots\\bigt.txt", "robots\\bigt.msh", "robots\\bigt.msa", ADJ(alien_weapon_load_scale), BASE_FRAME_0 | BANK_6, 0, 0},
    {"robots\\eyes.txt", "robots\\eyes.msh", "robots\\eyes.msa", ADJ(alien_weapon_load_scale), BASE_FRAME_0 | BANK_6, 0, 0},
    {"effect\\shot.txt", "effect\\shot.msh", "effect\\shot.msa", ADJ(alien_laser_load_scale), BASE_FRAME_0 | BANK_6, 0, 0},
};
#undef ADJ

}  // namespace

// Held by entry and serial: emptying the registry frees every model, and a later model may take a freed
// model's entry and even its address.
AnimatRef gModelRocket, gModelBullet, gModelGrenade, gModelExplosion, gModelExplosion3, gModelTeleport, gModelDisturb,
    gModelNuke, gModelComet, gModelSwitchGlow;
AnimatRef gModelAlien[5];
AnimatRef gModelTornado, gModelChaingun, gModelNitroGrenade, gModelPipe, gModelCloud, gModelQlka, gModelAlienSpeed,
    gModelBigT, gModelEyes, gModelShot;

namespace {
// The rows' handles in the load order of EffectModel.
AnimatRef* const gModels[static_cast<int>(EffectModel::Count)] = {
    &gModelRocket,   &gModelBullet,   &gModelGrenade,    &gModelExplosion,    &gModelExplosion3,
    &gModelTeleport, &gModelDisturb,  &gModelNuke,       &gModelComet,        &gModelSwitchGlow,
    &gModelAlien[0], &gModelAlien[1], &gModelAlien[2],   &gModelAlien[3],     &gModelAlien[4],
    &gModelTornado,  &gModelChaingun, &gModelNitroGrenade, &gModelPipe,       &gModelCloud,
    &gModelQlka,     &gModelAlienSpeed, &gModelBigT,     &gModelEyes,         &gModelShot,
};

bool stillLoaded(int k) { return gModels[k]->Alive(); }

// One row: its material list, then the model at its scale, with what the row says besides.
bool loadRow(int k) {
  if (stillLoaded(k)) return true;
  *gModels[k] = AnimatRef{};
  const ModelFiles& f = kFiles[k];
  // One rule for every scale an adjustable gives: at 0 or less a model would flatten into a point.
  if (f.adjustable && !requirePositiveAdjustable(f.adjustableName, *f.adjustable)) return false;
  gTextureBankMask = (f.flags & BANK_6) ? 6u : 0xFFFFFFFFu;
  if (f.materials) loadMaterials(f.materials, 0);
  Animat* model = createAnimat(f.mesh, f.animation, f.adjustable ? *f.adjustable : f.scale);
  gTextureBankMask = 0xFFFFFFFFu;
  if (!model) return false;
  if (f.flags & RESET_NORMALS) model->ResetNormals();
  if (f.flags & BASE_FRAME_0) model->baseFrame = 0;
  model->pivotX = f.pivotX;
  model->pivotY = f.pivotY;
  gModels[k]->Hold(model);
  return true;
}
}  // namespace

bool loadEffectModels() {
  bool all = true;
  for (int k = 0; k < static_cast<int>(EffectModel::Count) && all; ++k) all = loadRow(k);
  // Afterwards the load scale is the one the grenade's row left.
  gLoadScale = grenade_load_scale;
  return all;
}

bool loadEffectModel(EffectModel kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < static_cast<int>(EffectModel::Count) && loadRow(k);
}

Animat* effectModel(EffectModel kind) {
  const int k = static_cast<int>(kind);
  if (k < 0 || k >= static_cast<int>(EffectModel::Count)) return nullptr;
  return stillLoaded(k) ? gModels[k]->model : nullptr;
}
