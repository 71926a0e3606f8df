// Robot drawing of the software build: placement, the lit legs and head in every state, the overlays,
// the screen rectangle, and the danger glow and pulse rings that other drawing shares.
#include "robots/robot_draw.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/texture_slot.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/level_lights.h"
#include "logic/beam_graphics.h"
#include "logic/effect_models.h"
#include "logic/bitmap.h"
#include "logic/ground_effects.h"
#include "render/grvertex.h"
#include "render/render.h"
#include "robots/grid_services.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_head.h"

Animat* gCubeModel = nullptr;
int gCubeModelIndex = -1;
float robot_ambient = 0.0f, robot_static_light_mult = 0.0f;
uint8_t shieldHightlight[3] = {0, 0, 0};
float stop_disp = 0, stop_level = 0, stop_spread = 0, stop_size = 0, stop_vert_size = 0;
int32_t rear_light_alpha = 0;
int32_t frozen_robot_intensity = 0;
int32_t chain_gun_disapear_time = 0, robot_blur_len = 0;
int32_t robot_blur_delay = 0, robot_blur_alpha = 0, robot_blur_intensity = 0;
extern int32_t shooting_frames_no;
float robot_shadow_bound = 0, alien_shadow_size = 0, shd_level = 0, alien_shadow_disp = 0, alien_shadow_disp2 = 0,
      alien_shadow_deform = 0;
// Read by the builds' own danger glow and by tests of the infection sparkles.
int32_t danger_indicator_scale = 0, danger_glow_alpha = 0;
float danger_glow_size = 0;
uint8_t infected_color[3] = {0, 0, 0};
int32_t infected_alpha = 0, infected_no = 0;
float infected_radius = 0, infected_level = 0, infected_size = 0;

