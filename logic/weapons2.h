// Beam and pulse weapons: laser bolts and beams, pulses, erasers, tornadoes, the buzzer beam, force-field
// links and infector shots. Every robot they refer to is held by id and looked up before use.
#pragma once
#include <cstdint>

#include "logic/rockets.h"
#include "logic/weapon_line.h"
#include "robots/free_object.h"

class Robot;
class FireTrail;
class SmokeTrail;

// --- Lasers ---
extern RocketParams laser_rocket;
extern float laser_displacement, laser_spread, laser_level, laser_slope, laser_width, laser_len;
extern float laser_decay_start, laser_final_alpha;
extern int32_t laser_delay1, laser_delay2, hide_laser;
extern uint8_t laser_flash_color[3];
extern float long_laser_displacement, long_laser_spread, long_laser_level, long_laser_target_level;
extern int32_t long_laser_duration, long_laser_hurt_every, long_laser_timeout, long_laser_smoke_delay;
extern float long_laser_light_level, long_laser_light_range, long_laser_start_len, long_laser_len_add;
extern uint8_t long_laser_light_color[3];
extern int32_t long_laser_start_smoke_alpha, long_laser_smoke_alpha_add, long_laser_smoke_alpha_subtract,
    long_laser_max_smoke_alpha;

// A short bright bolt: three flight sub-steps per frame.
class Laser : public Rocket {
 public:
  Laser(Robot* owner, int player, const float start[3], int heading, const float target[3]);
  ~Laser() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void FlyStep() override;
  void StartLight() override;
  void StartSound() override;
  void MoveSound(const float point[3]) override;
  // Brightness 0..255 from the share of the flight done.
  int Brightness() const;
  uint32_t glowColour = 0;
  int32_t flightFrames = 0;
};

// The bolt quad's corners in drawing coordinates: rear and front end, each at both sides of the heading,
// the ends tilted by laser_slope times the flight's vertical over horizontal speed.
void laserBoltCorners(const Laser& bolt, float q[4][3]);

// Holds a bolt and launches it after a delay.
class LaserLaunch : public FreeObject {
 public:
  LaserLaunch(Laser* shot, int delay, bool boostered);
  ~LaserLaunch() override;
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;
  Laser* shot;
  int32_t delay;
  uint8_t boostered;
};

// The boostered laser: a beam from the gun to the target that grows, hurts every few frames and smokes.
class LongLaser : public FreeObject {
 public:
  LongLaser(Robot* owner, const float target[3], int side);
  ~LongLaser() override;
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;
  // The gun point of the beam from the owner's place (false when the owner is gone).
  bool GunPoint(float out[3]) const;
  uint32_t ownerId;
  float target[3];
  int32_t smokeTimeout, smokeDelay, side;
  float length;
  int32_t smokeAlpha;
  int32_t gunLight = -1, targetLight = -1;
  int32_t hurtCounter = 1;
};

void fireLaser(Robot* robot, const float target[3], bool boostered);
void fireLongLasers(Robot* robot, const float target[3]);

// --- Pulse gun ---
extern RocketParams pulsar_rocket;
extern float pulsar_level, pulsar_decay_start, pulsar_final_alpha, pulsar_max_size, pulsar_size_mult,
    pulsar_flash_displacement;
extern int32_t hide_pulsar, log_pulsar;
extern uint8_t pulsar_flash_color[3];

// A level-flying piercing pulse that flies on until an obstacle, the terrain, a base or the border.
class Pulsar : public Rocket {
 public:
  Pulsar(Robot* owner, int player, const float start[3], int heading, const float target[3], int playsSound);
  ~Pulsar() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void FlyStep() override;
  void InitFlight() override;
  void StartLight() override;
  void StartSound() override;
  void MoveSound(const float point[3]) override;
  uint32_t glowColour = 0;
  int32_t flightFrames = 0;
  int32_t playsSound;
};

void firePulsar(Robot* robot, const float target[3], bool boostered);

// --- Eraser ---
extern RocketParams eraser;
extern int32_t eraser_start_speed, eraser_speed_increase, eraser_trail_len;
extern float eraser_small_threshold, eraser_small_scale, eraser_amplitude, eraser_amplitude2, eraser_vert_amplitude;

// One of three comets flying together to one point: an arc over the line and two weaves beside it.
class Eraser : public Rocket {
 public:
  Eraser(Robot* owner, int player, const float start[3], int heading, const float target[3], int kind);
  ~Eraser() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void FlyStep() override;
  void InitFlight() override;
  void StartLight() override;
  void StartSound() override;
  void MoveEffects(const float point[3]) override;
  void MoveSound(const float point[3]) override;
  void StopEffects() override;
  int32_t kind;
  float aim[2];
  float origin[3];
  float aimZ;
  float pathLength;
  float progress = 0.0f;
  int32_t glowKind = 17;
  SmokeTrail* ribbon = nullptr;
};

void fireEraser(Robot* owner, int player, const float start[3], int heading, const float target[3], bool boostered);
// The comet's body in its grey (colour 0xAARRGGBB), drawn by the build (each defines it): the engine's
// builds in the glow look, the Direct3D-style build added to the frame without depth writes.
void drawEraserCometModel(Animat* comet, float x, float y, float z, int angle, uint32_t colour);
void drawEraserCometEngine(Animat* comet, float x, float y, float z, int angle, uint32_t colour);
// The comet's light in every build: all 18 entries the grey of its colour's low byte.
void eraserCometLight(uint32_t colour, uint8_t light[18]);
// Before the trail, also when the eraser has none: the Direct3D-style build switches the additive blend on
// and depth writes off; the other builds blend by the state word.
void beginEraserTrail();
// The eraser's drawing ends here also when it has no trail: the Direct3D-style build turns the blend off
// and depth writes back on, which its glow sprite left added and off; the other builds have nothing to end.
void endEraserDraw();

