// Helpers of the tests that draw on the GL board: a known starting state, vertices and rectangles in
// screen pixels, and a colour buffer read through a lock.
#pragma once
#include "platform/glide_device.h"

#include <cstring>
#include <vector>

namespace glboard {
// The state every test starts from: W-buffer, depth always passing and written, colour from the
// vertices, opaque blending, no fog, no key, the whole screen cleared to black and the farthest depth.
inline void reset(PlatGlideDevice& d) {
  d.ClipWindow(0, 0, 640, 480);
  d.DepthBufferMode(PGR_DEPTHBUFFER_WBUFFER);
  d.DepthBufferFunction(PGR_CMP_ALWAYS);
  d.DepthMask(true);
  d.ColorMask(true, false);
  d.ColorCombine(PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                 PGR_COMBINE_OTHER_CONSTANT, false);
  d.AlphaCombine(PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                 PGR_COMBINE_OTHER_CONSTANT, false);
  d.AlphaBlendFunction(PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO);
  d.FogMode(PGR_FOG_DISABLE);
  d.ChromakeyMode(PGR_CHROMAKEY_DISABLE);
  d.TexCombine(PGR_TMU0, PGR_COMBINE_FUNCTION_LOCAL, 0, PGR_COMBINE_FUNCTION_LOCAL, 0, false, false);
  d.TexFilterMode(PGR_TMU0, PGR_TEXTUREFILTER_POINT_SAMPLED, PGR_TEXTUREFILTER_POINT_SAMPLED);
  d.TexMipMapMode(PGR_TMU0, PGR_MIPMAP_DISABLE, false);
  d.TexClampMode(PGR_TMU0, PGR_TEXTURECLAMP_CLAMP, PGR_TEXTURECLAMP_CLAMP);
  d.Hints(PGR_HINT_STWHINT, 0);
  d.BufferClear(0, 0, 0xFFFF);
}

inline PlatGrVertex vertex(float x, float y, float oow, uint32_t rgb, float s = 0, float t = 0) {
  PlatGrVertex v{};
  // The snapping bias, as the game's vertices carry it.
  v.x = x + PLAT_GR_SNAP_BIAS;
  v.y = y + PLAT_GR_SNAP_BIAS;
  v.r = static_cast<float>((rgb >> 16) & 255);
  v.g = static_cast<float>((rgb >> 8) & 255);
  v.b = static_cast<float>(rgb & 255);
  v.a = 255;
  v.oow = oow;
  v.tmuvtx[0] = {s * oow, t * oow, oow};
  v.tmuvtx[1] = v.tmuvtx[0];
  return v;
}

// A screen-aligned rectangle as two triangles, texture coordinates from (s0, t0) to (s1, t1).
inline void rect(PlatGlideDevice& d, float x0, float y0, float x1, float y1, float oow, uint32_t rgb, float s0 = 0,
                 float t0 = 0, float s1 = 0, float t1 = 0) {
  const PlatGrVertex a = vertex(x0, y0, oow, rgb, s0, t0), b = vertex(x1, y0, oow, rgb, s1, t0),
                     c = vertex(x1, y1, oow, rgb, s1, t1), e = vertex(x0, y1, oow, rgb, s0, t1);
  d.DrawTriangle(&a, &b, &c);
  d.DrawTriangle(&a, &c, &e);
}

inline std::vector<uint16_t> readBuffer(PlatGlideDevice& d, int buffer) {
  PlatGrLfbInfo info{};
  info.size = 20;
  std::vector<uint16_t> out;
  if (!d.LfbLock(PGR_LFB_READ_ONLY, buffer, PGR_LFBWRITEMODE_ANY, PGR_ORIGIN_UPPER_LEFT, false, &info)) return out;
  out.resize(640 * 480);
  for (int y = 0; y < 480; ++y)
    std::memcpy(&out[y * 640], static_cast<const uint8_t*>(info.lfbPtr) + y * info.strideInBytes, 1280);
  d.LfbUnlock(PGR_LFB_READ_ONLY, buffer);
  return out;
}
}  // namespace glboard
