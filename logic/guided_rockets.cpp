// The rocket launcher's guided rocket pair (weave, split) and the heat-guided missile flying a grid route.
#include <cmath>

#include "engine3d/animat.h"
#include "logic/effect_models.h"
#include "logic/rockets.h"
#include "logic/trails.h"
#include "robots/robot.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/path_finder.h"
#include "battlefield/route_search.h"
#include "core/console.h"
#include "core/cosmetic_rand.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/area_common.h"
#include "logic/base_services.h"
#include "logic/beam_graphics.h"
#include "core/startup.h"
#include "logic/effect_draw.h"
#include "logic/effects.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "render/render.h"
#include "logic/effect_look.h"

// Tuning blocks registered below under their names. GuidedRocket points its params at
// guided_rocket. TrailedRocket reads trailed_rocket's hs as its speed per sub-step, ts as its turn
// steps per sub-step and fp as its damage, with 0.8 of fp, rounded, going to main bases.
RocketParams guided_rocket, alien_guided_rocket, trailed_rocket;
// Sideways weave size for the first 16 flight steps. It is multiplied by each rocket's side, so
// the +1 and -1 rockets of a pair weave as mirror images.
float guided_rocket_amplitude = 0.0f;
// When non-zero, each guided rocket keeps its boost as superBoost and its sub-rockets start with
// half of it, so splits cascade. When zero, sub-rockets get boost 0 and never split.
int32_t super_booster = 0;
// trailed_rocket_final_timeout is the delete countdown a heat-guided missile gets once its route
// runs out; log_trailed_rocket turns on the console lines naming why a missile quit.
int32_t trailed_rocket_final_timeout = 0, log_trailed_rocket = 0;
// Vertical steering of the heat-guided missile: it moves trailed_vert_speed per sub-step toward
// the target height less trailed_dest_height until within trailed_vert_accuracy of it.
// trailed_rocket_trail_delay sets how far behind it the smoke starts.
float trailed_rocket_trail_delay = 0.0f, trailed_vert_accuracy = 0.0f, trailed_vert_speed = 0.0f,
      trailed_dest_height = 0.0f;
// The trailed_rocket_glow_* and trailed_rocket_flash_* values are read by GuidedRocket's glow
// sprite and light spot, while the guided_rocket_glow_*, light and flash values below are read by
// TrailedRocket.
float trailed_rocket_glow_level = 0.0f, trailed_rocket_glow_size = 0.0f, trailed_rocket_glow_displacement = 0.0f;
float trailed_rocket_flash_size = 0.0f, trailed_rocket_flash_displacement = 0.0f;
// Glow alphas in 0..255, combined with the packed colours through withAlpha.
int32_t trailed_rocket_glow_alpha = 0, guided_rocket_glow_alpha = 0;
uint8_t trailed_rocket_glow_color[3] = {0, 0, 0}, guided_rocket_glow_color[3] = {0, 0, 0};
uint8_t guided_rocket_light_color[3] = {0, 0, 0}, guided_rocket_flash_color[3] = {0, 0, 0};
float guided_rocket_glow_level = 0.0f, guided_rocket_glow_size = 0.0f, guided_rocket_glow_displacement = 0.0f;
float guided_rocket_light_range = 0.0f, guided_rocket_flash_size = 0.0f, guided_rocket_flash_displacement = 0.0f;
// gSilentRocketTest keeps a heat-guided missile from starting its sound. gRocketPathFailed is
// cleared by each fireTrailedRocket and set when that shot's route search gives no point.
uint8_t gSilentRocketTest = 0, gRocketPathFailed = 0;

// Each adjustable binds a name to its variable for the console to show and set.
static RocketParamsAdjustable adj_guided_rocket("guided_rocket", &guided_rocket);
static RocketParamsAdjustable adj_alien_guided_rocket("alien_guided_rocket", &alien_guided_rocket);
static RocketParamsAdjustable adj_trailed_rocket("trailed_rocket", &trailed_rocket);
static FloatAdjustable adj_guided_rocket_amplitude("guided_rocket_amplitude", &guided_rocket_amplitude);
static IntAdjustable adj_super_booster("super_booster", &super_booster);
static FloatAdjustable adj_guided_rocket_glow_level("guided_rocket_glow_level", &guided_rocket_glow_level);
static FloatAdjustable adj_guided_rocket_glow_size("guided_rocket_glow_size", &guided_rocket_glow_size);
static FloatAdjustable adj_guided_rocket_glow_displacement("guided_rocket_glow_displacement",
                                                           &guided_rocket_glow_displacement);
