// The tornado: a whirlwind that runs along the ground toward a point or after a robot, whirls the first
// enemy it reaches along its path and drops it again with damage.
#include <algorithm>
#include <cmath>

#include "engine3d/animat.h"
#include "logic/area_common.h"
#include "logic/effect_models.h"
#include "logic/weapons2.h"
#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/base_services.h"
#include "logic/effect_draw.h"
#include "render/render.h"
#include "robots/legs.h"
#include "robots/robot.h"
#include "robots/robot_index.h"
#include "logic/effect_look.h"

RocketParams tornado_params;
float tornado_start_scale = 0, tornado_scale_add = 0, whirl_radius = 0, tornado_light_range = 0;
int32_t whirl_speed = 0, tornado_rotate_speed = 0, tornado_intensity = 0;
uint8_t tornado_flash_color[3] = {0, 0, 0};
float tornado_flash_size = 0, tornado_flash_displacement = 0, tornado_flash_spread = 0, tornado_dx = 0,
      tornado_dy = 0;
static RocketParamsAdjustable adj_tornado_params("tornado_params", &tornado_params);
static FloatAdjustable adj_tornado_start_scale("tornado_start_scale", &tornado_start_scale);
static FloatAdjustable adj_tornado_scale_add("tornado_scale_add", &tornado_scale_add);
static FloatAdjustable adj_whirl_radius("whirl_radius", &whirl_radius);
static IntAdjustable adj_whirl_speed("whirl_speed", &whirl_speed);
static IntAdjustable adj_tornado_rotate_speed("tornado_rotate_speed", &tornado_rotate_speed);
static FloatAdjustable adj_tornado_light_range("tornado_light_range", &tornado_light_range);
static IntAdjustable adj_tornado_intensity("tornado_intensity", &tornado_intensity);
static ColorAdjustable adj_tornado_flash_color("tornado_flash_color", tornado_flash_color);
static FloatAdjustable adj_tornado_flash_size("tornado_flash_size", &tornado_flash_size);
static FloatAdjustable adj_tornado_flash_displacement("tornado_flash_displacement", &tornado_flash_displacement);
static FloatAdjustable adj_tornado_flash_spread("tornado_flash_spread", &tornado_flash_spread);
static FloatAdjustable adj_tornado_dx("tornado_dx", &tornado_dx);
static FloatAdjustable adj_tornado_dy("tornado_dy", &tornado_dy);

void tornadoCell(float x, float y, int* cx, int* cy) {
  *cx = static_cast<int>(std::nearbyint(x)) / 200;
  *cy = static_cast<int>(std::nearbyint(y)) / 200;
}

float tornadoGroundHeight(float x, float y) {
  // The liquid test reads the cell x / 200, y / 200 of the unrounded point.
  const int cx = static_cast<int>(x / 200.0f), cy = static_cast<int>(y / 200.0f);
  if (isCellInMap(cx, cy) && (isWater(cx, cy) || isAcid(cx, cy))) return 0.0f;
  return GetGroundHeight(x, y);
}

Tornado::Tornado(Robot* owner, int player, const float start[3], int heading, const float target[3])
    : Rocket(owner, player, start, heading, target), scale(tornado_start_scale) {
  pierce = 1;
  params = &tornado_params;
  for (int i = 0; i < 3; ++i) origin[i] = start[i];
}

Tornado::~Tornado() {
  if (soundHandle) stopChannel(soundHandle);
  Rocket::StopEffects();
}

void Tornado::dropCarriedRobot() {
  Robot* r = findRobotById(carriedId);
  carriedId = 0;
  if (!r) return;
  r->TakeDamage(nullptr, 50);
  r->caught = 0;
}

