// The ground passes of the Direct3D-style build: lake beds, the dry floor, the liquid surfaces and the
// freezing cells as transformed-and-lit quads, the cells at the view's edge through the clipper.
#include <cmath>
#include <cstdint>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "logic/ground_effects.h"
#include "render/d3d/dx_internal.h"
#include "render/d3d/ground_d3d.h"
#include "render/d3d/weather_d3d.h"
#include "render/ground_view.h"
#include "render/render_state.h"
#include "render/soft/ground_internal.h"
#include "ui/gameplay.h"

alignas(32) PlatTLVertex gGroundQuad[4];
DxGroundCounters gDxGround;
GroundTexture gGroundTextures[512];

void tileTextureLoaded(int slot, char*, IniFile*) {
  if (slot >= 0 && slot < 512) gGroundTextures[slot] = GroundTexture{slot, 0.0f, 0.0f, 1.0f};
}

bool gDxLoadingGround = false;

void groundTextureBankLoading(bool starting) {
  static int savedLowQuality = 0;
  gDxLoadingGround = starting;
  if (starting) {
    savedLowQuality = lowQualityTextures;
    lowQualityTextures = lowQualityGroundTextures;
  } else {
    lowQualityTextures = savedLowQuality;
  }
}

const float (*dxTileRotationUV(int rotation))[2] {
  static float table[16][4][2];
  static bool built = false;
  if (!built) {
    static const float base[4][2] = {{1.0f / 128.0f, 1.0f / 128.0f}, {255.0f / 256.0f, 1.0f / 128.0f},
                                     {255.0f / 256.0f, 255.0f / 256.0f}, {1.0f / 128.0f, 255.0f / 256.0f}};
    // Quarter turns: cosine and sine of 0, 90, 180 and 270 degrees.
    static const float turnCos[4] = {1.0f, 0.0f, -1.0f, 0.0f}, turnSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    for (int m = 0; m < 4; ++m) {
      for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
          const float u = (m == 1 || m == 3) ? -base[k][0] : base[k][0];
          const float v = (m == 2 || m == 3) ? -base[k][1] : base[k][1];
          table[4 * m + r][k][0] = u * turnCos[r] - v * turnSin[r];
          table[4 * m + r][k][1] = u * turnSin[r] + v * turnCos[r];
        }
      }
    }
    built = true;
  }
  return table[rotation & 15];
}

namespace {
uint32_t packRgb(const float rgb[3]) {
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const float v = rgb[k];
    const uint32_t b = !(v > 0.0f) ? 0u : (v >= 255.0f ? 255u : static_cast<uint32_t>(std::lrint(v)));
    out = (out << 8) | b;
  }
  return out;
}

// The quad's triangles straight from gGroundQuad: bit 0 the first (0, 1, 2), bit 1 the second (0, 2, 3).
void drawQuad(uint8_t triangles) {
  static const uint16_t both[6] = {0, 1, 2, 0, 2, 3};
  currIndexNo = 0;
  if (triangles & 1) {
    indices[currIndexNo++] = 0;
    indices[currIndexNo++] = 1;
    indices[currIndexNo++] = 2;
    ++gTrianglesPerFrame;
  }
  if (triangles & 2) {
    indices[currIndexNo++] = 0;
    indices[currIndexNo++] = 2;
    indices[currIndexNo++] = 3;
    ++gTrianglesPerFrame;
  }
  // A cell's one triangle is not drawn while drawing only computes; its fan of two still is.
  if (triangles != 3 && calc_only) return;
  dxQueueTriangles(gGroundQuad, 4, triangles == 3 ? both : indices, triangles == 3 ? 6 : currIndexNo);
  ++gDxGround.quads;
}

// Where a refused texture selection or batch of the floor passes reports from.
constexpr DxCallSite GROUND_TEXTURE{DX_SOURCE_PATH, __LINE__,
                                    "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[d->txtNo])"};
constexpr DxDrawSite GROUND_QUADS{DX_SOURCE_PATH, __LINE__, __LINE__,
                                  "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, vv,4,indices,"
                                  "currIndexNo, D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"};
