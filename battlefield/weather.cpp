// Weather: the wind simulation and the registered rain, snow, storm and smoke settings.
#include "battlefield/weather.h"

#include <cmath>

#include "core/adjust.h"
#include "core/tables.h"

// Shared by the functions below: a step of 0 means no gust is running, so updateWind returns at
// once; startWindGustAt sets the step to 1, updateWind advances it, and endGust zeroes the vector,
// step and gust word together.
WindState gWind;

// All weather settings start at zero and take their values only through the adjustables bound to
// them below by name, so code reading them must cope with zero, as updateWind does for
// wind_update_speed.
int32_t enable_rain = 0;
float wind_rain_speed_diff = 0;
float rain_speed = 0;
int32_t num_drops = 0;
float rain_z_scale = 0;
float rain_init_z = 0;
int32_t rain_angle = 0;
float rain_speed_difference = 0;
int32_t rain_z_start = 0;
float rain_splash_level = 0;
int32_t rain_z_min = 0;
float rain_scale = 0;
float rain_dx_z_mult = 0;
float rain_gravity = 0;
float rain_env_infl = 0;
int32_t disable_storm = 0;
int32_t storm_recharge = 0;
int32_t wind_recharge = 0;
int32_t disable_wind = 0;
int32_t disable_smoke = 0;
int32_t smoke_recharge = 0;
int32_t rain_volume = 0;
int32_t rain_alpha = 0;
// The colour settings are three-byte arrays; their ColorAdjustables below get the array itself
// rather than its address.
uint8_t rain_color[3] = {0, 0, 0};
uint8_t rain_color_low[3] = {0, 0, 0};
float rain_splash_scale = 0;
float rain_water_splash_scale = 0;
float rain_splash_perspective = 0;
uint8_t rain_drop_color[3] = {0, 0, 0};
int32_t enable_snow = 0;
float snow_speed = 0;
int32_t num_snow_drops = 0;
float snow_z_scale = 0;
float snow_init_z = 0;
int32_t snow_angle = 0;
float snow_speed_difference = 0;
int32_t snow_z_start = 0;
float snow_env_min_z = 0;
int32_t snow_rot_speed = 0;
int32_t snow_scr_rot_speed = 0;
int32_t snow_rot_speed_diff = 0;
int32_t snow_z_min = 0;
float snow_scale = 0;
float snow_dx_z_mult = 0;
float snow_gravity = 0;
float snow_env_infl = 0;
int32_t snow_change_timeout = 0;
float snow_dist = 0;
float wind_speed_diff = 0;
uint8_t snow_color[3] = {0, 0, 0};
float snow_perspective = 0;
float snow_txt_rad = 0;
float snow_remove_dist = 0;
float wind_speed = 0;
int32_t wind_update_speed = 0;
int32_t wind_start_rotate = 0;
int32_t wind_angle_add = 0;
int32_t wind_volume = 0;
int32_t storm_timeout = 0;
float storm_light_x = 0;
float storm_light_y = 0;
float storm_light_z = 0;
uint8_t storm_light_color[3] = {0, 0, 0};
uint8_t storm_flash_color[3] = {0, 0, 0};
float storm_light_range = 0;
int32_t thunder_volume = 0;
int32_t storm_freq = 0;
float smoke_start_scale = 0;
int32_t smoke_alpha = 0;
float smoke_level = 0;
float smoke_scale_add = 0;
int32_t smoke_timeout = 0;
uint8_t smoke_color[3] = {0, 0, 0};
uint8_t smoke_pos[3] = {0, 0, 0};

