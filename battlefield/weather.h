// Weather: the wind gusts of the logic frame and the rain, snow, storm and smoke settings all builds keep.
#pragma once
#include <cstdint>

// The wind of the current gust; step 0 means no gust.
struct WindState {
  int32_t step = 0;       // 1..63 while a gust runs
  uint8_t direction = 0;  // 256 steps a turn
  int32_t turn = 0;       // added to direction on each tick once the gust has turned
  int32_t ticks = 0;      // updateWind calls of running gusts
  float vector[3] = {0.0f, 0.0f, 0.0f};  // the gust's push per logic frame (see setWindVector); z stays 0
  int32_t gustWord = 0;
};
extern WindState gWind;

// The logic frame's weather, each build's own: the rain and snow ticks (rain not while the shop screen is
// open). The hardware builds run the weather below (hardwareRainTick and the rest), each tick ending with
// one wind tick while its weather is on and filled; the software build shows none, its ticks only run the
// wind, which nothing there starts.
void updateRain();
void updateSnow();
void updateWind();
// Sets gWind.vector for a gust of this force at gWind.direction. Each build's own: the software build keeps
// its pair (force x sine, force x cosine); the hardware builds blow along (cosine, sine), the direction
// their weather's particles are drawn for.
void setWindVector(float force);
// Starts a gust at full wind_speed from the given direction, veering by turn.
void startWindGustAt(uint8_t direction, int32_t turn);
// The snow tick's gust: a random direction and veer, and the wind sound; nothing while a gust runs.
void startWindGust();
// The display frame's weather, each build's own: the hardware builds draw it through their renderer
// (renderRainDrops, renderSnowFlakes), whose splash walk ages the splashes once per drawn frame; the
// software build's are empty.
void drawRain();
void drawSnow();
// Places again the particles that have left the view (the display frame, when the camera moved, and the
// wind's tick); empty in the software build.
void transformWeatherParticles(int frame);

// The hardware builds' weather behind those entry points: the rain tick with its storms and smoke, the
// snow tick with its gusts, the drawing, and the recycling. The first frame
// drawn with rain or snow on fills its pool; the ticks do nothing before that.
void hardwareRainTick();
void hardwareSnowTick();
void hardwareDrawRain();
void hardwareDrawSnow();
void hardwareRecycleParticles();

// One particle of the shared pool: a rain drop or a snow flake. z grows downwards; the ground is z = 0.
struct WeatherParticle {
  float x, y, z;
  float vx, vy, vz;
  int8_t wobbleStep;
  uint8_t driftTimer;
  uint8_t driftDir;
  uint8_t sinkIndex;
  uint8_t phase;
  uint8_t newDrop;  // rain: placed this frame (no previous position); snow: the flake's picture 0..3
  uint8_t wobbleIndex;
};
constexpr int WEATHER_POOL_SIZE = 1024;
extern WeatherParticle gWeatherParticles[WEATHER_POOL_SIZE];

struct RainSplash {
  float x, y, z;
  uint8_t age;  // drawn frames, 0..8
  uint8_t onWater;
};
constexpr int SPLASH_RING_SIZE = 1024;
extern RainSplash gRainSplashes[SPLASH_RING_SIZE];
extern int32_t gSplashHead, gSplashTail;
// The splash walk of each build's drawing ages every splash it passes by one drawn frame, drawn or not; one
// that reaches 8 moves *tail on by one entry (the walk stores the tail in gSplashTail after it ends).
void ageRainSplash(RainSplash& splash, int32_t* tail);

extern float gWeatherPush[256][3];
extern float gWeatherCenter[2];
extern float gFallDirection[3];
extern int32_t gRainReady, gSnowReady, gRainSoundOn;
extern int32_t gStormCountdown, gSmokeCountdown, gWindCountdown;
// Texture slots of the splash animation and the flake pictures (-1 until loaded).
extern int32_t rainTextureNo, snowTextureNo;

// Per build: the hardware builds set up the push table, their vertex buffers and the fall direction
// (setUpWeatherQuads); the software build, which shows no weather, does nothing.
void initWeatherQuads();
// The push table, the build's vertex buffers and the fall direction; sets gWeatherQuadsReady.
void setUpWeatherQuads();
// Each build's part of initWeatherQuads: the Direct3D-style build's vertex template and index lists; the
// other builds keep none (the Glide-style build writes whole records as it draws).
void initWeatherVertexBuffers();
// Per build: the first rain fill's buffers (the Glide-style build clears its drop records), then
// gRainBuffersReady and initWeatherQuads.
void initRainBuffers();
extern int32_t gWeatherQuadsReady, gRainBuffersReady;
void updateWeatherCenter();
// The first fills of the pool (the first frame drawn with the weather on runs them).
void spawnRainDrops();
void spawnSnowFlakes();
// How many particles rain and snow use: the adjustable capped at the pool (stored back); 0 or less gives
// none (only a fill raises it to 1 first).
int rainDropCount();
int snowFlakeCount();
// Loads the weather textures into the next free slots when they are not loaded.
void loadWeatherTextures();
// A hash of the whole weather state (pool, splashes, timers, wind, live storm objects), for comparing runs.
uint32_t weatherStateChecksum();
// Back to the start of a program run (the pool, the timers, the wind). The weather's random numbers come
// from the cosmetic generator (cosmeticRand), which start-up seeds; this leaves it alone.
void resetWeather();

// Drawing of each build (empty where a build shows no weather).
void renderRainDrops();
void renderSnowFlakes();
// Adds the flash colour (0x00RRGGBB) to the ground light of the frame (gGroundFlash); the software build,
// which draws no weather, leaves the ground as it is.
void brightenVisibleGround(uint32_t color);

// Storm flashes and smoke clouds (free objects of the world; logic/storm.cpp).
void startStorm();
void startSmoke();
// At most this many flashes live at once, so flashes never take every dynamic light.
constexpr int MAX_STORM_FLASHES = 4;
int liveStormFlashes();
int liveStormSmokes();
// The nuke-cloud model of the effects that a smoke cloud is drawn with: loaded once (again after the
// model registry was emptied); null while not loaded.
class Animat;
bool loadNukeCloudModel();
Animat* nukeCloudModel();
// Each build's drawing of a smoke cloud at a world point, tinted by smoke_color at strength alpha (3..256).
void drawStormSmoke(float x, float y, float z, float scale, int alpha);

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
