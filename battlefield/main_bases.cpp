// Main bases: placement and footprint, damage and lives, recharge, mine countdowns, explosions and drawing.
#include "battlefield/main_bases.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/adjust_checks.h"
#include "core/console.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/materials.h"
#include "engine3d/pixel_format.h"
#include "logic/base_services.h"
#include "net/net.h"
#include "render/render.h"
#include "robots/base_services.h"
#include "robots/grid_services.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"

// One entry per player index, from 0 up to MAIN_BASE_COUNT-1; every function here checks or clamps
// a player number into that range before it indexes the array.
MainBase gMainBases[MAIN_BASE_COUNT];
// Per-base hit bookkeeping: the mine countdown and the frame of the last hit. updateMainBases and
// mainBaseDamage read and write it, and clearMainBases zeroes it.
MainBaseHitState gMainBaseHits[MAIN_BASE_COUNT];
// Advanced once per updateMainBases call. The recharge delay and the spacing of the local alarm
// are both measured in these frames.
int32_t gMainBaseFrame = 0;
// The local base raises its alarm again only once gMainBaseFrame passes this value plus
// bua_timeout.
int32_t gLastAlarmFrame = 0;
int32_t gLastDamagedBase = 0;
// Nonzero stops mainBaseDamage from spawning a hit flash; the damage itself still applies.
uint8_t gNoHitFlash = 0;
// Loaded in the order baza_g, baza_y, baza_r. Drawing walks them from index 2 down, so the fewest
// lives show only the last one. The raw pointers are owned through gBaseRingRefs.
Animat* gBaseRings[3] = {nullptr, nullptr, nullptr};
// One top model per player index, loaded from romb-1 to romb-4 and owned through gBaseTopRefs.
Animat* gBaseTops[4] = {nullptr, nullptr, nullptr, nullptr};

int32_t initial_base_energy = 0, recharger_timeout = 0, recharge_speed = 0, mine_base_damage = 0, base_alpha = 0;
int32_t log_mainbase_events = 0, bua_timeout = 0, main_base_god_mode = 0, alarm_sound_delay = 0;
int32_t disable_harvesters = 0, main_base_damage_hitpoints = 0;
float main_base_radius = 0.0f, main_base_level = 0.0f, main_base_displacement_x = 0.0f, main_base_displacement_y = 0.0f;
float cukierek_level = 0.0f, cukierek_rotate_speed = 0.0f, main_base_load_scale = 0.0f, cukierek_load_scale = 0.0f;
float main_base_timeout_level = 0.0f, main_base_resistance = 0.0f, mega_disturber_range = 0.0f;

// Each adjustable binds its settings name to the variable above; the code here only reads the
// values.
static IntAdjustable adj_initial_base_energy("initial_base_energy", &initial_base_energy);
static FloatAdjustable adj_main_base_load_scale("main_base_load_scale", &main_base_load_scale);
static FloatAdjustable adj_cukierek_load_scale("cukierek_load_scale", &cukierek_load_scale);
static IntAdjustable adj_disable_harvesters("disable_harvesters", &disable_harvesters);
static IntAdjustable adj_recharger_timeout("recharger_timeout", &recharger_timeout);
static IntAdjustable adj_recharge_speed("recharge_speed", &recharge_speed);
static IntAdjustable adj_mine_base_damage("mine_base_damage", &mine_base_damage);
static FloatAdjustable adj_main_base_level("main_base_level", &main_base_level);
static FloatAdjustable adj_main_base_displacement_x("main_base_displacement_x", &main_base_displacement_x);
static FloatAdjustable adj_main_base_displacement_y("main_base_displacement_y", &main_base_displacement_y);
static FloatAdjustable adj_cukierek_level("cukierek_level", &cukierek_level);
static FloatAdjustable adj_cukierek_rotate_speed("cukierek_rotate_speed", &cukierek_rotate_speed);
static IntAdjustable adj_base_alpha("base_alpha", &base_alpha);
static FloatAdjustable adj_main_base_timeout_level("main_base_timeout_level", &main_base_timeout_level);
static FloatAdjustable adj_main_base_radius("main_base_radius", &main_base_radius);
static FloatAdjustable adj_main_base_resistance("main_base_resistance", &main_base_resistance);
static FloatAdjustable adj_mega_disturber_range("mega_disturber_range", &mega_disturber_range);
static IntAdjustable adj_main_base_damage_hitpoints("main_base_damage_hitpoints", &main_base_damage_hitpoints);
static IntAdjustable adj_log_mainbase_events("log_mainbase_events", &log_mainbase_events);
static IntAdjustable adj_bua_timeout("bua_timeout", &bua_timeout);
static IntAdjustable adj_main_base_god_mode("main_base_god_mode", &main_base_god_mode);
static IntAdjustable adj_alarm_sound_delay("alarm_sound_delay", &alarm_sound_delay);

