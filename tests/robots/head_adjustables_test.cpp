// The heads' tuning values come in one block, in their fixed order, wherever each head's code lives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/adjust.h"

namespace {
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
  // The list's newest entry is its head: walk from the oldest to get the registration order.
  Adjustable* last = gAdjustables;
  while (last && last->next) last = last->next;
  std::vector<std::string> registered;
  for (Adjustable* a = last; a; a = a->prev) registered.emplace_back(a->name);
  size_t first = registered.size();
  for (size_t i = 0; i < registered.size(); ++i)
    if (registered[i] == kHeadAdjustables[0]) first = i;
  ASSERT_LT(first, registered.size());
  const size_t count = sizeof kHeadAdjustables / sizeof kHeadAdjustables[0];
  ASSERT_LE(first + count, registered.size());
  for (size_t k = 0; k < count; ++k) EXPECT_EQ(registered[first + k], kHeadAdjustables[k]) << "position " << k;
}
}  // namespace