static IntAdjustable adj_guided_rocket_glow_alpha("guided_rocket_glow_alpha", &guided_rocket_glow_alpha);
static ColorAdjustable adj_guided_rocket_glow_color("guided_rocket_glow_color", guided_rocket_glow_color);
static ColorAdjustable adj_guided_rocket_light_color("guided_rocket_light_color", guided_rocket_light_color);
static FloatAdjustable adj_guided_rocket_light_range("guided_rocket_light_range", &guided_rocket_light_range);
static ColorAdjustable adj_guided_rocket_flash_color("guided_rocket_flash_color", guided_rocket_flash_color);
static FloatAdjustable adj_guided_rocket_flash_size("guided_rocket_flash_size", &guided_rocket_flash_size);
static FloatAdjustable adj_guided_rocket_flash_displacement("guided_rocket_flash_displacement",
                                                            &guided_rocket_flash_displacement);
static FloatAdjustable adj_trailed_rocket_glow_level("trailed_rocket_glow_level", &trailed_rocket_glow_level);
static FloatAdjustable adj_trailed_rocket_glow_size("trailed_rocket_glow_size", &trailed_rocket_glow_size);
static FloatAdjustable adj_trailed_rocket_glow_displacement("trailed_rocket_glow_displacement",
                                                            &trailed_rocket_glow_displacement);
static IntAdjustable adj_trailed_rocket_glow_alpha("trailed_rocket_glow_alpha", &trailed_rocket_glow_alpha);
static ColorAdjustable adj_trailed_rocket_glow_color("trailed_rocket_glow_color", trailed_rocket_glow_color);
static FloatAdjustable adj_trailed_rocket_flash_size("trailed_rocket_flash_size", &trailed_rocket_flash_size);
static FloatAdjustable adj_trailed_rocket_flash_displacement("trailed_rocket_flash_displacement",
                                                             &trailed_rocket_flash_displacement);
static IntAdjustable adj_trailed_rocket_final_timeout("trailed_rocket_final_timeout", &trailed_rocket_final_timeout);
static FloatAdjustable adj_trailed_rocket_trail_delay("trailed_rocket_trail_delay", &trailed_rocket_trail_delay);
static FloatAdjustable adj_trailed_vert_accuracy("trailed_vert_accuracy", &trailed_vert_accuracy);
static FloatAdjustable adj_trailed_vert_speed("trailed_vert_speed", &trailed_vert_speed);
static FloatAdjustable adj_trailed_dest_height("trailed_dest_height", &trailed_dest_height);
static IntAdjustable adj_log_trailed_rocket("log_trailed_rocket", &log_trailed_rocket);

