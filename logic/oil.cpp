// The oiler's can and the slick it leaves: oil (or glue) on the cells round the burst for a while.
#include "logic/oil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/pixel_format.h"
#include "engine3d/clip.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "logic/frost.h"
#include "logic/rockets.h"
#include "render/render.h"
#include "robots/robot.h"
#include "logic/effect_look.h"

int32_t oil_range = 0, oil_timeout = 0, oil_alpha = 0, oil_max_frame = 0;
float oil_scale = 0.0f;
int32_t oil_alpha_scale = 0;
float oil_grow_scale = 0.0f, oil_height_scale = 0.0f, oil_light_mult = 0.0f;
int32_t oil_grenade_timeout = 0, oil_grenade_range = 0;
static IntAdjustable adj_oil_range("oil_range", &oil_range);
static IntAdjustable adj_oil_timeout("oil_timeout", &oil_timeout);
static IntAdjustable adj_oil_alpha("oil_alpha", &oil_alpha);
// The frost's time is read by the frost code but stands with the slick's values in adjust.ini.
int32_t nitro_timeout = 0;
static IntAdjustable adj_nitro_timeout("nitro_timeout", &nitro_timeout);
static IntAdjustable adj_oil_max_frame("oil_max_frame", &oil_max_frame);
static FloatAdjustable adj_oil_scale("oil_scale", &oil_scale);
static IntAdjustable adj_oil_alpha_scale("oil_alpha_scale", &oil_alpha_scale);
static FloatAdjustable adj_oil_grow_scale("oil_grow_scale", &oil_grow_scale);
static FloatAdjustable adj_oil_height_scale("oil_height_scale", &oil_height_scale);
static FloatAdjustable adj_oil_light_mult("oil_light_mult", &oil_light_mult);
static IntAdjustable adj_oil_grenade_timeout("oil_grenade_timeout", &oil_grenade_timeout);
static IntAdjustable adj_oil_grenade_range("oil_grenade_range", &oil_grenade_range);

// The heading is never read; the boostered byte becomes a bool for the canister, and addFreeObject
// takes the new canister.
void throwOil(int owner, const float start[3], int /*heading*/, const float target[3], uint8_t boostered) {
  addFreeObject(new OilCanister(owner, start, target, boostered != 0));
}

OilCanister::OilCanister(int ownerIn, const float s[3], const float t[3], bool isBoostered)
    : owner(ownerIn), boostered(isBoostered ? 1 : 0) {
  // lobThrow gives the horizontal direction and the starting horizontal and vertical speeds of the
  // lob from s to t; only those three values are kept.
  const LobbedThrow f = lobThrow(s, t, true);
  for (int i = 0; i < 3; ++i) {
    pos[i] = s[i];
    dir[i] = f.dir[i];
  }
  pos[3] = 0.0f;
  hSpeed = f.hSpeed;
  vSpeed = f.vSpeed;
}

