// Disturber rings (malfunction or berserk for enemy robots, damage to bases) and the blast waves of a base.
#include "logic/disturber.h"


#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/console.h"
#include "engine3d/animat.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "logic/base_services.h"
#include "logic/delayed_spawn.h"
#include "robots/player.h"
#include "render/render.h"
#include "robots/robot.h"
#include "logic/effect_look.h"

// Spawns disturber rings that grow from a point. When a ring reaches its end size, it damages the
// enemy main bases in range, or else disturbs the enemy robots of a 5 x 5 cell window around the
// point. The file also spawns a base's expanding blast waves, which damage robots and chosen bases
// within a moving band. Each ring and wave is a free object that owns a ring light, grows in
// UpdatePos, fades its alpha with size and is drawn through drawDisturbRingModel.
// gMegaWaveBlowsBases is read only by a wave's constructor, so it must be set around the
// construction, as megaDisturberBlast does.
int32_t mega_disturber_end_scale = 0;
float disturber_start_scale = 0.0f, disturber_end_scale = 0.0f, disturber_scale_add = 0.0f, disturber_level = 0.0f;
int32_t disturber_alpha = 0, disturber_intensity = 0, disturber_light_intensity = 0;
float disturber_light_scale = 0.0f;
int32_t disturber_damage = 0;
float disturber_kill_range = 0.0f;
uint8_t disturb_base_color[3] = {0, 0, 0}, mega_disturb_color[3] = {0, 0, 0}, disturb_color[3] = {0, 0, 0};
int32_t initial_beserk_timeout = 0, initial_malfunction_timeout = 0, disturber_main_base_power = 0;
int32_t disturb_ring_no = 0;
float disturb_ring_scale = 0.0f;
int32_t disturb_ring_delay = 0;
float mega_disturber_kill_range = 0.0f;
int32_t mega_disturber_damage = 0, blow_up_power = 0;
float mega_disturber_level = 0.0f;
// Tunables bound by name to the globals above; all start at 0 until set.
static IntAdjustable adj_mega_disturber_end_scale("mega_disturber_end_scale", &mega_disturber_end_scale);
static FloatAdjustable adj_disturber_start_scale("disturber_start_scale", &disturber_start_scale);
static FloatAdjustable adj_disturber_end_scale("disturber_end_scale", &disturber_end_scale);
static FloatAdjustable adj_disturber_scale_add("disturber_scale_add", &disturber_scale_add);
static FloatAdjustable adj_disturber_level("disturber_level", &disturber_level);
static IntAdjustable adj_disturber_alpha("disturber_alpha", &disturber_alpha);
static IntAdjustable adj_disturber_intensity("disturber_intensity", &disturber_intensity);
static IntAdjustable adj_disturber_light_intensity("disturber_light_intensity", &disturber_light_intensity);
static FloatAdjustable adj_disturber_light_scale("disturber_light_scale", &disturber_light_scale);
static IntAdjustable adj_disturber_damage("disturber_damage", &disturber_damage);
static FloatAdjustable adj_disturber_kill_range("disturber_kill_range", &disturber_kill_range);
static ColorAdjustable adj_disturb_base_color("disturb_base_color", disturb_base_color);
static ColorAdjustable adj_mega_disturb_color("mega_disturb_color", mega_disturb_color);
static ColorAdjustable adj_disturb_color("disturb_color", disturb_color);
static IntAdjustable adj_initial_beserk_timeout("initial_beserk_timeout", &initial_beserk_timeout);
static IntAdjustable adj_initial_malfunction_timeout("initial_malfunction_timeout", &initial_malfunction_timeout);
static IntAdjustable adj_disturber_main_base_power("disturber_main_base_power", &disturber_main_base_power);
static IntAdjustable adj_disturb_ring_no("disturb_ring_no", &disturb_ring_no);
static FloatAdjustable adj_disturb_ring_scale("disturb_ring_scale", &disturb_ring_scale);
static IntAdjustable adj_disturb_ring_delay("disturb_ring_delay", &disturb_ring_delay);
static FloatAdjustable adj_mega_disturber_kill_range("mega_disturber_kill_range", &mega_disturber_kill_range);
static IntAdjustable adj_mega_disturber_damage("mega_disturber_damage", &mega_disturber_damage);
static IntAdjustable adj_blow_up_power("blow_up_power", &blow_up_power);
static FloatAdjustable adj_mega_disturber_level("mega_disturber_level", &mega_disturber_level);

