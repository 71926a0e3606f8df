// Shared set-up of the software-renderer tests: an open display in a known state and small helpers.
#pragma once
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/texture_slots.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

// Each test starts with a 565 display and no MMX, and tests may call open again to switch format.
// SetUp saves the water, acid and ice colours before opening, and TearDown puts them back and
// rebuilds the ramps from them.
class SoftRender : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedLiquidColours_[0], wuc_water_color, 3);
    std::memcpy(savedLiquidColours_[1], wuc_acid_color, 3);
    std::memcpy(savedLiquidColours_[2], wuc_ice_color, 3);
    open(565, 0);
  }
  void TearDown() override {
    // Spans still queued are flushed first, so none carries over into the next test's frame.
    flushSpans();
    // The ramp chosen last and the liquid colours outlive an opening: back to how the test found them.
    std::memcpy(wuc_water_color, savedLiquidColours_[0], 3);
    std::memcpy(wuc_acid_color, savedLiquidColours_[1], 3);
    std::memcpy(wuc_ice_color, savedLiquidColours_[2], 3);
    // The ramps are rebuilt from the restored colours, and the water ramp is chosen again.
    buildLiquidRamps();
    gLiquidRamp = gWaterRamp;
    gMmxPresent = savedMmx_;
    gRenderState = 0;
    gConstantColor = 0xffffffff;
    gAlphaIntensity = 0;
    gHalfResolution = 0;
    disable_wuc_triangle = 0;
    wuc_no_sync = 0;
    softSetCanStretch(false);
    gGamma = 1.0f;
    initGammaTable();
  }
  void open(int format, int mmx) {
    gMmxPresent = static_cast<uint8_t>(mmx);
    // Only 555 gives the 5-5-5 masks, with red at 0x7C00. Any other format value gives 5-6-5.
    platSetDisplayMasks(format == 555 ? PlatPixelMasks{0x7C00, 0x03E0, 0x001F} : PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    gGamma = 1.0f;
    initGammaTable();
    // These globals are reset before openDisplay, so every opening starts from the same depth
    // scale, light factor and render state.
    wuc_zbuffer_multiplicator = 1000.0f;
    nommx_light_mult = 1.0f;
    gRenderState = 0;
    gConstantColor = 0xffffffff;
    gAlphaIntensity = 0;
    gHalfResolution = 0;
    disable_wuc_triangle = 0;
    wuc_no_sync = 0;
    openDisplay();
  }
  // A texture of 8-bit texels (rgb332 unless told) downloaded into the slot.
  void texture(int slot, int w, int h, const std::vector<uint8_t>& texels, int format = TEXFMT_RGB_332) {
    // data_ keeps its own copy of the texels and records_ keeps the slot record, so t.data points
    // into storage that lives as long as the fixture.
    data_[slot] = texels;
    TextureSlot& t = records_[slot];
    t = TextureSlot{};
    t.width = static_cast<uint32_t>(w);
    t.height = static_cast<uint32_t>(h);
    t.format = format;
    t.data = data_[slot].data();
    t.memRequired = static_cast<uint32_t>(texels.size());
    downloadTexture(slot, &t);
  }
  void flatTexture(int slot, uint8_t index, int w = 8, int h = 8) {
    texture(slot, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, index));
  }
  static GrVertex V(float x, float y, float oow = 0.5f, float u = 0, float v = 0, float r = 255, float g = 255,
                    float b = 255, float a = 255) {
    GrVertex p{};
    p.x = x;
    p.y = y;
    p.oow = oow;
    p.tmuvtx[0].sow = u;
    p.tmuvtx[0].tow = v;
    p.r = r;
    p.g = g;
    p.b = b;
    p.a = a;
    return p;
  }
  static void tri(GrVertex a, GrVertex b, GrVertex c) { drawTriangle(&a, &b, &c); }
  // A screen-aligned rectangle as two triangles.
  static void rect(float x0, float y0, float x1, float y1, float oow = 0.5f, float rgb = 255) {
    // The texture coordinates run from 0 to 7 across the rectangle, matching flatTexture's default
    // 8x8 size. The two triangles share the diagonal from (x0, y0) to (x1, y1).
    tri(V(x0, y0, oow, 0, 0, rgb, rgb, rgb), V(x1, y0, oow, 7, 0, rgb, rgb, rgb), V(x1, y1, oow, 7, 7, rgb, rgb, rgb));
    tri(V(x0, y0, oow, 0, 0, rgb, rgb, rgb), V(x1, y1, oow, 7, 7, rgb, rgb, rgb), V(x0, y1, oow, 0, 7, rgb, rgb, rgb));
  }
  // Both buffers use rows of 640 pixels, so (20, 20) is index 12820.
  static uint16_t px(int x, int y) { return gFrameBuffer[y * 640 + x]; }
  static int16_t depthAt(int x, int y) { return gDepthBuffer[y * 640 + x]; }
  // The display pixel of a rgb332 palette index at a shade level (gamma 1).
  static uint16_t shade332(int index, int level) {
    // Each channel's bits are moved to the top of a byte and scaled by level/15. For example,
    // index 0xe0 at level 14 gives red 224*14/15 = 209, with green and blue 0.
    const int r = (index & 0xe0) * level / 15, g = ((index & 0x1c) << 3) * level / 15, b = ((index & 3) << 6) * level / 15;
    return packPixel(r, g, b);
  }

  // This is set when the fixture is constructed, before SetUp's open changes gMmxPresent, so
  // TearDown can restore the value the test found.
  uint8_t savedMmx_ = gMmxPresent;
  uint8_t savedLiquidColours_[3][3] = {};
  std::vector<uint8_t> data_[512];
  TextureSlot records_[512];
};
