// The effect models the shots and the robots' overlays draw: loaded once at start-up (and again after
// the model registry was emptied), looked up by kind.
#pragma once

class Animat;

enum class EffectModel { Rocket, Comet, Tornado, Bullet, Teleport, ChainGun, Eyes, Pipe, Shot,
  // The alien level's switch glows: arrows pointing up, down, left and right on the map, and the middle.
  AlienUp, AlienDown, AlienMiddle, AlienLeft, AlienRight,
  // The alien walker's gun on its back.
  AlienWeapon, Count };

// Loads every effect model whose files exist (a missing one is logged and stays absent); models
// already loaded are kept.
void loadEffectModels();
// The model, or null when it is not loaded.
Animat* effectModel(EffectModel kind);
