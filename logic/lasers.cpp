// Lasers: bolts launched one after another from the two barrels, and the boostered beam that holds on
// the target, hurting whatever stands nearest it every few frames.
#include <algorithm>
#include <cmath>

#include "logic/area_common.h"
#include "logic/weapons2.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/startup.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/base_services.h"
#include "logic/beam_graphics.h"
#include "logic/effect_draw.h"
#include "render/render.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "logic/effect_look.h"

// Fires a robot's laser in one of two forms. An ordinary shot makes two Laser bolts, one from each
// side of the turret. Each bolt sits in a LaserLaunch that holds it back for its own delay and
// then hands it to Rocket::Launch. The bolt flies as a rocket with the laser_rocket parameters and
// is drawn as a flat quad that fades near the end of its flight. A boostered shot makes two
// LongLaser beams instead: each grows from the gun towards a fixed target point, hurts the nearest
// enemy there every long_laser_hurt_every updates and puffs smoke at it. Every shape, timing and
// colour comes from the tunable globals below.
RocketParams laser_rocket;
float laser_displacement = 0, laser_spread = 0, laser_level = 0, laser_slope = 0, laser_width = 0, laser_len = 0;
float laser_decay_start = 0, laser_final_alpha = 0;
int32_t laser_delay1 = 0, laser_delay2 = 0, hide_laser = 0;
uint8_t laser_flash_color[3] = {0, 0, 0};
float long_laser_displacement = 0, long_laser_spread = 0, long_laser_level = 0, long_laser_target_level = 0;
int32_t long_laser_duration = 0, long_laser_hurt_every = 0, long_laser_timeout = 0, long_laser_smoke_delay = 0;
float long_laser_light_level = 0, long_laser_light_range = 0, long_laser_start_len = 0, long_laser_len_add = 0;
uint8_t long_laser_light_color[3] = {0, 0, 0};
int32_t long_laser_start_smoke_alpha = 0, long_laser_smoke_alpha_add = 0, long_laser_smoke_alpha_subtract = 0,
        long_laser_max_smoke_alpha = 0;
int32_t laser_light_alpha = 0, long_laser_light_alpha = 0, no_laser_lights = 0;

// Each adjustable ties a tunable's name to the global it writes; the numeric globals above start
// at zero until a value is set under that name.
static RocketParamsAdjustable adj_laser_rocket("laser_rocket", &laser_rocket);
static FloatAdjustable adj_laser_displacement("laser_displacement", &laser_displacement);
static FloatAdjustable adj_laser_spread("laser_spread", &laser_spread);
static FloatAdjustable adj_laser_level("laser_level", &laser_level);
static IntAdjustable adj_laser_delay1("laser_delay1", &laser_delay1);
static IntAdjustable adj_laser_delay2("laser_delay2", &laser_delay2);
static ColorAdjustable adj_laser_flash_color("laser_flash_color", laser_flash_color);
static FloatAdjustable adj_laser_slope("laser_slope", &laser_slope);
static FloatAdjustable adj_laser_width("laser_width", &laser_width);
static FloatAdjustable adj_laser_len("laser_len", &laser_len);
static IntAdjustable adj_hide_laser("hide_laser", &hide_laser);
static FloatAdjustable adj_laser_decay_start("laser_decay_start", &laser_decay_start);
static FloatAdjustable adj_laser_final_alpha("laser_final_alpha", &laser_final_alpha);
static FloatAdjustable adj_long_laser_displacement("long_laser_displacement", &long_laser_displacement);
static FloatAdjustable adj_long_laser_spread("long_laser_spread", &long_laser_spread);
static FloatAdjustable adj_long_laser_level("long_laser_level", &long_laser_level);
static FloatAdjustable adj_long_laser_target_level("long_laser_target_level", &long_laser_target_level);
static IntAdjustable adj_long_laser_duration("long_laser_duration", &long_laser_duration);
static IntAdjustable adj_long_laser_hurt_every("long_laser_hurt_every", &long_laser_hurt_every);
static FloatAdjustable adj_long_laser_light_level("long_laser_light_level", &long_laser_light_level);
static FloatAdjustable adj_long_laser_light_range("long_laser_light_range", &long_laser_light_range);
static ColorAdjustable adj_long_laser_light_color("long_laser_light_color", long_laser_light_color);
static FloatAdjustable adj_long_laser_start_len("long_laser_start_len", &long_laser_start_len);
static FloatAdjustable adj_long_laser_len_add("long_laser_len_add", &long_laser_len_add);
static IntAdjustable adj_long_laser_timeout("long_laser_timeout", &long_laser_timeout);
static IntAdjustable adj_long_laser_start_smoke_alpha("long_laser_start_smoke_alpha", &long_laser_start_smoke_alpha);
static IntAdjustable adj_long_laser_smoke_alpha_add("long_laser_smoke_alpha_add", &long_laser_smoke_alpha_add);
static IntAdjustable adj_long_laser_smoke_alpha_subtract("long_laser_smoke_alpha_subtract",
                                                         &long_laser_smoke_alpha_subtract);