uint8_t gMegaWaveBlowsBases = 0;
int32_t gNextRogueOwner = ROGUE_OWNER_START;
// Set from the disturb model when the effect models load (its largest x at size 1); until then the
// radius the sample model has.
float gDisturbModelRadius = 100.0f;

namespace {
constexpr int FINAL_LEVEL = 15;
// Level 15 of a game that is not networked; a network game never counts as final.
bool finalCampaignLevel() { return !gNetworkGame && gdata.level == FINAL_LEVEL; }
bool singlePlayer() { return !gNetworkGame; }

// The drawn alpha is the fade's low byte, as the nuke's ring takes its own.
uint32_t withAlpha(int alpha, uint32_t rgb) { return withAlphaByte(rgb, alpha); }

// The disturb model at a size: the software look is white (softColour) in the given texture; a build
// may tint the ring with its own colour instead (ownColour, the same alpha).
void drawDisturbRing(const float centre[3], float scale, int texture, uint32_t softColour, uint32_t ownColour) {
  // No ring is drawn when the disturb model is not available.
  Animat* ring = areaModel(AREA_MODEL_DISTURB);
  if (!ring) return;
  gAlphaIntensity = 0;
  drawDisturbRingModel(ring, centre, scale, texture, softColour, ownColour);
}
}  // namespace

// Sets translucent additive blending over the blend bits 0x3FF00 and draws the model untextured in
// the selected texture, with the colour as the constant colour.
void drawDisturbRingEngine(Animat* ring, const float centre[3], float scale, int texture, uint32_t colour) {
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = colour;
  // The texture is selected only when it differs from the current one.
  if (texture != gCurrentTexture) selectTexture(texture);
  withEffectLook(EffectLook::Glow, [&] {
    ring->DrawScaledNoTexture(centre[0], centre[1], centre[2], 0, 0, 0, nullptr, scale, scale, scale, -1);
  });
  // The ring's colour stays set after it; only the blend bits are cleared.
  gRenderState &= ~0x3FF00u;
}

// Builds disturb_ring_no rings; for each ring, growth is multiplied by disturb_ring_scale and the
// start delay grows by disturb_ring_delay. With 3 rings, scale 1.5 and delay 10, they grow at 1,
// 1.5 and 2.25 and start after 0, 10 and 20 updates. A ring with no delay goes straight into the
// list, and zero rings fire nothing.
void fireDisturber(Robot* shooter, const float point[3], uint8_t boostered) {
  int delay = 0;
  double growth = 1.0;
  for (int k = 0; k < disturb_ring_no; ++k) {
    Disturber* ring = new Disturber(shooter, point, boostered != 0, static_cast<float>(growth));
    if (delay == 0) addFreeObject(ring);
    else spawnDelayed(ring, delay);
    growth *= disturb_ring_scale;
    delay += disturb_ring_delay;
  }
}

// baseHit decides only the colour and texture; the effect at the end is decided again by
// disturbArea.
Disturber::Disturber(Robot* shooter, const float p[3], bool isBoostered, float growthIn)
    : scale(disturber_start_scale), alpha(disturber_alpha), growth(growthIn), boostered(isBoostered ? 1 : 0),
      shooterId(shooter->id), shooterOwner(shooter->owner) {
  // On the final campaign level every ring counts as a base hit.
  if (finalCampaignLevel()) {
    baseHit = 1;
  } else {
    const float range2 = disturber_kill_range * disturber_kill_range;
    for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
      const MainBase& b = gMainBases[i];
      // Skips the shooter's own base (its owner taken as the base index) and bases in state
      // BASE_NONE; distance is in x and y only.
      if (i == shooter->owner || b.state == BASE_NONE) continue;
      const float dx = b.position[0] - p[0], dy = b.position[1] - p[1];
      if (dx * dx + dy * dy < range2) baseHit = 1;
    }
  }
  colour = packRgb(baseHit ? disturb_base_color : disturb_color);
  centre[0] = p[0];
  centre[1] = p[1];
  // The drawn centre is raised by disturber_level; the end effect uses only x and y.
  centre[2] = p[2] + disturber_level;
  light = takeRingLight(centre, colour, scale * disturber_light_scale);
}

Disturber::~Disturber() { freeRingLight(light); }