constexpr DxCallSite ICE_TEXTURE{DX_SOURCE_PATH, __LINE__,
                                 "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[icetx])"};

inline uint8_t groundClipOf(int r, int c) { return GroundMap[r][c].groundClip; }

const GroundTexture& groundTexture(int slot) {
  static const GroundTexture none{};
  return slot >= 0 && slot < 512 ? gGroundTextures[slot] : none;
}
// A tile corner's texture coordinate (in whole textures) through the slot's descriptor.
float descriptorU(const GroundTexture& t, float u) { return t.uOffset + t.scale * u; }
float descriptorV(const GroundTexture& t, float v) { return t.vOffset + t.scale * v; }

// The lake bed's depth factor; one that is not positive (or not finite) would put the bed at infinite
// or negative depth, so it counts as 1.
float lakeBedDepthFactor() { return (oow_mult > 0.0f && std::isfinite(oow_mult)) ? oow_mult : 1.0f; }

// A grid corner of a floor cell as the device's vertex and the clip vertex's colour.
void floorCorner(int vr, int vc, float u, float v, const GroundTexture& t, bool lakeBed, PlatTLVertex* out,
                 float rgb[3]) {
  const GroundScreenVertex& p = GroundScreenMap[vr][vc];
  cornerLight(vr, vc, rgb);
  const float factor = lakeBed ? lakeBedDepthFactor() : 1.0f;
  out->sx = p.x;
  out->sy = p.y;
  const float depth = p.w > 0.0f ? (12.0f / p.w) * dxZmul : 1.0f;
  out->sz = depth * (1.0f / factor);
  out->rhw = p.w * factor;
  out->color = packRgb(rgb);
  out->specular = 0;
  out->tu = descriptorU(t, u);
  out->tv = descriptorV(t, v);
}

// The floor cells of the visible rows; lakeBed picks the triangles under liquid and their depth.
void floorCells(bool lakeBed) {
  const VisibleGroundArea& vg = VisibleGround;
  const TextureSelectionSite texture(GROUND_TEXTURE);
  const DrawSiteScope calls(GROUND_QUADS);
  beginGroundClip(lakeBed ? GroundClipKind::LakeBed : GroundClipKind::Floor);
  for (int r = vg.firstRow; r < vg.lastRow; ++r) {
    if (r < 0 || r + 1 >= MAX_MAP_SIZE) continue;
    const int c1 = vg.rowLast[r] < MAX_MAP_SIZE - 1 ? vg.rowLast[r] : MAX_MAP_SIZE - 1;
    for (int c = vg.rowFirst[r] < 0 ? 0 : vg.rowFirst[r]; c < c1; ++c) {
      const GroundCell& cell = GroundMap[r][c];
      const uint8_t liquid = LiquidTriangleMap[r][c] & 3;
      const uint8_t wanted = lakeBed ? liquid : static_cast<uint8_t>(~liquid & 3);
      if (!wanted || cell.groundTile >= TILE_CUT_AWAY) continue;
      const uint8_t k0 = groundClipOf(r, c), k1 = groundClipOf(r, c + 1), k2 = groundClipOf(r + 1, c + 1),
                    k3 = groundClipOf(r + 1, c);
      if (k0 & k1 & k2 & k3) continue;
      const GroundTexture& t = groundTexture(groundTextureSlot(gTileCatalogue[cell.groundTile].firstSlot));
      const float (*uv)[2] = dxTileRotationUV(cell.groundOrientation);
      const int* slots = SLOT_CORNER[cell.flipDiagonal ? 1 : 0];
      if ((k0 | k1 | k2 | k3) == 0) {
        for (int s = 0; s < 4; ++s) {
          const int k = slots[s];
          float rgb[3];
          floorCorner(r + CORNER_ROW[k], c + CORNER_COL[k], uv[k][0], uv[k][1], t, lakeBed, &gGroundQuad[s], rgb);
        }
        dxSelectTexture(t.txtNo);
        drawQuad(wanted);
        continue;
      }
      // Collected also with the clipper switched off: the lists are then only not drawn.
      reserveGroundClip(4, 2);
      // The clip vertices in the order q0, q1, q3, q2; the faces name the triangles (q0, q1, q2) and
      // (q0, q2, q3).
      static constexpr int CLIP_ORDER[4] = {0, 1, 3, 2};
      int q[4];
      for (int n = 0; n < 4; ++n) {
        const int s = CLIP_ORDER[n];
        const int k = slots[s];
        const int vr = r + CORNER_ROW[k], vc = c + CORNER_COL[k];
        const GroundCell& g = GroundMap[vr][vc];
        float rgb[3];
        cornerLight(vr, vc, rgb);
        // At the corner's level height, as the cells wholly in view are projected.
        const float z = LevelHeight[levelIndex(g.level)];
        q[s] = addGroundClipVertex(static_cast<float>(vc) * 200.0f + waveOffset(g.wavePhaseX),
                                   static_cast<float>(vr) * 200.0f + waveOffset(g.wavePhaseY), z,
                                   descriptorU(t, uv[k][0]), descriptorV(t, uv[k][1]), rgb);
      }
      const uint8_t flags = static_cast<uint8_t>((~(k0 | k1 | k2 | k3) & 15) | 0x40);
      const uint16_t texture = static_cast<uint16_t>(t.txtNo);
      if (wanted & 1) addGroundClipFace(q[0], q[1], q[2], texture, flags);
      if (wanted & 2) addGroundClipFace(q[0], q[2], q[3], texture, flags);
    }
  }
  if (ground_no_clipping) return;
  drawGroundClip();
}