namespace {
float nuke_shake_scale = 0, alien_weapon_level = 0, alien_weapon_disp = 0;
int32_t nuke_shake_speed = 0;
float danger_indicator_level = 0;
float alien_eyes_level = 0, alien_eyes_disp = 0;
uint8_t alien_eyes_color[3] = {0, 0, 0};
float teleport_radius = 0, teleport_display_scale = 0;
int32_t teleport_speed_scale = 0;
float spark_pos_z = 0, spark_scale = 0;
float chain_gun_size = 0, chain_gun_width = 0, chain_gun_displacement = 0, chain_gun_level = 0;
int32_t chain_gun_alpha = 0;
float chaingun_big_level = 0, chaingun_big_displacement = 0, chaingun_big_width = 0;
int32_t chaingun_big_alpha = 0;
float robot_glow_level = 0, robot_glow_scale = 0, robot_glow_amplitude = 0, robot_glow_pos = 0;

IntAdjustable adj1("nuke_shake_speed", &nuke_shake_speed);
FloatAdjustable adj2("nuke_shake_scale", &nuke_shake_scale);
FloatAdjustable adj3("robot_ambient", &robot_ambient);
FloatAdjustable adj4("robot_static_light_mult", &robot_static_light_mult);
ColorAdjustable adj5("shieldHightlight", shieldHightlight);
IntAdjustable adj6("frozen_robot_intensity", &frozen_robot_intensity);
FloatAdjustable adj7("alien_weapon_level", &alien_weapon_level);
FloatAdjustable adj8("alien_weapon_disp", &alien_weapon_disp);
FloatAdjustable adj9("stop_disp", &stop_disp);
FloatAdjustable adj10("stop_level", &stop_level);
IntAdjustable adj11("danger_indicator_scale", &danger_indicator_scale);
FloatAdjustable adj12("danger_glow_size", &danger_glow_size);
IntAdjustable adj13("danger_glow_alpha", &danger_glow_alpha);
FloatAdjustable adj14("danger_indicator_level", &danger_indicator_level);
FloatAdjustable adj15("alien_eyes_level", &alien_eyes_level);
FloatAdjustable adj16("alien_eyes_disp", &alien_eyes_disp);
ColorAdjustable adj17("alien_eyes_color", alien_eyes_color);
IntAdjustable adj18("infected_alpha", &infected_alpha);
ColorAdjustable adj19("infected_color", infected_color);
IntAdjustable adj20("infected_no", &infected_no);
FloatAdjustable adj21("infected_radius", &infected_radius);
FloatAdjustable adj22("infected_level", &infected_level);
FloatAdjustable adj23("infected_size", &infected_size);
FloatAdjustable adj24("teleport_radius", &teleport_radius);
FloatAdjustable adj25("teleport_display_scale", &teleport_display_scale);
IntAdjustable adj26("teleport_speed_scale", &teleport_speed_scale);
FloatAdjustable adj27("spark_pos_z", &spark_pos_z);
FloatAdjustable adj28("spark_scale", &spark_scale);
FloatAdjustable adj29("chain_gun_size", &chain_gun_size);
FloatAdjustable adj30("chain_gun_width", &chain_gun_width);
FloatAdjustable adj31("chain_gun_displacement", &chain_gun_displacement);
FloatAdjustable adj32("chain_gun_level", &chain_gun_level);
IntAdjustable adj33("chain_gun_alpha", &chain_gun_alpha);
IntAdjustable adj34("chain_gun_disapear_time", &chain_gun_disapear_time);
FloatAdjustable adj35("chaingun_big_level", &chaingun_big_level);
FloatAdjustable adj36("chaingun_big_displacement", &chaingun_big_displacement);
FloatAdjustable adj37("chaingun_big_width", &chaingun_big_width);
IntAdjustable adj38("chaingun_big_alpha", &chaingun_big_alpha);
IntAdjustable adj39("robot_blur_len", &robot_blur_len);
IntAdjustable adj40("robot_blur_delay", &robot_blur_delay);
IntAdjustable adj41("robot_blur_alpha", &robot_blur_alpha);
IntAdjustable adj42("robot_blur_intensity", &robot_blur_intensity);
FloatAdjustable adj43("robot_glow_level", &robot_glow_level);
FloatAdjustable adj44("robot_glow_scale", &robot_glow_scale);
FloatAdjustable adj45("robot_glow_amplitude", &robot_glow_amplitude);
FloatAdjustable adj46("robot_glow_pos", &robot_glow_pos);

// Registered with the drawing and read by nothing (the shadow and stop-light ones are read by the builds
// that draw them).
int32_t robot_blur_tolerance = 0, show_sight = 0, bad_target_initial_timeout = 0, shoot_around_every = 0,
        teleport_alpha_scale = 0, robot_highlight = 0, glow_val = 0, frozen_alpha = 0, disable_harvest = 0,
        max_body_count = 0;
float emergency_dist2 = 0, attack_shoot_dist2 = 0, force_field_range = 0, trailed_rocket_sight_range = 0,
      shadow_square_size = 0, teleport_width = 0;
IntAdjustable reg1("robot_blur_tolerance", &robot_blur_tolerance);
FloatAdjustable reg2("emergency_dist2", &emergency_dist2);
FloatAdjustable reg3("attack_shoot_dist2", &attack_shoot_dist2);
FloatAdjustable reg4("force_field_range", &force_field_range);
IntAdjustable reg5("show_sight", &show_sight);
FloatAdjustable reg6("trailed_rocket_sight_range", &trailed_rocket_sight_range);
IntAdjustable reg7("bad_target_initial_timeout", &bad_target_initial_timeout);
FloatAdjustable reg8("shadow_square_size", &shadow_square_size);
IntAdjustable reg9("shoot_around_every", &shoot_around_every);
FloatAdjustable reg10("teleport_width", &teleport_width);
IntAdjustable reg11("teleport_alpha_scale", &teleport_alpha_scale);
FloatAdjustable reg12("robot_shadow_bound", &robot_shadow_bound);
FloatAdjustable reg13("alien_shadow_size", &alien_shadow_size);
FloatAdjustable reg14("shd_level", &shd_level);
FloatAdjustable reg15("alien_shadow_disp", &alien_shadow_disp);
FloatAdjustable reg16("alien_shadow_disp2", &alien_shadow_disp2);
FloatAdjustable reg17("alien_shadow_deform", &alien_shadow_deform);
IntAdjustable reg18("robot_highlight", &robot_highlight);
IntAdjustable reg19("glow_val", &glow_val);
IntAdjustable reg20("frozen_alpha", &frozen_alpha);
FloatAdjustable reg21("stop_spread", &stop_spread);
FloatAdjustable reg22("stop_size", &stop_size);
FloatAdjustable reg23("stop_vert_size", &stop_vert_size);
IntAdjustable reg24("rear_light_alpha", &rear_light_alpha);
IntAdjustable reg25("disable_harvest", &disable_harvest);
IntAdjustable reg26("max_body_count", &max_body_count);

constexpr int LEGS_ALIEN = 216;       // the alien walker: glowing eyes and the gun on its back
constexpr int LEGS_BRAKE_LIGHTS = 204;
constexpr int HEAD_NUKE = 107;

float cosOf(int a) { return gCosTable[a & 255]; }
float sinOf(int a) { return gSinTable[a & 255]; }

bool inStopAnimation(const Robot* r) { return r->stop_counter != 0 && r->stop_counter < 30; }

int legsDesc(const Robot* r) { return r->legs && r->legs->definition ? r->legs->definition->Desc : 0; }

// The head's seat on the legs' pivot, from both parts' PivotZ.
float pivotSeatHeight(const Robot* r, float z) {
  const float legsPivot = r->legs->definition ? r->legs->definition->PivotZ : 0.0f;
  const float headPivot = r->head && r->head->definition ? r->head->definition->PivotZ : 0.0f;
  return z - legsPivot - headPivot;
}


// Shake of a robot whose nuke counts down.
void shaken(const Robot* r, float* x, float* y) {
  if (r->nuke_countdown <= 0) return;
  const int a = (r->nuke_countdown * nuke_shake_speed) & 255;
  *x += nuke_shake_scale * cosOf(a);
  *y += nuke_shake_scale * sinOf(a);
}

// A camera-facing quad of a bitmap frame with an alpha, additive (muzzle fire, sparkles), in a tint
// (white unless given; the software build reads only the alpha).
void drawSprite(int slot, float x, float y, float z, float size, int frame, int alpha, uint32_t rgb = 0x00FFFFFFu) {
  Bitmap* b = slot >= 0 && slot < EFFECT_BITMAP_COUNT ? gEffectBitmaps[slot] : nullptr;
  if (!b || alpha <= 0) return;
  gRenderState = (gRenderState & ~0x3FF00u) | 0x100u | 0x20000u;
  gConstantColor = (rgb & 0x00FFFFFFu) | (static_cast<uint32_t>(std::min(alpha, 255)) << 24);
  b->Draw(x, y, z, size, frame, true);
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0xFFFFFFFFu;
}

// An effect model drawn additively in white at an alpha.
void drawEffectModel(Animat* m, float x, float y, float z, int heading, int frame, int alpha) {
  if (alpha <= 0) return;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>(std::min(alpha, 255)) << 24);
  m->DrawEffect(x, y, z, heading, 0, frame, nullptr, -1);
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// Draws a model in the current pass's way: creation fade, frozen or normal.
enum class ModelWay { Normal, Frozen, Effect, NoTexture };

int drawModel(Animat* m, ModelWay way, float x, float y, float z, int heading, int anim, int frame,
              const uint8_t* light, int clipFlags = -1) {
  if (!m) return 0;
  switch (way) {
    case ModelWay::Effect: return m->DrawEffect(x, y, z, heading, anim, frame, light, clipFlags);
    case ModelWay::Frozen:
    case ModelWay::NoTexture: return m->DrawNoTexture(x, y, z, heading, anim, frame, light, clipFlags);
    default: return m->Draw(x, y, z, heading, anim, frame, light, clipFlags);
  }
}

// The chain gun's muzzle fire: two quads crossing on the barrel's line, half-size `half` along it and
// chain_gun_width across, each turned about the line by its jitter angle, in the gun-fire texture's
// frame of the display frame, added to the frame at the alpha.
void drawChainFlash(const Robot* r, float x, float y, float z, int dir, float half, int alpha) {
  Bitmap* fire = gEffectBitmaps[25];
  if (!fire || alpha <= 0) return;
  const int slot = spriteTextureSlot(0x4000 | 25);
  if (slot < 0) return;
  Face faces[4];
  Vertex vertices[8];
  for (int i = 0; i < 4; ++i) {
    faces[i] = gChainGunTemplate.faces[i];
    faces[i].texture = static_cast<uint16_t>(slot);
  }
  const float ax = cosOf(dir), ay = sinOf(dir);  // along the barrel
  const float w = 0.5f * chain_gun_width;
  for (int q = 0; q < 2; ++q) {
    const int j = r->chaingun_jitter[q];
    // Across: the barrel's side turned by the jitter angle towards the vertical.
    const float cx = -ay * cosOf(j), cy = ax * cosOf(j), cz = sinOf(j);
    const float along[4] = {-half, half, half, -half}, across[4] = {-w, -w, w, w};
    for (int k = 0; k < 4; ++k) {
      Vertex& v = vertices[4 * q + k];
      v = gChainGunTemplate.vertices[4 * q + k];
      v.x = x + along[k] * ax + across[k] * cx;
      v.y = y + along[k] * ay + across[k] * cy;
      v.z = z + across[k] * cz;
    }
  }
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>(std::min(alpha, 255)) << 24);
  ++gVertexStamp;
  clipAndDrawEffectFace(faces, 4, vertices, 8, 1, 15, 0, 0);
  gRenderState = savedState;
  gConstantColor = savedColour;
}
}  // namespace