// Kept in adjust.ini and shown by the console for the designers, though no rocket reads them.
namespace {
uint8_t trailed_rocket_flash_color[3] = {0, 0, 0};
ColorAdjustable adj_trailed_rocket_flash_color("trailed_rocket_flash_color", trailed_rocket_flash_color);
}  // namespace
// The heat-guided missile's glow lift: only the hardware builds read it.
float guided_rocket_vglow_displacement = 0.0f;
namespace {
FloatAdjustable adj_guided_rocket_vglow_displacement("guided_rocket_vglow_displacement", &guided_rocket_vglow_displacement);
int32_t tb_start_vangle = 0;
IntAdjustable adj_tb_start_vangle("tb_start_vangle", &tb_start_vangle);
float trailed_boostered_fly_height = 0.0f;
FloatAdjustable adj_trailed_boostered_fly_height("trailed_boostered_fly_height", &trailed_boostered_fly_height);
float tb_hspeed = 0.0f;
FloatAdjustable adj_tb_hspeed("tb_hspeed", &tb_hspeed);
float guided_rocket_trail_delay = 0.0f;
FloatAdjustable adj_guided_rocket_trail_delay("guided_rocket_trail_delay", &guided_rocket_trail_delay);
float guided_rocket_trail_zdelay = 0.0f;
FloatAdjustable adj_guided_rocket_trail_zdelay("guided_rocket_trail_zdelay", &guided_rocket_trail_zdelay);
float guided_rocket_trail_level = 0.0f;
FloatAdjustable adj_guided_rocket_trail_level("guided_rocket_trail_level", &guided_rocket_trail_level);
float guided_look_ahead_dist = 0.0f;
FloatAdjustable adj_guided_look_ahead_dist("guided_look_ahead_dist", &guided_look_ahead_dist);
int32_t guided_look_ahead_no = 0;
IntAdjustable adj_guided_look_ahead_no("guided_look_ahead_no", &guided_look_ahead_no);
float guided_vangle_adjust = 0.0f;
FloatAdjustable adj_guided_vangle_adjust("guided_vangle_adjust", &guided_vangle_adjust);
float guided_level_tolerance = 0.0f;
FloatAdjustable adj_guided_level_tolerance("guided_level_tolerance", &guided_level_tolerance);
float guided_level_up_tolerance = 0.0f;
FloatAdjustable adj_guided_level_up_tolerance("guided_level_up_tolerance", &guided_level_up_tolerance);
float guided_vangle_down_adjust = 0.0f;
FloatAdjustable adj_guided_vangle_down_adjust("guided_vangle_down_adjust", &guided_vangle_down_adjust);
float trailed_boostered_explosion_level = 0.0f;
FloatAdjustable adj_trailed_boostered_explosion_level("trailed_boostered_explosion_level", &trailed_boostered_explosion_level);
int32_t tb_timeout = 0;
IntAdjustable adj_tb_timeout("tb_timeout", &tb_timeout);
float trailed_boostered_look_before = 0.0f;
FloatAdjustable adj_trailed_boostered_look_before("trailed_boostered_look_before", &trailed_boostered_look_before);
float trailed_boostered_look_ahead = 0.0f;
FloatAdjustable adj_trailed_boostered_look_ahead("trailed_boostered_look_ahead", &trailed_boostered_look_ahead);
float trailed_boostered_look_ahead_step = 0.0f;
FloatAdjustable adj_trailed_boostered_look_ahead_step("trailed_boostered_look_ahead_step", &trailed_boostered_look_ahead_step);
float trailed_boostered_vspeed = 0.0f;
FloatAdjustable adj_trailed_boostered_vspeed("trailed_boostered_vspeed", &trailed_boostered_vspeed);
int32_t guided_vangle_add = 0;
IntAdjustable adj_guided_vangle_add("guided_vangle_add", &guided_vangle_add);
float trailed_boostered_hspeed = 0.0f;
FloatAdjustable adj_trailed_boostered_hspeed("trailed_boostered_hspeed", &trailed_boostered_hspeed);
float tb_vfly_speed = 0.0f;
FloatAdjustable adj_tb_vfly_speed("tb_vfly_speed", &tb_vfly_speed);
float tb_vchange_threshold = 0.0f;
FloatAdjustable adj_tb_vchange_threshold("tb_vchange_threshold", &tb_vchange_threshold);
int32_t tb_vturn_speed = 0;
IntAdjustable adj_tb_vturn_speed("tb_vturn_speed", &tb_vturn_speed);
}  // namespace

namespace {
// Packs an RGB triple into 0xRRGGBB, e.g. {255, 128, 0} gives 0xFF8000.
uint32_t packColour(const uint8_t c[3]) {
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}
// Combines a 24-bit colour with an alpha through withAlphaByte.
uint32_t withAlpha(uint32_t rgb, int alpha) { return withAlphaByte(rgb, alpha); }
// Direction from one point to another in 256 steps per turn: the atan2 angle in radians times
// 128/pi, rounded and masked to 0..255. A target straight along +y gives pi/2, so 64; one along -y
// gives -64, which the mask turns into 192.
int dirTo(float fx, float fy, float tx, float ty) {
  const double a = std::atan2(static_cast<double>(ty - fy), static_cast<double>(tx - fx));
  return static_cast<int>(std::nearbyint(a * 128.0 / M_PI)) & 255;
}
// Grid cells are 200 units wide, so the centre of cell 3 lies at 700; the missile's route cells
// are turned back into world points with this.
float cellCentre(int c) { return static_cast<float>(c * 200 + 100); }
}  // namespace

// Lets tests restart from 0 the frame count that animates the glow sprites and the missile's smoke
// circle.
void resetEffectDisplayFrameForTests() { gFrameCounter = 0; }

// --- Guided rockets ---