// The device states of the lake bed's pass: Gouraud, no blending, no colour key, depth test and writes.
// The engine's state word says the same, so the clipper's faces keep them.
void groundStates() {
  gRenderState = (gRenderState & ~0x3FFFFu) | RS_TEXTURED;
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  dxSetRenderState(PRS_COLORKEYENABLE, 0);
  // The clipper's ground vertices carry their own lit colour with alpha 0x80 (blending is off).
  dxSetConstantColor(0x80FFFFFFu);
  dxAlphaFromConstant();
  gConstantColor = 0x80FFFFFFu;
  dxSetRenderState(PRS_ZENABLE, 1);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxForgetEngineState();
}

// ---- Liquid surfaces ----

// Freeze-mask bit of each corner (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c).
constexpr int FREEZE_BIT[4] = {4, 16, 32, 8};
enum class Layer { Open, Liquid, Ice };

struct SurfaceCorner {
  float x, y, z;
  float rgb[3];
};

SurfaceCorner surfaceCorner(int vr, int vc, int k, Layer layer, int freezeMask) {
  const GroundCell& g = GroundMap[vr][vc];
  const int lv = levelIndex(g.level);
  const float w = gSinTable[surfacePhase(vr, vc)];
  SurfaceCorner out;
  out.x = static_cast<float>(vc) * 200.0f + waveOffset(g.wavePhaseX);
  out.y = static_cast<float>(vr) * 200.0f + waveOffset(g.wavePhaseY);
  out.z = SurfaceDepth[lv] + SurfaceAmplitude[lv] * w;
  // The shore (level 0, or 5 under ice) shows no liquid, so the surface fades out towards it.
  float b = (lv == 0 || lv == 5) ? 0.0f : WaterShadeBase[lv] + WaterShadeWave[lv] * w;
  const bool frozen = (freezeMask & FREEZE_BIT[k]) != 0;
  if ((layer == Layer::Liquid && frozen) || (layer == Layer::Ice && !frozen)) b = 0.0f;
  cornerLight(vr, vc, out.rgb);
  for (float& ch : out.rgb) ch *= b;
  return out;
}

uint32_t waterAlpha() {
  const int32_t a = water_alpha < 0 ? 0 : (water_alpha > 255 ? 255 : water_alpha);
  return static_cast<uint32_t>(a) << 24;
}

