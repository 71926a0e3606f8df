// The pulse gun: level-flying pulses that pierce every enemy they pass and fly on to the first obstacle,
// hill, base or the border; the boostered gun fires a fan of seventeen.
#include <algorithm>
#include <cmath>

#include "logic/area_common.h"
#include "logic/weapons2.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/base_services.h"
#include "logic/beam_graphics.h"
#include "logic/effect_look.h"
#include "robots/robot.h"
#include "ui/view.h"

RocketParams pulsar_rocket;
float pulsar_level = 0, pulsar_decay_start = 0, pulsar_final_alpha = 0, pulsar_max_size = 0, pulsar_size_mult = 0,
      pulsar_flash_displacement = 0;
int32_t hide_pulsar = 0, log_pulsar = 0;
uint8_t pulsar_flash_color[3] = {0, 0, 0};
static RocketParamsAdjustable adj_pulsar_rocket("pulsar_rocket", &pulsar_rocket);
static FloatAdjustable adj_pulsar_level("pulsar_level", &pulsar_level);
static FloatAdjustable adj_pulsar_decay_start("pulsar_decay_start", &pulsar_decay_start);
static FloatAdjustable adj_pulsar_final_alpha("pulsar_final_alpha", &pulsar_final_alpha);
static IntAdjustable adj_hide_pulsar("hide_pulsar", &hide_pulsar);
static FloatAdjustable adj_pulsar_max_size("pulsar_max_size", &pulsar_max_size);
static FloatAdjustable adj_pulsar_size_mult("pulsar_size_mult", &pulsar_size_mult);
static FloatAdjustable adj_pulsar_flash_displacement("pulsar_flash_displacement", &pulsar_flash_displacement);
static ColorAdjustable adj_pulsar_flash_color("pulsar_flash_color", pulsar_flash_color);
static IntAdjustable adj_log_pulsar("log_pulsar", &log_pulsar);

Pulsar::Pulsar(Robot* owner, int player, const float start[3], int heading, const float target[3], int sound)
    : Rocket(owner, player, start, heading, target), playsSound(sound) {
  // The pulse flies by pulsar_rocket's values. pierce = 1 lets Rocket::UpdatePos keep it going
  // after it hits a robot.
  params = &pulsar_rocket;
  pierce = 1;
  soundHandle = 0;
}

// Rocket's destructor calls StopEffects again; after this call the light slot is -1, so that
// second call does nothing.
Pulsar::~Pulsar() { Rocket::StopEffects(); }

void Pulsar::FlyStep() {
  // vSpeed is zeroed before each base step, so the pulse keeps its launch height.
  vSpeed = 0.0f;
  ++flightFrames;
  Rocket::FlyStep();
}

void Pulsar::InitFlight() {
  Rocket::InitFlight();
  // With a flight distance of 1e11, the base step's range end (1.1 times the distance) lies far
  // beyond any flight. The pulse ends on a base, obstacle, terrain or the world bounds instead.
  flightDistance = 1.0e11f;
}

void Pulsar::StartLight() {
  Rocket::StartLight();
  glowColour = 0xFFB400;
}