// Size grows by disturber_scale_add x growth each update, so a ring with growth 2 reaches
// disturber_end_scale in half the updates.
void Disturber::UpdatePos() {
  scale += disturber_scale_add * growth;
  if (scale >= disturber_end_scale) {
    const Robot* s = findRobotById(shooterId);
    // Uses the live shooter's owner while it exists, else the owner stored at firing; the ring
    // applies its effect and is marked for deletion in the same update.
    disturbArea(s ? s->owner : shooterOwner, centre[0], centre[1], disturber_kill_range * disturber_kill_range,
                boostered);
    deleteCountdown = 1;
  }
  alpha = fadedAlpha(disturber_alpha, scale, disturber_start_scale, disturber_end_scale);
  // The light follows the fade unbounded, as the nuke's does: (colour byte × alpha) >> 8.
  setRingLight(light, colour, alpha, scale * disturber_light_scale);
}

// A ring whose shooter is gone or being removed is ended, so unless it already reached its end
// size it applies no effect; shooterId 0 stops further lookups.
void Disturber::PostUpdate() {
  if (!shooterId) return;
  const Robot* s = findRobotById(shooterId);
  if (!s || s->to_be_removed) {
    shooterId = 0;
    deleteCountdown = 1;
  }
}

void Disturber::Draw() {
  // Texture 1 for a ring that found a base, 2 otherwise; the waves use 0.
  drawDisturbRing(centre, scale, disturbTextureNo[baseHit ? 1 : 2], withAlpha(alpha, 0xFFFFFF),
                  withAlpha(alpha, colour));
}

// Every main base within range2 (squared xy distance) is handed to mainBaseDamage with the owner,
// and a true return counts as a hit. On the final level, or after any hit, robots are left alone.
// Otherwise the enemy robots in the 5 x 5 cells around the point, clamped to the map, are tested
// against range2, so the window caps the reach whatever range2 is.
void disturbArea(int owner, float x, float y, float range2, uint8_t boostered) {
  const int cx = worldToCell(x), cy = worldToCell(y);
  auto clampTo = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  const int x0 = clampTo(cx - 2, map_size_x - 1), x1 = clampTo(cx + 2, map_size_x - 1);
  const int y0 = clampTo(cy - 2, map_size_y - 1), y1 = clampTo(cy + 2, map_size_y - 1);
  bool baseWasHit = false;
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    const float* b = gMainBases[i].position;
    const float dx = b[0] - x, dy = b[1] - y;
    if (dx * dx + dy * dy < range2 && mainBaseDamage(b, owner, disturber_main_base_power)) baseWasHit = true;
  }
  if (finalCampaignLevel() || baseWasHit) return;
  for (int row = y0; row <= y1; ++row)
    for (int col = x0; col <= x1; ++col) {
      Robot* r = RobotMap[0][row][col];
      if (!r || r->owner == owner) continue;
      const float dx = r->pos[0] - x, dy = r->pos[1] - y;
      if (!(dx * dx + dy * dy < range2)) continue;
      // Unboostered: the malfunction timer is set afresh each time, not added to.
      if (!boostered) {
        r->disturbed_timer = initial_malfunction_timeout;
      } else if (r->rogue_timer == 0) {
        --gNextRogueOwner;
        r->saved_owner = r->owner;
        r->owner = gNextRogueOwner;
        r->rogue_timer = initial_beserk_timeout;
      }
    }
}

void fireMegaDisturber(int player, const float position[3], float height, float growth) {
  // The wave's height is the caller's height plus mega_disturber_level.
  addFreeObject(new MegaDisturber(player, position, height + mega_disturber_level, growth));
}

// The main bases' blast: one wave per call; mainBaseBlast marks the wave that may blow up other bases.
void megaDisturberBlast(float x, float y, float z, int owner, float height, float growth, int mainBaseBlast) {
  const float p[3] = {x, y, z};
  // The flag is reset straight after construction, so only this one wave's baseDone preset sees
  // it.
  gMegaWaveBlowsBases = mainBaseBlast ? 1 : 0;
  fireMegaDisturber(owner, p, height, growth);
  gMegaWaveBlowsBases = 0;
}