GuidedRocket::GuidedRocket(Robot* owner, int player, const float start[3], int heading, const float target[3], int b)
    : Rocket(owner, player, start, heading, target), boost(b) {
  params = &guided_rocket;
  // With boost 10 and super_booster set, generations split with boosts 10, 5, 2 and 1, since each
  // sub-rocket gets superBoost / 2. The rockets born of the boost-1 generation get 0 and never
  // split.
  superBoost = super_booster ? boost : 0;
  ignoreTerrain = 1;
}

// The call names this class's StopEffects, so the trail is released here before the base class's
// effects are stopped.
GuidedRocket::~GuidedRocket() { GuidedRocket::StopEffects(); }

// The base step moves the rocket first, and the weave then shifts it. Phase 16 * age covers one
// full 256-step cycle over the first 16 steps, after which the model's spin is zeroed. Boost only
// counts down while positive, and the split comes on the step that takes it to 0: boost 10 splits
// on the tenth step.
void GuidedRocket::FlyStep() {
  Rocket::FlyStep();
  if (age < 16)
    Weave(guided_rocket_amplitude, 16 * age);
  else
    spin = 0;
  if (boost > 0 && --boost == 0) SpawnSubRockets();
}

// Shifts pos directly rather than steering: x moves by -a*sin(heading)*cos(phase) and y by
// a*cos(heading)*sin(phase). At heading 0 only y moves, by a*sin(phase). A side of 0, as
// sub-rockets have, gives no shift. The & 255 masks keep both angles in the tables' 0..255 range.
void GuidedRocket::Weave(float amplitude, int phase) {
  const int phi = phase & 255, h = heading & 255;
  const float a = amplitude * side;
  pos[0] -= a * gSinTable[h] * gCosTable[phi];
  pos[1] += a * gCosTable[h] * gSinTable[phi];
}

// A rocket that hits before its boost has run down still splits, at the hit point.
void GuidedRocket::HitTheRobot(Robot* robot) {
  Rocket::HitTheRobot(robot);
  if (boost != 0) SpawnSubRockets();
}

// Two sub-rockets, turned left and right of the heading by 15 + (0..31) steps, so 15 to 46 of 256.
// Each aims 1000 units along its new heading at the parent's height. A sub whose aim point has a
// negative x or y is not launched, so near the low map edges one or none may appear. Subs get side
// 0: no weave, and StartSound and MoveSound stay silent for them.
void GuidedRocket::SpawnSubRockets() {
  for (int k = 0; k < 2; ++k) {
    const int spread = 15 + (LogicRand() & 31);
    const int h = (k == 0 ? heading + spread : heading - spread) & 255;
    const float aim[3] = {pos[0] + 1000.0f * gCosTable[h], pos[1] + 1000.0f * gSinTable[h], -pos[2]};
    if (aim[0] < 0.0f || aim[1] < 0.0f) continue;
    const float here[3] = {pos[0], pos[1], -pos[2]};
    GuidedRocket* sub = new GuidedRocket(Owner(), player, here, h, aim, superBoost / 2);
    sub->side = 0.0f;
    Rocket::Launch(sub, false);
  }
}

// After the base light starts, its colour is copied into glowColour as 0xRRGGBB, so the body is
// drawn in the light's colour. With no light slot, glowColour is left as it was. The trail starts
// 25 units off the rocket's height, where the body is drawn. One of four glow sprites is picked
// with equal odds, and the first also turns the yellow trail red.
void GuidedRocket::StartLight() {
  Rocket::StartLight();
  if (lightSlot >= 0) {
    const DynamicLight& l = gDynamicLights[lightSlot];
    glowColour = static_cast<uint32_t>(l.r) << 16 | static_cast<uint32_t>(l.g) << 8 | static_cast<uint32_t>(l.b);
  }
  const float start[3] = {pos[0], pos[1], -25.0f - pos[2]};
  trail = new FireTrail(8, start);
  trail->fadeAge = 2;
  trailColour = 0xFFFF00;
  switch (cosmeticRand() & 3) {
    case 0:
      glowKind = 16;
      trailColour = 0xFF0000;
      break;
    case 1: glowKind = 14; break;
    case 2: glowKind = 15; break;
    default: glowKind = 26; break;
  }
  trail->colour = trailColour;
}

