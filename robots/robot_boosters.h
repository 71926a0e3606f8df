// The three booster states of a robot: the speed and weapon booster bytes and the defence counter.
#pragma once
#include <cstdint>
#include "robots/robot.h"

// Speed: four behaviour steps a frame. Weapon: the heads' and shots' alternative parameters.
// Defence: the shield counter that divides or removes the damage taken.
inline void setSpeedBooster(Robot* r, int32_t value) { r->speed_boosted = static_cast<uint8_t>(value); }
inline void setWeaponBooster(Robot* r, int32_t value) { r->boostered = static_cast<uint8_t>(value); }
inline void setDefenceBooster(Robot* r, int32_t value) { r->shield = value; }
