// Span routines: the per-pixel reference of each render state and colour path, the table that picks
// the routine of a state, and the liquid colour ramps.
#include "render/soft/spans_internal.h"

#include <algorithm>

// Filled by buildLiquidRamps from the adjustable liquid colours; a liquid span looks up its entry
// with bits 8-15 of the intensity.
uint16_t gWaterRamp[256], gAcidRamp[256], gIceRamp[256];
// Until chooseLiquidRamp picks another, liquid spans draw with the water ramp.
const uint16_t* gLiquidRamp = gWaterRamp;
// With frameCount 0 the range (topSlot - 0, topSlot] is empty, so no slot matches until a range is
// set.
LiquidSlotRange gLiquidSlots[3] = {{-1, 0}, {-1, 0}, {-1, 0}};

namespace {
// Depths are kept to 0..0x7fff so that they fit the signed 16-bit depth buffer.
inline int32_t clampDepth(int64_t z) { return static_cast<int32_t>(std::clamp<int64_t>(z, 0, 0x7fff)); }

// One channel of the wide colour path: the byte scaled by an 8.7 colour word, kept to 0..127, then
// reduced to the channel's width.
inline uint32_t mmxChannel(uint32_t byte, int16_t colour, int loss, int shift) {
  // The byte times the colour word, shifted down 16: byte 255 with colour 0x4000 gives 63.
  int32_t c7 = (static_cast<int32_t>(byte) * colour) >> 16;
  c7 = std::clamp(c7, 0, 127);
  // The 7-bit value is doubled to 0..254, then the channel's loss drops low bits and its shift
  // places what is left.
  return (static_cast<uint32_t>(c7 << 1) >> loss) << shift;
}

}  // namespace

template <SpanKind K, bool Mmx>
void drawSpansScalar(const SpanBatch* batch, const SpanRecord* spans) {
  // Only K_NODEPTH skips the test; only the depth and translucent kinds store depth; the
  // translucent, additive and liquid kinds OR into the frame.
  constexpr bool testDepth = K != K_NODEPTH;
  constexpr bool writeDepth = K == K_DEPTH || K == K_TRANSLUCENT;
  constexpr bool blend = K == K_TRANSLUCENT || K == K_ADDITIVE || K == K_LIQUID;
  // The texture and the pixel-format shifts are copied once per batch, not once per pixel.
  const CurrentTexture tex = gTex;
  const int redLoss = gRedLoss, redShift = gRedShift, greenLoss = gGreenLoss, greenShift = gGreenShift;
  const int blueLoss = gBlueLoss, blueShift = gBlueShift;
  const uint16_t* ramp = gLiquidRamp;
  const uint32_t uStep = static_cast<uint32_t>(batch->uStep), vStep = static_cast<uint32_t>(batch->vStep);
  const uint32_t iStep = static_cast<uint32_t>(batch->intensityStep);
  const int64_t zStep = batch->depthStep;
  const int16_t stepR = static_cast<int16_t>(batch->colourStepR & 0xffff);
  const int16_t stepG = static_cast<int16_t>((batch->colourStepGB >> 16) & 0xffff);
  const int16_t stepB = static_cast<int16_t>(batch->colourStepGB & 0xffff);
  // One flag per pixel of a span; 1024 is the longest count a span may have here.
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
        // A pixel is visible only where the stored depth is strictly greater than its own, so
        // equal depths are not drawn.
        const int32_t z = clampDepth(z0 + i * zStep);
        const bool vis = zb[i] > z;
        if (vis) {
          if constexpr (writeDepth) zb[i] = static_cast<int16_t>(z);
          ++visible;
        }
        mask[i] = vis;
      }
      // A span with no visible pixel is skipped; when every pixel is visible the draw loop does
      // not read the mask.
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
          // Liquid pixels read no texture: the ramp entry comes from the intensity alone.
          colour = ramp[(in >> 8) & 255];
        } else {
          // The whole parts of v and u, masked to the texture: in a 64-wide texture (widthShift 6)
          // v = 3.0 and u = 5.0 give texel 3 * 64 + 5 = 197.
          const uint32_t texel =
              tex.texels[(((v & static_cast<uint32_t>(tex.heightMask16)) >> 16) << tex.widthShift) +
                         ((u & static_cast<uint32_t>(tex.widthMask16)) >> 16)];
          if constexpr (Mmx) {
            const uint32_t p = tex.palette[texel];
            colour = static_cast<uint16_t>(mmxChannel((p >> 16) & 255, cr, redLoss, redShift) |
                                           mmxChannel((p >> 8) & 255, cg, greenLoss, greenShift) |
                                           mmxChannel(p & 255, cb, blueLoss, blueShift));
          } else {
            // Intensity bits 9-12 choose one of 16 shade rows of 256 entries, and the texel
            // indexes into that row.
            colour = tex.shades[((in >> 9) & 15) * 256 + texel];
          }
        }
        // Blending ORs the colour's bits into the frame pixel; no channel is added or clamped.
        if constexpr (blend) fb[i] = static_cast<uint16_t>(fb[i] | colour);
        else fb[i] = colour;
      }
      // The steps move on for hidden pixels too, so the pixels after them keep their texture and
      // colour.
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