namespace {
// The rest pose of the ring and top models (clamped to their last frame when the animation is shorter).
constexpr int kBaseRestFrame = 80;

// The caller's name goes into the log line, so an out-of-range player can be traced to the
// function that received it.
bool validPlayer(int p, const char* what) {
  if (p >= 0 && p < MAIN_BASE_COUNT) return true;
  debugLog("%s: player %d is not 0..3, ignored\n", what, p);
  return false;
}

// False for every base when human_player_nr is outside 0..MAIN_BASE_COUNT-1 (for example -1), so
// no alarm or text is shown then.
bool isLocalPlayer(int i) { return human_player_nr >= 0 && human_player_nr < MAIN_BASE_COUNT && i == human_player_nr; }

// Clamps to 0..min(size, MAX_MAP_SIZE)-1. With size 64, v=64 becomes 63 and v=-1 becomes 0. A size
// of 0 also yields 0, because the lower bound is checked last.
int clampCell(int v, int size) {
  const int last = (size < MAX_MAP_SIZE ? size : MAX_MAP_SIZE) - 1;
  if (v > last) v = last;
  if (v < 0) v = 0;
  return v;
}

// The plus-shaped footprint, each cell clamped into the map.
void footprintCells(const MainBase& b, int xs[5], int ys[5]) {
  // The offsets are up, centre, down, left and right. A base at cell (10,5) covers (10,4), (10,5),
  // (10,6), (9,5) and (11,5).
  const int dx[5] = {0, 0, 0, -1, 1}, dy[5] = {-1, 0, 1, 0, 0};
  for (int k = 0; k < 5; ++k) {
    xs[k] = clampCell(b.cellX + dx[k], map_size_x);
    ys[k] = clampCell(b.cellY + dy[k], map_size_y);
  }
}

// once: not when the text is already the console's newest line (the under-attack alarm).
void showText(int n, bool once) {
  const char* t = languageText(n);
  if (once) gameConsolePrintOnce(t);
  else gameConsolePrint(t);
}
}  // namespace

namespace {
// The models InitMainBase made last; a second run (a level started anew by a tool) releases them first.
AnimatRef gBaseRingRefs[3], gBaseTopRefs[4];
}  // namespace

// Raw pointers are nulled along with the held references, so the drawing code skips the models
// rather than using released ones.
void releaseMainBaseModels() {
  for (int i = 0; i < 3; ++i) {
    gBaseRingRefs[i].Release();
    gBaseRings[i] = nullptr;
  }
  for (int i = 0; i < 4; ++i) {
    gBaseTopRefs[i].Release();
    gBaseTops[i] = nullptr;
  }
}

void clearMainBases() {
  releaseMainBaseModels();
  std::memset(gMainBases, 0, sizeof(gMainBases));
  std::memset(gMainBaseHits, 0, sizeof(gMainBaseHits));
  gMainBaseFrame = 0;
  gLastAlarmFrame = 0;
  gLastDamagedBase = 0;
}

// The old models are released before the scale check. A failed check therefore leaves every model
// pointer null and the base states unchanged, because the loop that resets the states is not
// reached.
void InitMainBase() {
  debugLog("InitMainBase\n");
  releaseMainBaseModels();
  // At 0 the models flatten into points that the loader cannot give directions to.
  if (!requirePositiveAdjustable("main_base_load_scale", main_base_load_scale) ||
      !requirePositiveAdjustable("cukierek_load_scale", cukierek_load_scale))
    return;
  const char* rings[3] = {"baza_g", "baza_y", "baza_r"};
  for (int i = 0; i < 3; ++i) {
    char base[64];
    std::snprintf(base, sizeof(base), "%s%s", mainBaseRingFolder(), rings[i]);
    loadMaterials((std::string(base) + ".txt").c_str(), 0);
    // The result may be null; the holder and the drawing code both accept that.
    gBaseRings[i] = createAnimat((std::string(base) + ".msh").c_str(), (std::string(base) + ".vue").c_str(),
                                 main_base_load_scale, kBaseRestFrame);
    gBaseRingRefs[i].Hold(gBaseRings[i]);
  }
  for (int i = 0; i < 4; ++i) {
    char base[64];
    std::snprintf(base, sizeof(base), "effect\\romb\\romb-%d", i + 1);
    loadMaterials((std::string(base) + ".txt").c_str(), 0);
    gBaseTops[i] = createAnimat((std::string(base) + ".msh").c_str(), "effect\\romb\\romb.msa", cukierek_load_scale,
                                kBaseRestFrame);
    // Only a top that was actually created gets its normals reset.
    if (gBaseTops[i]) gBaseTops[i]->ResetNormals();
    gBaseTopRefs[i].Hold(gBaseTops[i]);
  }
  gLoadScale = 1.0f;
  // Every base starts empty; placeMainBase is what makes a base exist.
  for (MainBase& b : gMainBases) b.state = BASE_NONE;
}