extern float eraser_glow_size;
extern int32_t eraser_glow_alpha;

// --- Tornado ---
extern RocketParams tornado_params;
extern float tornado_start_scale, tornado_scale_add, whirl_radius, tornado_light_range;
extern int32_t whirl_speed, tornado_rotate_speed, tornado_intensity;

// A whirlwind running along the ground that picks up the first enemy it reaches and drops it again.
class Tornado : public Rocket {
 public:
  Tornado(Robot* owner, int player, const float start[3], int heading, const float target[3]);
  ~Tornado() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void PostUpdate() override;
  void HitTheGround(float point[3]) override;
  void HitTheObstacle(float point[3]) override;
  void HitTheRobot(Robot* robot) override;
  void FlyStep() override;
  void InitFlight() override;
  void StartLight() override;
  void StartSound() override;
  void MoveEffects(const float point[3]) override;
  void MoveSound(const float point[3]) override;
  void dropCarriedRobot();
  uint32_t glowColour = 0;
  uint32_t carriedId = 0;
  float scale;
  uint32_t chasedId = 0;
  float origin[3];
  int32_t whirl = 0;
  int32_t spin = 0;
};

void fireTornado(Robot* owner, int player, const float start[3], int heading, const float target[3], bool boostered);
void fireTornadoAtRobot(Robot* owner, int player, const float start[3], int heading, Robot* target, bool boostered);
// Ground height under a tornado: water and acid count as 0.
float tornadoGroundHeight(float x, float y);
// The grid cell a tornado at (x, y) stands in: the rounded point's, round(x) / 200 and round(y) / 200.
void tornadoCell(float x, float y, int* cx, int* cy);

// --- Buzzer beam ---
extern float buzzer_damage, buzzer_water_damage;
constexpr int BUZZER_QUEUE_SIZE = 2048;

// The crackling beam from the shooter to a ground point; damages the line and spreads through water.
class BuzzerBeam : public FreeObject {
 public:
  BuzzerBeam(Robot* shooter, const float target[4]);
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;
  uint32_t shooterId;
  float targetPoint[4];
  uint8_t targetKind = 1;
  int32_t timeout;
  int32_t frameCount = 0;
  int32_t visible = 0;
};

void fireBuzzer(Robot* shooter, const float target[4]);
// The sine step of the buzzer beam's alpha flicker: (frame shifted left by shift) mod 256. A shift of 8 or
// more leaves nothing in the low byte (a steady alpha); so does a negative one, which has no left shift.
int buzzerFlashStep(int frame, int shift);
// Floods the water the hit robot stands in; every robot standing in it takes the water damage.
void spreadWaterDamage(Robot* shooter, Robot* hit);
// Entries refused by a full flood queue since the start (the log says so too).
extern int32_t gBuzzerQueueRefused;

// --- Force field ---
extern float force_field_base_damage, force_field_light_range, force_field_light_level, force_field_level,
    force_field_displacement;
extern int32_t force_field_timeout, force_field_initial_power;
extern uint8_t force_field_light_color[3];

// The band between two linked force-field robots.
class ForceField : public FreeObject {
 public:
  ForceField(Robot* aorg, Robot* artarget);
  ~ForceField() override;
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;
  uint32_t aorgId, artargetId;
  int32_t timeout;
  int32_t orgLight = -1, targetLight = -1;
  SoundHandle sound{};
};

ForceField* activateForceField(Robot* aorg, Robot* artarget);
// Damage per frame of a link between robots d apart.
int forceFieldPower(float d);
void damageForceFieldLine(int owner, int power, float x1, float y1, float x2, float y2);

// --- Infector ---
extern RocketParams infector_params;
extern int32_t infector_main_base_damage, infector_radius;
extern uint8_t infector_color[3];
constexpr int INFECTOR_MAX_TRAILS = 5;

// A slow glowing shot whose bodies circle its line of flight; it infects the first enemy it nears.
class Infector : public FreeObject {
 public:
  Infector(int owner, const float start[4], const float aim[4], int boostered);
  ~Infector() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void DrawGround() override {}
  void UpdatePos() override;
  int32_t owner;
  int32_t boostered;
  float pos[4];
  int32_t heading;
  float dir[2];
  float up[3] = {0.0f, 0.0f, 1.0f};
  float side[3];
  float speed;
  float vz;
  int32_t trailCount;
  FireTrail* trails[INFECTOR_MAX_TRAILS] = {};
  float trailPoints[INFECTOR_MAX_TRAILS][3] = {};
  int32_t phase = 0;
  int32_t spin = 14;
  int32_t trailStep;
  SoundHandle sound{};
  int32_t light = -1;
};

// The infector's bodies at its trail heads in its colour, drawn by the build (each defines it): the
// engine's builds lit flat in the colour, the Direct3D-style build untextured and solid.
void drawInfectorBodyModel(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]);
void drawInfectorBodyEngine(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]);

void fireInfector1(int owner, const float start[4], int heading, const float aim[4], uint8_t boostered);
void fireInfector2(int owner, const float start[4], int heading, const float aim[4], uint8_t boostered);

// --- Shared ---
// The turret direction of a robot: body heading plus head turn, 256 steps.
int turretAngle(const Robot* robot);
// The 256-step direction from one point to another, rounded (ties to even), 0..255.
int direction256(float fromX, float fromY, float toX, float toY);