// t: the descriptor whose coordinates the surface takes; slot: the texture it shows (the descriptor's own,
// or the ice over a freezing cell).
void surfaceLayer(int r, int c, bool clipped, const GroundTexture& t, int slot, Layer layer, int freezeMask) {
  const GroundCell& cell = GroundMap[r][c];
  const float (*uv)[2] = dxTileRotationUV(cell.liquidOrientation);
  const int* slots = SLOT_CORNER[cell.flipDiagonal ? 1 : 0];
  if (!clipped) {
    for (int s = 0; s < 4; ++s) {
      const int k = slots[s];
      const SurfaceCorner p = surfaceCorner(r + CORNER_ROW[k], c + CORNER_COL[k], k, layer, freezeMask);
      const float d = cameraDepth(p.x, p.y, p.z);
      const float w = gProjDepthScale / d;
      PlatTLVertex& v = gGroundQuad[s];
      v.sx = (gCamXX * p.x - gCamXY * p.y + gCamXC) * w + gScreenCentreX;
      v.sy = (gCamYX * p.x - gCamYZ * p.z + gCamYY * p.y + gCamYC) * w + gScreenCentreY;
      v.rhw = w;
      v.sz = w > 0.0f ? (12.0f / w) * dxZmul : 1.0f;
      v.color = waterAlpha() | packRgb(p.rgb);
      v.specular = 0;
      v.tu = descriptorU(t, uv[k][0]);
      v.tv = descriptorV(t, uv[k][1]);
    }
    dxSelectTexture(slot);
    drawQuad(3);
    return;
  }
  int q[4];
  for (int s = 0; s < 4; ++s) {
    const int k = slots[s];
    const SurfaceCorner p = surfaceCorner(r + CORNER_ROW[k], c + CORNER_COL[k], k, layer, freezeMask);
    q[s] = addGroundClipVertex(p.x, p.y, p.z, descriptorU(t, uv[k][0]), descriptorV(t, uv[k][1]),
                               p.rgb);
  }
  addGroundClipFace(q[0], q[1], q[2], static_cast<uint16_t>(slot), 0x40);
  addGroundClipFace(q[0], q[2], q[3], static_cast<uint16_t>(slot), 0x40);
}

// The cells the clipper draws take the constant's alpha while a ground pass runs: this build's vertex
// conversion reads the vertices' own alpha while `gAlphaIntensity` is set. The byte is handed back as
// the pass found it, for the drawing that follows.
class AlphaFromConstant {
 public:
  AlphaFromConstant() : saved_(gAlphaIntensity) { gAlphaIntensity = 0; }
  ~AlphaFromConstant() { gAlphaIntensity = saved_; }
  AlphaFromConstant(const AlphaFromConstant&) = delete;
  AlphaFromConstant& operator=(const AlphaFromConstant&) = delete;

 private:
  uint8_t saved_;
};

}  // namespace

// ---- The clip batch ----

void useTexture(int slot) { dxSelectTexture(slot); }

void drawGroundClip() {
  GroundClipBatch& b = gGroundClip;
  // With the clipper switched off the floor's full lists are dropped, never drawn.
  if (ground_no_clipping && b.kind != GroundClipKind::Liquid) {
    b.vertexCount = 0;
    b.faceCount = 0;
    return;
  }
  // The clipped lake bed gets the same depth scaling as its cells drawn directly, in every batch of it
  // (the lists drawn early when they fill up included); its rhw stays the clipper's own.
  const bool lakeBed = b.kind == GroundClipKind::LakeBed;
  const float savedZmul = dxZmul;
  if (lakeBed) dxZmul = dxZmul * (1.0f / lakeBedDepthFactor());
  const bool liquid = b.kind == GroundClipKind::Liquid;
  // The lake bed's and the floor's clipper call runs also with no cell at the view's edge: it starts the
  // clock of the clipped textures for this frame, which the next clipped drawing animates by. The liquid
  // passes call it only for faces of their own.
  if (b.faceCount > 0 || !liquid) {
    // The floor's faces name the planes all their corners lie inside; the liquid's are clipped fully.
    // The switch is left off for the next caller.
    gClipFaceMask = liquid ? 0 : 1;
    clipGroundRun(gGroundClipFaces, b.faceCount);
    gClipFaceMask = 0;
    if (b.faceCount > 0) ++gDxGround.clipBatches;
  } else {
    ++gVertexStamp;
  }
  if (lakeBed) lastTextureNo = -1;
  dxZmul = savedZmul;
  b.vertexCount = 0;
  b.faceCount = 0;
}