// While the can flies (state below zero), each update moves it by hSpeed along dir and by vSpeed
// upward, and gravity is then added to vSpeed. Once it has settled, state counts updates up to the
// fuse.
void OilCanister::UpdatePos() {
  if (state < 0) {
    pos[0] += hSpeed * dir[0];
    pos[1] += hSpeed * dir[1];
    pos[2] += vSpeed;
    vSpeed += THROW_GRAVITY;
  }
  float d2 = 0.0f;
  Robot* r = findNearestEnemyRobot(owner, pos[0], pos[1], &d2);
  // Within 100 units (squared distance 10000) the nearest enemy takes 50 damage, or 250 when
  // boostered. The same robot is not hit on two updates in a row.
  if (r && d2 < 10000.0f && r->id != lastHitId) r->TakeDamage(nullptr, boostered ? 250 : 50);
  // With no robot found, the id drops to 0, so a robot that leaves and comes back can be hit
  // again.
  lastHitId = r ? r->id : 0;
  // High in the air nothing touches the ground; a can at rest always goes on to burst, whatever its height.
  if (state < 0 && pos[2] <= 0.0f) return;
  const float h = GetGroundHeight(pos[0], pos[1]);
  const int cx = worldToCell(pos[0]), cy = worldToCell(pos[1]);
  // A can that comes down over water, acid or ice is removed without bursting.
  if (isWater(cx, cy) || isAcid(cx, cy) || isIce(cx, cy)) {
    deleteCountdown = 1;
    return;
  }
  // The bounce: the vertical speed turns downward at a quarter of its size and the horizontal
  // speed is quartered. For example, vSpeed 8 becomes -2 and hSpeed 12 becomes 3. The can is also
  // put back on the ground, and each bounce plays the sound.
  if (pos[2] > h) {
    effectSoundAt(SND_NITROB, pos);
    vSpeed = -0.25f * std::fabs(vSpeed);
    hSpeed *= 0.25f;
    pos[2] = h;
  }
  // The can settles once it is within 10 units of the ground and moving slower than 3 vertically.
  // State 0 starts the fuse.
  if (state < 0 && std::fabs(pos[2] - h) < 10.0f && std::fabs(vSpeed) < 3.0f) {
    state = 0;
    pos[2] = h;
  }
  // The count runs 1, 2, 3 and so on. The burst comes on the update where it equals
  // oil_grenade_timeout exactly, and with a timeout of zero or less that update never comes. The
  // splash takes the can's owner, place and booster, and the can is then removed.
  if (state >= 0 && ++state == oil_grenade_timeout) {
    addFreeObject(new OilSplash(owner, pos, boostered != 0));
    deleteCountdown = 1;
  }
}

void OilCanister::Draw() {
  // Placed first, the answer kept, whether or not the can is still drawn.
  Animat* can = areaModel(AREA_MODEL_GRENADE);
  // visible keeps SetPlacement's answer, or 0 when there is no grenade model.
  visible = can ? can->SetPlacement(pos[0], pos[1], pos[2], 0, 0, 0) : 0;
  if (!visible || deleteCountdown > 0) return;
  gConstantColor = 0xFFFFFFFFu;
  gRenderState &= ~0x3FF00u;
  {
    static constexpr DxCallSite SITE{"oil", __LINE__,
                                     "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realOilTextureNo])"};
    static constexpr DxCallSite FRAME{"oil", __LINE__, DX_ANIMATED_SELECTION_TEXT};
    const bool animates = patchTexturesAnimate();
    // When patch textures animate and realOilTextureNo has bit 0x4000 set, the selection is
    // recorded under the animated site text; otherwise it is recorded under the plain one.
    const TextureSelectionSite site(animates && (realOilTextureNo & 0x4000) ? FRAME : SITE);
    const int slot = patchTextureSlot(realOilTextureNo, animates);
    // A texture that is already current is not selected again.
    if (slot != gCurrentTexture) selectTexture(slot);
  }
  withEffectLook(EffectLook::Solid,
                 [&] { can->DrawNoTexture(pos[0], pos[1], pos[2], gFrameCounter, 0, gFrameCounter, nullptr, -1); });
}

