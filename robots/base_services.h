// Services of the robots and players that the main bases call.
#pragma once
#include <cstdint>

// The robots' base damage: a weapon's percent of it is taken from a base's energy.
extern int32_t base_damage;
// The local player's number (0..3).
extern int32_t human_player_nr;
// Plays a sample again after the given number of logic frames.
void addDelayedSound(int sample, int delayFrames);
// campaignItemFlag, the bought items of the campaign record.
#include "battlefield/level_data.h"