// Only the carried and the chased robot are looked after: the shooter stays the attacker of the tornado's
// later hits (looked up by its id, it is none once the deletion pass has taken it).
void Tornado::PostUpdate() {
  Robot* c = findRobotById(carriedId);
  if (!c || c->to_be_removed) {
    carriedId = 0;
  } else if (deleteCountdown >= 0) {
    c->caught = 0;  // let go without damage; the tornado keeps its record of the robot
  }
  const Robot* ch = findRobotById(chasedId);
  if (!ch || ch->to_be_removed) chasedId = 0;
}

void Tornado::HitTheGround(float p[3]) {
  consolePrintf("4\n");
  Rocket::HitTheGround(p);
  dropCarriedRobot();
}

void Tornado::HitTheObstacle(float p[3]) {
  Rocket::HitTheObstacle(p);
  consolePrintf("3\n");
  dropCarriedRobot();
}

void Tornado::HitTheRobot(Robot* r) {
  if (carriedId != 0 && r->id == carriedId) return;
  consolePrintf("hitting the robot\n");
  if (carriedId == 0) {
    if (!r->to_be_removed && !r->caught && r->legs && r->legs->IsPushable()) {
      r->caught = 1;
      carriedId = r->id;
    }
    Rocket::HitTheRobot(r);
    return;
  }
  consolePrintf("2\n");
  dropCarriedRobot();
  deleteCountdown = 1;
  Rocket::HitTheRobot(r);
}

void Tornado::InitFlight() {
  Rocket::InitFlight();
  vSpeed = 0.0f;
}

void Tornado::FlyStep() {
  scale += tornado_scale_add;
  if (scale > 1.0f) scale = 1.0f;
  const float t = travelled;
  travelled += hSpeed;
  Robot* carried = findRobotById(carriedId);
  const Robot* chased = carried ? nullptr : findRobotById(chasedId);
  const float ax = chased ? chased->pos[0] : target[0], ay = chased ? chased->pos[1] : target[1];
  // A tornado fired at its own place has no line to run on: it whirls where it stands.
  const float k = flightDistance > 0.0f ? t / flightDistance : 0.0f;
  const int w = whirl & 255;
  pos[0] = origin[0] + k * (ax - origin[0]) + whirl_radius * gCosTable[w];
  pos[1] = origin[1] + k * (ay - origin[1]) + whirl_radius * gSinTable[w];
  pos[2] = 15.0f - tornadoGroundHeight(pos[0], pos[1]);
  int cx = 0, cy = 0;
  tornadoCell(pos[0], pos[1], &cx, &cy);
  if (carried && isCellInMap(cx, cy)) {
    Robot* other = RobotMap[0][cy][cx];
    if (other && other != carried) {
      // Meeting a second robot ends the tornado and drops the first; the step still runs to its end.
      HitTheRobot(other);
      carried = findRobotById(carriedId);
    }
  }
  whirl += whirl_speed;
  if (travelled < 3.0f * flightDistance) {
    if (carried) {
      // A carried robot stands on the map between steps: legs found hidden here stop the game in Hide.
      // The legs answer "no" for a cell off the map themselves, without reading the cell maps.
      RobotLegs* legs = carried->legs;
      legs->Hide();
      const bool may = legs->CanEnterCell(cx, cy);
      legs->Show();
      if (!may) {
        dropCarriedRobot();
        deleteCountdown = 1;
        return;
      }
    }
    spin += tornado_rotate_speed;
    if (carried) {
      carried->heading = static_cast<uint8_t>(carried->heading + 30);
      carried->pos[0] = pos[0];
      carried->pos[1] = pos[1];
      robotIndexMoved(carried);
    }
  } else {
    consolePrintf("tornado end reached %f/%f\n", static_cast<double>(travelled), static_cast<double>(flightDistance));
    dropCarriedRobot();
    deleteCountdown = 1;
  }
}

