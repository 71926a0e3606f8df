// The buzzer beam: after a delay it damages, every frame for a while, each enemy on the line from the
// shooter to the point and the base there; a hit robot standing in water spreads damage through the water.
#include <algorithm>
#include <cmath>

#include "logic/weapons2.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/route_search.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "logic/beam_graphics.h"
#include "logic/delayed_spawn.h"
#include "robots/legs.h"
#include "robots/robot.h"
#include "robots/robot_head.h"

// Fires a beam that waits in a delayed spawn and then, on each update of its life, damages enemy
// robots along the quarter-cell line from its shooter to the target point, and the main base at
// that point. Each robot the line hits seeds a breadth-first fill over connected water cells,
// through a ring queue, which damages the robot standing in each reached cell. The beam keeps only
// its shooter's id and looks the robot up in every update, post-update and draw, so the beam ends
// once its shooter is gone. Drawing bends the line into a five-segment strip that flickers,
// wobbles and scrolls its texture with the frame counter.
float buzzer_damage = 0, buzzer_water_damage = 0, buzzer_level = 0, buzzer_width = 0, buzzer_texture_len = 0,
      buzzer_amplitude = 0, buzzer_level_amplitude = 0, buzzer_light_width = 0;
int32_t buzzer_intensity = 0, buzzer_flash_speed = 0, buzzer_light_alpha = 0, buzzer_light_intensity = 0,
        buzzer_light_amplitude = 0;
// Cells the water fill could not queue, summed over all calls; nothing in this file resets it.
int32_t gBuzzerQueueRefused = 0;
// Each tunable is bound by its name to the global it points at; all start at 0 until set.
static FloatAdjustable adj_buzzer_damage("buzzer_damage", &buzzer_damage);
static FloatAdjustable adj_buzzer_water_damage("buzzer_water_damage", &buzzer_water_damage);
static IntAdjustable adj_buzzer_intensity("buzzer_intensity", &buzzer_intensity);
static FloatAdjustable adj_buzzer_level("buzzer_level", &buzzer_level);
static FloatAdjustable adj_buzzer_width("buzzer_width", &buzzer_width);
static FloatAdjustable adj_buzzer_texture_len("buzzer_texture_len", &buzzer_texture_len);
static IntAdjustable adj_buzzer_flash_speed("buzzer_flash_speed", &buzzer_flash_speed);
static FloatAdjustable adj_buzzer_amplitude("buzzer_amplitude", &buzzer_amplitude);
static FloatAdjustable adj_buzzer_level_amplitude("buzzer_level_amplitude", &buzzer_level_amplitude);
static IntAdjustable adj_buzzer_light_alpha("buzzer_light_alpha", &buzzer_light_alpha);
static IntAdjustable adj_buzzer_light_intensity("buzzer_light_intensity", &buzzer_light_intensity);
static FloatAdjustable adj_buzzer_light_width("buzzer_light_width", &buzzer_light_width);
static IntAdjustable adj_buzzer_light_amplitude("buzzer_light_amplitude", &buzzer_light_amplitude);

