// Weapon effects whose Direct3D-style look differs from the engine's: the disturb rings tinted with their
// own colour over the faces' own textures, the laser beam's quad at half alpha, the rocket bodies solid
// (writing depth after their trails), the infector's bodies untextured, the eraser's comet added without
// depth writes.
#include "engine3d/animat.h"
#include "engine3d/render_counters.h"
#include "logic/beam_graphics.h"
#include "logic/disturber.h"
#include "logic/effect_look.h"
#include "logic/nuke.h"
#include "logic/rockets.h"
#include "logic/weapons2.h"
#include "render/d3d/dx_internal.h"
#include "ui/gameplay.h"

namespace {
// Only texture selections and the beam's draw are checked here: a refused depth, shading or key state
// leaves a picture slightly off, not a missing one.
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }

// A lit model drawn under the states set here: its vertices keep their own light with the alpha of the
// constant colour c; the colour mask takes nothing from the vertices, for what the clipper cuts.
template <typename Draw>
void drawLitWithConstant(uint32_t c, Draw draw) {
  dxRgbFromConstant();
  dxAlphaFromConstant();
  dxSetConstantColor(c);
  const uint32_t saved = gConstantColor;
  dxWithOwnStates(draw);
  gConstantColor = saved;
}

// An effect model drawn flat in the colour c, under the blend and depth states already set.
template <class Draw>
void drawFlatInColour(uint32_t c, Draw draw) {
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  drawLitWithConstant(c, draw);
}
}  // namespace

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int, uint32_t, uint32_t ownColour) {
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 0);
  dxBeginAdditive();
  drawFlatInColour(ownColour, [&] {
    ring->DrawScaledEffect(centre[0], centre[1], centre[2], 0, 0, 0, nullptr, scale, scale, scale, -1);
  });
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
}

void drawLaserBeam(const float start[3], const float end[3]) {
  if (!projectBeamQuad(start, end, 50.0f, laserTextureNo, 0.001f, 0.375f, 0.0f, 1.0f)) return;
  dxFlushTriangles();
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxBeginAdditive();
  dxAlphaFromConstant();
  rs(PRS_COLORKEYENABLE, 0);
  dxSetConstantColor(0xFFFFFFFFu);
  dxSelectTextureAt(laserTextureNo,
                    DxCallSite{"eraser1", __LINE__, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[laserTextureNo])"});
  rs(PRS_ZWRITEENABLE, 0);
  // The beam's corners in the reverse order of the projection's records, their texels over the 256 of the
  // device's texture coordinates. Every corner adds the texture at half strength.
  PlatTLVertex vv[4];
  for (int k = 0; k < 4; ++k) {
    const BeamCorner& c = gBeamQuad[3 - k];
    vv[k] = PlatTLVertex{c.sx, c.sy, c.oow > 0.0f ? 12.0f * dxZmul / c.oow : 1.0f, c.oow, 0x80FFFFFFu, 0,
                         c.s / 256.0f, c.t / 256.0f};
  }
  gTrianglesPerFrame += 2;
  static const uint16_t beam[6] = {0, 3, 2, 0, 1, 3};
  for (int i = 0; i < 6; ++i) indices[i] = beam[i];
  currIndexNo = 6;
  static constexpr DxCallSite DRAW{"eraser1", __LINE__,
                                   "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, vv,4,indices,currIndexNo, "
                                   "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"};
  if (!calc_only && device) checkDxResultAt(device->DrawIndexedPrimitive(vv, 4, indices, currIndexNo), DRAW);
  ++gBeamsDrawn;
  rs(PRS_ZWRITEENABLE, 1);
  dxEndBlend();
  // The objects drawn after the beam take their colours from their vertices again.
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxForgetEngineState();
}

// The body solid in its colour; the rockets' glows and trails stay added around it. The heat-guided
// missile's body (the solid look) writes depth. A guided or alien rocket's body (the body look) comes
// after its trail, whose drawing ends with depth writes back on, so it writes depth too; a rocket without
// a trail draws it with depth writes still off, as its glow after it is.
void drawRocketBodyModel(Animat* model, const RocketBody& b) {
  dxFlushTriangles();
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, b.look == EffectLook::Solid || b.afterTrail ? 1 : 0);
  drawFlatInColour(b.colour, [&] {
    if (b.scaled)
      model->DrawScaledEffect(b.x, b.y, b.z, b.angle, 0, 0, nullptr, b.scale, b.scale, b.scale, -1);
    else
      model->DrawEffect(b.x, b.y, b.z, b.angle, 0, 0, nullptr, -1);
  });
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
}

// The bomb's ball added in the constant colour its caller set, writing depth: the bomb's trail, drawn just
// before, ends with depth writes back on. Then colours from the vertices again, no blend, depth writes on.
void drawNukeBallModel(Animat* ball, const float pos[3], int angle) {
  dxFlushTriangles();
  dxBeginAdditive();
  rs(PRS_ZWRITEENABLE, 1);
  drawFlatInColour(gConstantColor, [&] { ball->DrawEffect(pos[0], pos[1], pos[2], angle, 0, 0, nullptr, -1); });
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
}

void beginEraserTrail() {
  dxFlushTriangles();
  dxBeginAdditive();
  rs(PRS_ZWRITEENABLE, 0);
}

void endEraserDraw() {
  dxFlushTriangles();
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
}

// The infector's bodies lit by the engine's light of its colour, opaque (alpha 0 from the constant, which
// nothing blends), depth written, after the glows; the texture handle cleared before them.
void drawInfectorBodyModel(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]) {
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 1);
  rs(PRS_COLORKEYENABLE, 0);
  dxEndBlend();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  rs(PRS_TEXTUREHANDLE, 0);
  // The device holds no texture now: the next drawing that wants the slot last selected selects it again.
  lastTextureNo = -1;
  const uint32_t c = static_cast<uint32_t>(colour[0]) << 16 | static_cast<uint32_t>(colour[1]) << 8 | colour[2];
  drawLitWithConstant(c, [&] {
    uint8_t light[18];
    for (int k = 0; k < 18; ++k) light[k] = colour[k % 3];
    for (int i = 0; i < count; ++i) bullet->Draw(heads[i][0], heads[i][1], heads[i][2], angle, 0, 0, light, -1);
  });
  rs(PRS_COLORKEYENABLE, 0);
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
}

void endRemovedShot() {
  dxFlushTriangles();
  dxSetRenderState(PRS_COLORKEYENABLE, 0);
}

// The comet lit by the engine's light of its grey, still added to the frame like its glow (the alpha from
// the constant), and writing no depth; the blend and the depth writes stay so for the trail after it,
// which the eraser's drawing ends (endEraserDraw).
void drawEraserCometModel(Animat* comet, float x, float y, float z, int angle, uint32_t colour) {
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 0);
  dxBeginAdditive();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  drawLitWithConstant(colour, [&] {
    uint8_t light[18];
    eraserCometLight(colour, light);
    comet->Draw(x, y, z, angle, 0, 0, light, -1);
  });
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
}
