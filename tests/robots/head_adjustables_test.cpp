// The heads' tuning values come in one block, in their fixed order, wherever each head's code lives.
#include <gtest/gtest.h>

#include "tests/support/adjustable_block.h"

namespace {
// These are the 34 head tuning names in the order the block must hold them; the spellings must
// match the registered names exactly.
const char* const kHeadAdjustables[] = {
    "booster_fire_range_increase", "ground_level_to_shoot", "far_distance", "after_shot_return_time",
    "after_shot_return_speed", "base_reload_time", "buzzer_const_frame", "buzzer_shoot_timeout",
    "guided_rocket_spread", "guided_rocket_level", "heat_guided_tile_range", "trailed_rocket_level",
    "ground_spark_level", "eraser_tile_range", "eraser_level", "eraser_spread", "eraser_displacement",
    "nuke_earth_quake_len", "magnetic_shoot_frame", "magnet_attract_range", "magnet_attract_angle",
    "magnetic_damage", "buzzer_timeout", "boostered_buzzer_range", "forcefield_timeout",
    "force_field_tollerance1", "force_field_tollerance2", "mine_timeout", "mine_boostered_range", "tornado_level",
    "tornado_displacement", "tornado_spread", "alien_rocket_spread", "alien_rocket_level"};

TEST(HeadAdjustables, RegisteredTogetherInTheirOrder) {
  // sizeof of the array over sizeof of one pointer gives its 34 entries, so adding a name here
  // adds it to the check.
  adjustable_block::expectRegisteredBlock(kHeadAdjustables, sizeof kHeadAdjustables / sizeof kHeadAdjustables[0]);
}
}  // namespace