namespace {
// One waiting cell of the water fill; spare is always written as 0 and never read here.
struct QueueEntry {
  int16_t x, y;
  int32_t spare;
};
// The ring of waiting cells, indexed by the fill's running counters modulo BUZZER_QUEUE_SIZE.
QueueEntry gWaterQueue[BUZZER_QUEUE_SIZE];

// Bounds are checked first, so isWater is only asked about cells inside the map.
bool waterCell(int x, int y) { return isCellInMap(x, y) && isWater(x, y); }

int roundDamage(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

// Breadth-first over the 8-connected water cells from the hit robot's cell, damaging each robot
// standing on a reached cell, whatever its owner. The hit robot is included when it stands in
// water. A hit robot on dry land reaches no cell, and nothing happens.
void spreadWaterDamage(Robot* shooter, Robot* hit) {
  // Unsigned running counters: in - out is the number of cells waiting, and it stays right even
  // after the counters wrap.
  uint32_t in = 0, out = 0;
  bool refusedLogged = false;
  auto visit = [&](int x, int y) {
    if (!waterCell(x, y)) return;
    BattlefieldCell& c = Battlefield[0][y][x];
    // A cell is reached once per fill, marked by a stamp equal to gSearchStamp. The stamp is set
    // before the full check, so a refused cell is not offered again in the same fill.
    if (c.searchStamp == gSearchStamp) return;
    c.searchStamp = gSearchStamp;
    // The ring holds 2048 waiting cells: a lake wider than that loses the newest, with a log line.
    if (in - out >= static_cast<uint32_t>(BUZZER_QUEUE_SIZE)) {
      ++gBuzzerQueueRefused;
      // Only the first refusal of a call is logged; the counter takes them all.
      if (!refusedLogged) debugLog("Buzzer water spread: queue full, cell %d,%d left out\n", x, y);
      refusedLogged = true;
      return;
    }
    gWaterQueue[in % BUZZER_QUEUE_SIZE] = QueueEntry{static_cast<int16_t>(x), static_cast<int16_t>(y), 0};
    ++in;
  };
  // World position to cell: rounded, then divided by 200 with truncation, e.g. x 650.4 gives 650,
  // cell 3.
  visit(static_cast<int>(std::nearbyint(hit->pos[0])) / 200, static_cast<int>(std::nearbyint(hit->pos[1])) / 200);
  const int damage = roundDamage(buzzer_water_damage);
  while (in != out) {
    const QueueEntry e = gWaterQueue[out % BUZZER_QUEUE_SIZE];
    ++out;
    // Only a robot with legs whose cell is this very cell takes damage; a map entry for a robot
    // standing elsewhere is passed over.
    Robot* r = RobotMap[0][e.y][e.x];
    if (r && r->legs && r->legs->cell.x == e.x && r->legs->cell.y == e.y) r->TakeDamage(shooter, damage);
    // A fixed neighbour order, row by row, so for the same map the cells are reached and damaged
    // in the same order.
    static const int8_t kOrder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& d : kOrder) visit(e.x + d[0], e.y + d[1]);
  }
  newPathSearch();
}

// Keeps the shooter's id, not its pointer. A timeout of 3 gives four damaging updates: the fourth
// sees 0, marks the beam for deletion and still deals its damage.
BuzzerBeam::BuzzerBeam(Robot* shooter, const float target[4]) : shooterId(0), timeout(buzzer_shoot_timeout) {
  assertRobot(shooter, "buzzer", __LINE__, "aorg");
  shooterId = shooter->id;
  for (int i = 0; i < 4; ++i) targetPoint[i] = target[i];
}

void BuzzerBeam::UpdatePos() {
  Robot* shooter = findRobotById(shooterId);
  if (!shooter) {
    deleteCountdown = 1;
    return;
  }
  // The sound starts on the first update only, at the shooter's position at that moment.
  if (frameCount == 0)
    playSampleAt(SND_BUZZER, 0, shooter->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  ++frameCount;
  // A negative duration would never reach 0 and keep the beam for ever: it ends like a zero one.
  if (timeout-- <= 0) deleteCountdown = 1;
  const int D = roundDamage(buzzer_damage);
  const int owner = shooter->owner;
  Robot* previous = nullptr;
  // previous is the robot at the last quarter step, so a robot met over several consecutive steps
  // is hit once per update; one met again after a gap is hit again.
  walkQuarterCellLine(shooter->pos[0], shooter->pos[1], targetPoint[0], targetPoint[1], [&](int gx, int gy) {
    const int cx = gx / 4, cy = gy / 4;
    // Negative quarter coordinates are refused before dividing, since -1/4 truncates to 0 and
    // would alias cell 0.
    Robot* r = (gx >= 0 && gy >= 0 && isCellInMap(cx, cy)) ? RobotMap[0][cy][cx] : nullptr;
    if (r && r->owner != owner && r != previous) {
      r->TakeDamage(shooter, D);
      spreadWaterDamage(shooter, r);
    }
    previous = r;
    return true;
  });
  // The base at the target point is tried every update too, with the same rounded damage.
  mainBaseDamage(targetPoint, owner, D);
}

// Ends the beam once its shooter is gone or marked for removal, even while its timeout is still
// running.
void BuzzerBeam::PostUpdate() {
  const Robot* s = findRobotById(shooterId);
  if (!s || s->to_be_removed) deleteCountdown = 1;
}

void BuzzerBeam::Draw() {
  const Robot* shooter = findRobotById(shooterId);
  if (!shooter) return;
  const int f = gFrameCounter;
  // The end point circles the target by 30 units in x and y at different rates, and is lifted 60
  // units with a 30-unit bob; the 256-entry tables wrap by & 255.
  const float E[3] = {targetPoint[0] + 30.0f * gCosTable[(16 * f) & 255],
                      targetPoint[1] + 30.0f * gSinTable[(4 * f) & 255],
                      targetPoint[2] - 60.0f + 30.0f * gSinTable[(16 * f) & 255]};
  // The head's seat as the robot's drawing places it this frame: the logic's copy is left as it was
  // by a frame whose update ends early.
  const float S[3] = {shooter->pos[0], shooter->pos[1], headSeatHeight(shooter, shooter->pos[2]) + buzzer_level};
  // visible drops to 0 only when both ends lie outside the same clip plane; ends on opposite sides
  // still draw.
  visible = 0;
  for (const CompactPlane& c : left_clip_plane) {
    const bool outS = c.nx * S[0] + c.ny * S[1] + c.nz * S[2] + c.d < 0.0f;
    const bool outE = c.nx * E[0] + c.ny * E[1] + c.nz * E[2] + c.d < 0.0f;
    if (outS && outE) return;
  }
  visible = 1;
  // Every odd frame halves the width, and the texture's v flips every two frames: frames 0 and 1
  // run v from 0 to 1, frames 2 and 3 from 1 to 0.
  const int phase = f & 3;
  const float width = (phase & 1) ? buzzer_width * 0.5f : buzzer_width;
  const float vA = phase < 2 ? 0.0f : 1.0f, vB = 1.0f - vA;
  float P[6][3];
  // One random bend per frame: (0..15 - 8) x amplitude / 160, from -8/160 to 7/160 of the
  // amplitude. It is applied across the beam in xy with alternating sign at the four inner points;
  // the ends stay fixed.
  const float k = static_cast<float>((cosmeticRand() % 16) - 8) * buzzer_amplitude * 0.05f * 0.125f;
  for (int i = 0; i < 6; ++i) {
    const float t = 0.2f * static_cast<float>(i);
    for (int c = 0; c < 3; ++c) P[i][c] = S[c] + t * (E[c] - S[c]);
    if (i == 0 || i == 5) continue;
    const float sign = (i & 1) ? 1.0f : -1.0f;
    P[i][0] += sign * -(E[1] - S[1]) * k;
    P[i][1] += sign * (E[0] - S[0]) * k;
    // Up by k x the amplitude: world z grows downwards.
    P[i][2] -= k * buzzer_level_amplitude;
  }
  const float W = roundedWidth(buzzerTextureNo), H = roundedHeight(buzzerTextureNo);
  const float len = std::sqrt((E[0] - S[0]) * (E[0] - S[0]) + (E[1] - S[1]) * (E[1] - S[1]) + (E[2] - S[2]) * (E[2] - S[2]));
  // The fmod of a negative frame product lies in (-W, 0], so u starts in (0, W] and slides with
  // the frame; du scales the texture by the beam's length.
  float u = std::fmod(static_cast<float>(-32 * f), W) + W;
  const float du = len * W * buzzer_texture_len * 0.002f;
  Vertex v[12] = {};
  float n[3] = {0, 0, 0};
  // The sixth point has no segment after it and reuses the fifth segment's half-side n.
  for (int i = 0; i < 6; ++i) {
    if (i < 5) {
      const float e[3] = {gCamEye[0] - P[i][0], gCamEye[1] - P[i][1], gCamEye[2] - P[i][2]};
      const float d[3] = {P[i + 1][0] - P[i][0], P[i + 1][1] - P[i][1], P[i + 1][2] - P[i][2]};
      beamHalfSide(e, d, width, n);
    }
    Vertex& a = v[2 * i];
    Vertex& b = v[2 * i + 1];
    a.x = P[i][0] - n[0], a.y = P[i][1] - n[1], a.z = P[i][2] - n[2];
    b.x = P[i][0] + n[0], b.y = P[i][1] + n[1], b.z = P[i][2] + n[2];
    // tu is kept below 32768 so it fits an int16.
    a.tu = b.tu = static_cast<int16_t>(std::fmod(u, 32768.0f));
    a.tv = static_cast<int16_t>(vA * H);
    b.tv = static_cast<int16_t>(vB * H);
    u += du;
  }
  // The alpha swings between 129 and 255 with the flash step.
  const int alpha = static_cast<int>(std::nearbyint(63.0f * gSinTable[buzzerFlashStep(f, buzzer_flash_speed)] + 192.0f));
  // The grey held within 0..255: a larger one would spill into the neighbouring channels and the alpha.
  const uint32_t grey = static_cast<uint32_t>(std::clamp(buzzer_intensity, 0, 255));
  drawEffectStrip(v, 12, static_cast<uint32_t>(alpha & 255) << 24 | grey * 0x010101u, buzzerTextureNo);
}

// A shift outside 0..7 returns 0, and the shift is done unsigned: for example, frame 37 with shift
// 3 gives 296 & 255 = 40.
int buzzerFlashStep(int frame, int shift) {
  if (shift < 0 || shift >= 8) return 0;
  return static_cast<int>((static_cast<uint32_t>(frame) << shift) & 255u);
}

void fireBuzzer(Robot* shooter, const float target[4]) {
  assertRobot(shooter, "buzzer", __LINE__, "shooter");
  // The beam is held for buzzer_const_frame updates before its first UpdatePos.
  spawnDelayed(new BuzzerBeam(shooter, target), buzzer_const_frame);
}
