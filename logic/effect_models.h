// The effect models that weapons, explosions, the switches and the alien level draw: loaded once by the
// graphics start-up in one fixed order (and again after the model registry was emptied), looked up by kind.
#pragma once

#include "engine3d/animat.h"

// Load scales of the effect models that adjust.ini gives (the others of the table are fixed or belong to
// the area weapons).
extern float eraser_load_scale, tornado_load_scale, chaingun_load_scale, alien_weapon_load_scale,
    alien_laser_load_scale, pipe_load_scale, switch_load_scale, trumna_load_scale, spd_bst_load_scale;

// In the order they are loaded.
enum class EffectModel {
  Rocket, Bullet, Grenade, Explosion, Explosion3, Teleport, Disturb, Nuke, Comet,
  // The switches' glow ring.
  SwitchGlow,
  // The alien level's switch glows: arrows pointing up, down, left and right on the map, and the middle.
  AlienUp, AlienDown, AlienMiddle, AlienLeft, AlienRight,
  Tornado, ChainGun, NitroGrenade, Pipe, Cloud, Qlka,
  // The speed booster lying on a cell.
  AlienSpeed,
  // The alien walker's gun on its back, its eyes and its shot.
  AlienWeapon, Eyes, Shot,
  Count
};

// The models, one per row of the load order: each holds its model while the model lives (emptying the
// model registry frees it, and the handle then no longer finds it). effectModel gives the live model.
extern AnimatRef gModelRocket, gModelBullet, gModelGrenade, gModelExplosion, gModelExplosion3, gModelTeleport,
    gModelDisturb, gModelNuke, gModelComet, gModelSwitchGlow;
// The alien's five parts: up, down, middle, left, right.
extern AnimatRef gModelAlien[5];
extern AnimatRef gModelTornado, gModelChaingun, gModelNitroGrenade, gModelPipe, gModelCloud, gModelQlka,
    gModelAlienSpeed, gModelBigT, gModelEyes, gModelShot;

// Loads every effect model not loaded yet, in the order above. A missing file ends the program through
// the loaders, a load scale of 0 or less through its adjustable's check; afterwards the texture banks
// are all again and the load scale is the grenade's. False when a model could not be made (the program
// ends then; only tests go on).
bool loadEffectModels();
// Loads that one model when it is not loaded (a tool that shows a level without the weapons).
bool loadEffectModel(EffectModel kind);
// The model, or null when it is not loaded.
Animat* effectModel(EffectModel kind);
