// Nitrogen grenades: lobbed, bouncing grenades that burst into a freezing cloud.
#include "logic/nitrogen.h"

#include <cmath>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/sound/sound.h"
#include "engine3d/animat.h"
#include "engine3d/pixel_format.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "logic/effect_draw.h"
#include "logic/frost.h"
#include "logic/logic_rand.h"
#include "logic/rockets.h"
#include "render/render.h"
#include "robots/robot.h"
#include "logic/effect_look.h"

// Tuning values, each zero until the adjustable registered under its name sets it.
int32_t nitro_cloud_timeout = 0;
float nitro_cloud_level = 0.0f, cloud_start_scale = 0.0f, cloud_scale_add = 0.0f, cloud_max_scale = 0.0f;
int32_t cloud_alpha_scale = 0, grenade_timeout = 0, grenade_range = 0, freeze_timeout = 0;
static IntAdjustable adj_nitro_cloud_timeout("nitro_cloud_timeout", &nitro_cloud_timeout);
static FloatAdjustable adj_nitro_cloud_level("nitro_cloud_level", &nitro_cloud_level);
static FloatAdjustable adj_cloud_start_scale("cloud_start_scale", &cloud_start_scale);
static FloatAdjustable adj_cloud_scale_add("cloud_scale_add", &cloud_scale_add);
static FloatAdjustable adj_cloud_max_scale("cloud_max_scale", &cloud_max_scale);
static IntAdjustable adj_cloud_alpha_scale("cloud_alpha_scale", &cloud_alpha_scale);
static IntAdjustable adj_grenade_timeout("grenade_timeout", &grenade_timeout);
static IntAdjustable adj_grenade_range("grenade_range", &grenade_range);
static IntAdjustable adj_freeze_timeout("freeze_timeout", &freeze_timeout);

// The heading argument is ignored.
void throwGrenade(int owner, const float start[3], int, const float target[3], uint8_t boostered) {
  addFreeObject(new NitrogenGrenade(owner, start, target, boostered != 0));
}

NitrogenGrenade::NitrogenGrenade(int ownerIn, const float s[3], const float t[3], bool isBoostered)
    : owner(ownerIn), boostered(isBoostered ? 1 : 0) {
  const LobbedThrow f = lobThrow(s, t, false);
  for (int i = 0; i < 3; ++i) pos[i] = s[i];
  pos[3] = 0.0f;
  // This is one traced draw per grenade. r % 20 - 10 lies in -10..9, so both speeds are scaled by
  // 0.90 to 1.09. For example, r = 37 gives 7, so m is 1.07.
  const int r = LogicRand();
  const float m = static_cast<float>(r % 20 - 10) * 0.01f + 1.0f;
  dir[0] = f.dir[0];
  dir[1] = f.dir[1];
  hSpeed = f.hSpeed * m;
  vSpeed = f.vSpeed * m;
}

void NitrogenGrenade::UpdatePos() {
  // The spin is only for the picture: the cosmetic generator.
  spin += 1;
  if (cosmeticRand() % 3 == 0) spin += 1;
  // A state of -1 means the grenade is still flying. From 0 upward, the state counts frames after
  // landing until it reaches burstDelay. With a burstDelay of 0, the grenade bursts on the next
  // tick.
  if (state < 0) {
    Fly();
  } else if (++state >= burstDelay) {
    Burst();
  }
}

void NitrogenGrenade::Fly() {
  pos[0] += hSpeed * dir[0];
  pos[1] += hSpeed * dir[1];
  pos[2] += vSpeed;
  vSpeed += THROW_GRAVITY;
  float d2 = 0.0f;
  Robot* r = findNearestEnemyRobot(owner, pos[0], pos[1], &d2);
  // Only an enemy within a squared distance of 10000 is hurt. Each enemy is hurt once per contact:
  // lastHitId blocks repeat damage while the same robot stays near, and resets when no enemy is
  // close.
  if (!r || !(d2 < 10000.0f)) {
    lastHitId = 0;
  } else {
    if (r->id != lastHitId) r->TakeDamage(nullptr, 50);
    lastHitId = r->id;
  }
  // Striking a main base removes the grenade without a burst, so no cloud and no freeze.
  if (mainBaseDamage(pos, owner, 50)) {
    deleteCountdown = 1;
    return;
  }
  const float h = GetGroundHeight(pos[0], pos[1]);
  if (h < pos[2]) {
    pos[2] = h;
    const int cx = worldToCell(pos[0]), cy = worldToCell(pos[1]);
    // On solid ground, the grenade bounces. On water or acid, it bursts at once, with a burstDelay
    // of 0, which means no cloud.
    if (!isWater(cx, cy) && !isAcid(cx, cy)) {
      effectSoundAt(SND_NITROB, pos);
      const int b = LogicRand();
      hSpeed *= 0.25f;
      // b lies in 0..65535, so the first term lies in 0..0.655. For example, a vSpeed of 20 and b
      // = 30000 give 0.3 - 7 = -6.7.
      vSpeed = static_cast<float>(b) * 0.00001f - 0.35f * std::fabs(vSpeed);
    } else {
      state = 0;
      burstDelay = 0;
    }
  }
  // Once the grenade is near the ground and slow, it settles and its fuse starts. A slow landing
  // on water also meets this test, and that replaces the zero delay with grenade_timeout.
  if (std::fabs(pos[2] - h) < 10.0f && std::fabs(vSpeed) < 3.0f) {
    state = 0;
    pos[2] = h;
    burstDelay = grenade_timeout;
  }
}

