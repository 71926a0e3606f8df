// Level objects of the Direct3D-style build whose device state it sets itself around the shared
// pictures: the flying mine's glow (additive, flat, fading at the end of the flight), the soul (additive,
// pulsing grey) and the dust cloud (screen-like blend, coloured by the ground light).
#include "battlefield/soul_dust.h"
#include "battlefield/taran.h"
#include "engine3d/animat.h"
#include "logic/flying_mine.h"
#include "robots/legs_special.h"
#include "render/d3d/dx_internal.h"
#include "robots/robot.h"

namespace {
constexpr uint32_t grey(uint32_t g) { return 0xFF000000u | g * 0x010101u; }

// What every object here leaves behind: opaque, Gouraud, vertex colours in force, so the next object of
// the list that the engine draws is not flat in this one's constant colour (the engine's state word
// does not set shading or the colour source). Depth writes come back only outside the free-object pass,
// which runs with them off for its whole list: switched on there, a later glow that keeps the pass's depth
// state (the nitrogen grenade) would write depth and hide the effects drawn after it behind it.
void opaqueAgain() {
  dxEndBlend();
  dxSetRenderState(PRS_ZWRITEENABLE, dxNoDepthWrites ? 0 : 1);
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
}
}  // namespace

// The shadow quad: colour from the constant (alpha kept from the shadow pass's mask), flat, in the
// constant white set through the set-colour step (half alpha under the stippled fall-back). The body
// draws through the engine's state word.
void taranBoardState(bool shadow) {
  if (!shadow) return;
  dxFlushTriangles();
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0xFFFFFFFFu);
}

void drawFlyingMineGlow(const FlyingMine& mine) {
  dxFlushTriangles();
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxBeginAdditive();
  // Alpha from the constant too: the whole vertex colour is the constant.
  dxAlphaFromConstant();
  const uint32_t g = mine.GlowLevel();
  dxSetConstantColor(grey(g));
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  // Every vertex takes the constant grey, which the additive blend adds.
  dxWithOwnStates([&] { mine.DrawGlowShape(); });
  opaqueAgain();
}

void drawSoulGlow(const Soul& soul, uint32_t brightness) {
  dxFlushTriangles();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxBeginAdditive();
  dxRgbFromConstant();
  dxAlphaFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  const uint32_t b = brightness & 0xFF;
  dxSetConstantColor(grey(b));
  // Every vertex takes the constant grey, alpha full: the additive blend (or the stipple) weighs it.
  dxWithOwnStates([&] { soul.DrawShape(grey(b)); });
  // Colours from the vertices and smooth shading, then opaque, then depth writes (see opaqueAgain).
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  dxSetRenderState(PRS_ZWRITEENABLE, dxNoDepthWrites ? 0 : 1);
}

void drawDustCloud(const Dust& dust, uint32_t colour) {
  dxFlushTriangles();
  // The sheet's picture first, then the blend and the colour.
  static constexpr DxCallSite SITE{
      "..\\dust", 106, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[bmpEffects[256]->textureNo-phase])"};
  const TextureSelectionSite site(SITE);
  dust.SelectPicture();
  dxBeginTransparent();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxSetRenderState(PRS_ZENABLE, 1);
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0xFF000000u | colour);
  dxWithOwnStates([&] { dust.DrawShape(0xFF000000u | colour); });
  // Depth writes (see opaqueAgain), opaque, then colours from the vertices and smooth shading.
  dxSetRenderState(PRS_ZWRITEENABLE, dxNoDepthWrites ? 0 : 1);
  dxEndBlend();
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
}

void drawJetFlame(Animat* flame, float x, float y, float z, int angle, int frame) {
  dxFlushTriangles();
  dxBeginAdditive();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0xFFFFFFFFu);
  // The flame keeps its own lit colour: the model draws with the states set here.
  dxWithOwnStates([&] { flame->Draw(x, y, z, angle, 0, frame, nullptr, -1); });
  // Flat shading and red, green and blue from the constant stay for the effects after it, each of which
  // sets what it needs; the effects pass gives the lit colours back at its end.
  dxEndBlend();
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
}

void drawShadowPass() {
  // Needs a destination factor of the source colour: a shadow texel darkens what lies under it in
  // proportion to its brightness (black leaves it).
  if (!dstBlendSrcColor) return;
  dxFlushTriangles();
  dxSetRenderState(PRS_ZENABLE, 1);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxRgbFromConstant();
  dxAlphaFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0x00FFFFFFu);
  dxBeginMultiplicative();
  dxWithOwnStates([] {
    for (Robot* r = gRobots; r; r = r->next)
      r->DrawShadow();
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->DrawShadow();
  });
  // Colours from the vertices and depth writes again; the opaque reset that follows ends the blend.
  dxFlushTriangles();
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
}
