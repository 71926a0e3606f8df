// The game display's adjustables: registered as one block in the display's order.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/adjust.h"
#include "core/startup.h"
#include "ui/door.h"

namespace {
const char* const kDisplayBlock[] = {
    "door_advance", "door_dx", "door_sleep", "hide_obstacles", "alpha_threshold", "camera_rot_angle",
    "camera_view_angle", "camera_x", "camera_y", "camera_z", "hide_main_bases", "hide_shadows", "hide_robots",
    "hide_robot_extras", "calc_only", "disable_pause_screen", "directXFogScale", "switch_glow_add_speed",
    "doom_view", "hide_free_objects", "hide_statistics", "stats_x", "stats_y", "body_count_x", "body_count_y",
    "body_count_color", "rec_message_x", "rec_message_y", "rec_message_blink_speed", "always_clear",
    "hide_pending_robot", "show_counters", "counter_x", "counter_y", "game_display_buttons", "scroll_range",
    "board_frame", "min_zoom", "max_zoom", "camera_move_speed", "free_camera", "doom_focus", "min_scroll_speed",
    "break_speed", "rotate_speed_factor", "view_speed", "view_accuracy", "glideTest", "glideTestClear",
    "game_display_funds", "hint_title_x", "hint_title_y", "earthquake_delta", "wuc_low_cost_mode",
    "money_pos_x", "money_pos_y", "chat_disp_x", "chat_disp_y", "chat_player_name_spacing", "flip_stress",
    "register_stress", "force_only_battlefield", "mouse_chroma_key", "mouse_blend_mode", "mouse_alpha",
    "mouse_intensity", "eraser_load_scale", "tornado_load_scale", "pipe_load_scale", "qlka_load_scale",
    "switch_load_scale", "chaingun_load_scale", "cloud_load_scale", "nitrogrenade_load_scale",
    "grenade_load_scale", "spd_bst_load_scale", "alien_weapon_load_scale", "alien_laser_load_scale",
    "trumna_load_scale",
};

TEST(DisplayAdjustables, TheDisplayBlockIsRegisteredInItsOrder) {
  std::vector<Adjustable*> all;
  for (Adjustable* a = gAdjustables; a; a = a->next) all.insert(all.begin(), a);  // registration order
  size_t first = all.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(all[i]->name, kDisplayBlock[0]) == 0) first = i;
  ASSERT_LT(first, all.size()) << kDisplayBlock[0] << " is not registered";
  const size_t count = sizeof kDisplayBlock / sizeof kDisplayBlock[0];
  ASSERT_LE(first + count, all.size());
  for (size_t k = 0; k < count; ++k) EXPECT_STREQ(all[first + k]->name, kDisplayBlock[k]) << "place " << k;
}

// The door's position and step are saved at exit as they stand, like every other adjustable: a value set
// in the adjustment console is kept for the next run.
TEST(DisplayAdjustables, TheDoorsPositionAndStepAreWrittenAsTheyStand) {
  const int32_t saved[2] = {door_advance, door_dx};
  door_advance = 123;
  door_dx = -7;
  const struct {
    const char* name;
    const char* line;
  } cases[] = {{"door_advance", "door_advance=123\n"}, {"door_dx", "door_dx=-7\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Adjustable* found = nullptr;
    for (Adjustable* a = gAdjustables; a; a = a->next)
      if (std::strcmp(a->name, c.name) == 0) found = a;
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->runState) << "the exit writes its value, not the row it read";
    char line[64];
    found->WriteLine(line, sizeof line);
    EXPECT_STREQ(line, c.line);
  }
  door_advance = saved[0];
  door_dx = saved[1];
}
}  // namespace

// The low-cost adjustable and korvane.ini's LowQuality (the options' "Low quality" box) are one setting: a
// change through either is the other's value, so the box and the ini key reach the drawing.
TEST(DisplayAdjustables, LowCostModeIsTheLowQualitySetting) {
  Adjustable* a = findAdjustable("wuc_low_cost_mode");
  ASSERT_NE(a, nullptr);
  const int32_t saved = gLowQuality;
  char message[64] = "";
  a->SetValue("1", message, sizeof message);
  EXPECT_EQ(gLowQuality, 1);
  gLowQuality = 0;
  EXPECT_EQ(*static_cast<int32_t*>(a->variable), 0);
  gLowQuality = saved;
}