void NitrogenGrenade::Burst() {
  // The cloud is only a picture. Freezing comes from freezeAt and the loop below.
  if (burstDelay != 0) addFreeObject(new NitrogenCloud(pos));
  freezeAt(pos);
  // The owner's robots and flying robots are spared. Every other robot in range has its freeze
  // timer set (not added to) to freeze_timeout.
  const float range2 = static_cast<float>(grenade_range) * static_cast<float>(grenade_range);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner == owner || r->legs->IsFlying()) continue;
    const float dx = r->pos[0] - pos[0], dy = r->pos[1] - pos[1];
    if (!(dx * dx + dy * dy < range2)) continue;
    r->frozen_timer = freeze_timeout;
    effectSoundAt(SND_FREEZE, r->pos);
  }
  deleteCountdown = 1;
}

void NitrogenGrenade::Draw() {
  Animat* shape = areaModel(AREA_MODEL_GRENADE);
  Animat* body = areaModel(AREA_MODEL_GRANAT);
  // Whether the grenade is visible comes from placing the grenade model. The granat body is then
  // drawn at the same point.
  visible = shape ? shape->SetPlacement(pos[0], pos[1], pos[2], 0, 0, 0) : 0;
  if (!visible || !body || deleteCountdown > 0) return;
  gConstantColor = 0xFFFFFFFFu;
  // Translucent in the blend kind the pass has: only the translucency code is set, and cleared after.
  gRenderState = (gRenderState & ~0xFF00u) | RS_TRANSLUCENT;
  gAlphaIntensity = 0;
  withEffectLook(EffectLook::AddedKeepDepth, [&] { body->DrawEffect(pos[0], pos[1], pos[2], 0, 0, spin, nullptr, -1); });
  gRenderState &= ~0xFF00u;
}

// The burst sound plays when the cloud is built, and life counts down from nitro_cloud_timeout.
NitrogenCloud::NitrogenCloud(const float p[3]) : life(nitro_cloud_timeout) {
  for (int i = 0; i < 3; ++i) pos[i] = p[i];
  pos[3] = 0.0f;
  effectSoundAt(SND_NITROBUM, p);
}

void NitrogenCloud::UpdatePos() {
  if (--life <= 0) {
    life = 0;
    deleteCountdown = 1;
  }
}

void NitrogenCloud::Draw() {
  // The brightness fades with the remaining life. For example, a life of 20 with a scale of 8
  // gives 160, so the colour is 0xFFA0A0A0. The cloud is skipped once this value falls below 1.
  int a = life * cloud_alpha_scale;
  if (a > 255) a = 255;
  if (a < 1) return;
  Animat* cloud = areaModel(AREA_MODEL_CLOUD);
  if (!cloud) return;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0xFF000000u + static_cast<uint32_t>(a) * 0x010101u;
  {
    static constexpr DxCallSite SITE{"grenade", __LINE__,
                                     "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realIceTextureNo])"};
    static constexpr DxCallSite FRAME{"grenade", __LINE__, DX_ANIMATED_SELECTION_TEXT};
    const bool animates = patchTexturesAnimate();
    const TextureSelectionSite site(animates && (realIceTextureNo & 0x4000) ? FRAME : SITE);
    const int slot = patchTextureSlot(realIceTextureNo, animates);
    // The texture is selected only when its slot differs from the current one.
    if (slot != gCurrentTexture) selectTexture(slot);
  }
  // The elapsed frames drive both the spin and the scale. With a start of 1 and an add of 0.1,
  // five frames give a scale of 1.5, capped at cloud_max_scale.
  const int e = nitro_cloud_timeout - life;
  float s = cloud_start_scale + static_cast<float>(e) * cloud_scale_add;
  if (s > cloud_max_scale) s = cloud_max_scale;
  withEffectLook(EffectLook::Whirl, [&] {
    cloud->DrawScaledEffect(pos[0], pos[1], pos[2] + nitro_cloud_level, e, 0, e, nullptr, s, s, s, -1);
  });
  // The cloud's grey stays set after it; only the blend bits are cleared.
  gRenderState &= ~0x3FF00u;
}