void Pulsar::StartSound() {
  // Only pulses made with the sound flag play a sample; in the boostered fan that is the middle
  // pulse alone.
  if (!playsSound) return;
  // The stored height is negated, so it is turned back before the sound is placed.
  const float p[3] = {pos[0], pos[1], -pos[2]};
  soundHandle = playSampleAt(15, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}

void Pulsar::MoveSound(const float p[3]) {
  if (soundHandle) moveChannel(soundHandle, p);
}

void Pulsar::Draw() {
  if (hide_pulsar) return;
  if (!(view.tilt > -62 && view.tilt < 62)) return;
  // f is the share of the flight already travelled.
  const float f = flightDistance > 0.0f ? travelled / flightDistance : 1.0f;
  float b = 255.0f;
  if (f >= pulsar_decay_start) {
    // A decay that starts right at the end of the flight would divide by zero: no fade then.
    const float span = 1.0f - pulsar_decay_start;
    // For example, with decay start 0.5, final alpha 0 and f = 0.75, b = 255 − 255 × 0.25 / 0.5 =
    // 127.5.
    if (span != 0.0f) b = 255.0f - (255.0f - pulsar_final_alpha) * (f - pulsar_decay_start) / span;
  }
  // Held to 0..255 before it becomes a whole step, however far the adjustables push it.
  b = std::min(std::max(b, 0.0f), 255.0f);
  const int bi = pulseFadeRounds() ? static_cast<int>(std::lrint(b)) : static_cast<int>(b);
  // The flicker cap climbs 128, 136, … 248 over 16 frames and then restarts. The alpha used is the
  // lower of the fade and the cap.
  const int flicker = 128 + 8 * (gFrameCounter & 15);
  const int a = bi < flicker ? bi : flicker;
  if (log_pulsar) {
    consolePrintf("here %f %f %f!\n", static_cast<double>(pos[0]), static_cast<double>(pos[1]),
                  static_cast<double>(pos[2]));
    consolePrintf("alp = %d\n", a);
  }
  const float s = pulsar_size_mult < pulsar_max_size ? pulsar_size_mult : pulsar_max_size;
  // A quarter turn (64 of 256) from the heading sets the quad's axes.
  const int h = (heading + 64) & 255;
  const float A = 100.0f * gCosTable[h] * s;
  // The B half-size also pulses between 60 and 140 times s with the frame, so the quad breathes
  // along one axis.
  const float B = s * (100.0f + 40.0f * gSinTable[(16 * (gFrameCounter & 15)) & 255]) * gSinTable[h];
  const float x = pos[0], y = pos[1], z = -pos[2];
  const float q[4][3] = {{x - A + B, y - B - A, z}, {x + A + B, y + B - A, z}, {x + A - B, y + B + A, z},
                         {x - A - B, y - B + A, z}};
  // Each vertex shines at the pulse's alpha too: it flickers and fades in brightness as well.
  drawEffectQuad(q, static_cast<uint32_t>(a) << 24 | 0xFFFFFFu, pulsarTextureNo, effectTextureWidth(pulsarTextureNo),
                 effectTextureHeight(pulsarTextureNo), static_cast<float>(a));
}

void Pulsar::AddLights(int*) {
  const int h = heading & 255;
  // The light spot sits pulsar_flash_displacement ahead of the pulse along its heading.
  drawLightSpot(pos[0] + pulsar_flash_displacement * gCosTable[h], pos[1] + pulsar_flash_displacement * gSinTable[h],
                packRgb(pulsar_flash_color));
}

void firePulsar(Robot* robot, const float target[3], bool boostered) {
  // The pulse starts at the robot's pivot top raised by pulsar_level.
  const float start[3] = {robot->pos[0], robot->pos[1], robot->pivot_top + pulsar_level};
  if (log_pulsar) consolePrintf("pulsar level = %f\n", static_cast<double>(start[2]));
  const int a = turretAngle(robot);
  if (!boostered) {
    Rocket::Launch(new Pulsar(robot, robot->owner, start, a, target, 1), false);
    return;
  }
  // Each fan pulse is aimed at the same horizontal distance as the real target, but along its own
  // heading.
  const float dx = target[0] - robot->pos[0], dy = target[1] - robot->pos[1];
  const float d = std::sqrt(dx * dx + dy * dy);
  // Offsets run −40 to +40 in steps of 5, which makes 17 pulses, all launched as boostered. Only
  // the 0 offset carries the sound flag.
  for (int i = -40; i <= 40; i += 5) {
    const int h = (a + i) & 255;
    const float aim[3] = {robot->pos[0] + d * gCosTable[h], robot->pos[1] + d * gSinTable[h], target[2]};
    Rocket::Launch(new Pulsar(robot, robot->owner, start, h, aim, i == 0 ? 1 : 0), true);
  }
}
