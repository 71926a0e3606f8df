// The software renderer's shared state: frame, texture descriptors, span queue, pixel-format constants.
#pragma once
#include <cstdint>
#include "core/screen_pixel.h"
#include "render/render.h"

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;
constexpr int FRAME_BYTES = FRAME_PIXELS * 2;  // 614400
constexpr int MAX_TEXTURE_SLOTS = 512;
constexpr int SPAN_QUEUE_SIZE = 1024;
// Palette and shade tables lie in front of every texel array.
constexpr int PALETTE_BYTES = 1024;
constexpr int SHADE_BYTES = 16 * 256 * 2;

struct TextureDescriptor {
  int32_t width, height;
  int32_t widthMask, heightMask;
  int32_t widthShift, heightShift;
  uint8_t* texels;
  uint8_t* halfTexels;  // null when the texture has a side of 1
  uint16_t* shades;
  uint8_t* block;  // the palette first
  // The palette entry of every texel (and of every half-size texel), for textures of at most
  // EXPANDED_TEXELS texels; null for larger ones.
  uint32_t* colours;
  uint32_t* halfColours;
};
constexpr int EXPANDED_TEXELS = 65536;

struct SpanBatch {
  uint32_t state;
  uint32_t slot;  // low 16 bits the slot; bit 30: a vertex coordinate lay outside the texture
  int32_t spanCount;
  int32_t uStep, vStep;
  int32_t intensityStep;
  int32_t depthStep;
  int32_t colourStepGB;  // green high 16 bits, blue low, 8.7
  int32_t colourStepR;
  int32_t halfSize;
};
static_assert(sizeof(SpanBatch) == 40, "ten 32-bit fields");

struct SpanRecord {
  int32_t count;
  int32_t offset;  // row * 640 + column
  uint32_t u, v;   // 16.16, wrapping
  int32_t intensity;
  int32_t depth;
  int32_t colourGB;
  int32_t colourR;
};
static_assert(sizeof(SpanRecord) == 32, "eight 32-bit fields");

constexpr uint32_t BATCH_OUTSIDE_TEXTURE = 1u << 30;

// The texture the rasterizer draws with (loaded by selectTextureDescriptor, halved in half resolution).
struct CurrentTexture {
  int32_t width, height;
  int32_t widthMask16, heightMask16;  // (size - 1) << 16
  int32_t widthShift, heightShift;
  const uint8_t* texels;
  const uint16_t* shades;
  const uint32_t* palette;
  const uint32_t* colours;  // palette[texels[i]], or null
};

// The wide colour path's constants, computed at openDisplay from the display's pixel format (the six
// shift and loss values of core/screen_pixel.h, which the colour paths read themselves).
struct PixelPacking {
  uint64_t rbMask, greenMask;
  uint32_t add;
  int bigShift;
};

extern uint16_t* gFrameBuffer;
extern int16_t* gDepthBuffer;
extern TextureDescriptor gTextureDescriptors[MAX_TEXTURE_SLOTS];
extern uint8_t gTextureLoaded[MAX_TEXTURE_SLOTS];
extern int32_t gDescriptorSlot;
extern CurrentTexture gTex;
extern PixelPacking gPacking;
extern SpanBatch gSpanBatches[SPAN_QUEUE_SIZE];
extern SpanRecord gSpanRecords[SPAN_QUEUE_SIZE];
extern int32_t gSpanBatchCount, gSpanRecordCount;
extern int64_t gQueuedRenderState;
extern uint8_t gFrameNeedsDoubling;
extern bool gCanStretch;

// Adjustables of the software renderer.
extern float wuc_zbuffer_multiplicator;
extern float nommx_light_mult;
extern uint8_t wuc_water_color[3], wuc_acid_color[3], wuc_ice_color[3];
extern int32_t disable_wuc_triangle;
extern int32_t wuc_no_sync;

// Liquid colour ramps (256 display pixels each) and the one last chosen.
extern uint16_t gWaterRamp[256], gAcidRamp[256], gIceRamp[256];
extern const uint16_t* gLiquidRamp;
// Texture slots of the water, acid and ice tiles: frames top, top-1, ... top-count+1 (count <= 0: none).
struct LiquidSlotRange {
  int32_t topSlot;
  int32_t frameCount;
};
extern LiquidSlotRange gLiquidSlots[3];

void rasterizeTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
void selectTextureDescriptor(int slot);
void buildTextureShades(int slot, int w, int h, const uint8_t* texels, const uint32_t* palette);
void buildLiquidRamps();
void computePixelPacking();
void chooseLiquidRamp(int slot);
uint16_t packPixel(int r, int g, int b);
void releaseTextures();
void resetSpanQueue();

// Span routines: each draws a batch's spans into the frame.
using SpanRoutine = void (*)(const SpanBatch* batch, const SpanRecord* spans);
SpanRoutine spanRoutineFor(uint32_t state, bool mmx);
// The per-pixel routine of the same state: what the frame must look like, for tests and benchmarks.
SpanRoutine spanReferenceRoutineFor(uint32_t state, bool mmx);
// Names of the routines, for tests and benchmarks.
const char* spanRoutineName(SpanRoutine routine);

// Points the 2D target at the memory frame (full width, 1280 bytes a row) once the queued spans are in
// it; false, and the target left as it is, without a memory frame.
bool pointAtMemoryFrame();
// The back surface, then the visible one, filled with colour 0 (the display's opening).
void fillSurfacesBlack();

// Test and tool hooks for the surface paths that never fail here.
void softSetCanStretch(bool on);
void softSimulateLostSurfaces();
// While on, set-up walks every row the general way and queued spans draw through the per-pixel
// routines (tests compare them with the fast ones).
void softUseReferenceSpans(bool on);
// On the shade-table path the fast routines draw sixteen pixels a step where the processor has AVX2,
// eight otherwise; tests switch the wider ones off to compare the narrower ones too.
bool softAvx2SpansAvailable();
void softUseAvx2Spans(bool on);
// Where the processor has AVX-512 the sixteen-pixel routines of both colour paths use its mask
// registers; tests switch them off to compare the narrower ones too.
bool softAvx512SpansAvailable();
void softUseAvx512Spans(bool on);
// The set-up's lean row walk uses the three-operand encoding where the processor has AVX2; tests switch
// it off to compare the baseline one too.
void softUseVexRowWalk(bool on);
// The visible surface (what the window shows), 640x480, pitch 1280.
const uint16_t* softVisibleSurface();