static IntAdjustable adj_long_laser_max_smoke_alpha("long_laser_max_smoke_alpha", &long_laser_max_smoke_alpha);
static IntAdjustable adj_long_laser_smoke_delay("long_laser_smoke_delay", &long_laser_smoke_delay);
static IntAdjustable adj_laser_light_alpha("laser_light_alpha", &laser_light_alpha);
static IntAdjustable adj_long_laser_light_alpha("long_laser_light_alpha", &long_laser_light_alpha);
static IntAdjustable adj_no_laser_lights("no_laser_lights", &no_laser_lights);

// Adds the head's turn to the body heading when there is a head, and masks the sum into the
// 256-step circle: heading 250 with a head turn of 10 gives 260 & 255 = 4.
int turretAngle(const Robot* r) { return (r->heading + (r->head ? r->head->head_turn : 0)) & 255; }

// Rounds the angle from (fx, fy) to (tx, ty) into the same 256 steps. atan2 gives -π..π, and times
// 128/π that becomes -128..128; the mask folds negatives round. So a target straight along -y
// gives -64, then 192, and one straight along -x gives 128 from either sign.
int direction256(float fx, float fy, float tx, float ty) {
  const double a = std::atan2(static_cast<double>(ty - fy), static_cast<double>(tx - fx));
  return static_cast<int>(std::nearbyint(a * 128.0 / M_PI)) & 255;
}

// --- The bolt ---

Laser::Laser(Robot* owner, int player, const float start[3], int heading, const float target[3])
    : Rocket(owner, player, start, heading, target) {
  stepsPerUpdate = 3;
  // The bolt flies with the shared laser_rocket parameters, whose fp is also what the boostered
  // beam deals per hit.
  params = &laser_rocket;
  // Adds 50 to the height the base constructor left, on top of the head_height plus laser_level
  // that fireLaser chose.
  pos[2] += 50.0f;
}

Laser::~Laser() { Rocket::StopEffects(); }

void Laser::FlyStep() {
  // Counts the frame before the base step moves the bolt.
  ++flightFrames;
  Rocket::FlyStep();
}

void Laser::StartLight() {
  Rocket::StartLight();
  // A negative slot means the base found no free light; the bolt then has only its glow colour,
  // which holds the same 64, 64, 255 blue.
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    l.r = 64.0f;
    l.g = 64.0f;
    l.b = 255.0f;
  }
  glowColour = 0x4040FF;
}

