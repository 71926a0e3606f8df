// Tuning values of the game display; others of the same table are registered beside the code that reads them.
#include "core/adjust.h"
#include "ui/door.h"
#include "ui/frame_stats.h"
#include "ui/logicgfx.h"

// The start camera's tilt and distance (the level start reads them too).
int32_t camera_view_angle = 0;
float camera_z = 0.0f;

static IntAdjustable adj_door_advance("door_advance", &door_advance);
static IntAdjustable adj_door_dx("door_dx", &door_dx);
// The door's position and step are the door's own state while it runs.
[[maybe_unused]] static const bool door_run_state = (adj_door_advance.runState = adj_door_dx.runState = true);
static IntAdjustable adj_door_sleep("door_sleep", &door_sleep);
static IntAdjustable adj_camera_rot_angle("camera_rot_angle", &camera_rot_angle);
static IntAdjustable adj_camera_view_angle("camera_view_angle", &camera_view_angle);
static FloatAdjustable adj_camera_x("camera_x", &camera_x);
static FloatAdjustable adj_camera_y("camera_y", &camera_y);
static FloatAdjustable adj_camera_z("camera_z", &camera_z);
static IntAdjustable adj_hide_statistics("hide_statistics", &hide_statistics);
static IntAdjustable adj_stats_x("stats_x", &stats_x);
static IntAdjustable adj_stats_y("stats_y", &stats_y);
static IntAdjustable adj_show_counters("show_counters", &show_counters);
static IntAdjustable adj_counter_x("counter_x", &counter_x);
static IntAdjustable adj_counter_y("counter_y", &counter_y);
static IntAdjustable adj_hint_title_x("hint_title_x", &hint_title_x);
static IntAdjustable adj_hint_title_y("hint_title_y", &hint_title_y);
