// The ribbon trail of the Direct3D-style build: the shared quads as transformed-and-lit vertices, added
// to the frame by their own alpha, flat shaded, without depth writes.
#include "engine3d/pixel_format.h"
#include "engine3d/render_counters.h"
#include "logic/bitmap.h"
#include "logic/ribbon_trail.h"
#include "render/d3d/dx_internal.h"
#include "ui/gameplay.h"

void drawRibbonTrail(SmokeTrail& trail) {
  // The shared smoke trail sets the software rasterizer's mode byte for its ribbon; this build's ribbon
  // takes its alpha from the vertices by the colour mask below, and the drawings after it take theirs
  // from the constant as before, so the byte is cleared here.
  gAlphaIntensity = 0;
  if (!device) return;
  dxFlushTriangles();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  const uint32_t colour = ribbonColour(trail);
  if (trail.texture < 0) {
    dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
    dxSetRenderState(PRS_TEXTUREHANDLE, 0);
    // The device holds no texture now: the next selection must send its handle.
    lastTextureNo = -1;
    dxSetConstantColor(0xFF0000FFu);
  } else {
    dxRgbFromConstant();
    dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
    const int slot = spriteTextureSlot(trail.texture);
    if (slot >= 0) {
      const bool animated = (trail.texture & 0x4000) != 0;
      dxSelectTextureAt(slot, DxCallSite{"trails", __LINE__,
                                         animated ? DX_ANIMATED_SELECTION_TEXT
                                                  : "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,"
                                                    "dxTextureHandles[textureNo])"});
    }
    dxSetConstantColor(colour);
  }
  dxBeginAdditive();
  // Alpha from the vertices: each corner carries its fading.
  dxColorMask |= 0xFF000000u;

  RibbonQuad quads[TRAIL_MAX_POINTS];
  const int n = buildRibbonQuads(trail, ribbonGameView(), quads);
  static const float kTu[4] = {0.0f, 1.0f, 0.0f, 1.0f}, kTv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int q = 0; q < n; ++q) {
    PlatTLVertex v[4];
    for (int i = 0; i < 4; ++i) {
      const RibbonCorner& c = quads[q].v[i];
      v[i] = PlatTLVertex{c.sx, c.sy, c.depth * dxZmul, c.rhw,
                          (colour & 0x00FFFFFFu) | static_cast<uint32_t>(c.alpha) << 24, 0, kTu[i], kTv[i]};
    }
    currIndexNo = 0;
    auto put = [&](uint16_t a, uint16_t b, uint16_t c) {
      indices[currIndexNo++] = a;
      indices[currIndexNo++] = b;
      indices[currIndexNo++] = c;
      ++gTrianglesPerFrame;
    };
    if (quads[q].tris & RIBBON_TRI_032) put(0, 3, 2);
    if (quads[q].tris & RIBBON_TRI_013) put(0, 1, 3);
    if (!calc_only) {
      static constexpr DxCallSite DRAW{"trails", __LINE__,
                                       "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, "
                                       "v,4,indices,currIndexNo, D3DDP_DONOTUPDATEEXTENTS)"};
      checkDxResultAt(device->DrawIndexedPrimitive(v, 4, indices, currIndexNo), DRAW);
      gRibbonTrianglesDrawn += currIndexNo / 3;
    }
  }

  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxEndBlend();
  dxSetRenderState(PRS_ZENABLE, 1);
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetConstantColor(0xFFFFFFFFu);
  dxForgetEngineState();
}