void robotGroundLight(float x, float y, int out[3], RobotLightRule rule) {
  const int maxX = std::max(0, std::min(map_size_x, MAX_MAP_SIZE - 1) - 1);
  const int maxY = std::max(0, std::min(map_size_y, MAX_MAP_SIZE - 1) - 1);
  int cx = 0, cy = 0;
  float ax = 0.0f, ay = 0.0f;
  if (rule == RobotLightRule::Nearest) {
    // The nearest whole position's cell (a cell is 200 units), the weights from that cell's corner: a
    // point half a unit short of a cell's edge already takes the next cell, at a weight just below 0.
    cx = std::clamp(static_cast<int>(std::lrint(x)) / 200, 0, maxX);
    cy = std::clamp(static_cast<int>(std::lrint(y)) / 200, 0, maxY);
    ax = (x - 200.0f * static_cast<float>(cx)) * 0.005f;
    ay = (y - 200.0f * static_cast<float>(cy)) * 0.005f;
  } else {
    const float fx = x / 200.0f, fy = y / 200.0f;
    cx = std::clamp(static_cast<int>(std::floor(fx)), 0, maxX);
    cy = std::clamp(static_cast<int>(std::floor(fy)), 0, maxY);
    ax = std::clamp(fx - static_cast<float>(cx), 0.0f, 1.0f);
    ay = std::clamp(fy - static_cast<float>(cy), 0.0f, 1.0f);
  }
  for (int ch = 0; ch < 3; ++ch) {
    auto corner = [&](int row, int col) {
      const GroundCell& g = GroundMap[row][col];
      const LightSpot& s = LightSpotTable[row][col];
      const int base = flashedLight(ch == 0 ? g.lightR : (ch == 1 ? g.lightG : g.lightB), ch);
      const int spot = ch == 0 ? s.r : (ch == 1 ? s.g : s.b);
      return static_cast<float>(std::min(255, base + spot));
    };
    float mix = 0.0f;
    if (rule == RobotLightRule::Nearest) {
      mix = (1.0f - ay) * ((1.0f - ax) * corner(cy, cx) + ax * corner(cy, cx + 1)) +
            ay * ((1.0f - ax) * corner(cy + 1, cx) + ax * corner(cy + 1, cx + 1));
    } else {
      const float top = corner(cy, cx) + (corner(cy, cx + 1) - corner(cy, cx)) * ax;
      const float bottom = corner(cy + 1, cx) + (corner(cy + 1, cx + 1) - corner(cy + 1, cx)) * ax;
      mix = top + (bottom - top) * ay;
    }
    const float v = mix * robot_static_light_mult + robot_ambient;
    // Below 0 stays 0 by either rule: the renderers add the low byte of the word, so a light below
    // nothing would wrap round to a bright one.
    out[ch] = static_cast<int>(std::lrint(std::clamp(v, 0.0f, 255.0f)));
  }
}

