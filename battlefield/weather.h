// Weather: the wind gusts of the logic frame and the rain, snow, storm and smoke settings all builds keep.
#pragma once
#include <cstdint>

// The wind of the current gust; step 0 means no gust.
struct WindState {
  int32_t gustStep = 0;
  uint8_t angle = 0;
  int32_t angleStep = 0;
  int32_t ticks = 0;
  float vector[2] = {0.0f, 0.0f};  // force x sine, force x cosine of the angle
  int32_t gustWord = 0;
};
extern WindState gWind;

// The logic frame's weather: each runs updateWind once (rain not while the shop screen is open).
void updateRain();
void updateSnow();
void updateWind();
// Starts a gust at full wind_speed from the given angle (the hardware builds' weather does this).
void startWindGust(uint8_t angle, int32_t angleStep);
// The display frame's weather: particles are drawn only by the hardware builds.
void drawRain();
void drawSnow();
void transformWeatherParticles(int frame);

extern int32_t enable_rain;
extern float wind_rain_speed_diff;
extern float rain_speed;
extern int32_t num_drops;
extern float rain_z_scale;
extern float rain_init_z;
extern int32_t rain_angle;
extern float rain_speed_difference;
extern int32_t rain_z_start;
extern float rain_splash_level;
extern int32_t rain_z_min;
extern float rain_scale;
extern float rain_dx_z_mult;
extern float rain_gravity;
extern float rain_env_infl;
extern int32_t disable_storm;
extern int32_t storm_recharge;
extern int32_t wind_recharge;
extern int32_t disable_wind;
extern int32_t disable_smoke;
extern int32_t smoke_recharge;
extern int32_t rain_volume;
extern int32_t rain_alpha;
extern uint8_t rain_color[3];
extern uint8_t rain_color_low[3];
extern float rain_splash_scale;
extern float rain_water_splash_scale;
extern float rain_splash_perspective;
extern uint8_t rain_drop_color[3];
extern int32_t enable_snow;
extern float snow_speed;
extern int32_t num_snow_drops;
extern float snow_z_scale;
extern float snow_init_z;
extern int32_t snow_angle;
extern float snow_speed_difference;
extern int32_t snow_z_start;
extern float snow_env_min_z;
extern int32_t snow_rot_speed;
extern int32_t snow_scr_rot_speed;
extern int32_t snow_rot_speed_diff;
extern int32_t snow_z_min;
extern float snow_scale;
extern float snow_dx_z_mult;
extern float snow_gravity;
extern float snow_env_infl;
extern int32_t snow_change_timeout;
extern float snow_dist;
extern float wind_speed_diff;
extern uint8_t snow_color[3];
extern float snow_perspective;
extern float snow_txt_rad;
extern float snow_remove_dist;
extern float wind_speed;
extern int32_t wind_update_speed;
extern int32_t wind_start_rotate;
extern int32_t wind_angle_add;
extern int32_t wind_volume;
extern int32_t storm_timeout;
extern float storm_light_x;
extern float storm_light_y;
extern float storm_light_z;
extern uint8_t storm_light_color[3];
extern uint8_t storm_flash_color[3];
extern float storm_light_range;
extern int32_t thunder_volume;
extern int32_t storm_freq;
extern float smoke_start_scale;
extern int32_t smoke_alpha;
extern float smoke_level;
extern float smoke_scale_add;
extern int32_t smoke_timeout;
extern uint8_t smoke_color[3];
extern uint8_t smoke_pos[3];