// The rain block, in its registration order.
static IntAdjustable adj_enable_rain("enable_rain", &enable_rain);
static FloatAdjustable adj_wind_rain_speed_diff("wind_rain_speed_diff", &wind_rain_speed_diff);
static FloatAdjustable adj_rain_speed("rain_speed", &rain_speed);
static IntAdjustable adj_num_drops("num_drops", &num_drops);
static FloatAdjustable adj_rain_z_scale("rain_z_scale", &rain_z_scale);
static FloatAdjustable adj_rain_init_z("rain_init_z", &rain_init_z);
static IntAdjustable adj_rain_angle("rain_angle", &rain_angle);
static FloatAdjustable adj_rain_speed_difference("rain_speed_difference", &rain_speed_difference);
static IntAdjustable adj_rain_z_start("rain_z_start", &rain_z_start);
static FloatAdjustable adj_rain_splash_level("rain_splash_level", &rain_splash_level);
static IntAdjustable adj_rain_z_min("rain_z_min", &rain_z_min);
static FloatAdjustable adj_rain_scale("rain_scale", &rain_scale);
static FloatAdjustable adj_rain_dx_z_mult("rain_dx_z_mult", &rain_dx_z_mult);
static FloatAdjustable adj_rain_gravity("rain_gravity", &rain_gravity);
static FloatAdjustable adj_rain_env_infl("rain_env_infl", &rain_env_infl);
static IntAdjustable adj_disable_storm("disable_storm", &disable_storm);
static IntAdjustable adj_storm_recharge("storm_recharge", &storm_recharge);
static IntAdjustable adj_wind_recharge("wind_recharge", &wind_recharge);
static IntAdjustable adj_disable_wind("disable_wind", &disable_wind);
static IntAdjustable adj_disable_smoke("disable_smoke", &disable_smoke);
static IntAdjustable adj_smoke_recharge("smoke_recharge", &smoke_recharge);
static IntAdjustable adj_rain_volume("rain_volume", &rain_volume);
static IntAdjustable adj_rain_alpha("rain_alpha", &rain_alpha);
// The array decays to a pointer to its first byte, so the adjustable works on the same three bytes
// the renderers read.
static ColorAdjustable adj_rain_color("rain_color", rain_color);
static ColorAdjustable adj_rain_color_low("rain_color_low", rain_color_low);
static FloatAdjustable adj_rain_splash_scale("rain_splash_scale", &rain_splash_scale);
static FloatAdjustable adj_rain_water_splash_scale("rain_water_splash_scale", &rain_water_splash_scale);
static FloatAdjustable adj_rain_splash_perspective("rain_splash_perspective", &rain_splash_perspective);
static ColorAdjustable adj_rain_drop_color("rain_drop_color", rain_drop_color);
// The snow and wind block, in its registration order.
static IntAdjustable adj_enable_snow("enable_snow", &enable_snow);
static FloatAdjustable adj_snow_speed("snow_speed", &snow_speed);
static IntAdjustable adj_num_snow_drops("num_snow_drops", &num_snow_drops);
static FloatAdjustable adj_snow_z_scale("snow_z_scale", &snow_z_scale);
static FloatAdjustable adj_snow_init_z("snow_init_z", &snow_init_z);
static IntAdjustable adj_snow_angle("snow_angle", &snow_angle);
static FloatAdjustable adj_snow_speed_difference("snow_speed_difference", &snow_speed_difference);
static IntAdjustable adj_snow_z_start("snow_z_start", &snow_z_start);
static FloatAdjustable adj_snow_env_min_z("snow_env_min_z", &snow_env_min_z);
static IntAdjustable adj_snow_rot_speed("snow_rot_speed", &snow_rot_speed);
static IntAdjustable adj_snow_scr_rot_speed("snow_scr_rot_speed", &snow_scr_rot_speed);
static IntAdjustable adj_snow_rot_speed_diff("snow_rot_speed_diff", &snow_rot_speed_diff);
static IntAdjustable adj_snow_z_min("snow_z_min", &snow_z_min);
static FloatAdjustable adj_snow_scale("snow_scale", &snow_scale);
static FloatAdjustable adj_snow_dx_z_mult("snow_dx_z_mult", &snow_dx_z_mult);
static FloatAdjustable adj_snow_gravity("snow_gravity", &snow_gravity);
static FloatAdjustable adj_snow_env_infl("snow_env_infl", &snow_env_infl);
static IntAdjustable adj_snow_change_timeout("snow_change_timeout", &snow_change_timeout);
static FloatAdjustable adj_snow_dist("snow_dist", &snow_dist);
static FloatAdjustable adj_wind_speed_diff("wind_speed_diff", &wind_speed_diff);
static ColorAdjustable adj_snow_color("snow_color", snow_color);
static FloatAdjustable adj_snow_perspective("snow_perspective", &snow_perspective);
static FloatAdjustable adj_snow_txt_rad("snow_txt_rad", &snow_txt_rad);
static FloatAdjustable adj_snow_remove_dist("snow_remove_dist", &snow_remove_dist);
static FloatAdjustable adj_wind_speed("wind_speed", &wind_speed);
static IntAdjustable adj_wind_update_speed("wind_update_speed", &wind_update_speed);
static IntAdjustable adj_wind_start_rotate("wind_start_rotate", &wind_start_rotate);
static IntAdjustable adj_wind_angle_add("wind_angle_add", &wind_angle_add);
static IntAdjustable adj_wind_volume("wind_volume", &wind_volume);
// The storm and smoke block, in its registration order.
static IntAdjustable adj_storm_timeout("storm_timeout", &storm_timeout);
static FloatAdjustable adj_storm_light_x("storm_light_x", &storm_light_x);
static FloatAdjustable adj_storm_light_y("storm_light_y", &storm_light_y);
static FloatAdjustable adj_storm_light_z("storm_light_z", &storm_light_z);
static ColorAdjustable adj_storm_light_color("storm_light_color", storm_light_color);
static ColorAdjustable adj_storm_flash_color("storm_flash_color", storm_flash_color);
static FloatAdjustable adj_storm_light_range("storm_light_range", &storm_light_range);
static IntAdjustable adj_thunder_volume("thunder_volume", &thunder_volume);
static IntAdjustable adj_storm_freq("storm_freq", &storm_freq);
static FloatAdjustable adj_smoke_start_scale("smoke_start_scale", &smoke_start_scale);
static IntAdjustable adj_smoke_alpha("smoke_alpha", &smoke_alpha);
static FloatAdjustable adj_smoke_level("smoke_level", &smoke_level);
static FloatAdjustable adj_smoke_scale_add("smoke_scale_add", &smoke_scale_add);
static IntAdjustable adj_smoke_timeout("smoke_timeout", &smoke_timeout);
static ColorAdjustable adj_smoke_color("smoke_color", smoke_color);
static ColorAdjustable adj_smoke_pos("smoke_pos", smoke_pos);

