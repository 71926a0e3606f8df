// The game display's tuning values, registered as one block in the display's order. The variables live
// beside the code that reads them; the effect models' load scales and the explosions' alpha threshold are
// registered by the logic, which the battle runner and the logic tests link without the display.
#include "core/adjust.h"
#include "ui/door.h"
#include "ui/frame_stats.h"
#include "ui/logicgfx.h"

// The start camera's tilt and distance (the level start reads them too).
int32_t camera_view_angle = 0;
// Both values start at zero. cmdSaveCamera copies the current view's tilt and distance into
// camera_view_angle and camera_z, so the adjustables below then show that view.
float camera_z = 0.0f;

// Defined beside the drawing and camera code that reads them.
extern int32_t hide_obstacles;
// These externs exist so the adjustables below can take the variables' addresses. Each type must
// match its definition: the int32_t ones go to IntAdjustable, the float ones to FloatAdjustable
// and the three-byte arrays to ColorAdjustable.
extern int32_t hide_main_bases;
extern int32_t hide_shadows;
extern int32_t hide_robots;
extern int32_t hide_robot_extras;
extern int32_t calc_only;
extern int32_t disable_pause_screen;
extern float directXFogScale;
extern int32_t switch_glow_add_speed;
extern int32_t doom_view;
extern int32_t hide_free_objects;
extern int32_t body_count_x;
extern int32_t body_count_y;
// A three-byte colour array. It is handed to its ColorAdjustable as the array itself, which decays
// to a pointer to its first byte; the scalar values are passed by address.
extern uint8_t body_count_color[3];
extern int32_t rec_message_x;
extern int32_t rec_message_y;
extern int32_t rec_message_blink_speed;
extern int32_t always_clear;
extern int32_t hide_pending_robot;
extern int32_t game_display_buttons;
// The camera limits and speeds are also declared in ui/camera_control.h. Repeating an extern
// declaration is allowed as long as the types agree.
extern int32_t scroll_range;
extern float board_frame;
extern float min_zoom;
extern float max_zoom;
extern float camera_move_speed;
extern int32_t free_camera;
extern float doom_focus;
extern float min_scroll_speed;
extern float break_speed;
extern float rotate_speed_factor;
extern float view_speed;
extern float view_accuracy;
extern int32_t glideTest;
extern int32_t glideTestClear;
extern int32_t game_display_funds;
extern int32_t earthquake_delta;
extern int32_t wuc_low_cost_mode;
extern int32_t money_pos_x;
extern int32_t money_pos_y;
extern int32_t chat_disp_x;
extern int32_t chat_disp_y;
extern int32_t chat_player_name_spacing;
extern int32_t flip_stress;
extern int32_t register_stress;
extern int32_t force_only_battlefield;
extern uint8_t mouse_chroma_key[3];
extern int32_t mouse_blend_mode;
extern int32_t mouse_alpha;
extern int32_t mouse_intensity;