void packRobotLight(const float sums[18], uint8_t out[18], RobotLightRule rule) {
  if (rule == RobotLightRule::Engine) {
    packAnimatLight(sums, out);
    return;
  }
  for (int k = 0; k < 18; ++k) {
    const float s = sums[k] > 255.0f ? 255.0f : (sums[k] > 0.0f ? sums[k] : 0.0f);
    out[k] = static_cast<uint8_t>(std::lrint(s));
  }
}

bool Robot::PrepareDraw() {
  Robot* const r = this;
  RobotDrawState& d = r->draw;
  d.visible = 0;
  if (!r->legs || !r->head) return false;
  float x = r->pos[0], y = r->pos[1];
  const float z = r->pos[2];
  const int heading = (r->heading + 128) & 255;
  // The fold's frame replaces the walk frame while the legs fold (the drawing then shows animation 0).
  const int legsFrame = inStopAnimation(r) ? 29 - r->stop_counter : r->legs->frame;
  d.legsPlaced = r->legs->model ? r->legs->model->SetPlacement(x, y, z, heading, r->legs->animation, legsFrame) : 0;
  d.headHeight = headSeatHeight(r, z);
  shaken(r, &x, &y);
  d.headPlaced = r->head->model ? r->head->model->SetPlacement(x, y, d.headHeight, heading, r->head->animation, r->head->frame) : 0;
  d.pivotTop = r->head->model ? r->head->model->TopHeightAt(d.headHeight, r->head->animation, r->head->frame)
                              : d.headHeight - 40.0f;
  d.visible = (d.legsPlaced || d.headPlaced) ? 1 : 0;
  return d.visible != 0;
}

uint32_t robotBirthStep(const Robot* r) { return (platTicks() - r->creation_tick) >> 3; }

void markRobotLongBuilt(Robot* r) { r->creation_tick = platTicks() - 0x40000000u; }