void Laser::StartSound() {
  // The sound position flips the height's sign, as the drawing does in laserBoltCorners.
  const float p[3] = {pos[0], pos[1], -pos[2]};
  soundHandle = playSampleAt(4, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}

void Laser::MoveSound(const float p[3]) { moveChannel(soundHandle, p); }

int Laser::Brightness() const {
  // The share of the flight already covered; a bolt with no flight distance counts as at its end.
  const float f = flightDistance > 0.0f ? travelled / flightDistance : 1.0f;
  if (f < laser_decay_start) return 255;
  // A decay that starts right at the end of the flight would divide by zero: no fade then.
  const float span = 1.0f - laser_decay_start;
  if (span == 0.0f) return 255;
  // Falls in a straight line from 255 at laser_decay_start to laser_final_alpha at the end. With a
  // start of 0.5, a final alpha of 55 and three quarters flown, 255 - 200 * 0.25 / 0.5 = 155. The
  // clamp keeps the result a byte even when the share passes 1.
  const float b = 255.0f - (255.0f - laser_final_alpha) * (f - laser_decay_start) / span;
  return static_cast<int>(std::min(std::max(b, 0.0f), 255.0f));
}

// Writes the quad as four corners taken in turn round its edge: 2 * laser_len long along the
// heading, 2 * laser_width wide across it, centred on the bolt. With a table cosine of 1 and sine
// of 0, a length of 30 and a width of 4 give (x-30, y-4), (x+30, y-4), (x+30, y+4), (x-30, y+4).
void laserBoltCorners(const Laser& bolt, float q[4][3]) {
  const int h = bolt.heading & 255;
  const float c = gCosTable[h], s = gSinTable[h];
  // The tilt is the bolt's climb per unit of ground travel, scaled by laser_slope; a bolt with no
  // horizontal speed is drawn flat instead of dividing by zero.
  const float D = bolt.hSpeed != 0.0f ? laser_slope * bolt.vSpeed / bolt.hSpeed : 0.0f;
  const float x = bolt.pos[0], y = bolt.pos[1], z = -bolt.pos[2];
  // Drawing z grows downwards while the bolt's own height grows upwards (its flight lowers pos[2] by
  // vSpeed): the rear end is lowered and the front end raised by D in drawing z, so a descending bolt
  // points down along its path.
  const float rear[2] = {x - laser_len * c, y - laser_len * s}, front[2] = {x + laser_len * c, y + laser_len * s};
  // The width vector is the heading turned a quarter circle, (-s, c).
  const float wx = -laser_width * s, wy = laser_width * c;
  const float corners[4][3] = {{rear[0] - wx, rear[1] - wy, z - D},
                               {front[0] - wx, front[1] - wy, z + D},
                               {front[0] + wx, front[1] + wy, z + D},
                               {rear[0] + wx, rear[1] + wy, z - D}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) q[i][k] = corners[i][k];
}

void Laser::Draw() {
  // A nonzero hide_laser leaves bolts undrawn while their flight goes on.
  if (hide_laser) return;
  const uint32_t b = static_cast<uint32_t>(Brightness());
  float q[4][3];
  laserBoltCorners(*this, q);
  const uint32_t savedState = gRenderState;
  // Brightness stays within 0..255, so b * 0x010101 copies it into the three colour bytes without
  // carrying: 155 gives 0xFF9B9B9B.
  drawLaserQuad(q, 0xFF000000u | b * 0x010101u);
  // The bolt's grey stays set after it and the state word is put back as the caller had it; the hardware
  // builds end it opaque and white.
  if (weaponDrawsEndTheirBlend()) gConstantColor = 0xFFFFFFFFu;
  else gRenderState = savedState;
  endWhiteEffect();
}

// Puts a flash spot at the bolt's ground position in laser_flash_color.
void Laser::AddLights(int*) { drawLightSpot(pos[0], pos[1], packRgb(laser_flash_color)); }

// --- The launcher ---

LaserLaunch::LaserLaunch(Laser* s, int d, bool b) : shot(s), delay(d), boostered(b ? 1 : 0) {}

// The launcher owns its bolt until it hands it on; after the launch shot is null, so only a bolt
// that never launched is deleted here.
LaserLaunch::~LaserLaunch() { delete shot; }

// Waits delay updates and ends itself on the next: with a delay of 3 the first three updates only
// count down and the fourth launches. Once deleteCountdown is set the launcher goes either way. A
// bolt already marked for deletion is not launched; the destructor frees it instead.
void LaserLaunch::UpdatePos() {
  if (!shot) return;
  if (delay >= 1) {
    --delay;
    return;
  }
  deleteCountdown = 1;
  if (shot->deleteCountdown < 0) {
    Laser* s = shot;
    // Cleared before Rocket::Launch takes the bolt, so the launcher no longer deletes it once it
    // is handed on.
    shot = nullptr;
    Rocket::Launch(s, boostered != 0);
  }
}

void LaserLaunch::PostUpdate() {
  if (!shot) return;
  // The bolt's own post-update forgets an owner that is to be removed.
  shot->PostUpdate();
  // A non-negative deleteCountdown on the bolt is read as its being marked. The launcher then
  // marks itself too, so the bolt is freed with it and never flies.
  if (shot->deleteCountdown >= 0) deleteCountdown = 1;
}

void fireLaser(Robot* robot, const float target[3], bool boostered) {
  if (boostered) {
    fireLongLasers(robot, target);
    return;
  }
  const int a = turretAngle(robot);
  // Both start points sit laser_displacement ahead along the turret angle and laser_spread to
  // either side, along the angle a quarter turn (64 steps) round.
  const float ax = laser_displacement * gCosTable[a], ay = laser_displacement * gSinTable[a];
  const float sx = laser_spread * gCosTable[(a + 64) & 255], sy = laser_spread * gSinTable[(a + 64) & 255];
  const float z = robot->head_height + laser_level;
  const float s1[3] = {robot->pos[0] + ax + sx, robot->pos[1] + ay + sy, z};
  const float s2[3] = {robot->pos[0] + ax - sx, robot->pos[1] + ay - sy, z};
  // Each bolt gets its own launcher delay, laser_delay1 or laser_delay2, which lets the two
  // barrels fire one after another.
  addFreeObject(new LaserLaunch(new Laser(robot, robot->owner, s1, a, target), laser_delay1, false));
  addFreeObject(new LaserLaunch(new Laser(robot, robot->owner, s2, a, target), laser_delay2, false));
}

// --- The boostered beam ---

namespace {
// Takes a free dynamic light at the point in the beam's colour and range, with inner2 always
// 0.5625 of range2. Returns -1 when allocLight has none, which freeLight accepts.
int32_t beamLight(float x, float y, float z) {
  const int32_t slot = allocLight();
  if (slot < 0) return -1;
  DynamicLight& l = gDynamicLights[slot];
  l.x = x;
  l.y = y;
  l.z = z;
  l.range2 = long_laser_light_range;
  l.inner2 = 0.5625f * long_laser_light_range;
  l.r = long_laser_light_color[0];
  l.g = long_laser_light_color[1];
  l.b = long_laser_light_color[2];
  return slot;
}

// Gives a light back by zeroing its range2 and clears the slot number, so a second call, or one
// for a light never got, does nothing.
void freeLight(int32_t& slot) {
  if (slot >= 0) gDynamicLights[slot].range2 = 0.0f;
  slot = -1;
}
}  // namespace

LongLaser::LongLaser(Robot* owner, const float t[3], int s)
    : ownerId(0),
      smokeTimeout(long_laser_timeout),
      smokeDelay(long_laser_smoke_delay),
      side(s),
      length(long_laser_start_len),
      smokeAlpha(long_laser_start_smoke_alpha) {
  assertRobot(owner, "laser", __LINE__, "robot");
  // The owner is kept by id rather than by pointer: every later use looks it up again and copes
  // with its having gone.
  ownerId = owner->id;
  // The beam is set for deletion from the start, counting from long_laser_duration; PostUpdate
  // cuts this to 1 when the owner goes.
  deleteCountdown = long_laser_duration;
  for (int i = 0; i < 3; ++i) target[i] = t[i];
  // One light over the firing robot where it stood at the shot and one over the target, both
  // raised by long_laser_light_level; the destructor frees both.
  gunLight = beamLight(owner->pos[0], owner->pos[1], owner->pos[2] + long_laser_light_level);
  targetLight = beamLight(target[0], target[1], target[2] + long_laser_light_level);
}

LongLaser::~LongLaser() {
  freeLight(gunLight);
  freeLight(targetLight);
}

void LongLaser::UpdatePos() {
  // The beam grows by long_laser_len_add each update until it reaches the whole way. From 0.2 with
  // an add of 0.3 it reads 0.5, 0.8 and then 1.0, clipped from 1.1.
  if (length < 1.0f) {
    length += long_laser_len_add;
    if (length > 1.0f) length = 1.0f;
  }
  // For long_laser_timeout updates the smoke builds by long_laser_smoke_alpha_add, capped at
  // long_laser_max_smoke_alpha. After that it thins by long_laser_smoke_alpha_subtract down to 0.
  if (smokeTimeout != 0) {
    --smokeTimeout;
    smokeAlpha += long_laser_smoke_alpha_add;
    if (smokeAlpha > long_laser_max_smoke_alpha) smokeAlpha = long_laser_max_smoke_alpha;
  } else {
    smokeAlpha -= long_laser_smoke_alpha_subtract;
    if (smokeAlpha < 0) smokeAlpha = 0;
  }
  Robot* owner = findRobotById(ownerId);
  // Hits come every long_laser_hurt_every updates: the fourth, eighth and so on for 4, and each
  // update for 1 or less. A hit goes to any main base at the target, and to the nearest enemy
  // robot when d2 is under 22500, which is 150 squared. With the owner gone nothing is hurt, but
  // the count still starts again.
  if (++hurtCounter >= long_laser_hurt_every) {
    if (owner) {
      mainBaseDamage(target, owner->owner, laser_rocket.fp);
      float d2 = 0.0f;
      Robot* r = findNearestEnemyRobot(owner->owner, target[0], target[1], &d2);
      if (r && d2 < 22500.0f) r->TakeDamage(owner, laser_rocket.fp);
    }
    hurtCounter = 0;
  }
  // Draw shows the smoke only once this delay has run out.
  if (smokeDelay != 0) --smokeDelay;
}

void LongLaser::PostUpdate() {
  const Robot* o = findRobotById(ownerId);
  if (!o || o->to_be_removed) deleteCountdown = 1;
}

// Works out the barrel each frame from the owner's present position and turret angle, so the
// beam's start follows the robot while its end stays on the fixed target. Side 1 or -1 picks the
// barrel, and the height is pivot_top plus long_laser_level. Returns false when the owner is gone,
// and Draw then draws nothing.
bool LongLaser::GunPoint(float out[3]) const {
  const Robot* r = findRobotById(ownerId);
  if (!r) return false;
  const int a = turretAngle(r), b = (a + 64) & 255;
  out[0] = r->pos[0] + long_laser_displacement * gCosTable[a] + static_cast<float>(side) * long_laser_spread * gCosTable[b];
  out[1] = r->pos[1] + long_laser_displacement * gSinTable[a] + static_cast<float>(side) * long_laser_spread * gSinTable[b];
  out[2] = r->pivot_top + long_laser_level;
  return true;
}

void LongLaser::Draw() {
  float gun[3];
  if (!GunPoint(gun)) return;
  // The beam runs from the gun to length's share of the way to the target, so 0.5 stops halfway.
  const float end[3] = {gun[0] + length * (target[0] - gun[0]), gun[1] + length * (target[1] - gun[1]),
                        gun[2] + length * (target[2] - gun[2])};
  drawLaserBeam(gun, end);
  if (length == 1.0f && smokeDelay == 0 && smokeAlpha != 0) {
    // The grey held within a byte: past it, it would carry into the neighbouring channels and the alpha.
    const uint32_t g = static_cast<uint32_t>(std::clamp(smokeAlpha, 0, 255));
    gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
    beginEffectLook(EffectLook::Whirl);
    laserSmokeColours(true);
    // The puff sits 99 per cent of the way from gun to target and is shifted in height by
    // long_laser_target_level minus 70.
    drawEffectSpriteSized(5, 0.99f * target[0] + 0.01f * gun[0], 0.99f * target[1] + 0.01f * gun[1],
                          0.99f * target[2] + 0.01f * gun[2] + long_laser_target_level - 70.0f, 25.0f, 50.0f,
                          gFrameCounter, 0xFF000000u | g * 0x010101u);
    endEffectLook(EffectLook::Whirl);
    laserSmokeColours(false);
    // The smoke's grey and blend stay set for what follows; the hardware builds end the blend.
    if (weaponDrawsEndTheirBlend()) gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
    else gConstantColor = 0xFF000000u | g * 0x010101u;
    endWhiteEffect();
  }
}

void fireLongLasers(Robot* robot, const float target[3]) {
  // Each beam takes its own two light slots, so a boostered shot asks for four.
  addFreeObject(new LongLaser(robot, target, 1));
  addFreeObject(new LongLaser(robot, target, -1));
}