OilSplash::OilSplash(int ownerIn, const float p[3], bool isBoostered)
    : life(oil_timeout), birthFrame(gFrameCounter), amount(isBoostered ? 16 : 1), boostered(isBoostered ? 1 : 0),
      owner(ownerIn) {
  effectSoundAt(SND_WA_OILER, p);
  for (int i = 0; i < 3; ++i) pos[i] = p[i];
  pos[3] = 0.0f;
  // The centre vertex is snapped to a 128-unit grid: the point is divided by 128, rounded, and
  // half a square is added. For example, x = 300 gives 300/128 = 2.34, rounded to 2, then 2.5 ×
  // 128 = 320.
  centre[0] = (std::nearbyint(p[0] / 128.0f) + 0.5f) * 128.0f;
  centre[1] = (std::nearbyint(p[1] / 128.0f) + 0.5f) * 128.0f;
  centre[2] = GetGroundHeight(p[0], p[1]);
  for (float& s : rimScale) s = 1.0f;
  deleteCountdown = 0;
  const int cx = worldToCell(p[0]), cy = worldToCell(p[1]);
  auto clampTo = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  // The slick covers oil_range cells on each side of the burst cell, held to the map. For example,
  // cell 2 with range 3 spans cells 0 to 5.
  cellRect[0] = clampTo(cx - oil_range, map_size_x - 1);
  cellRect[1] = clampTo(cy - oil_range, map_size_y - 1);
  cellRect[2] = clampTo(cx + oil_range, map_size_x - 1);
  cellRect[3] = clampTo(cy + oil_range, map_size_y - 1);
  // Without a map (a viewer or a test with no level loaded) the slick marks no cell.
  if (map_size_x <= 0 || map_size_y <= 0) {
    // This rectangle is empty (its upper bounds are below its lower ones), so the loops here and
    // in the destructor run zero times.
    cellRect[0] = cellRect[1] = 0;
    cellRect[2] = cellRect[3] = -1;
  }
  // Owners 0 to 3 get their own bit in OilSlickBits. Any other owner sets no bit but still adds
  // oil.
  const uint8_t bit = owner >= 0 && owner < 4 ? static_cast<uint8_t>(1u << owner) : 0;
  for (int y = cellRect[1]; y <= cellRect[3]; ++y)
    for (int x = cellRect[0]; x <= cellRect[2]; ++x) {
      OilSlickBits[y][x] |= bit;
      // The oil amount is added as a byte and wraps past 255. Overlapping slicks stack, and each
      // one's destructor takes off its own amount from the same rectangle, which relies on
      // cellRect staying unchanged.
      OilMap[y][x] = static_cast<uint8_t>(OilMap[y][x] + amount);
    }
}

OilSplash::~OilSplash() {
  const uint8_t bit = owner >= 0 && owner < 4 ? static_cast<uint8_t>(1u << owner) : 0;
  for (int y = cellRect[1]; y <= cellRect[3]; ++y)
    for (int x = cellRect[0]; x <= cellRect[2]; ++x) {
      OilMap[y][x] = static_cast<uint8_t>(OilMap[y][x] - amount);
      OilSlickBits[y][x] &= static_cast<uint8_t>(~bit);
    }
}

void OilSplash::UpdatePos() {
  // life starts at oil_timeout and drops by one each update. Deletion is asked on the update after
  // it reaches 0, so the slick lives oil_timeout + 1 updates.
  if (life <= 0) deleteCountdown = 1;
  else --life;
}

namespace {
// The slick's shared disc: sixteen rim vertices round the centre (vertex 16), sixteen faces.
constexpr int SLICK_RIM = 16;
Face gSlickFaces[SLICK_RIM];
Vertex gSlickTemplate[SLICK_RIM + 1];
// The oil texture's size the template was mapped for (0: not built). The disc maps the whole texture
// once, so a template built before the texture loaded is mapped again.
float gSlickTextureW = 0.0f, gSlickTextureH = 0.0f;

void buildSlickTemplate() {
  const float W = effectTextureWidth(realOilTextureNo), H = effectTextureHeight(realOilTextureNo);
  // The template is rebuilt only when the oil texture's size differs from the one it was built
  // for.
  if (W == gSlickTextureW && H == gSlickTextureH) return;
  gSlickTextureW = W;
  gSlickTextureH = H;
  for (int i = 0; i <= SLICK_RIM; ++i) {
    Vertex& v = gSlickTemplate[i];
    v = Vertex{};
    // Rim vertex i sits at table angle 16·i out of 256, so the 16 rim vertices are a sixteenth of
    // a turn apart. The centre vertex (i = 16) sits at 0,0.
    const float c = i < SLICK_RIM ? gCosTable[(16 * i) & 255] : 0.0f, sn = i < SLICK_RIM ? gSinTable[(16 * i) & 255] : 0.0f;
    v.x = c;
    v.y = sn;
    // The unit disc is mapped onto the whole texture. For example, with W = 64, c = 1 gives tu 64,
    // c = -1 gives 0, and the centre gets 32.
    v.tu = static_cast<int16_t>(std::nearbyint(0.5f * (1.0f + c) * W));
    v.tv = static_cast<int16_t>(std::nearbyint(0.5f * (1.0f + sn) * H));
    v.r = v.g = v.b = 255.0f;
  }
  for (int i = 0; i < SLICK_RIM; ++i) {
    Face& f = gSlickFaces[i];
    f = Face{};
    // Each face fans out from the centre vertex to rim vertices i and i+1. Face 15 wraps back to
    // rim vertex 0.
    f.a = SLICK_RIM;
    f.b = i;
    f.c = (i + 1) % SLICK_RIM;
    f.flags = 0x40;
  }
}

void lightSlickVertex(Vertex& v) {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  getGroundLight(v.x, v.y, &r, &g, &b);
  // The ground light at the vertex, scaled by oil_light_mult and capped at 255 in each channel.
  v.r = std::min(255.0f, r * oil_light_mult);
  v.g = std::min(255.0f, g * oil_light_mult);
  v.b = std::min(255.0f, b * oil_light_mult);
}
}  // namespace