// Cell to world maps to the centre of a 200-unit cell, so cx=3 gives x=700. A falling base starts
// at z -4000, while any other base sits on the ground height. Lives are reset here, but not by
// moveMainBase.
void placeMainBase(int p, int cx, int cy, int energy, int falling) {
  if (!validPlayer(p, "placeMainBase")) return;
  MainBase& b = gMainBases[p];
  b.energy = energy;
  b.fixed28 = 3.0f;
  b.position[0] = 200.0f * static_cast<float>(cx) + 100.0f;
  b.position[1] = 200.0f * static_cast<float>(cy) + 100.0f;
  if (falling) {
    b.state = BASE_FALLING;
    b.position[2] = -4000.0f;
  } else {
    b.state = BASE_ACTIVE;
    b.position[2] = GetGroundHeight(b.position[0], b.position[1]);
  }
  b.cellX = cx;
  b.cellY = cy;
  b.lives = MAIN_BASE_LIVES;
}

// Only the cell and position change; energy, state and lives stay as they were.
void moveMainBase(int p, int cx, int cy) {
  if (!validPlayer(p, "moveMainBase")) return;
  MainBase& b = gMainBases[p];
  b.position[0] = 200.0f * static_cast<float>(cx) + 100.0f;
  b.position[1] = 200.0f * static_cast<float>(cy) + 100.0f;
  b.position[2] = GetGroundHeight(b.position[0], b.position[1]);
  b.cellX = cx;
  b.cellY = cy;
}

// The position is recomputed from the cell, and the footprint flags are set on both layers for
// every base that is not empty.
void markMainBases() {
  for (MainBase& b : gMainBases) {
    if (b.state == BASE_NONE) continue;
    b.position[0] = 200.0f * static_cast<float>(b.cellX) + 100.0f;
    b.position[1] = 200.0f * static_cast<float>(b.cellY) + 100.0f;
    int xs[5], ys[5];
    footprintCells(b, xs, ys);
    for (int k = 0; k < 5; ++k)
      for (int layer = 0; layer < 2; ++layer) Battlefield[layer][ys[k]][xs[k]].flags |= MAIN_BASE_CELL_FLAGS;
  }
}

// Mine countdowns tick for every base, whatever its state, and in network games too. Reaching zero
// damages at that base's own position, with no base excluded.
void updateMainBases() {
  ++gMainBaseFrame;
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    MainBaseHitState& h = gMainBaseHits[i];
    if (h.mineCountdown > 0 && --h.mineCountdown == 0) {
      const float p[3] = {gMainBases[i].position[0], gMainBases[i].position[1], gMainBases[i].position[2]};
      mainBaseDamage(p, -1, mine_base_damage);
    }
    const MainBase& b = gMainBases[i];
    if (b.state != BASE_ACTIVE || isNetworkGame()) continue;
    const bool local = isLocalPlayer(i);
    // Recharge applies to non-local bases on side 0, level 13, and to the local base when the
    // regeneration item is owned. It is single-player only and never exceeds initial_base_energy:
    // energy 90 with speed 5 and a cap of 92 becomes 92.
    const bool recharge = (gdata.side == 0 && gdata.level == 13 && !local) || (campaignItemFlag(ITEM_BASE_REGENERATION) && local);
    if (recharge && gMainBaseFrame > h.lastHitFrame + recharger_timeout) {
      int e = gMainBases[i].energy + recharge_speed;
      if (e > initial_base_energy) e = initial_base_energy;
      gMainBases[i].energy = e;
    }
  }
}