MegaDisturber::MegaDisturber(int playerIn, const float p[3], float height, float growthIn)
    : scale(disturber_start_scale), alpha(disturber_alpha), growth(growthIn), player(playerIn),
      endScale(static_cast<float>(mega_disturber_end_scale)) {
  // Campaign only: the broader-explosions item widens the human's waves by 1.3, and side 1 on
  // levels 5 and 7 halves every wave.
  if (singlePlayer()) {
    if (campaignItemFlag(ITEM_BROADER_EXPLOSIONS) && player == human_player_nr) endScale *= 1.3f;
    if (gdata.side == 1 && (gdata.level == 5 || gdata.level == 7)) endScale *= 0.5f;
  }
  centre[0] = p[0];
  centre[1] = p[1];
  centre[2] = height;
  light = takeRingLight(centre, packRgb(mega_disturb_color), scale * disturber_light_scale);
  // A non-zero baseDone means skip, so a wave not marked to blow bases starts with every base done
  // and never touches one.
  const uint8_t preset = gMegaWaveBlowsBases ? 0 : 0xFF;
  for (uint8_t& d : baseDone) d = preset;
  // On side 0 level 10 of the campaign, player 2's wave skips base 3 and player 3's wave skips
  // base 2.
  if (gMegaWaveBlowsBases && singlePlayer() && gdata.side == 0 && gdata.level == 10) {
    if (player == 2) baseDone[3] = 1;
    if (player == 3) baseDone[2] = 1;
  }
}

MegaDisturber::~MegaDisturber() { freeRingLight(light); }

// The band's outer edge is scale x gDisturbModelRadius and its inner edge is
// mega_disturber_kill_range less, compared squared in xy: scale 3, radius 100 and range 50 hit
// from 250 to 300 units. The band moves growth x radius per update, so with growth 0.1 a still
// robot stays in a 50-unit band about five updates, damaged in each.
void MegaDisturber::UpdatePos() {
  scale += growth;
  const float outer = scale * gDisturbModelRadius, inner = outer - mega_disturber_kill_range;
  const float lo = inner * inner, hi = outer * outer;
  auto inBand = [&](const float* p) {
    const float dx = p[0] - centre[0], dy = p[1] - centre[1];
    const float d2 = dx * dx + dy * dy;
    return lo <= d2 && d2 <= hi;
  };
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    if (baseDone[i] || !inBand(gMainBases[i].position)) continue;
    consolePrintf("%d Blowing up %d\n", player, i);
    // A base whose damage fails stays undone and is tried again on later updates while it is in
    // the band.
    if (mainBaseDamage(gMainBases[i].position, player, blow_up_power)) {
      consolePrintf("successfull\n");
      baseDone[i] = 1;
    } else {
      consolePrintf("not successfull\n");
    }
  }
  // Campaign damage: the human's waves do nothing on side 0 level 5, and otherwise gain 30 percent
  // in integers with the stronger-explosions item (45 gives 58). Enemy waves on side 1 level 5 are
  // halved, rounded toward zero.
  int m = mega_disturber_damage;
  if (singlePlayer()) {
    if (player == human_player_nr) {
      if (gdata.side == 0 && gdata.level == 5) m = 0;
      else if (campaignItemFlag(ITEM_STRONGER_EXPLOSIONS)) m = m * 130 / 100;
    } else if (gdata.side == 1 && gdata.level == 5) {
      m = m / 2;
    }
  }
  // Every robot is checked, not a cell window. The wave's own robots are never damaged; with the
  // energy item in the campaign, the human's own robots are filled to full on each update they are
  // in the band.
  for (Robot* r = gRobots; r; r = r->next) {
    if (!inBand(r->pos)) continue;
    if (r->owner == player) {
      if (singlePlayer() && campaignItemFlag(ITEM_ENERGY_FILL_UP) && player == human_player_nr) r->energy = r->max_energy;
      continue;
    }
    // With the anti-explosion item, a human robot above 10 energy drops to 10 instead of taking
    // damage; one at 10 or below takes the full damage.
    if (singlePlayer() && campaignItemFlag(ITEM_ANTI_EXPLOSION) && r->owner == human_player_nr && r->energy > 10) {
      r->energy = 10;
      continue;
    }
    // No shooter is passed to TakeDamage.
    r->TakeDamage(nullptr, m);
  }
  // Marked for deletion once the size passes endScale, after this update's damage.
  if (scale > endScale) deleteCountdown = 1;
  alpha = fadedAlpha(disturber_alpha, scale, disturber_start_scale, endScale);
  // The light's colour stays as the construction set it; only its reach grows with the band.
  setRingReach(light, scale * disturber_light_scale);
}

// The wave's colour at its faded alpha serves as both the software look and the build's own look.
void MegaDisturber::Draw() {
  const uint32_t c = withAlpha(alpha, packRgb(mega_disturb_color));
  drawDisturbRing(centre, scale, disturbTextureNo[0], c, c);
}
