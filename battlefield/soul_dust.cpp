// Souls: a destroyed robot's ghost waits, swells, then flies to its owner's base and pays back the robot's
// price on arrival. Dust: four sheets around a point for a few frames.
#include "battlefield/soul_dust.h"

#include <cmath>
#include <cstdio>

#include "ai/ai.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/vfs.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_slots.h"
#include "engine3d/animat.h"
#include "render/render.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/legs.h"

int32_t soul_delay = 0, hide_soul = 0;
float soul_scale_add = 0.0f, soul_max_scale = 0.0f, soul_speed = 0.0f, soul_level = 0.0f;
int32_t soul_alpha = 0, soul_alpha_amplitude = 0, soul_alpha_speed = 0;

namespace {
int32_t soul_timeout = 0;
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

void* Soul::operator new(size_t size) { return allocMemory(size, "..\\soul", __LINE__); }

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
  // A soul dying on its base's centre has no way to go: it arrives at once (whatever soul_speed is).
  const float d2 = dx * dx + dy * dy;
  speed = d2 > 0.0f ? soul_speed * fastInvSqrt(d2) : 1.0f;
  price = robot->price;
  owner = robot->owner;
}

// The money sound is not looped: it plays to its end after the soul is gone.
Soul::~Soul() = default;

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
      }
    }
    if (t > 1.0f) t = 1.0f;
    scale -= soul_scale_add;
    if (scale < 1.0f) scale = 1.0f;
  }
  if (soundHandle < 0)
    soundHandle = static_cast<int32_t>(
        playSampleAt(SND_MONEY, 0, start, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f));
  for (int i = 0; i < 3; ++i) pos[i] = (1.0f - t) * start[i] + t * target[i];
  pos[2] += soul_level;
  // Every frame, whatever the kept handle reads as a signed number: past 2^21 channel starts a live handle
  // is negative here, and the sound layer ignores a handle (0 included) that names no channel.
  moveChannel(static_cast<SoundHandle>(soundHandle), pos);
}

int soulPulsePhase(uint32_t frame, int32_t speed) {
  // frame x 2^speed modulo 256: no step of 8 or more leaves a bit in the low byte. A negative speed
  // divides, keeping the whole part.
  if (speed >= 8 || speed <= -32) return 0;
  if (speed < 0) return static_cast<int>((frame >> -speed) & 255u);
  return static_cast<int>((frame << speed) & 255u);
}

uint32_t Soul::Brightness() {
  const int phase = soulPulsePhase(static_cast<uint32_t>(gFrameCounter), soul_alpha_speed);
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
  // A see-through copy of the robot's legs with its head on top, stretched across by the soul's scale.
  gConstantColor = colour;
  const float px = (1.0f - t) * start[0] + t * target[0];
  const float py = (1.0f - t) * start[1] + t * target[1];
  const float pz = (1.0f - t) * start[2] + t * target[2] + soul_level;
  float legsTop = pz;
  if (legsModel) {
    legsModel->DrawScaledEffect(px, py, pz, heading, 0, 0, nullptr, 1.0f, scale, soul_zscale, -1);
    legsTop = legsModel->topHeight;
  }
  if (headModel)
    headModel->DrawScaledEffect(px, py, pz + (legsTop - pz + headOffset) * soul_zscale, heading, 0, 0, nullptr, 1.0f,
                                scale, soul_zscale, -1);
}

namespace {
void buildDustTemplate();
}

void* Dust::operator new(size_t size) { return allocMemory(size, "..\\dust", __LINE__); }

Dust::Dust(float x, float y, float z, int h, float s) : heading(h), scale(s) {
  pos[0] = x;
  pos[1] = y;
  pos[2] = z;
  // Every new cloud lays the shared sheets out afresh, with the texture scale its pictures have now.
  buildDustTemplate();
}

