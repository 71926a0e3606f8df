// World objects of the Glide-style build whose board state it sets itself around the shared pictures:
// the main bases (life rings tinted per life, screen-blended, no depth writes), the switch glows, the
// spot lamps' beams, the flying mine's glow, the soul, the dust cloud, the jet flame and the shadow pass.
#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/soul_dust.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "engine3d/animat.h"
#include "logic/flying_mine.h"
#include "render/glide/glide_internal.h"
#include "robots/free_object.h"
#include "robots/legs_special.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"

namespace {
constexpr uint32_t greyOpaque(uint32_t g) { return 0xFF000000u | (g & 0xFF) * 0x010101u; }

void constant(uint32_t argb) {
  if (gGlide) gGlide->ConstantColorValue(argb);
}
void depthMask(bool on) {
  if (gGlide) gGlide->DepthMask(on);
}
void depthFunction(int f) {
  if (gGlide) gGlide->DepthBufferFunction(f);
}
}  // namespace

// The life rings' tints, taken from the end: the first ring drawn magenta, then white, then cyan.
const uint32_t GLIDE_BASE_RING_RGB[3] = {0x00FFFFu, 0xFFFFFFu, 0xFF00FFu};

void drawMainBases() {
  // One state for the whole pass: the texture times the constant, screen-blended, depth tested only.
  glideTintedTextureCombine();
  glideScreenBlend();
  constant(0xFFFFFFFFu);
  depthFunction(PGR_CMP_LESS);
  depthMask(false);
  const uint32_t alpha = static_cast<uint32_t>(base_alpha & 0xFF) << 24;
  MainBaseLook look{{alpha | GLIDE_BASE_RING_RGB[0], alpha | GLIDE_BASE_RING_RGB[1], alpha | GLIDE_BASE_RING_RGB[2]},
                    true, alpha | 0xFFFFFFu};
  // A base in no state is passed over whole: its rings-shown byte, which the level file stores, stays.
  look.keepFlagOfEmptyBase = true;
  // Each ring's and each top's colour goes to the board before its model, whether or not it shows.
  look.setColour = constant;
  glideWithOwnState([&] { drawMainBaseModels(look); });
  glideOpaqueBlend();
  depthMask(true);
  glideTexturedGouraudCombine();
}

const char* mainBaseRingFolder() { return "effect\\base\\"; }

void drawSwitchGlowModel(Animat* model, uint32_t grey, float x, float y, float z, int angle) {
  if (!model || grey < 1) return;
  depthMask(false);
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  // The glow is the texture in the grey: the free objects' pass comes with the blended obstacles'
  // textured Gouraud combine still set, which would leave the grey unused.
  glideTintedTextureCombine();
  constant(greyOpaque(grey));
  glideWithOwnState([&] { model->DrawEffect(x, y, z, angle, 0, 0, nullptr, -1); });
  // Nothing is put back: depth writes stay off and the additive blend in force until the free objects'
  // pass restores the opaque state after its list.
}

void drawSpotBeam(const SpotBeam& beam, uint32_t colour, bool effectsPass) {
  if (effectsPass) depthMask(false);
  glideTintedTextureCombine();
  constant(colour);
  glideAdditiveBlend();
  if (!hide_animated_obstacle_parts && beam.model) {
    glideWithOwnState([&] {
      if (beam.scale != 1.0f)
        beam.model->DrawScaled(beam.x, beam.y, beam.z, beam.angle, 0, beam.frame, nullptr, beam.scale, beam.scale,
                               beam.scale, -1);
      else
        beam.model->DrawEffect(beam.x, beam.y, beam.z, beam.angle, 0, beam.frame, nullptr, -1);
    });
  }
  // The obstacles' pass puts the blend back before the combine; the effects pass the other way round,
  // and depth writes after both.
  if (effectsPass) {
    glideTexturedGouraudCombine();
    glideOpaqueBlend();
    depthMask(true);
  } else {
    glideOpaqueBlend();
    glideTexturedGouraudCombine();
  }
}

// The body lit and opaque, depth tested and written; the shadow's texture in white under the pass's
// darken blend.
void taranBoardState(bool shadow) {
  if (shadow) {
    glideTintedTextureCombine();
    constant(0xFFFFFFFFu);
    return;
  }
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  depthFunction(PGR_CMP_LESS);
  depthMask(true);
}

// Depth writes go off here: an object drawn before the mine in the same pass (a rocket, a taran) may
// have turned them back on, and the glow's quads must not hide what is drawn after them. The
// pass's end puts them back on.
void drawFlyingMineGlow(const FlyingMine& mine) {
  glideTintedTextureCombine();
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  constant(greyOpaque(mine.GlowLevel()));
  depthMask(false);
  // The glow's two sprites set their own pulsing alphas: those reach the board as they are set.
  // The glow ends in the opaque blend itself.
  glideWithOwnState([&] { mine.DrawGlowShape(); }, true);
}

void drawSoulGlow(const Soul& soul, uint32_t brightness) {
  depthMask(false);
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  glideTintedTextureCombine();
  constant(greyOpaque(brightness));
  glideWithOwnState([&] { soul.DrawShape(greyOpaque(brightness)); });
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  depthMask(true);
}

void drawDustCloud(const Dust& dust, uint32_t colour) {
  // The sheet's picture first, then the blend, depth and colour states.
  dust.SelectPicture();
  glideScreenBlend();
  depthMask(false);
  depthFunction(PGR_CMP_LESS);
  glideTintedTextureCombine();
  constant(colour | 0xFF000000u);
  glideWithOwnState([&] { dust.DrawShape(colour | 0xFF000000u); });
  depthMask(true);
  glideOpaqueBlend();
}

void drawJetFlame(Animat* flame, float x, float y, float z, int angle, int frame) {
  if (!flame) return;
  glideAdditiveBlend();
  depthMask(false);
  glideTintedTextureCombine();
  // The additive blend weighs by alpha: the constant's, whatever alpha the lit flame's vertices carry.
  glideConstantAlphaCombine();
  constant(0xFFFFFFFFu);
  glideWithOwnState([&] { flame->Draw(x, y, z, angle, 0, frame, nullptr, -1); });
  glideOpaqueBlend();
  depthMask(true);
}

void drawShadowPass() {
  depthFunction(PGR_CMP_LESS);
  depthMask(false);
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  constant(0x00FFFFFFu);
  // A shadow texel darkens what lies under it in proportion to its brightness (black leaves it).
  glideDarkenBlend();
  glideWithOwnState([] {
    // A robot marked for removal is still drawn by the robot pass until the deletion pass; its shadow
    // stays with it.
    for (Robot* r = gRobots; r; r = r->next) r->DrawShadow();
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->DrawShadow();
  });
  // The darken blend stays: the opaque scene's state follows at once.
  glideTexturedGouraudCombine();
  depthMask(true);
}
