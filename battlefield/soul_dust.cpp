// Souls: a destroyed robot's ghost waits, swells, then flies to its owner's base and pays back the robot's
// price on arrival. Dust: four sheets around a point for a few frames.
#include "battlefield/soul_dust.h"

#include <cmath>

#include "ai/ai.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "logic/effect_draw.h"
#include "logic/net_log.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/legs.h"

int32_t soul_delay = 0, hide_soul = 0;
float soul_scale_add = 0.0f, soul_max_scale = 0.0f, soul_speed = 0.0f, soul_level = 0.0f;

namespace {
int32_t soul_alpha = 0, soul_alpha_amplitude = 0, soul_alpha_speed = 0, soul_timeout = 0;
float soul_zscale = 0.0f, soul_xscale = 0.0f, soul_yscale = 0.0f, soul_xamp = 0.0f, soul_yamp = 0.0f;
float dust1_min_dist = 0.0f, dust1_max_dist = 0.0f, dust1_width = 0.0f, dust1_min_level = 0.0f;
float dust1_max_level = 0.0f, dust_intensity = 0.0f;
uint8_t dust1_color[3] = {};

IntAdjustable s01("soul_delay", &soul_delay);
FloatAdjustable s02("soul_scale_add", &soul_scale_add);
FloatAdjustable s03("soul_max_scale", &soul_max_scale);
FloatAdjustable s04("soul_speed", &soul_speed);
FloatAdjustable s05("soul_level", &soul_level);
IntAdjustable s06("soul_alpha", &soul_alpha);
IntAdjustable s07("soul_alpha_amplitude", &soul_alpha_amplitude);
IntAdjustable s08("soul_alpha_speed", &soul_alpha_speed);
FloatAdjustable s09("soul_zscale", &soul_zscale);
IntAdjustable s10("hide_soul", &hide_soul);
IntAdjustable s11("soul_timeout", &soul_timeout);
FloatAdjustable s12("soul_xscale", &soul_xscale);
FloatAdjustable s13("soul_yscale", &soul_yscale);
FloatAdjustable s14("soul_xamp", &soul_xamp);
FloatAdjustable s15("soul_yamp", &soul_yamp);
FloatAdjustable d01("dust1_min_dist", &dust1_min_dist);
FloatAdjustable d02("dust1_max_dist", &dust1_max_dist);
FloatAdjustable d03("dust1_width", &dust1_width);
FloatAdjustable d04("dust1_min_level", &dust1_min_level);
FloatAdjustable d05("dust1_max_level", &dust1_max_level);
FloatAdjustable d06("dust_intensity", &dust_intensity);
ColorAdjustable d07("dust1_color", dust1_color);

bool baseStands(int base) { return base >= 0 && base < MAIN_BASE_COUNT && gMainBases[base].state != BASE_NONE; }
}  // namespace

Soul::Soul(Robot* robot, int base) {
  for (int i = 0; i < 3; ++i) {
    start[i] = robot->pos[i];
    target[i] = gMainBases[base].position[i];
    pos[i] = start[i];
  }
  headOffset = robot->head->definition->PivotZ;
  headModel = robot->head->definition->model;
  legsModel = robot->legs->definition->model;
  const float dx = target[0] - start[0], dy = target[1] - start[1];
  const long a = std::lrint(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 128.0 / 3.14159265358979323846);
  heading = static_cast<int32_t>(((a + 128) % 256 + 256) % 256);
  // A soul dying on its base's centre has no way to go: it arrives at once.
  const float d2 = dx * dx + dy * dy;
  speed = d2 > 0.0f ? soul_speed / std::sqrt(d2) : 1.0f;
  price = robot->price;
  owner = robot->owner;
}

Soul::~Soul() {
  if (soundHandle > 0) stopChannel(static_cast<SoundHandle>(soundHandle));
}

void Soul::UpdatePos() {
  if (delayCount < soul_delay) {
    ++delayCount;
    return;
  }
  if (returning == 0 && scale < soul_max_scale) {
    scale += soul_scale_add;
  } else {
    returning = 1;
    t += speed;
    if (t >= 1.0f && deleteCountdown <= 0) {
      t = 1.0f;
      deleteCountdown = 1;
      const int to = baseOfPlayer(owner);
      if (to >= 0 && to < PLAYER_COUNT && gPlayers[to]) {
        gPlayers[to]->funds += price;
        netLogPrintf("soul of a robot of player %d pays %d back to player %d\n", owner, price, to);
      }
    }
    if (t > 1.0f) t = 1.0f;
    scale -= soul_scale_add;
    if (scale < 1.0f) scale = 1.0f;
  }
  if (soundHandle < 0)
    soundHandle = static_cast<int32_t>(
        playSampleAt(SND_MONEY, 0, start, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 1.0f));
  for (int i = 0; i < 3; ++i) pos[i] = (1.0f - t) * start[i] + t * target[i];
  pos[2] += soul_level;
  if (soundHandle > 0) moveChannel(static_cast<SoundHandle>(soundHandle), pos);
}

uint32_t Soul::Brightness() {
  const int phase = static_cast<int>((static_cast<uint32_t>(gFrameCounter) << (soul_alpha_speed & 31)) & 255u);
  long b = std::lrint(static_cast<float>(soul_alpha_amplitude) * gSinTable[phase] + static_cast<float>(soul_alpha));
  if (b < 0) b = 0;
  if (b > 255) b = 255;
  return static_cast<uint32_t>(b);
}

void Soul::Draw() {
  if (hide_soul) return;
  drawSoulGlow(*this, Brightness());
}

void Soul::DrawShape(uint32_t colour) const {
  // Until the robot parts draw through translucent model passes, a soul is a pale square that swells.
  drawEffectSprite(0, pos[0], pos[1], pos[2], 120.0f * scale, 0, colour);
}

Dust::Dust(float x, float y, float z, int h, float s) : heading(h), scale(s) {
  pos[0] = x;
  pos[1] = y;
  pos[2] = z;
}

void Dust::UpdatePos() {
  frame += 2;
  if (frame >= DUST_PICTURE_FRAMES && deleteCountdown <= 0) deleteCountdown = 1;
}

uint32_t Dust::Colour() const {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  getGroundLight(pos[0], pos[1], &r, &g, &b);
  auto channel = [](float v) {
    long c = std::lrint(v * dust_intensity);
    return static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
  };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

void Dust::Draw() {
  const uint32_t packed = Colour();
  if (packed == 0) return;
  drawDustCloud(*this, packed);
}

void Dust::DrawShape(uint32_t colour) const {
  drawEffectSprite(0, pos[0], pos[1], pos[2] + dust1_max_level * 0.5f * scale, 2.0f * dust1_width * scale, frame,
                   colour);
}

void createSoul(Robot* robot) {
  if (!robot) return;
  const int base = baseOfPlayer(robot->owner);
  if (!baseStands(base)) return;
  addFreeObject(new Soul(robot, base));
}

void createDust(float x, float y, float z, int heading, float scale) { addFreeObject(new Dust(x, y, z, heading, scale)); }