void Robot::Draw() {
  Robot* const r = this;
  RobotDrawState& d = r->draw;
  if (!d.visible) return;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  // The animated textures' clock stays as this robot sets it: what is drawn after it runs on that clock.
  gAnimatTextureFrame = (r->legs->definition && r->legs->definition->Desc == 203 && r->legs->segment_walking)
                            ? static_cast<uint32_t>(textureFrameClock(2))
                            : 0;
  // Teleporting: hidden in the first half of the phase, fading in over the second.
  const int phase = std::abs(static_cast<int>(r->teleport_phase));
  if (phase != 0 && phase < 64) {
    if (phase <= 32) {
      r->UpdateScreenRect();
      if (robotHiddenClearsItsColour())
        for (int32_t& c : gAnimatAmbient) c = 0;
      return;
    }
    gRenderState = (gRenderState & ~0x3FF00u) | 0x100u;
    gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>((phase * 8) & 255) << 24);
    robotLook(RobotLook::TeleportFade, gConstantColor);
  }
  // The robot's colour: the ground light with the shield tint.
  int colour[3];
  const RobotLightRule rule = robotLightRule();
  robotGroundLight(r->pos[0], r->pos[1], colour, rule);
  if (r->shield > 0)
    for (int ch = 0; ch < 3; ++ch) colour[ch] = std::min(255, colour[ch] + shieldHightlight[ch]);
  for (int ch = 0; ch < 3; ++ch) gAnimatAmbient[ch] = colour[ch];
  robotLook(RobotLook::Lit);
  // The sight mark holds through a birth flash too (whose first part changes no alpha source).
  if (d.sightMark) robotLook(RobotLook::SightMark);
  robotLook(RobotLook::DepthTest);
  // The lighting cube of the dynamic lights.
  std::memset(d.lightSums, 0, sizeof d.lightSums);
  addActiveLightsToAnimat(r->pos, animat_dynamic_light_multiplicator, d.lightSums);
  packRobotLight(d.lightSums, d.light, rule);

  const float x = r->pos[0], y = r->pos[1], z = r->pos[2];
  const int heading = (r->heading - 128) & 255;
  // While it materialises the legs show their own animation and frame, the fold's included (only the
  // normal drawing below swaps in the fold's frames).
  const int legsAnim = r->legs->animation, legsFrame = r->legs->frame;
  const int desc = legsDesc(r);
  int drawn = 0;
  // The clip flags the frame's placement found for the legs and the head, where the build's renderers
  // take them (-1 elsewhere: each model tests its own sphere).
  const bool placedFlags = robotDrawsWithPlacementClipFlags();
  const int legsFlags = placedFlags ? d.legsPlaced : -1, headFlags = placedFlags ? d.headPlaced : -1;
  const uint32_t step = robotBirthStep(r);
  if (step < 96) {
    const int age = static_cast<int>(step);
    // Materialising: the textured model fades in, then an untextured flash fades out.
    const int alpha1 = age < 32 ? age * 8 : (age < 64 ? 255 : 0);
    const int alpha2 = age < 32 ? -1 : (age < 64 ? (age * 8) & 255 : (760 - 8 * age) & 255);
    gRenderState = (gRenderState & ~0x3FF00u) | 0x100u;
    gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>(alpha1) << 24);
    robotLook(RobotLook::BirthTextured, gConstantColor, age);
    drawn |= drawModel(r->legs->model, ModelWay::Effect, x, y, z, heading, legsAnim, legsFrame, d.light, legsFlags);
    if (desc != LEGS_DESC_CUBE)
      drawn |= drawModel(r->head->model, ModelWay::Effect, x, y, d.headHeight, (heading + r->head->head_turn) & 255,
                         r->head->animation, r->head->frame, d.light, headFlags);
    if (alpha2 >= 0) {
      gConstantColor = 0x00FFFFFFu | (static_cast<uint32_t>(alpha2) << 24);
      robotLook(RobotLook::BirthFlat, gConstantColor);
      drawModel(r->legs->model, ModelWay::NoTexture, x, y, z, heading, legsAnim, legsFrame, d.light, legsFlags);
      if (desc != LEGS_DESC_CUBE)
        drawModel(r->head->model, ModelWay::NoTexture, x, y, d.headHeight, (heading + r->head->head_turn) & 255,
                  r->head->animation, r->head->frame, d.light, headFlags);
    }
  } else {
    ModelWay way = ModelWay::Normal;
    if (r->frozen_timer != 0) {
      way = ModelWay::Frozen;
      // The grey held within 0..255: a larger one would spill into the neighbouring channels and the alpha.
      robotLook(RobotLook::Frozen, 0xFF000000u | static_cast<uint32_t>(std::clamp(frozen_robot_intensity, 0, 255)) * 0x010101u);
    }
    // While the legs fold or unfold (stop counter 0 to 29) they are drawn at animation 0, frame 29 - counter:
    // as the cube in the builds that show it (without the cube model the legs' own model stands in).
    const bool folding = r->stop_counter < 30;
    const bool cube = robotFoldsAsCubeModel() && gCubeModel && gCubeModelIndex >= 0 && gCubeModelIndex < MAX_ANIMATED_OBJECTS &&
                      gAnimatRegistry[gCubeModelIndex] == gCubeModel;
    Animat* legsModel = folding && cube ? gCubeModel : r->legs->model;
    const int foldAnim = folding ? 0 : r->legs->animation, foldFrame = folding ? 29 - r->stop_counter : r->legs->frame;
    drawn |= drawModel(legsModel, way, x, y, z, heading, foldAnim, foldFrame, d.light, legsFlags);
    if (desc == LEGS_ALIEN)
      drawn |= drawModel(effectModel(EffectModel::AlienWeapon), way, x + alien_weapon_disp * cosOf(r->heading),
                         y + alien_weapon_disp * sinOf(r->heading), z + alien_weapon_level, heading, 0, gFrameCounter,
                         d.light, legsFlags);
    float hx = x, hy = y;
    if (r->head->definition && r->head->definition->Desc == HEAD_NUKE) shaken(r, &hx, &hy);
    // A frozen head shows the frame it stopped at: its update does not advance it while frozen.
    const int headFrame = r->head->frame;
    const int headHeading = (heading + r->head->head_turn) & 255;
    if (desc == LEGS_DESC_CUBE) {
      // The cube shows its head only while it stands open or folds: shrinking as it folds, whole when
      // open (counter 0); frozen or not, always textured.
      const float k = 1.0f - static_cast<float>(r->stop_counter) * (1.0f / 30.0f);
      if (folding && r->head->model) {
        if (k < 1.0f)
          drawn |= r->head->model->DrawScaled(hx, hy, z, headHeading, r->head->animation, headFrame, d.light, k, k, k,
                                              headFlags);
        else
          drawn |= r->head->model->Draw(hx, hy, z, headHeading, r->head->animation, headFrame, d.light, headFlags);
      }
    } else {
      drawn |= drawModel(r->head->model, way, hx, hy, d.headHeight, headHeading, r->head->animation, headFrame, d.light,
                         headFlags);
    }
  }
  // A robot frozen while it still materialises hands the lit combine on too.
  robotLook(RobotLook::DrawEnd, 0, r->frozen_timer != 0 || d.sightMark ? 1 : 0);
  d.visible = drawn ? 1 : 0;
  r->UpdateScreenRect();
  if (desc == LEGS_BRAKE_LIGHTS && d.visible) {
    // Full brightness once the legs have stood still at two drawings running.
    const uint8_t still = r->legs->segment_walking ? 0 : 1;
    const int full = still && d.brakeLightsOn ? 1 : 0;
    d.brakeLightsOn = still;
    const int behind = r->heading + 128;
    drawStopLights(x + stop_disp * cosOf(behind), y + stop_disp * sinOf(behind), d.headHeight + stop_level,
                   r->heading & 255, full);
  }
  for (int32_t& c : gAnimatAmbient) c = 0;  // the robot's colour goes back to none
  gRenderState = savedState;
  if (!robotDrawKeepsItsColour()) gConstantColor = savedColour;
}

GlowPulse dangerGlowPulse() {
  const float s = 80.0f * gSinTable[((gFrameCounter & 31) * 8) & 255];
  return GlowPulse{static_cast<int>(std::lrint(s + 170.0f)), static_cast<int>(std::lrint(128.0f - s))};
}

void drawGlowSprites(float x, float y, float z) {
  const GlowPulse pulse = dangerGlowPulse();
  // Both sprites in full red, the pulse's green and no blue.
  const uint32_t colour = 0x00FF0000u | static_cast<uint32_t>(pulse.green & 0xFF) << 8;
  drawSprite(8, x, y, z, danger_glow_size, gFrameCounter, danger_glow_alpha * pulse.alpha / 256, colour);
  drawSprite(10, x, y, z, static_cast<float>(danger_indicator_scale), gFrameCounter / 2, pulse.alpha, colour);
}