void GuidedRocket::StartSound() {
  // Only the side +1 rocket of a pair plays the sample; the -1 rocket and the side-0 sub-rockets
  // are silent, so a pair is heard once.
  if (side <= 0.0f) return;
  const float p[3] = {pos[0], pos[1], -pos[2]};
  soundHandle = playSampleAt(6, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}

void GuidedRocket::MoveEffects(const float p[3]) {
  Rocket::MoveEffects(p);
  // Nothing is added once StopEffects has cleared the trail.
  if (!trail) return;
  // Trail points sit 50 units off the given point's height.
  const float up[3] = {p[0], p[1], p[2] - 50.0f};
  trail->AddPoint(up);
}

void GuidedRocket::MoveSound(const float p[3]) {
  // The channel follows only the rocket that started it, and only while it flies (deleteCountdown
  // negative).
  if (side > 0.0f && deleteCountdown < 0) moveChannel(soundHandle, p);
}

void GuidedRocket::StopEffects() {
  releaseTrail(trail);
  // Cleared so that a later StopEffects, such as the destructor's, or a MoveEffects does not reach
  // the released trail.
  trail = nullptr;
  Rocket::StopEffects();
}

// The light spot sits ahead of the rocket along its heading and takes the trail's colour, red or
// yellow, masked to 24 bits.
void GuidedRocket::AddLights(int*) {
  const int h = heading & 255;
  drawLightSpot(pos[0] + trailed_rocket_flash_displacement * gCosTable[h],
                pos[1] + trailed_rocket_flash_displacement * gSinTable[h], trailColour & 0x00FFFFFFu);
}

namespace {
// The rocket model in a colour, drawn the build's way (the engine's builds in the given look); without the
// model a small flare stands for it.
void drawRocketBody(Animat* model, const RocketBody& body) {
  if (!model) {
    // The flare at full strength: the body's colour may carry no alpha.
    drawEffectSprite(-1, body.x, body.y, body.z, 10.0f, 0, withAlpha(body.colour, 255));
    return;
  }
  drawRocketBodyModel(model, body);
}
}  // namespace

// With keepsState the model is drawn under whatever state the caller set. Otherwise the state's
// bits 8 to 17 (mask 0x3FF00) are replaced by translucent and additive, and the constant colour
// becomes the body colour. Both globals are restored afterwards so later draws are not left
// additive.
void drawRocketBodyEngine(Animat* model, const RocketBody& b) {
  const auto draw = [&] {
    if (b.scaled)
      model->DrawScaledEffect(b.x, b.y, b.z, b.angle, 0, 0, nullptr, b.scale, b.scale, b.scale, -1);
    else
      model->DrawEffect(b.x, b.y, b.z, b.angle, 0, 0, nullptr, -1);
  };
  if (b.keepsState) {
    draw();
    return;
  }
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = b.colour;
  // The trail's drawing ends with depth writes on, and the body's state leaves them so.
  const EffectLook look = b.look == EffectLook::Body && b.afterTrail ? EffectLook::BodyAfterTrail : b.look;
  withEffectLook(look, draw);
  gRenderState = savedState;
  gConstantColor = savedColour;
}

void GuidedRocket::Draw() {
  const int h = heading & 255;
  Animat* model = effectModel(EffectModel::Rocket);
  // If the model is present but cannot be placed, nothing is drawn, trail and glow included.
  // Without a model the flare stands in and drawing goes on.
  if (model && !model->SetPlacement(pos[0], pos[1], -pos[2] - 25.0f, (h + 128) & 255, 0, 0)) return;
  // The trail's state goes out with or without a trail, so every placed rocket leaves the device alike.
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0x80FFFFFFu;
  withEffectLook(EffectLook::Glow, [&] {
    if (trail) trail->Draw();
  });
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  // The rocket body glowing in its light's colour, then its glow sprite behind it.
  RocketBody body;
  body.x = pos[0];
  body.y = pos[1];
  body.z = -pos[2] - 25.0f;
  // Adding 128 turns the model half a turn to face along the heading; spin adds its offset, which
  // FlyStep zeroes after step 16.
  body.angle = (h + 128 + spin) & 255;
  body.colour = glowColour;
  body.afterTrail = trail != nullptr;
  drawRocketBody(model, body);
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  // The glow sits behind the rocket (minus the displacement along the heading), raised by the glow
  // level, and is animated by the display frame.
  drawEffectSprite(glowKind, pos[0] - trailed_rocket_glow_displacement * gCosTable[h],
                   pos[1] - trailed_rocket_glow_displacement * gSinTable[h], -pos[2] + trailed_rocket_glow_level,
                   trailed_rocket_glow_size, gFrameCounter,
                   withAlpha(packColour(trailed_rocket_glow_color), trailed_rocket_glow_alpha));
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  endRocketGlow(false);
}

void fireGuidedRockets(Robot* owner, int player, const float startA[3], const float startB[3], int heading,
                       const float target[3], bool boostered) {
  // A boostered pair splits on its tenth flight step. The two start points get sides +1 and -1 so
  // their weaves mirror.
  const int boost = boostered ? 10 : 0;
  GuidedRocket* a = new GuidedRocket(owner, player, startA, heading, target, boost);
  a->side = 1.0f;
  Rocket::Launch(a, boostered);
  GuidedRocket* b = new GuidedRocket(owner, player, startB, heading, target, boost);
  b->side = -1.0f;
  Rocket::Launch(b, boostered);
}

// --- The heat-guided missile ---

// A route whose two ends see each other is cut to those two points.
void shortenRocketRoute(RoutePoint* route, int32_t* n) {
  // The route's two ends are tested by their cell centres. With clear sight, a route of 5 points
  // becomes route[0] and the old route[4], with n set to 2, so the missile flies one straight leg.
  // Routes of 0 or 1 points are left as they are.
  if (*n > 1 && lineOfSightStrict(cellCentre(route[0].x), cellCentre(route[0].y), cellCentre(route[*n - 1].x),
                                  cellCentre(route[*n - 1].y))) {
    route[1] = route[*n - 1];
    *n = 2;
  }
}

TrailedRocket::TrailedRocket(Robot* owner, int playerNr, const float start[3], int headingIn, const float target[3])
    : destHeight(target[2] - trailed_dest_height), heading(headingIn & 255), player(playerNr), hSpeed(0.0f) {
  pos[0] = start[0];
  pos[1] = start[1];
  pos[2] = start[2];
  ownerId = owner ? owner->id : 0;
  int32_t n = 0;
  // World coordinates become cells by rounding and dividing by 200: x 650 gives cell 3.
  const int sx = static_cast<int>(std::nearbyint(start[0])) / 200, sy = static_cast<int>(std::nearbyint(start[1])) / 200;
  const int tx = static_cast<int>(std::nearbyint(target[0])) / 200, ty = static_cast<int>(std::nearbyint(target[1])) / 200;
  // The search runs only when both cells lie in the map; otherwise n stays 0 and the missile fails
  // below.
  if (isCellInMap(sx, sy) && isCellInMap(tx, ty)) findPathRocket(sx, sy, tx, ty, route, &n, TRAILED_ROUTE_SIZE);
  // A failed missile returns before its smoke, light and sound are made. The failed flag makes the
  // destructor skip cleanup, and fireTrailedRocket deletes the missile instead of adding it to the
  // world.
  if (n < 1) {
    if (log_trailed_rocket) consolePrintf("rocket quit due to length %d\n", n);
    deleteCountdown = 1;
    gRocketPathFailed = 1;
    failed = 1;
    return;
  }
  shortenRocketRoute(route, &n);
  // The missile steers at route[n-2] first and counts down to route[0]; route[n-1] is never aimed
  // at. With a single point, waypoint is -1, the heading is kept, and the first update starts the
  // final countdown.
  waypoint = n - 2;
  // The heading points at the first waypoint before the smoke start is placed, so the smoke begins
  // behind the missile's actual flight line.
  if (waypoint >= 0) heading = dirTo(pos[0], pos[1], cellCentre(route[waypoint].x), cellCentre(route[waypoint].y));
  hSpeed = trailed_rocket.hs;
  const float s[3] = {pos[0] - trailed_rocket_trail_delay * gCosTable[heading],
                      pos[1] - trailed_rocket_trail_delay * gSinTable[heading], pos[2] - 50.0f};
  smoke = new SmokeTrail(20, s, 50.0f, bluetrTextureNo, 0.8f);
  lightSlot = allocLight();
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    l.x = pos[0];
    l.y = pos[1];
    l.z = -pos[2];
    l.r = guided_rocket_light_color[0];
    l.g = guided_rocket_light_color[1];
    l.b = guided_rocket_light_color[2];
    l.range2 = guided_rocket_light_range;
    // The inner range is a fixed 0.5625 share of range2: a light range of 1000 gives 562.5.
    l.inner2 = 0.5625f * guided_rocket_light_range;
  }
  // In a silent test no sample starts; UpdatePos moves the channel only for a non-zero handle.
  if (!gSilentRocketTest) {
    const float p[3] = {pos[0], pos[1], -pos[2]};
    soundHandle = playSampleAt(7, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    moveChannel(soundHandle, p);
  }
  static const int kGlows[5] = {12, 13, 28, 30, 31};
  // The glow sprite is one of five, chosen with the cosmetic generator.
  glowKind = kGlows[cosmeticRand() % 5];
}

TrailedRocket::~TrailedRocket() {
  // A failed missile made no light or smoke, so there is nothing to release.
  if (failed) return;
  // Zeroing range2 leaves the light with no reach.
  if (lightSlot >= 0) gDynamicLights[lightSlot].range2 = 0.0f;
  if (smoke) {
    smoke->fadeAge = 0;
    releaseTrail(smoke);
    smoke = nullptr;
  }
}

void TrailedRocket::PostUpdate() {
  // Drops the owner id once that robot is gone or marked for removal, so the hit in UpdatePos no
  // longer looks up a robot that is leaving.
  const Robot* o = findRobotById(ownerId);
  if (!o || o->to_be_removed) ownerId = 0;
}

void TrailedRocket::UpdatePos() {
  // The blast sprite appears, 100 units off the missile's height, while the countdown stands at 2.
  if (deleteCountdown == 2) {
    const float p[3] = {pos[0], pos[1], pos[2] - 100.0f};
    spawnExplosionBitmap(p, 0);
  }
  // Three sub-steps per update; each may change the height, hit a main base, turn and move.
  for (int step = 0; step < 3; ++step) {
    // The height moves by a fixed step only while outside the accuracy band. At 300 with
    // destHeight 200, accuracy 10 and speed 5, it becomes 295, and it stops once within 10.
    if (std::fabs(pos[2] - destHeight) > trailed_vert_accuracy)
      pos[2] += pos[2] < destHeight ? trailed_vert_speed : -trailed_vert_speed;
    // Main bases are checked on every sub-step, at 0.8 of fp rounded: fp 50 gives 40. A hit sets
    // the countdown, but the sub-steps go on.
    if (mainBaseDamage(pos, player, static_cast<int>(std::nearbyint(0.8 * trailed_rocket.fp)))) {
      if (log_trailed_rocket) consolePrintf("rocket quit due to main base\n");
      deleteCountdown = 1;
    }
    // Past the last waypoint, the first sub-step starts the final countdown, and later ones fly
    // straight on at the kept heading.
    if (waypoint < 0) {
      if (deleteCountdown < 0) {
        // A timeout of 1 deletes the missile without a blast; one below 1 would keep it for ever.
        deleteCountdown = trailed_rocket_final_timeout >= 1 ? trailed_rocket_final_timeout : 2;
      } else {
        pos[0] += hSpeed * gCosTable[heading];
        pos[1] += hSpeed * gSinTable[heading];
      }
      continue;
    }
    const float wx = cellCentre(route[waypoint].x), wy = cellCentre(route[waypoint].y);
    const int wanted = dirTo(pos[0], pos[1], wx, wy);
    // Turns at most ts single steps toward the wanted direction per sub-step, stopping once it
    // matches, so a small ts gives wide curves.
    for (int t = 0; t < trailed_rocket.ts && heading != wanted; ++t) heading = steerOneStep(heading, wanted);
    pos[0] += hSpeed * gCosTable[heading];
    pos[1] += hSpeed * gSinTable[heading];
    const float dx = wx - pos[0], dy = wy - pos[1];
    // Within 100 units of the waypoint centre (100 squared is 10000), the next, lower-numbered
    // waypoint becomes the aim.
    if (dx * dx + dy * dy < 10000.0f) --waypoint;
  }
  float d2 = 0.0f;
  // After the sub-steps, the nearest enemy robot within 150 units (22500 is 150 squared) takes fp
  // damage credited to the owner, found again by id. The missile is then set to be deleted, and
  // the blast sprite is placed at the robot's x and y.
  Robot* r = findNearestEnemyRobot(player, pos[0], pos[1], &d2);
  if (r && d2 < 22500.0f) {
    r->TakeDamage(findRobotById(ownerId), trailed_rocket.fp);
    const float p[3] = {r->pos[0], r->pos[1], -100.0f};
    spawnExplosionBitmap(p, 0);
    if (log_trailed_rocket) consolePrintf("rocket quit due to target hit\n");
    deleteCountdown = 1;
  }
  // The display frame, not this missile's updates: two missiles in flight circle in step.
  const int psi = (16 * (gFrameCounter & 15)) & 255;
  // The smoke point lies trail-delay units behind along the heading and 50 off in height, circling
  // at a radius of 20.
  const float sp[3] = {pos[0] - trailed_rocket_trail_delay * gCosTable[heading] + 20.0f * gCosTable[psi],
                       pos[1] - trailed_rocket_trail_delay * gSinTable[heading] + 20.0f * gSinTable[psi],
                       pos[2] - 50.0f};
  if (smoke) smoke->AddPoint(sp);
  const float lp[3] = {pos[0], pos[1], -pos[2]};
  // The light and the channel take the position with its height negated, as the constructor placed
  // them.
  if (lightSlot >= 0) {
    gDynamicLights[lightSlot].x = lp[0];
    gDynamicLights[lightSlot].y = lp[1];
    gDynamicLights[lightSlot].z = lp[2];
  }
  if (soundHandle) moveChannel(soundHandle, lp);
}

void TrailedRocket::Draw() {
  const int h = heading & 255;
  Animat* model = effectModel(EffectModel::Rocket);
  // Which height the model is placed at depends on the build; the body itself is always drawn 25
  // off.
  const float placedAt = trailedRocketPlacedAtItsHeight() ? pos[2] : pos[2] - 25.0f;
  if (model && !model->SetPlacement(pos[0], pos[1], placedAt, (h + 128) & 255, 0, 0)) return;
  // The body first, writing its depth, then the smoke over it and the glow.
  RocketBody body;
  body.x = pos[0];
  body.y = pos[1];
  body.z = pos[2] - 25.0f;
  body.angle = (h + 128) & 255;
  body.colour = trailedRocketBodyColour();
  body.look = EffectLook::Solid;
  // With keepsState the body is drawn under the state left by the previous drawing.
  body.keepsState = trailedRocketBodyKeepsTheDrawState();
  drawRocketBody(model, body);
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0xFFFFFFFFu;
  // The smoke's state goes out with or without smoke, as the guided rocket's trail state does.
  withEffectLook(EffectLook::Glow, [&] {
    if (smoke) smoke->Draw();
  });
  // Set again after the smoke, so the glow is additive whatever the smoke's drawing left.
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  // The Glide-style build also lifts the glow by its vertical displacement.
  const float rise = rocketGlowRisesByItsVerticalDisplacement() ? guided_rocket_vglow_displacement : 0.0f;
  // The glow animates at half the display rate (gFrameCounter / 2), lies behind the missile and
  // uses the guided_rocket glow values.
  drawEffectSprite(glowKind, pos[0] - guided_rocket_glow_displacement * gCosTable[h],
                   pos[1] - guided_rocket_glow_displacement * gSinTable[h], pos[2] + guided_rocket_glow_level - rise,
                   guided_rocket_glow_size, gFrameCounter / 2,
                   withAlpha(packColour(guided_rocket_glow_color), guided_rocket_glow_alpha));
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  endRocketGlow(true);
}

void TrailedRocket::AddLights(int*) {
  const int h = heading & 255;
  // The light spot sits ahead by guided_rocket_flash_displacement, in the flash colour.
  drawLightSpot(pos[0] + guided_rocket_flash_displacement * gCosTable[h],
                pos[1] + guided_rocket_flash_displacement * gSinTable[h], packRgb(guided_rocket_flash_color));
}

void fireTrailedRocket(Robot* owner, int player, const float start[3], int heading, const float target[3]) {
  // Cleared first, so the flag reports only this shot.
  gRocketPathFailed = 0;
  TrailedRocket* t = new TrailedRocket(owner, player, start, heading, target);
  if (t->failed) {
    delete t;
    return;
  }
  // Only a missile with a route is handed to addFreeObject.
  addFreeObject(t);
}