void Tornado::StartLight() {
  Rocket::StartLight();
  if (lightSlot < 0) return;
  DynamicLight& l = gDynamicLights[lightSlot];
  glowColour = static_cast<uint32_t>(l.r) << 16 | static_cast<uint32_t>(l.g) << 8 | static_cast<uint32_t>(l.b);
  // Dark until the first effects step. A range of 0 would free the slot while the tornado still writes
  // to it, so it is kept just above the free mark (and still below what lights anything).
  l.range2 = 11.0f;
  l.inner2 = 0.0f;
}

void Tornado::MoveEffects(const float p[3]) {
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    const float r = tornado_light_range * scale;
    // Slots at 10 or below count as free: a light that small stays taken.
    l.range2 = r * r > 11.0f ? r * r : 11.0f;
    l.inner2 = l.range2 * 0.0036f;
  }
  Rocket::MoveEffects(p);
}

void Tornado::StartSound() {
  const float p[3] = {pos[0], pos[1], -pos[2]};
  playSampleAt(61, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  soundHandle = startChannel(60, 0, 1, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f, 1.0f);
  moveChannel(soundHandle, p);
}

void Tornado::MoveSound(const float p[3]) { moveChannel(soundHandle, p); }

void Tornado::Draw() {
  if (deleteCountdown >= 0) return;
  // The grey held within 0..255: a larger one would spill into the neighbouring channels and the alpha.
  const uint32_t g = static_cast<uint32_t>(std::clamp(tornado_intensity, 0, 255));
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  if (Animat* whirl = effectModel(EffectModel::Tornado)) {
    // Placed as the rockets' models are, 25 below the stored height's mirror; turned by its spin.
    const float z = -25.0f - pos[2];
    if (whirl->SetPlacement(pos[0], pos[1], z, (heading + 128) & 255, 0, 0)) {
      gConstantColor = 0xFF000000u | g * 0x010101u;
      const int frame = static_cast<int>(gFrameCounter);
      withEffectLook(EffectLook::Whirl, [&] {
        if (scale < 1.0f)
          whirl->DrawScaledEffect(pos[0], pos[1], z, spin & 255, 0, frame, nullptr, scale, scale, scale, -1);
        else
          whirl->DrawEffect(pos[0], pos[1], z, spin & 255, 0, frame, nullptr, -1);
      });
    }
    // The whirl's grey and blend stay set for what follows; the hardware builds end the blend.
    if (weaponDrawsEndTheirBlend()) gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
    return;
  }
  // Without the whirl model a column of sprites growing with the size stands for it.
  for (int i = 0; i < 4; ++i)
    drawEffectSprite(-1, pos[0], pos[1], -pos[2] - 40.0f * static_cast<float>(i), (20.0f + 12.5f * i) * scale,
                     gFrameCounter, 0xFF000000u | g * 0x010101u);
  if (weaponDrawsEndTheirBlend()) gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
}

void Tornado::AddLights(int*) {
  const int h = heading & 255, hs = (heading + 64) & 255;
  const int s = static_cast<int>(std::nearbyint(scale * 255.0f));
  const uint8_t c[3] = {static_cast<uint8_t>(tornado_flash_color[0] * s / 256),
                        static_cast<uint8_t>(tornado_flash_color[1] * s / 256),
                        static_cast<uint8_t>(tornado_flash_color[2] * s / 256)};
  // The spot's colour word from the three scaled channels.
  drawLightSpot(pos[0] + tornado_flash_displacement * gCosTable[h] + tornado_flash_spread * gCosTable[hs],
                pos[1] + tornado_flash_displacement * gSinTable[h] + tornado_flash_spread * gSinTable[hs], packRgb(c));
}

void fireTornado(Robot* owner, int player, const float start[3], int heading, const float target[3], bool boostered) {
  Rocket::Launch(new Tornado(owner, player, start, heading, target), boostered);
}

void fireTornadoAtRobot(Robot* owner, int player, const float start[3], int heading, Robot* target, bool boostered) {
  Tornado* t = new Tornado(owner, player, start, heading, target->pos);
  t->chasedId = target->id;
  Rocket::Launch(t, boostered);
}