namespace {
// The wind vector is zeroed here because updateWind stops calling setWindVector once the step is
// 0; without this the last gust force would stay in effect.
void endGust() {
  gWind.vector[0] = gWind.vector[1] = gWind.vector[2] = 0.0f;
  gWind.step = 0;
  gWind.gustWord = 0;
}
}  // namespace

// Neither ticks nor the vector is reset, so a new gust keeps the tick phase of the last one and
// blows with the old vector until the first updateWind call sets a new one.
void startWindGustAt(uint8_t direction, int32_t turn) {
  gWind.step = 1;
  gWind.direction = direction;
  gWind.turn = turn;
}

// The gust strength follows the step through the sine table: s = 1 - gSinTable[step & 255], force
// = s³ · wind_speed. For example, an entry of 0.5 gives s = 0.5 and force = 0.125 · wind_speed, so
// with wind_speed 1 the gust goes on (0.125 ≥ 0.05), while with wind_speed 0.2 it would end
// (0.025).
void updateWind() {
  if (gWind.step == 0) return;
  const float s = 1.0f - gSinTable[gWind.step & 255];
  const float force = s * s * s * wind_speed;
  if (force >= 0.05f) {
    setWindVector(force);
    // Turning starts only once the step passes wind_start_rotate; the uint8_t cast wraps the
    // direction, so 250 plus a turn of 10 gives 4.
    if (gWind.step > wind_start_rotate) gWind.direction = static_cast<uint8_t>(gWind.direction + gWind.turn);
    // The clamp keeps the modulo below from dividing by zero when the setting is 0 or negative,
    // and it writes the corrected value back into the shared setting.
    if (wind_update_speed < 1) wind_update_speed = 1;
    // The step goes up once every wind_update_speed ticks; with a speed of 3, only ticks that are
    // multiples of 3 advance it. Since the gust ends when the step passes 63, it lasts about 63 ·
    // wind_update_speed ticks at most, unless the force drops below 0.05 first.
    if (gWind.ticks % wind_update_speed == 0) ++gWind.step;
    if (gWind.step > 63) endGust();
  } else {
    // A force under 0.05 ends the gust on the spot, which covers a wind_speed of zero or below,
    // and also a table entry near 1.
    endGust();
  }
  // Particles a gust carried out of the view come back into it (also when it has just ended).
  if (force >= 0.05f) transformWeatherParticles(0);
  // Ticks are counted only while a gust runs, since the early return skips this line, and they are
  // never reset, so the modulo phase carries over from one gust to the next.
  ++gWind.ticks;
}