// ---- The passes ----

void drawBottomCells() { floorCells(true); }

// The first ground cell of the frame selects its texture afresh.
void groundPrepared() { lastTextureNo = -1; }

void drawBottom() {
  if (hide_ground) return;
  const uint32_t saved = gRenderState;
  groundStates();
  const AlphaFromConstant alpha;
  if (!hide_bottom) drawBottomCells();
  dxFlushTriangles();
  gRenderState = saved;
}

void drawGround() {
  if (hide_ground || ground_bottom_only) return;
  const uint32_t saved = gRenderState;
  // The depth test and writes on again; the shading, blend and colour key stay as the lake bed's pass
  // set them, which the ground's word, taken as applied with them, leaves to the clipper's cells too.
  gRenderState = (gRenderState & ~0x3FFFFu) | RS_TEXTURED;
  dxSetRenderState(PRS_ZENABLE, 1);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  ++gVertexStamp;
  const AlphaFromConstant alpha;
  floorCells(false);
  dxFlushTriangles();
  gRenderState = saved;
}

void drawWater() {
  lastTextureNo = -1;
  if (hide_ground || hide_water) return;
  const uint32_t savedState = gRenderState;
  // Translucent, Gouraud-shaded, depth-tested and not written: the lake bed shows through.
  // The blend is the transparent one alone; the states set here stand for the word.
  gRenderState = (gRenderState & ~0x3FFFFu) | RS_LIQUID;
  dxBeginTransparent();
  dxSetConstantColor(waterAlpha() | 0x00FFFFFFu);
  dxColorMask = 0x00FFFFFFu;
  const AlphaFromConstant alpha;
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetRenderState(PRS_ZENABLE, 1);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  ++gVertexStamp;
  beginGroundClip(GroundClipKind::Liquid);
  forEachLiquidCell([](int r, int c, bool clipped) {
    const GroundCell& cell = GroundMap[r][c];
    if (cell.liquidTile < 0) return;
    const int slot = gTileCatalogue[static_cast<uint8_t>(cell.liquidTile)].firstSlot - cell.liquidVariant;
    if (clipped) reserveGroundClip(4, 2);
    const TextureSelectionSite texture(GROUND_TEXTURE);
    const GroundTexture& t = groundTexture(slot);
    surfaceLayer(r, c, clipped, t, t.txtNo, Layer::Open, 0);
  });
  drawGroundClip();
  drawWaterCells();
  dxFlushTriangles();
  dxSetRenderState(PRS_COLORKEYENABLE, 0);
  dxEndBlend();
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxForgetEngineState();
  // The water's constant stays: every later drawing sets its own.
  gRenderState = savedState;
}

void drawWaterCells() {
  if (!gWaterFreezing || hide_freezing_part) return;
  lastTextureNo = -1;
  const int iceTile = gIceTile >= 0 && gIceTile < MAX_GROUND_TILES ? gIceTile : -1;
  const int iceSlot = iceTile >= 0 ? gTileCatalogue[iceTile].firstSlot : 0;
  beginGroundClip(GroundClipKind::Liquid);
  forEachLiquidCell([iceSlot](int r, int c, bool clipped) {
    const GroundCell& cell = GroundMap[r][c];
    if (cell.liquidTile >= -3) return;
    const int mask = -cell.liquidTile;
    const int8_t before = static_cast<int8_t>(TileGrid[r][c].liquidTile);
    // The liquid the cell held before it began to freeze; a cell that held none shows only the ice.
    const int liquidSlot = before >= 0 ? gTileCatalogue[static_cast<uint8_t>(before)].firstSlot : iceSlot;
    if (clipped) reserveGroundClip(8, 4);
    const GroundTexture& t = groundTexture(liquidSlot);
    {
      const TextureSelectionSite texture(GROUND_TEXTURE);
      surfaceLayer(r, c, clipped, t, t.txtNo, Layer::Liquid, mask);
    }
    const TextureSelectionSite texture(ICE_TEXTURE);
    surfaceLayer(r, c, clipped, t, iceSlot, Layer::Ice, mask);
  });
  drawGroundClip();
}
