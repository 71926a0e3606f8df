// The Direct3D-style build's danger glow and pulse rings, and the device states of the robot passes'
// looks that differ from the engine's word: the frozen robot under the ice texture, the infection
// sparkles in their own colour, the chain gun's fire, the motion-blur ghosts and the booster's glow.
#include <cmath>
#include <cstring>

#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "render/d3d/dx_internal.h"
#include "robots/robot_draw.h"
#include "ui/view.h"

namespace {
// Only texture selections are checked: a refused depth, shading or key state leaves the picture slightly
// off, not missing.
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }

// The whole vertex colour from the constant, flat.
void colourFromConstant() {
  dxAlphaFromConstant();
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
}

// The robot pass's own states: the engine's word is not turned into device states meanwhile.
bool gOwnStates = false, gKeepBefore = false, gConstantBefore = false;
void ownStates(bool colourFromConstantOnly) {
  if (!gOwnStates) {
    gKeepBefore = dxKeepDeviceStates;
    gConstantBefore = dxColourFromConstant;
    gOwnStates = true;
  }
  dxKeepDeviceStates = true;
  dxColourFromConstant = colourFromConstantOnly;
}
// The infection's colour, which stays the constant after its sparkles (each sparkle hands white back).
uint32_t gInfectionColour = 0;

void engineStatesAgain() {
  dxFlushTriangles();
  if (!gOwnStates) return;
  dxKeepDeviceStates = gKeepBefore;
  dxColourFromConstant = gConstantBefore;
  gOwnStates = false;
  dxForgetEngineState();
}
}  // namespace

void drawGlow(float x, float y, float z) {
  dxFlushTriangles();
  dxBeginAdditive();
  colourFromConstant();
  const float s = 80.0f * gSinTable[((gFrameCounter & 31) * 8) & 255];
  // The sprites set their own colours: a caller's constant (the flying mine's grey) does not reach them.
  const uint32_t a = static_cast<uint32_t>(std::lrint(s + 170.0f));
  const uint32_t b = static_cast<uint32_t>(std::lrint(128.0f - s));
  const bool keep = dxKeepDeviceStates;
  // A factor above 256 would carry into the colour: the first sprite is at most opaque.
  int first = (danger_glow_alpha * static_cast<int>(a)) >> 8;
  first = first < 0 ? 0 : (first > 255 ? 255 : first);
  dxKeepDeviceStates = true;
  dxSetConstantColor(static_cast<uint32_t>(first) << 24 | 0x00FF0000u | b << 8);
  if (Bitmap* glow = gEffectBitmaps[8]) glow->Draw(x, y, z, danger_glow_size, gFrameCounter, true);
  dxSetConstantColor(a << 24 | 0x00FF0000u | b << 8);
  if (Bitmap* danger = gEffectBitmaps[10])
    danger->Draw(x, y, z, static_cast<float>(danger_indicator_scale), gFrameCounter >> 1, true);
  dxFlushTriangles();
  dxKeepDeviceStates = keep;
  dxEndBlend();
  dxForgetEngineState();
}

// The rings are the shield template's three quads (faces, texture coordinates across the shield
// texture, built with the effect textures): only the corners and their colour are written here.
void drawPulseRings(float x, float y, float zLow, float zHigh) {
  const int slot = shieldTextureNo;
  for (Face& f : gShieldTemplate.faces) f.texture = static_cast<uint16_t>(slot > 0 ? slot : 0);
  if (view.tilt <= -PULSE_RING_PITCH_LIMIT || view.tilt >= PULSE_RING_PITCH_LIMIT) return;
  dxFlushTriangles();
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxAlphaFromConstant();
  dxSetConstantColor(0xFFFFFFFFu);
  dxBeginAdditive();
  rs(PRS_ZWRITEENABLE, 0);
  placePulseRingCorners(gShieldTemplate.vertices, x, y, zLow, zHigh);
  // The vertex's alpha lies in the record's common-index word; 255.0 there names no common vertex.
  static constexpr float kRingAlpha = 255.0f;
  for (Vertex& v : gShieldTemplate.vertices) {
    v.r = 255.0f;
    v.g = 128.0f;
    v.b = 0.0f;
    std::memcpy(&v.commonIndex, &kRingAlpha, sizeof kRingAlpha);
  }
  ++gVertexStamp;
  dxWithOwnStates([] { clipAndDrawEffectFace(gShieldTemplate.faces, 6, gShieldTemplate.vertices, 12, 1, 15, 0, 0); });
  // The constant stays as set before the rings: white, half alpha under the stippled fall-back.
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
}