void OilSplash::DrawGround() {
  // g is the slick's size step: frames since birth, capped at oil_max_frame and also at the
  // remaining life. It grows, holds, then shrinks in the last frames. For example, with a maximum
  // of 20, age 5 gives 5; with life 8 left, g is 8.
  int g = gFrameCounter - birthFrame;
  if (oil_max_frame < g) g = oil_max_frame;
  if (life < g) g = life;
  // The wobble is only for the picture: the cosmetic generator.
  float jitter = 0.0f;
  // While the slick grows, each rim scale takes a random step of up to oil_grow_scale and the rim
  // heights jitter. At full size the scales stay frozen and the jitter is 0.
  if (g < oil_max_frame) {
    for (float& s : rimScale) s += oil_grow_scale * gSinTable[cosmeticRand() & 255];
    jitter = oil_height_scale;
  }
  const float radius = static_cast<float>(g) * oil_scale;
  buildSlickTemplate();
  Vertex disc[SLICK_RIM + 1];
  // Starting from the template keeps the texture coordinates and face order; only the positions
  // and light are replaced.
  std::memcpy(disc, gSlickTemplate, sizeof disc);
  for (int i = 0; i < SLICK_RIM; ++i) {
    Vertex& v = disc[i];
    // Rim vertices circle pos, the burst point, while the centre vertex stays at the snapped
    // centre.
    v.x = pos[0] + rimScale[i] * radius * gCosTable[(16 * i) & 255];
    v.y = pos[1] + rimScale[i] * radius * gSinTable[(16 * i) & 255];
    v.z = GetGroundHeight(v.x, v.y) + jitter * gSinTable[cosmeticRand() & 255];
    lightSlickVertex(v);
  }
  Vertex& c = disc[SLICK_RIM];
  c.x = centre[0];
  c.y = centre[1];
  c.z = centre[2];
  lightSlickVertex(c);
  const uint32_t savedState = gRenderState;
  gRenderState = (gRenderState & ~0xFF00u) | RS_TRANSLUCENT;
  gConstantColor = 0xFFFFFFFFu;
  gAlphaIntensity = 0;
  // A boostered slick is drawn with the glue texture.
  const int number = boostered ? realGlueTextureNo : realOilTextureNo;
  const bool animates = slickTexturesAnimate();
  const int texture = patchTextureSlot(number, animates);
  gRenderState = 1;
  // The slick's look first, then its texture, then its faces.
  withEffectLook(EffectLook::Slick, [&] {
    {
      static constexpr DxCallSite SITE{
          "oil", __LINE__,
          "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[booster?realGlueTextureNo:realOilTextureNo])"};
      static constexpr DxCallSite FRAME{"oil", __LINE__, DX_ANIMATED_SELECTION_TEXT};
      const TextureSelectionSite site(animates && (number & 0x4000) ? FRAME : SITE);
      if (texture != gCurrentTexture) selectTexture(texture);
    }
    // The 16 fan faces are drawn over the 17 vertices (16 rim plus the centre).
    clipAndDrawFaceNoTexture2(gSlickFaces, SLICK_RIM, disc, SLICK_RIM + 1, 1, 0xF, 0, 0);
  });
  // Only the translucent code is cleared: the blend kind stays as the pass had it.
  gRenderState = savedState & ~0xFF00u;
}