// Static objects of one translation unit are constructed in definition order, so the order of
// these lines is the order the adjustables are built. door_advance runs from 0 (open) to 320
// (closed). stepDoor adds door_dx each tick, then grows it by 3 away from zero, so a close
// starting at dx 1 gives 1, 5, 12, 22 and so on until drawDoor clamps at 320 and sets dx to 0.
static IntAdjustable adj_door_advance("door_advance", &door_advance);
static IntAdjustable adj_door_dx("door_dx", &door_dx);
// The door's position and step are the door's own state while it runs.
[[maybe_unused]] static const bool door_run_state = (adj_door_advance.runState = adj_door_dx.runState = true);
// door_sleep gets no run state. waitForDoor sleeps whatever is left of door_sleep ticks since
// closeDoor. With 500 set and 200 passed it sleeps 300, or nothing in a headless run; zero or a
// negative value means no wait.
static IntAdjustable adj_door_sleep("door_sleep", &door_sleep);
static IntAdjustable adj_hide_obstacles("hide_obstacles", &hide_obstacles);
// These five hold the start camera. cmdSaveCamera writes the current view's rotation, tilt, x, y
// and z into them.
static IntAdjustable adj_camera_rot_angle("camera_rot_angle", &camera_rot_angle);
static IntAdjustable adj_camera_view_angle("camera_view_angle", &camera_view_angle);
static FloatAdjustable adj_camera_x("camera_x", &camera_x);
static FloatAdjustable adj_camera_y("camera_y", &camera_y);
static FloatAdjustable adj_camera_z("camera_z", &camera_z);
static IntAdjustable adj_hide_main_bases("hide_main_bases", &hide_main_bases);
static IntAdjustable adj_hide_shadows("hide_shadows", &hide_shadows);
static IntAdjustable adj_hide_robots("hide_robots", &hide_robots);
static IntAdjustable adj_hide_robot_extras("hide_robot_extras", &hide_robot_extras);
static IntAdjustable adj_calc_only("calc_only", &calc_only);
static IntAdjustable adj_disable_pause_screen("disable_pause_screen", &disable_pause_screen);
static FloatAdjustable adj_directXFogScale("directXFogScale", &directXFogScale);
static IntAdjustable adj_switch_glow_add_speed("switch_glow_add_speed", &switch_glow_add_speed);
static IntAdjustable adj_doom_view("doom_view", &doom_view);
static IntAdjustable adj_hide_free_objects("hide_free_objects", &hide_free_objects);
static IntAdjustable adj_hide_statistics("hide_statistics", &hide_statistics);
static IntAdjustable adj_stats_x("stats_x", &stats_x);
static IntAdjustable adj_stats_y("stats_y", &stats_y);
static IntAdjustable adj_body_count_x("body_count_x", &body_count_x);
static IntAdjustable adj_body_count_y("body_count_y", &body_count_y);
static ColorAdjustable adj_body_count_color("body_count_color", body_count_color);
static IntAdjustable adj_rec_message_x("rec_message_x", &rec_message_x);
static IntAdjustable adj_rec_message_y("rec_message_y", &rec_message_y);
static IntAdjustable adj_rec_message_blink_speed("rec_message_blink_speed", &rec_message_blink_speed);
static IntAdjustable adj_always_clear("always_clear", &always_clear);
static IntAdjustable adj_hide_pending_robot("hide_pending_robot", &hide_pending_robot);
static IntAdjustable adj_show_counters("show_counters", &show_counters);
static IntAdjustable adj_counter_x("counter_x", &counter_x);
static IntAdjustable adj_counter_y("counter_y", &counter_y);
static IntAdjustable adj_game_display_buttons("game_display_buttons", &game_display_buttons);
static IntAdjustable adj_scroll_range("scroll_range", &scroll_range);
static FloatAdjustable adj_board_frame("board_frame", &board_frame);
static FloatAdjustable adj_min_zoom("min_zoom", &min_zoom);
static FloatAdjustable adj_max_zoom("max_zoom", &max_zoom);
static FloatAdjustable adj_camera_move_speed("camera_move_speed", &camera_move_speed);
static IntAdjustable adj_free_camera("free_camera", &free_camera);
static FloatAdjustable adj_doom_focus("doom_focus", &doom_focus);
static FloatAdjustable adj_min_scroll_speed("min_scroll_speed", &min_scroll_speed);
// Only matters where gCameraGlides is set: the carried-over camera speeds shrink by this much per
// frame.
static FloatAdjustable adj_break_speed("break_speed", &break_speed);
static FloatAdjustable adj_rotate_speed_factor("rotate_speed_factor", &rotate_speed_factor);
static FloatAdjustable adj_view_speed("view_speed", &view_speed);
static FloatAdjustable adj_view_accuracy("view_accuracy", &view_accuracy);
static IntAdjustable adj_glideTest("glideTest", &glideTest);
static IntAdjustable adj_glideTestClear("glideTestClear", &glideTestClear);
static IntAdjustable adj_game_display_funds("game_display_funds", &game_display_funds);
// drawHintAt puts the blinking title at this point with its shadow 2 pixels right and down. The
// hint text goes 50 pixels to the right, with its shadow at 52.
static IntAdjustable adj_hint_title_x("hint_title_x", &hint_title_x);
static IntAdjustable adj_hint_title_y("hint_title_y", &hint_title_y);
static IntAdjustable adj_earthquake_delta("earthquake_delta", &earthquake_delta);
static IntAdjustable adj_wuc_low_cost_mode("wuc_low_cost_mode", &wuc_low_cost_mode);
static IntAdjustable adj_money_pos_x("money_pos_x", &money_pos_x);
static IntAdjustable adj_money_pos_y("money_pos_y", &money_pos_y);
static IntAdjustable adj_chat_disp_x("chat_disp_x", &chat_disp_x);
static IntAdjustable adj_chat_disp_y("chat_disp_y", &chat_disp_y);
static IntAdjustable adj_chat_player_name_spacing("chat_player_name_spacing", &chat_player_name_spacing);
static IntAdjustable adj_flip_stress("flip_stress", &flip_stress);
static IntAdjustable adj_register_stress("register_stress", &register_stress);
static IntAdjustable adj_force_only_battlefield("force_only_battlefield", &force_only_battlefield);
// Another three-byte colour, passed as an array like body_count_color.
static ColorAdjustable adj_mouse_chroma_key("mouse_chroma_key", mouse_chroma_key);
static IntAdjustable adj_mouse_blend_mode("mouse_blend_mode", &mouse_blend_mode);
static IntAdjustable adj_mouse_alpha("mouse_alpha", &mouse_alpha);
static IntAdjustable adj_mouse_intensity("mouse_intensity", &mouse_intensity);
