// Flying mines: thrown by a boostered mine spreader, they arm the mine countdown of the robot they strike.
#include "logic/flying_mine.h"

#include <cmath>

#include "core/adjust.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/area_common.h"
#include "logic/base_services.h"
#include "logic/effect_draw.h"
#include "render/render.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"

RocketParams fmine_rocket;
float fmine_start_disp = 0.0f, fmine_start_level = 0.0f, fmine_level = 0.0f;
uint8_t fmine_flash_color[3] = {0, 0, 0};
int32_t hide_fmine = 0;
float fmine_decay_start = 0.0f, fmine_final_alpha = 0.0f;
int32_t no_fmine_lights = 0, fmine_light_alpha = 0, long_fmine_light_alpha = 0;
float fmine_len = 0.0f, fmine_width = 0.0f, fmine_displacement = 0.0f;
static RocketParamsAdjustable adj_fmine_rocket("fmine_rocket", &fmine_rocket);
static FloatAdjustable adj_fmine_start_disp("fmine_start_disp", &fmine_start_disp);
static FloatAdjustable adj_fmine_start_level("fmine_start_level", &fmine_start_level);
static FloatAdjustable adj_fmine_level("fmine_level", &fmine_level);
static ColorAdjustable adj_fmine_flash_color("fmine_flash_color", fmine_flash_color);
static IntAdjustable adj_hide_fmine("hide_fmine", &hide_fmine);
static FloatAdjustable adj_fmine_decay_start("fmine_decay_start", &fmine_decay_start);
static FloatAdjustable adj_fmine_final_alpha("fmine_final_alpha", &fmine_final_alpha);
static IntAdjustable adj_no_fmine_lights("no_fmine_lights", &no_fmine_lights);
static IntAdjustable adj_fmine_light_alpha("fmine_light_alpha", &fmine_light_alpha);
static IntAdjustable adj_long_fmine_light_alpha("long_fmine_light_alpha", &long_fmine_light_alpha);
static FloatAdjustable adj_fmine_len("fmine_len", &fmine_len);
static FloatAdjustable adj_fmine_width("fmine_width", &fmine_width);
static FloatAdjustable adj_fmine_displacement("fmine_displacement", &fmine_displacement);

// Blocks come from the game allocator, tagged with the mine module's name and this line, and go
// back through freeMemory in the class's operator delete.
void* FlyingMine::operator new(size_t size) { return allocMemory(size, "..\\fmine", __LINE__); }

FlyingMine::FlyingMine(Robot* owner, int playerNr, const float start[3], int headingIn, const float targetIn[3])
    : Rocket(owner, playerNr, start, headingIn, targetIn) {
  // Every mine points at the one shared fmine_rocket, so a change to that block through its
  // adjustable reaches mines already in flight.
  params = &fmine_rocket;
  stepsPerUpdate = 3;
}

void launchFlyingMine(Robot* robot, const float target[3]) {
  const int h = robot->heading;
  // The head's height is the logic's own (legs pivot and head model data), never a drawn value.
  const float start[3] = {robot->pos[0] + fmine_start_disp * gCosTable[h],
                          robot->pos[1] + fmine_start_disp * gSinTable[h], fmine_start_level + robot->head_height};
  // The throw follows the head's facing, not the body's. The sum wraps into 0..255 for the cos and
  // sin tables, so 250 + 10 gives 4.
  const int heading = (robot->heading + robot->head->head_turn) & 255;
  FlyingMine* mine = new FlyingMine(robot, robot->owner, start, heading, target);
  // The fourth position component goes to the mine as posW. The start array carries only x, y and
  // z.
  mine->posW = robot->pos[3];
  Rocket::Launch(mine, true);
}

void FlyingMine::HitTheRobot(Robot* r) {
  // A robot whose countdown is already running keeps it. A second mine neither restarts the timer
  // nor plays the arming sound again.
  if (r->mine_timer != 0) return;
  const float p[3] = {r->pos[0], r->pos[1], r->pos[2]};
  // The sound plays at the struck robot's position, not the mine's. A boostered robot gets the
  // second sample.
  playSampleAt(r->boostered ? SND_WA_MINE2 : SND_WA_MINE, 0, p, 0, sound_attenuation, sound_start_volume,
               sound_stop_volume, 0.0f);
  r->mine_timer = mine_timeout;
}

void FlyingMine::StartLight() {
  Rocket::StartLight();
  // Rocket::StartLight may leave the slot negative when no light is free. The colour is then
  // skipped rather than written through index -1.
  if (lightSlot < 0) return;
  DynamicLight& l = gDynamicLights[lightSlot];
  l.r = 255.0f;
  l.g = 255.0f;
  l.b = 0.0f;
}

void FlyingMine::StartSound() {
  // z is negated here as it is for the glow in DrawGlowShape. The channel is placed at start and
  // then follows the mine through MoveSound.
  const float p[3] = {pos[0], pos[1], -pos[2]};
  soundHandle = playSampleAt(SND_THROWMIN, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  moveChannel(soundHandle, p);
}

void FlyingMine::MoveSound(const float point[3]) { moveChannel(soundHandle, point); }

void FlyingMine::Draw() {
  if (hide_fmine) return;
  drawFlyingMineGlow(*this);
}

// The mine's pulsing danger glow, as a robot carrying a mine shows it; the build's drawing sets how
// bright it comes out.
void FlyingMine::DrawGlowShape() const { drawGlow(pos[0], pos[1], -pos[2] + fmine_level); }

uint32_t FlyingMine::GlowLevel() const {
  // A flight of zero or negative length counts as fully travelled (share 1). This avoids dividing
  // by it.
  const float share = flightDistance > 0.0f ? travelled / flightDistance : 1.0f;
  // Written as a negated >=, so a NaN share also keeps full brightness.
  if (!(share >= fmine_decay_start)) return 255;
  // A decay that starts at or past the end of the flight would divide by zero or less: no fade then.
  const float span = 1.0f - fmine_decay_start;
  if (!(span > 0.0f)) return 255;
  // With decay start 0.5, final alpha 55 and share 0.75, span is 0.5 and the drop is 0.25 * 200 /
  // 0.5 = 100, giving 155. The result is rounded, then clamped to 0..255 on the next line.
  const long g = std::lrint(255.0f - (share - fmine_decay_start) * (255.0f - fmine_final_alpha) / span);
  return static_cast<uint32_t>(g < 0 ? 0 : (g > 255 ? 255 : g));
}

// The light spot lies under the mine's x and y, coloured from fmine_flash_color, and takes no
// height.
void FlyingMine::AddLights(int*) { drawLightSpot(pos[0], pos[1], packRgb(fmine_flash_color)); }