// Each kind and colour-path pair the list names gets its own instance, so the table below can
// point at it.
#define KV_INSTANTIATE(K, M) template void drawSpansScalar<K, M>(const SpanBatch*, const SpanRecord*);
KV_FOR_EACH_SPAN_ROUTINE(KV_INSTANTIATE)
#undef KV_INSTANTIATE

namespace {
void buildRamp(uint16_t* ramp, const uint8_t* rgb) {
  // Entry i is the colour scaled by i / 256: a channel of 200 gives 100 at entry 128.
  for (int i = 0; i < 256; ++i) ramp[i] = packPixel((i * rgb[0]) >> 8, (i * rgb[1]) >> 8, (i * rgb[2]) >> 8);
}

struct Named {
  SpanRoutine routine;
  const char* name;
};
// The fast routines draw the frame; the scalar ones answer to the same names.
const Named kRoutines[] = {
    {drawSpansFast<K_DEPTH, false>, "drawSpansDepth"},
    {drawSpansFast<K_DEPTH, true>, "drawSpansDepthMmx"},
    {drawSpansFast<K_NODEPTH, false>, "drawSpansNoDepth"},
    {drawSpansFast<K_NODEPTH, true>, "drawSpansNoDepthMmx"},
    {drawSpansFast<K_TRANSLUCENT, false>, "drawSpansTranslucent"},
    {drawSpansFast<K_ADDITIVE, false>, "drawSpansAdditive"},
    {drawSpansFast<K_LIQUID, false>, "drawSpansLiquid"},
    {drawSpansScalar<K_DEPTH, false>, "drawSpansDepth"},
    {drawSpansScalar<K_DEPTH, true>, "drawSpansDepthMmx"},
    {drawSpansScalar<K_NODEPTH, false>, "drawSpansNoDepth"},
    {drawSpansScalar<K_NODEPTH, true>, "drawSpansNoDepthMmx"},
    {drawSpansScalar<K_TRANSLUCENT, false>, "drawSpansTranslucent"},
    {drawSpansScalar<K_ADDITIVE, false>, "drawSpansAdditive"},
    {drawSpansScalar<K_LIQUID, false>, "drawSpansLiquid"},
};
}  // namespace

namespace {
template <template <SpanKind, bool> class Pick>
SpanRoutine routineOf(uint32_t state, bool mmx) {
  // Only exact states match: any other bit set yields null. States 0x80 and 5 get the shade-table
  // routine even when mmx is asked for.
  switch (state) {
    case 0: return mmx ? Pick<K_DEPTH, true>::routine : Pick<K_DEPTH, false>::routine;
    case 0x80: return Pick<K_DEPTH, false>::routine;
    case 1: return mmx ? Pick<K_NODEPTH, true>::routine : Pick<K_NODEPTH, false>::routine;
    case 0x100:
    case 0x180: return Pick<K_TRANSLUCENT, false>::routine;
    case 0x20100:
    case 0x20180: return Pick<K_ADDITIVE, false>::routine;
    case 5: return Pick<K_LIQUID, false>::routine;
    default: return nullptr;
  }
}
template <SpanKind K, bool M>
struct PickFast {
  static constexpr SpanRoutine routine = drawSpansFast<K, M>;
};
template <SpanKind K, bool M>
struct PickScalar {
  static constexpr SpanRoutine routine = drawSpansScalar<K, M>;
};
}  // namespace

SpanRoutine spanRoutineFor(uint32_t state, bool mmx) { return routineOf<PickFast>(state, mmx); }
SpanRoutine spanReferenceRoutineFor(uint32_t state, bool mmx) { return routineOf<PickScalar>(state, mmx); }

// The search takes the first entry that matches; a routine absent from the table, or null, gives
// "none".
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

// A slot belongs to a liquid when it lies in (topSlot - frameCount, topSlot]: top 40 with 4 frames
// covers 37-40. The first range that holds it wins; a slot in no range leaves the last ramp
// chosen.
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
