// What the Glide-style build does not draw yet: the objects drawn the engine's way (main bases, switch
// glows, soul and mine glows, dust) with no device passes of their own.
#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/soul_dust.h"
#include "battlefield/switches.h"
#include "logic/flying_mine.h"
#include "robots/legs_special.h"
#include "render/render.h"

// The bases go through the engine's passes and the board's translation of its state word.
void drawMainBases() {
  const uint32_t ring = (static_cast<uint32_t>(base_alpha & 0xFF) << 24) | 0xFFFFFFu;
  drawMainBaseModels(MainBaseLook{{ring, ring, ring}, false, 0xFFFFFFFFu});
}
void drawSwitchGlowModel(Animat*, uint32_t, float, float, float, int) {}
void drawJetFlame(Animat*, float, float, float, int, int) {}
void drawShadowPass() {}
void drawSpotBeam(const SpotBeam&, uint32_t, bool) {}
void drawFlyingMineGlow(const FlyingMine& mine) { mine.DrawGlowShape(); }
void drawSoulGlow(const Soul& soul, uint32_t brightness) { soul.DrawShape(0xFF000000u | brightness * 0x010101u); }
void drawDustCloud(const Dust& dust, uint32_t colour) { dust.DrawShape(0xFF000000u | colour); }