void placePulseRingCorners(Vertex out[12], float x, float y, float zLow, float zHigh) {
  static const float cx[4] = {-1, 1, 1, -1}, cy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    const float s = gSinTable[(gFrameCounter * 2 + 48 * i) & 255];
    const float half = (1.0f - std::fabs(s)) * 40.0f + 80.0f;
    const float z = zHigh - (zHigh - zLow) * 0.5f + s * (zHigh - zLow) * 0.5f;
    for (int k = 0; k < 4; ++k) {
      Vertex& v = out[4 * i + k];
      v.x = x + cx[k] * half;
      v.y = y + cy[k] * half;
      v.z = z;
    }
  }
}

void drawPulseRingQuads(float x, float y, float zLow, float zHigh) {
  // Each ring is one of the shield template's quads, its texture across the shield texture: only the
  // corners are written here.
  placePulseRingCorners(gShieldTemplate.vertices, x, y, zLow, zHigh);
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0xFFFFFFFFu;
  // The template is reused: its rewritten corners must be projected again.
  ++gVertexStamp;
  clipAndDrawEffectFace(gShieldTemplate.faces, 6, gShieldTemplate.vertices, 12, 1, 15, 0, 0);
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// The alien walker's eyes glow and fade in their colour, looking where the head looks.
void drawAlienEyes(const Robot* r) {
  Animat* eyes = effectModel(EffectModel::Eyes);
  if (!eyes) return;
  const float pulse = std::fabs(gSinTable[((gFrameCounter % 32) * 8) & 255]) * 255.0f / 256.0f;
  uint8_t light[18];
  for (int k = 0; k < 18; ++k) light[k] = static_cast<uint8_t>(static_cast<float>(alien_eyes_color[k % 3]) * pulse);
  // The eyes sit along the head's drawing angle (heading + head turn - 128), facing the same way.
  const int dir = (r->heading + r->head->head_turn - 128) & 255;
  // The eye colour stays the constant: the overlays after the eyes set their own.
  gConstantColor = 0xFF000000u | light[0] << 16 | light[1] << 8 | light[2];
  robotLook(RobotLook::Eyes, gConstantColor);
  eyes->DrawNoTexture(r->pos[0] + alien_eyes_disp * cosOf(dir), r->pos[1] + alien_eyes_disp * sinOf(dir),
                      r->draw.headHeight + alien_eyes_level, dir, 0, gFrameCounter, light, -1);
}

// The ghosts a speed-boosted robot leaves behind, fainter the further back they lie.
static void drawBlurGhosts(const Robot* r) {
  if (!r->speed_boosted) return;
  if (robot_blur_len > BLUR_RING_SIZE) robot_blur_len = BLUR_RING_SIZE;
  // The last ghost's colour stays the constant; the render-state word is given back.
  const uint32_t savedState = gRenderState;
  robotLook(RobotLook::BlurBegin);
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  const uint32_t grey = static_cast<uint32_t>(robot_blur_intensity & 255) * 0x010101u;
  int alpha = robot_blur_alpha;
  int k = r->blur_index;
  for (int i = 0; i < robot_blur_len; ++i, alpha /= 2) {
    k = ((k + robot_blur_delay) % BLUR_RING_SIZE + BLUR_RING_SIZE) % BLUR_RING_SIZE;
    const BlurGhost& g = r->blur_ring[k];
    // A slot the boost has not filled yet holds no ghost (it would stand at the map's corner).
    if (g.x == 0.0f && g.y == 0.0f && g.z == 0.0f) continue;
    if (std::fabs(g.x - r->pos[0]) <= 5.0f && std::fabs(g.y - r->pos[1]) <= 5.0f && std::fabs(g.z - r->pos[2]) <= 5.0f)
      continue;
    gConstantColor = grey | (static_cast<uint32_t>(alpha & 255) << 24);
    robotLook(RobotLook::BlurGhost, gConstantColor);
    drawModel(r->legs->model, ModelWay::Effect, g.x, g.y, g.z, (g.heading - 128) & 255, g.legsAnimation, g.legsFrame,
              nullptr);
    // Every ghost carries its head on the legs' pivot, the cube's too.
    drawModel(r->head->model, ModelWay::Effect, g.x, g.y, pivotSeatHeight(r, g.z), (g.headHeading - 128) & 255,
              g.headAnimation, g.headFrame, nullptr);
  }
  gRenderState = savedState;
}

void Robot::DrawEffects() {
  Robot* const r = this;
  RobotDrawState& d = r->draw;
  if (!d.visible) return;
  const float x = r->pos[0], y = r->pos[1], z = r->pos[2];
  if (r->shield > 0) r->DrawShieldRings();
  r->legs->DrawEffects();
  robotLook(RobotLook::EffectsBegin);
  if (r->mine_timer > 0) drawGlow(x, y, d.pivotTop + danger_indicator_level);
  if (legsDesc(r) == LEGS_ALIEN) drawAlienEyes(r);
  if (r->infected) {
    const uint32_t tint = static_cast<uint32_t>(infected_color[0]) << 16 |
                          static_cast<uint32_t>(infected_color[1]) << 8 | static_cast<uint32_t>(infected_color[2]);
    robotLook(RobotLook::Infection, static_cast<uint32_t>(infected_alpha & 255) << 24 | tint);
    for (int i = 0; i < infected_no; ++i) {
      const int a = cosmeticRand() & 255, b = cosmeticRand() & 255;
      const float rr = infected_radius;
      drawSprite(6, x + rr * cosOf(a), y + rr * sinOf(a) + rr * cosOf(b), d.headHeight + infected_level + rr * sinOf(b),
                 infected_size, gFrameCounter, infected_alpha, tint);
    }
    robotLook(RobotLook::InfectionEnd);
  }
  if (r->teleport_phase != 0) {
    const int p = std::abs(static_cast<int>(r->teleport_phase));
    // Whole steps on a byte that wraps (the product widened: the scale is an adjustable).
    const int64_t turn = static_cast<int64_t>(teleport_speed_scale) * (45 - p / 2) / 256;
    d.teleportSpin = static_cast<uint8_t>(d.teleportSpin + turn);
    // The shimmer: the teleport model turning round the robot, rising while the phase runs.
    const float height = p < 30 ? teleport_display_scale * static_cast<float>(p) / 30.0f : teleport_display_scale;
    const int alpha = p < 70 ? 255 : 255 - 16 * (p - 70);
    Animat* shimmer = effectModel(EffectModel::Teleport);
    const int full = p < 70 ? 1 : 0;
    if (alpha > 0) robotLook(RobotLook::TeleportBeam, 0x00FFFFFFu | static_cast<uint32_t>(alpha) << 24, full);
    if (shimmer && alpha > 0) {
      // The beam is the scaled model lit like the robot, added to the frame at its alpha.
      const uint32_t savedState = gRenderState, savedColour = gConstantColor;
      gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
      gConstantColor = 0x00FFFFFFu | static_cast<uint32_t>(alpha) << 24;
      shimmer->DrawScaled(x, y, z, d.teleportSpin, 0, 0, d.light, teleport_radius,
                          teleport_radius, height, -1);
      gRenderState = savedState;
      gConstantColor = savedColour;
    }
    for (int i = 0; i < 8 && alpha > 0 && !shimmer; ++i) {
      const int a = d.teleportSpin + i * 32;
      drawSprite(2, x + 60.0f * teleport_radius * cosOf(a), y + 60.0f * teleport_radius * sinOf(a),
                 z - 60.0f * height * static_cast<float>(i % 4) / 3.0f, 20.0f, gFrameCounter + i, alpha);
    }
    if (alpha > 0) robotLook(RobotLook::TeleportBeamEnd, 0, full);
  }
  if (r->chaingun_hit && gEffectBitmaps[2])
    gEffectBitmaps[2]->Draw(x, y, z - spark_pos_z, spark_scale, r->chaingun_hit_frames, false);
  if (r->chaingun_firing) {
    if (chain_gun_disapear_time < 1) chain_gun_disapear_time = 1;
    if ((gFrameCounter / chain_gun_disapear_time) & 1) {
      const int dir = (r->heading + r->head->head_turn) & 255;
      const float fx = x + chain_gun_displacement * cosOf(dir), fy = y + chain_gun_displacement * sinOf(dir);
      const float fz = d.headHeight + chain_gun_level;
      const int m = std::min({r->firing_frames, shooting_frames_no - r->firing_frames, 4});
      auto faded = [m](int a) { return muzzleFireAlpha(a, m); };
      const int alpha = faded(chain_gun_alpha);
      robotLook(RobotLook::ChainFlash, 0x00FFFFFFu | static_cast<uint32_t>(alpha & 255) << 24);
      const float half = chain_gun_size * std::min(static_cast<float>(m - (cosmeticRand() & 1)) * 0.25f, 1.0f);
      if (half > 0.0f) drawChainFlash(r, fx, fy, fz, dir, half, alpha);
      if (r->boostered) {
        const float side = chaingun_big_width;
        Animat* flame = effectModel(EffectModel::ChainGun);
        robotLook(RobotLook::ChainBig, 0x00FFFFFFu | static_cast<uint32_t>((faded(chaingun_big_alpha)) & 255) << 24);
        for (int s = -1; s <= 1; s += 2) {
          const float bx = x + chaingun_big_displacement * cosOf(dir) + s * side * cosOf(dir + 64);
          const float by = y + chaingun_big_displacement * sinOf(dir) + s * side * sinOf(dir + 64);
          const float bz = d.headHeight + chaingun_big_level;
          if (flame) drawEffectModel(flame, bx, by, bz, (dir + 128) & 255, gFrameCounter, faded(chaingun_big_alpha));
          else drawSprite(25, bx, by, bz, half, gFrameCounter, faded(chaingun_big_alpha));
        }
      }
      robotLook(RobotLook::ChainEnd);
    }
  }
  drawBlurGhosts(r);
  robotLook(RobotLook::EffectsEnd);
  if (r->boostered) r->DrawGlowSprite();
}

int muzzleFireAlpha(int alpha, int m) {
  // The fade halves the alpha for every frame below 4; a shift past the word leaves nothing.
  if (m > 4) m = 4;
  return 4 - static_cast<int64_t>(m) > 30 ? 0 : alpha >> (4 - m);
}

// The shield's three rings, pulsing between the robot's feet and the top of its head.
void Robot::DrawShieldRings() {
  if (!draw.visible) return;
  drawPulseRings(pos[0], pos[1], pos[2], draw.pivotTop);
}

// The boostered robot's pulsing glow, drawn after the rest of its effects.
void Robot::DrawGlowSprite() {
  if (!draw.visible) return;
  const float x = pos[0], y = pos[1], z = pos[2];
  robotLook(RobotLook::GlowBegin);
  // The glow sprite sits a little in front of the robot, towards the camera.
  const float gx = gCamEye[0] + (x - gCamEye[0]) * robot_glow_pos;
  const float gy = gCamEye[1] + (y - gCamEye[1]) * robot_glow_pos;
  const float gz = gCamEye[2] + (z + robot_glow_level - gCamEye[2]) * robot_glow_pos;
  const float size = robot_glow_scale + robot_glow_amplitude * gSinTable[((gFrameCounter & 31) * 8) & 255];
  drawSprite(32, gx, gy, gz, size, gFrameCounter, 255);
  robotLook(RobotLook::GlowEnd);
}

int placeRobotShadow(const Robot* r, int tilt, int* slot, bool* alien) {
  *slot = -1;
  *alien = false;
  if (!r->draw.visible || !r->legs || !r->head) return ROBOT_SHADOW_NONE;
  const int desc = legsDesc(r);
  if (desc == LEGS_DESC_CUBE) return ROBOT_SHADOW_NONE;
  if (tilt <= -ROBOT_SHADOW_TILT_LIMIT || tilt >= ROBOT_SHADOW_TILT_LIMIT) return ROBOT_SHADOW_RESET;
  const bool walker = desc == LEGS_ALIEN;
  const float x = r->pos[0], y = r->pos[1];
  // A shadow well outside a side of the view is not drawn; the walker's, displaced, is always tried.
  if (!walker)
    for (const CompactPlane& p : left_clip_plane)
      if (-(p.nx * x + p.ny * y + p.d) > robot_shadow_bound) return ROBOT_SHADOW_NONE;
  const PartDefinition* owner = walker ? static_cast<const PartDefinition*>(r->legs->definition)
                                       : static_cast<const PartDefinition*>(r->head->definition);
  const int texture = owner ? owner->shadowTexture : -1;
  if (texture < 0 || texture >= TEXTURE_SLOT_COUNT) return ROBOT_SHADOW_RESET;
  const float size = walker ? alien_shadow_size : 100.0f;
  const int angle = (r->heading + 64 + r->head->head_turn + (walker ? 128 : 0)) & 255;
  const float a = size * cosOf(angle), b = size * sinOf(angle);
  float cx = x, cy = y, k = 1.0f;
  if (walker) {
    const int h = r->heading;
    cx += alien_shadow_disp2 * cosOf(h) + alien_shadow_disp * cosOf(h + 64);
    cy += alien_shadow_disp2 * sinOf(h) + alien_shadow_disp * sinOf(h + 64);
    k = alien_shadow_deform;
  }
  const float p = k * b, q = k * a;
  const float corners[4][2] = {{cx - a + p, cy - b - q}, {cx + a + p, cy + b - q}, {cx + a - p, cy + b + q},
                               {cx - a - p, cy - b + q}};
  placeShadowQuad(corners, GetGroundHeight(cx, cy) - shd_level, texture);
  *slot = texture;
  *alien = walker;
  return ROBOT_SHADOW_PLACED;
}

int robotShadowTeleportGrey(const Robot* r) {
  if (r->teleport_phase == 0) return ROBOT_SHADOW_PASS_GREY;
  debugLog("%s = %d\n", "teleport_phase", static_cast<int>(r->teleport_phase));
  const int e = std::abs(static_cast<int>(r->teleport_phase));
  if (e >= 64) return ROBOT_SHADOW_PASS_GREY;
  // Hidden in the first half of the phase, fading in over the second.
  const int grey = 8 * e - 256;
  return grey < 0 ? ROBOT_SHADOW_HIDDEN : grey;
}

namespace {
// The square of 100 world units either side of the head's seat, projected; false behind the camera.
bool headSquare(float x, float y, float z, int32_t rect[4]) {
  if (cameraDepth(x, y, z) <= 0.0f) return false;
  Vertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  projectVertex(v);
  const float h = projectedLength(100.0f, v.oow);
  rect[0] = static_cast<int32_t>(v.sx - h);
  rect[2] = static_cast<int32_t>(v.sx + h);
  rect[1] = static_cast<int32_t>(v.sy - h);
  rect[3] = static_cast<int32_t>(v.sy + h);
  return true;
}
}  // namespace

void Robot::UpdateScreenRect() {
  RobotDrawState& d = draw;
  if (!d.visible) return;
  if (!headSquare(pos[0], pos[1], d.headHeight, d.rect)) d.visible = 0;
}

bool robotScreenRect(const Robot* r, int rect[4]) {
  const RobotDrawState& d = r->draw;
  if (d.visible) {
    for (int i = 0; i < 4; ++i) rect[i] = d.rect[i];
    return true;
  }
  // Not placed by the last drawing (no models, or nothing drawn yet): the same square where the head
  // would sit.
  const float z = r->legs ? headSeatHeight(r, r->pos[2]) : r->pos[2];
  int32_t square[4];
  if (!headSquare(r->pos[0], r->pos[1], z, square)) return false;
  for (int i = 0; i < 4; ++i) rect[i] = square[i];
  return true;
}

bool Robot::ScreenHitTest(const int p1[2], const int p2[2]) const {
  const RobotDrawState& d = draw;
  const int x0 = std::min(p1[0], p2[0]), w = std::abs(p1[0] - p2[0]);
  const int y0 = std::min(p1[1], p2[1]), h = std::abs(p1[1] - p2[1]);
  return d.visible && x0 < d.rect[2] && d.rect[0] < x0 + w && y0 < d.rect[3] && d.rect[1] < y0 + h;
}

void drawAllRobots() {
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->to_be_removed || !r->legs || !r->head) {
      r->draw.visible = 0;
      continue;
    }
    if (r->PrepareDraw()) r->Draw();
  }
}

void drawPreparedRobots() {
  for (Robot* r = gRobots; r; r = r->next) {
    if (!r->legs || !r->head) continue;
    r->Draw();
  }
}

void drawAllRobotEffects() {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->legs && r->head) r->DrawEffects();
}
