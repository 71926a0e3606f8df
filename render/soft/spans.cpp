// Span routines, one template per render state and colour path, and the liquid colour ramps.
#include "render/soft/soft_internal.h"

#include <algorithm>

uint16_t gWaterRamp[256], gAcidRamp[256], gIceRamp[256];
const uint16_t* gLiquidRamp = gWaterRamp;
LiquidSlotRange gLiquidSlots[3] = {{-1, 0}, {-1, 0}, {-1, 0}};

namespace {
enum Kind { K_DEPTH, K_NODEPTH, K_TRANSLUCENT, K_ADDITIVE, K_LIQUID };

inline int32_t clampDepth(int64_t z) { return static_cast<int32_t>(std::clamp<int64_t>(z, 0, 0x7fff)); }

// One channel of the wide colour path: the byte scaled by an 8.7 colour word, kept to 0..127, then
// reduced to the channel's width.
inline uint32_t mmxChannel(uint32_t byte, int16_t colour, int loss, int shift) {
  int32_t c7 = (static_cast<int32_t>(byte) * colour) >> 16;
  c7 = std::clamp(c7, 0, 127);
  return (static_cast<uint32_t>(c7 << 1) >> loss) << shift;
}

template <Kind K, bool Mmx>
void drawSpans(const SpanBatch* batch, const SpanRecord* spans) {
  constexpr bool testDepth = K != K_NODEPTH;
  constexpr bool writeDepth = K == K_DEPTH || K == K_TRANSLUCENT;
  constexpr bool blend = K == K_TRANSLUCENT || K == K_ADDITIVE || K == K_LIQUID;
  const CurrentTexture tex = gTex;
  const PixelPacking pk = gPacking;
  const uint16_t* ramp = gLiquidRamp;
  const uint32_t uStep = static_cast<uint32_t>(batch->uStep), vStep = static_cast<uint32_t>(batch->vStep);
  const uint32_t iStep = static_cast<uint32_t>(batch->intensityStep);
  const int64_t zStep = batch->depthStep;
  const int16_t stepR = static_cast<int16_t>(batch->colourStepR & 0xffff);
  const int16_t stepG = static_cast<int16_t>((batch->colourStepGB >> 16) & 0xffff);
  const int16_t stepB = static_cast<int16_t>(batch->colourStepGB & 0xffff);
  uint8_t mask[1024];

  for (int n = 0; n < batch->spanCount; ++n) {
    const SpanRecord& s = spans[n];
    const int count = s.count;
    // The set-up keeps spans inside the frame; a record that is not is refused, not drawn.
    if (count < 1 || count > 1024 || s.offset < 0 || s.offset > FRAME_PIXELS - count) continue;
    uint16_t* fb = gFrameBuffer + s.offset;
    bool all = true;
    if constexpr (testDepth) {
      int16_t* zb = gDepthBuffer + s.offset;
      int visible = 0;
      const int64_t z0 = s.depth;
      for (int i = 0; i < count; ++i) {
        const int32_t z = clampDepth(z0 + i * zStep);
        const bool vis = zb[i] > z;
        if (vis) {
          if constexpr (writeDepth) zb[i] = static_cast<int16_t>(z);
          ++visible;
        }
        mask[i] = vis;
      }
      if (visible == 0) continue;
      all = visible == count;
    }
    uint32_t u = s.u, v = s.v, in = static_cast<uint32_t>(s.intensity);
    int16_t cr = static_cast<int16_t>(s.colourR & 0xffff);
    int16_t cg = static_cast<int16_t>((s.colourGB >> 16) & 0xffff);
    int16_t cb = static_cast<int16_t>(s.colourGB & 0xffff);
    for (int i = 0; i < count; ++i) {
      if (all || mask[i]) {
        uint16_t colour;
        if constexpr (K == K_LIQUID) {
          colour = ramp[(in >> 8) & 255];
        } else {
          const uint32_t texel =
              tex.texels[(((v & static_cast<uint32_t>(tex.heightMask16)) >> 16) << tex.widthShift) +
                         ((u & static_cast<uint32_t>(tex.widthMask16)) >> 16)];
          if constexpr (Mmx) {
            const uint32_t p = tex.palette[texel];
            colour = static_cast<uint16_t>(mmxChannel((p >> 16) & 255, cr, pk.redLoss, pk.redShift) |
                                           mmxChannel((p >> 8) & 255, cg, pk.greenLoss, pk.greenShift) |
                                           mmxChannel(p & 255, cb, pk.blueLoss, pk.blueShift));
          } else {
            colour = tex.shades[((in >> 9) & 15) * 256 + texel];
          }
        }
        if constexpr (blend) fb[i] = static_cast<uint16_t>(fb[i] | colour);
        else fb[i] = colour;
      }
      u += uStep;
      v += vStep;
      in += iStep;
      if constexpr (Mmx) {
        cr = static_cast<int16_t>(cr + stepR);
        cg = static_cast<int16_t>(cg + stepG);
        cb = static_cast<int16_t>(cb + stepB);
      }
    }
  }
}

void buildRamp(uint16_t* ramp, const uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) ramp[i] = packPixel((i * rgb[0]) >> 8, (i * rgb[1]) >> 8, (i * rgb[2]) >> 8);
}

struct Named {
  SpanRoutine routine;
  const char* name;
};
const Named kRoutines[] = {
    {drawSpans<K_DEPTH, false>, "drawSpansDepth"},
    {drawSpans<K_DEPTH, true>, "drawSpansDepthMmx"},
    {drawSpans<K_NODEPTH, false>, "drawSpansNoDepth"},
    {drawSpans<K_NODEPTH, true>, "drawSpansNoDepthMmx"},
    {drawSpans<K_TRANSLUCENT, false>, "drawSpansTranslucent"},
    {drawSpans<K_ADDITIVE, false>, "drawSpansAdditive"},
    {drawSpans<K_LIQUID, false>, "drawSpansLiquid"},
};
}  // namespace

SpanRoutine spanRoutineFor(uint32_t state, bool mmx) {
  switch (state) {
    case 0: return mmx ? drawSpans<K_DEPTH, true> : drawSpans<K_DEPTH, false>;
    case 0x80: return drawSpans<K_DEPTH, false>;
    case 1: return mmx ? drawSpans<K_NODEPTH, true> : drawSpans<K_NODEPTH, false>;
    case 0x100:
    case 0x180: return drawSpans<K_TRANSLUCENT, false>;
    case 0x20100:
    case 0x20180: return drawSpans<K_ADDITIVE, false>;
    case 5: return drawSpans<K_LIQUID, false>;
    default: return nullptr;
  }
}

const char* spanRoutineName(SpanRoutine routine) {
  for (const Named& n : kRoutines)
    if (n.routine == routine) return n.name;
  return "none";
}

void buildLiquidRamps() {
  buildRamp(gWaterRamp, wuc_water_color);
  buildRamp(gAcidRamp, wuc_acid_color);
  buildRamp(gIceRamp, wuc_ice_color);
}

void chooseLiquidRamp(int slot) {
  const uint16_t* ramps[3] = {gWaterRamp, gAcidRamp, gIceRamp};
  for (int i = 0; i < 3; ++i) {
    const LiquidSlotRange& r = gLiquidSlots[i];
    if (r.topSlot - r.frameCount < slot && slot <= r.topSlot) {
      gLiquidRamp = ramps[i];
      return;
    }
  }
}