void Dust::UpdatePos() {
  frame += 2;
  if (frame >= DUST_PICTURE_FRAMES) deleteCountdown = 1;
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

namespace {
// The dust sheets' textures: DUST_PICTURE_FRAMES slots counting down from gDustTextureNo (frame f in
// gDustTextureNo - f), -1 until loaded.
int32_t gDustTextureNo = -1;
static KeptTextureSlot keptDustSlot(&gDustTextureNo);
Vertex gDustVertices[16];
Face gDustFaces[8];

void buildDustTemplate() {
  const float u = gDustTextureNo >= 0 ? gTextureScale[gDustTextureNo][0] : 256.0f;
  const float v = gDustTextureNo >= 0 ? gTextureScale[gDustTextureNo][1] : 256.0f;
  const int16_t tu = static_cast<int16_t>(std::lrint(u)), tv = static_cast<int16_t>(std::lrint(v));
  const int16_t corners[4][2] = {{0, 0}, {tu, 0}, {tu, tv}, {0, tv}};
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 4; ++c) {
      Vertex& vx = gDustVertices[4 * k + c];
      vx = Vertex{};
      vx.r = vx.g = vx.b = 255.0f;
      vx.tu = corners[c][0];
      vx.tv = corners[c][1];
    }
  for (int k = 0; k < 4; ++k) {
    const int32_t tri[2][3] = {{4 * k, 4 * k + 1, 4 * k + 2}, {4 * k, 4 * k + 2, 4 * k + 3}};
    for (int f = 0; f < 2; ++f) {
      Face& face = gDustFaces[2 * k + f];
      face = Face{};
      face.a = tri[f][0], face.b = tri[f][1], face.c = tri[f][2];
      face.flags = 0x40;
    }
  }
}
}  // namespace

bool loadDustSheets() {
  // Loaded once; a reset of the slots (tests) sets the number back to -1.
  if (gDustTextureNo >= 0) return true;
  char path[32];
  std::snprintf(path, sizeof path, "txt\\dust%02d.3df", 0);
  if (!VfsFile(path, "rb").IsOpen()) return false;
  const int first = gTopTextureSlot;
  for (int f = 0; f < DUST_PICTURE_FRAMES; ++f) {
    std::snprintf(path, sizeof path, "txt\\dust%02d.3df", f);
    loadTexture(gTopTextureSlot--, path);
  }
  gDustTextureNo = first;
  // Tools and tests load the pictures with the first drawing, after the cloud was made: its sheets take
  // the pictures' texture scale all the same.
  buildDustTemplate();
  return true;
}

int32_t dustTextureNo() { return gDustTextureNo; }

const Vertex* dustSheetVertices() { return gDustVertices; }

void Dust::SelectPicture() const {
  // Programs that draw without the game's graphics start-up (tools, tests) get the sheets with their first
  // cloud.
  if (!loadDustSheets() || frame < 0 || frame >= DUST_PICTURE_FRAMES) return;
  const int slot = gDustTextureNo - frame;
  if (gCurrentTexture != slot) selectTexture(slot);
}

void Dust::DrawShape(uint32_t colour) const {
  // Four sheets leaning out round the point, in the picture of this frame of the cloud's life.
  const bool pictures = loadDustSheets();
  if (frame < 0 || frame >= DUST_PICTURE_FRAMES) return;
  const int slot = pictures ? gDustTextureNo - frame : gCurrentTexture;
  const float a = scale, x = pos[0], y = pos[1], z = pos[2];
  const float L = dust1_max_level, l = dust1_min_level, D = dust1_max_dist, d = dust1_min_dist, W = dust1_width;
  const float corners[16][3] = {
      {x - a * D, y + a * W, z + a * L}, {x - a * D, y - a * W, z + a * L},
      {x - a * d, y - a * W, z + l},     {x - a * d, y + a * W, z + l},
      {x + a * a * D, y + a * a * W, z + a * L}, {x + a * D, y - a * W, z + a * L},
      {x + a * d, y - a * W, z + l},     {x + a * d, y + a * W, z + l},
      {x - a * W, y - a * D, z + a * L}, {x + a * W, y - a * D, z + a * L},
      {x + a * W, y - a * d, z + l},     {x - a * W, y - a * d, z + l},
      {x - a * W, y + a * D, z + a * L}, {x + a * W, y + a * D, z + a * L},
      {x + a * W, y + a * d, z + l},     {x - a * W, y + a * d, z + l}};
  for (int i = 0; i < 16; ++i) {
    gDustVertices[i].x = corners[i][0];
    gDustVertices[i].y = corners[i][1];
    gDustVertices[i].z = corners[i][2];
  }
  for (Face& f : gDustFaces) f.texture = static_cast<uint16_t>(slot < 0 ? 0 : slot);
  SelectPicture();
  gConstantColor = colour;
  clipAndDrawFaceNoTexture(gDustFaces, 8, gDustVertices, 16, 1, 15, 0, 0);
}

void createSoul(Robot* robot) {
  if (!robot) return;
  const int base = baseOfPlayer(robot->owner);
  if (!baseStands(base)) return;
  addFreeObject(new Soul(robot, base));
}

void createDust(float x, float y, float z, int heading, float scale) { addFreeObject(new Dust(x, y, z, heading, scale)); }