// Percent is a share of base_damage. The loop stops at the first base within main_base_radius that
// takes damage and returns 1; it returns 0 when none did.
int mainBaseDamage(const float point[3], int excluded, int percent) {
  // The mine code first only arms a base's countdown and moves on to the next base. A base whose
  // countdown is already running takes the 3 percent hit instead.
  const bool mine = percent == MAIN_BASE_MINE_CODE;
  if (mine) percent = 3;
  if (log_mainbase_events) {
    consolePrintf("mainbasedamage (%d) %f %f\n", percent, static_cast<double>(point[0]), static_cast<double>(point[1]));
    debugLog("mainbasedamage (%d)\n", percent);
  }
  // The product is taken in 64 bits so a large base_damage times percent cannot overflow:
  // base_damage 1000 at 3 percent gives 30.
  const int damage = static_cast<int>(static_cast<int64_t>(base_damage) * percent / 100);
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    MainBase& b = gMainBases[i];
    if (i == excluded || b.state == BASE_NONE) continue;
    const float dx = b.position[0] - point[0], dy = b.position[1] - point[1];
    const float d2 = dx * dx + dy * dy;
    if (log_mainbase_events) consolePrintf("%d dist = %f\n", i, static_cast<double>(d2));
    // Written as a negated comparison so that a NaN distance also counts as out of range.
    if (!(d2 < main_base_radius * main_base_radius)) continue;
    MainBaseHitState& h = gMainBaseHits[i];
    if (mine && h.mineCountdown == 0) {
      h.mineCountdown = mine_timeout;
      continue;
    }
    h.lastHitFrame = gMainBaseFrame;
    gLastDamagedBase = i;
    if (!gNoHitFlash) spawnHitFlash(point[0], point[1], point[2]);
    b.energy -= damage;
    const bool local = isLocalPlayer(i);
    if (local && gMainBaseFrame > gLastAlarmFrame + bua_timeout) {
      gLastAlarmFrame = gMainBaseFrame;
      showText(18, true);
      playSample(SND_ALARM2, 0, 0, 0);
      addDelayedSound(SND_ALARM2, alarm_sound_delay);
    }
    // Falling below zero costs a life unless god mode is on. With lives 1 the base drops to 0 and
    // is destroyed; otherwise its energy refills to initial_base_energy and the ground shakes for
    // 30 frames.
    if (b.energy < 0) {
      if (!main_base_god_mode) --b.lives;
      const float* pos = b.position;
      if (b.lives < 1) {
        if (local) showText(17, false);
        b.energy = 0;
        const int owner = playerOfBase(i);
        // Four blasts at the base position; only the last passes true as its final argument.
        const float blasts[4][2] = {{-10, 2.0f}, {-15, 1.8f}, {-20, 1.6f}, {-25, 1.4f}};
        for (int k = 0; k < 4; ++k)
          megaDisturberBlast(pos[0], pos[1], pos[2], owner, blasts[k][0], blasts[k][1], k == 3);
        explodeMainBase(i);
        int xs[5], ys[5];
        footprintCells(b, xs, ys);
        // Only layer 0 of the footprint is cleared here, whereas markMainBases sets both layers.
        for (int k = 0; k < 5; ++k) Battlefield[0][ys[k]][xs[k]].flags &= MAIN_BASE_CLEAR_MASK;
        for (int k = 0; k < 2; ++k)
          playSampleAt(SND_EXPL_BAS, 0, pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
        b.state = BASE_NONE;
      } else {
        if (local) showText(16, false);
        playSampleAt(SND_EXPL_BAS, 0, pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
        const int owner = playerOfBase(i);
        megaDisturberBlast(pos[0], pos[1], pos[2], owner, -10, 2.0f, 1);
        megaDisturberBlast(pos[0], pos[1], pos[2], owner, -15, 1.8f, 0);
        megaDisturberBlast(pos[0], pos[1], pos[2], owner, -20, 1.6f, 0);
        gEarthquakeFrames = 30;
        b.energy = initial_base_energy;
      }
    }
    return 1;
  }
  return 0;
}

void explodeMainBase(int p) {
  if (!validPlayer(p, "explodeMainBase")) return;
  for (int k = 0; k < 5; ++k) {
    float x = gMainBases[p].position[0], y = gMainBases[p].position[1];
    x += static_cast<float>(LogicRand() % 100 - 50);
    y += static_cast<float>(LogicRand() % 100 - 50);
    createExplosion(x, y, gMainBases[p].position[2]);
  }
}

// Each of the 18 direction sums starts at the ambient value before the active lights are added,
// then the sums are packed into bytes.
void mainBaseLight(const MainBase& b, uint8_t light[18]) {
  // The base's ambient is the start of every direction's sum, so it is shaded like a light from all
  // sides; the model renderer's own ambient stays the robots' and the credits letters'.
  float sums[18];
  for (float& s : sums) s = animat_ambient;
  const float p[3] = {b.position[0], b.position[1], b.position[2]};
  addActiveLightsToAnimat(p, animat_dynamic_light_multiplicator, sums);
  packAnimatLight(sums, light, true);
}

// Only bits 0x3FF00 of the render state are replaced and later restored, so other bits changed by
// the callbacks survive. The constant colour is restored unless keepLastColour is set.
void drawMainBaseModels(const MainBaseLook& look) {
  const int frame = gFrameCounter;
  const uint32_t savedState = gRenderState;
  const uint32_t savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  // The constant colour of the pass: white until a ring sets its own, which the tops drawn after it keep.
  uint32_t colour = 0xFFFFFFFFu;
  for (int p = 0; p < MAIN_BASE_COUNT; ++p) {
    MainBase& b = gMainBases[p];
    if (b.state == BASE_NONE) {
      if (!look.keepFlagOfEmptyBase) b.drawnActive = 0;
      continue;
    }
    uint8_t light[18];
    mainBaseLight(b, light);
    if (b.state == BASE_ACTIVE) {
      b.drawnActive = 1;
      if (look.beforeRings) look.beforeRings();
      // min(lives, 3) rings are drawn, at indices 2, 1, 0 in that order: 3 lives draw all three, 1
      // life draws only index 2.
      for (int k = 0; k < b.lives && k < 3; ++k) {
        Animat* ring = gBaseRings[2 - k];
        gConstantColor = look.ringColour[2 - k];
        // Alpha is split among the rings shown: alpha 192 with 3 lives gives 64 per ring.
        if (look.shareRingAlpha) {
          const uint32_t shown = static_cast<uint32_t>(b.lives < 3 ? b.lives : 3);
          gConstantColor = (gConstantColor & 0x00FFFFFFu) | (((gConstantColor >> 24) / shown) << 24);
        }
        colour = gConstantColor;
        if (look.setColour) look.setColour(gConstantColor);
        if (ring)
          ring->DrawEffect(b.position[0] + main_base_displacement_x, b.position[1] + main_base_displacement_y,
                           b.position[2] + main_base_level, 0, 0, frame % 200, light, -1);
      }
    }
    // A top is drawn for any non-empty state, including falling, at height cukierek_level rather
    // than the base's z.
    if (gBaseTops[p]) {
      if (look.beforeTop) look.beforeTop();
      // The angle wraps to 0..255: frame 100 at speed 3 gives 300, which becomes 44.
      const int angle = static_cast<int>(std::lrint(static_cast<float>(frame) * cukierek_rotate_speed)) & 255;
      if (look.topAsEffect) {
        gConstantColor = look.topColour;
        if (look.setColour) look.setColour(gConstantColor);
        gBaseTops[p]->DrawEffect(b.position[0], b.position[1], cukierek_level, angle, 0, frame, light, -1);
      } else {
        // The colour carries over between bases within the call, so a base that drew no ring takes
        // the previous base's last ring colour, or white if no ring has been drawn yet.
        gConstantColor = colour;
        if (look.setColour) look.setColour(gConstantColor);
        gBaseTops[p]->Draw(b.position[0], b.position[1], cukierek_level, angle, 0, frame, light, -1);
      }
    }
  }
  if (!look.keepLastColour) gConstantColor = savedColour;
  gRenderState = (gRenderState & ~0x3FF00u) | (savedState & 0x3FF00u);
}

void drawMainBaseTimeouts() {
  // One channel pulses twice a second or so; the other stays full.
  const float pulse = 128.0f + 80.0f * gSinTable[(8 * (gFrameCounter % 32)) & 255];
  const uint16_t colour = makeScreenPixel(255, static_cast<int>(std::lrint(pulse)), 0);
  for (int p = 0; p < MAIN_BASE_COUNT; ++p) {
    const MainBase& b = gMainBases[p];
    const int32_t countdown = gMainBaseHits[p].mineCountdown;
    // Only bases with a running mine countdown get a label.
    if (b.state == BASE_NONE || countdown <= 0) continue;
    Vertex v{};
    v.x = b.position[0];
    v.y = b.position[1];
    v.z = b.position[2] + main_base_timeout_level;
    // Points behind or too close to the camera, and NaN depths, are skipped before projection.
    if (!(cameraDepth(v.x, v.y, v.z) >= 0.1f)) continue;
    projectVertex(v);
    char text[24];
    // The countdown is shown in seconds at 30 frames each, so 90 shows as "3".
    std::snprintf(text, sizeof(text), "%.0f", static_cast<double>(static_cast<float>(countdown) / 30.0f));
    printInterfaceText(static_cast<int>(std::lrint(v.sx)), static_cast<int>(std::lrint(v.sy)), text, colour);
  }
}