// The robots' light rounds to the nearest step here, from the cell of the robot's nearest whole place.
RobotLightRule robotLightRule() { return RobotLightRule::Nearest; }

bool robotFoldsAsCubeModel() { return true; }

bool robotDrawsWithPlacementClipFlags() { return true; }

bool robotDrawKeepsItsColour() { return true; }

bool robotHiddenClearsItsColour() { return true; }

void robotLook(RobotLook step, uint32_t colour, int arg) {
  switch (step) {
    case RobotLook::TeleportFade:
      // Blended over the frame without depth writes, the lit colour carrying the fade's alpha.
      dxFlushTriangles();
      rs(PRS_ZWRITEENABLE, 0);
      dxBeginAlphaBlend();
      dxAlphaFromConstant();
      dxSetConstantColor(colour);
      ownStates(false);
      break;
    case RobotLook::Lit:
      // The models take their red, green and blue from their light, whatever a glow or ring left.
      dxFlushTriangles();
      dxRgbFromVertices();
      rs(PRS_SHADEMODE, PSHADE_GOURAUD);
      break;
    case RobotLook::DepthTest:
      // After the sight mark's blend: the robot's models are depth tested.
      dxFlushTriangles();
      rs(PRS_ZENABLE, 1);
      break;
    case RobotLook::BirthTextured:
      // The textured model in the constant's white: added to the frame while it fades in and flashes, laid
      // down opaque under the fading flash at the end; never writing depth.
      dxFlushTriangles();
      if (arg < 64) dxBeginAdditive();
      else dxEndBlend();
      dxSetConstantColor(colour);
      rs(PRS_ZWRITEENABLE, 0);
      ownStates(true);
      break;
    case RobotLook::BirthFlat:
      // The untextured white flash over it, added by its alpha. The device then holds no texture: the next
      // drawing that wants the slot selected before sends it again.
      dxFlushTriangles();
      dxBeginAdditive();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      rs(PRS_TEXTUREHANDLE, 0);
      lastTextureNo = -1;
      gCurrentTexture = -1;
      dxSetConstantColor(colour);
      ownStates(true);
      break;
    case RobotLook::SightMark:
      // The lit models keep their colour and carry a low alpha into the premultiplied blend (half alpha
      // under the stippled fall-back).
      dxFlushTriangles();
      dxAlphaFromConstant();
      dxBeginPremultiplied();
      dxSetConstantColor(0x60000000u);
      ownStates(false);
      break;
    case RobotLook::Frozen:
      // Every face flat in the grey, under the ice texture, through the transparent blend.
      dxFlushTriangles();
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      dxSetConstantColor(colour);
      dxBeginTransparent();
      {
        // An animated ice texture (bit 0x4000) shows its frame of the frame counter.
        static constexpr DxCallSite ICE{"robot", 2552,
                                        "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realIceTextureNo])"};
        static constexpr DxCallSite ANIMATED_ICE{"robot", 2552,
                                                 "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"};
        const TextureSelectionSite site((realIceTextureNo & 0x4000) ? ANIMATED_ICE : ICE);
        dxSelectTexture(spriteTextureSlot(realIceTextureNo));
      }
      ownStates(true);
      break;
    case RobotLook::DrawEnd:
      // Every robot drawn ends unblended with depth writes on, whatever its looks set.
      engineStatesAgain();
      dxEndBlend();
      rs(PRS_ZWRITEENABLE, 1);
      if (arg) {
        dxRgbFromVertices();
        rs(PRS_SHADEMODE, PSHADE_GOURAUD);
      }
      dxForgetEngineState();
      break;
    case RobotLook::EffectsBegin:
      // What is laid over the robots writes no depth.
      dxFlushTriangles();
      rs(PRS_ZWRITEENABLE, 0);
      break;
    case RobotLook::Eyes:
      // Untextured and flat in their pulsing colour, added to the frame. The device then holds no texture:
      // the next drawing that wants the slot selected before sends it again.
      dxFlushTriangles();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      rs(PRS_TEXTUREHANDLE, 0);
      lastTextureNo = -1;
      gCurrentTexture = -1;
      dxBeginAdditive();
      dxAlphaFromConstant();
      dxSetConstantColor(colour);
      break;
    case RobotLook::ChainFlash:
      // The muzzle fire flat in the constant's white at its alpha, added to the frame without depth writes.
      dxFlushTriangles();
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      dxBeginAdditive();
      dxAlphaFromConstant();
      dxSetConstantColor(colour);
      rs(PRS_ZWRITEENABLE, 0);
      ownStates(false);
      break;
    case RobotLook::ChainBig:
    case RobotLook::BlurGhost:
      // The same states in another constant.
      dxFlushTriangles();
      dxSetConstantColor(colour);
      break;
    case RobotLook::ChainEnd:
      engineStatesAgain();
      rs(PRS_ZWRITEENABLE, 1);
      dxEndBlend();
      dxForgetEngineState();
      break;
    case RobotLook::BlurBegin:
      // The ghosts flat in their grey and alpha from the constant, added to the frame without depth writes.
      dxFlushTriangles();
      dxBeginAdditive();
      dxAlphaFromConstant();
      rs(PRS_ZWRITEENABLE, 0);
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      ownStates(false);
      break;
    case RobotLook::GlowBegin:
      // The glow sprite flat in white, added to the frame without depth writes.
      dxFlushTriangles();
      rs(PRS_ZWRITEENABLE, 0);
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      dxBeginAdditive();
      dxSetConstantColor(0xFFFFFFFFu);
      ownStates(false);
      break;
    case RobotLook::GlowEnd:
      // The lit Gouraud colours, depth writes and opaque drawing again.
      engineStatesAgain();
      dxRgbFromVertices();
      rs(PRS_SHADEMODE, PSHADE_GOURAUD);
      rs(PRS_ZWRITEENABLE, 1);
      dxEndBlend();
      dxForgetEngineState();
      break;
    case RobotLook::EffectsEnd:
      // Depth writes, opaque drawing and the lit Gouraud colours again, whatever the overlays left.
      engineStatesAgain();
      rs(PRS_ZWRITEENABLE, 1);
      dxEndBlend();
      dxRgbFromVertices();
      rs(PRS_SHADEMODE, PSHADE_GOURAUD);
      dxForgetEngineState();
      break;
    case RobotLook::Infection:
      // The sparkles take the infection's colour and alpha from the constant, added to the frame.
      dxFlushTriangles();
      dxBeginAdditive();
      colourFromConstant();
      gInfectionColour = colour;
      dxSetConstantColor(colour);
      ownStates(false);
      break;
    case RobotLook::TeleportBeam:
      // The full column flat in the constant's white, added to the frame; the fading one keeps the
      // vertices' colour and takes its alpha from the constant, added as well.
      dxFlushTriangles();
      if (arg) {
        dxRgbFromConstant();
        rs(PRS_SHADEMODE, PSHADE_FLAT);
        dxSetConstantColor(0xFFFFFFFFu);
      } else {
        dxAlphaFromConstant();
        dxSetConstantColor(colour);
      }
      dxBeginAdditive();
      ownStates(false);
      break;
    case RobotLook::TeleportBeamEnd:
      // The full column ends its blend and gives the lit Gouraud colours back; the fading one leaves
      // the blend on.
      engineStatesAgain();
      if (arg) {
        dxEndBlend();
        dxRgbFromVertices();
        rs(PRS_SHADEMODE, PSHADE_GOURAUD);
        dxForgetEngineState();
      }
      break;
    case RobotLook::InfectionEnd:
      // Only the blend ends: colour from the constant, the infection's colour in it and flat shading
      // stay for what follows. The colour is set again under the additive blend it was set under.
      engineStatesAgain();
      dxSetConstantColor(gInfectionColour);
      dxEndBlend();
      dxForgetEngineState();
      break;
    default: break;
  }
}
