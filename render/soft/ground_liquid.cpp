// Liquid surfaces over the lake beds (water, acid, ice) and the cells that are freezing.
#include <cstdint>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "logic/ground_effects.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "render/soft/ground_internal.h"
#include "render/soft/soft_internal.h"

namespace {
// Freeze-mask bit of each corner (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c).
constexpr int FREEZE_BIT[4] = {4, 16, 32, 8};

// Which shade a corner gets in a layer of a freezing cell.
enum class Layer { Open, Liquid, Ice };

struct LiquidCorner {
  float x, y, z;
  float u, v;
  float rgb[3];
};

// Position, texture coordinates and colour of the surface at a corner of the cell (r, c).
LiquidCorner surfaceCorner(int r, int c, int k, const float (*uv)[2], Layer layer, int freezeMask) {
  const int vr = r + CORNER_ROW[k], vc = c + CORNER_COL[k];
  const GroundCell& g = GroundMap[vr][vc];
  const int lv = levelIndex(g.level);
  const float S = gSinTable[surfacePhase(vr, vc)];
  LiquidCorner out;
  out.x = static_cast<float>(vc) * 200.0f + waveOffset(g.wavePhaseX);
  out.y = static_cast<float>(vr) * 200.0f + waveOffset(g.wavePhaseY);
  out.z = SurfaceDepth[lv] + SurfaceAmplitude[lv] * S;
  out.u = uv[k][0];
  out.v = uv[k][1];
  // The shore (level 0, or 5 under ice) shows no liquid, so the surface fades out towards it.
  float q = (lv == 0 || lv == 5) ? 0.0f : WaterShadeBase[lv] + WaterShadeWave[lv] * S;
  const bool frozen = (freezeMask & FREEZE_BIT[k]) != 0;
  if ((layer == Layer::Liquid && frozen) || (layer == Layer::Ice && !frozen)) q = 0.0f;
  cornerLight(vr, vc, out.rgb);
  for (float& ch : out.rgb) ch *= q;
  return out;
}

void toScratch(const LiquidCorner& p, GrVertex& g) {
  const float w = gProjDepthScale / cameraDepth(p.x, p.y, p.z);
  g.x = (gCamXX * p.x - gCamXY * p.y + gCamXC) * w + gScreenCentreX;
  g.y = (gCamYX * p.x - gCamYZ * p.z + gCamYY * p.y + gCamYC) * w + gScreenCentreY;
  g.oow = w;
  g.tmuvtx[0].sow = p.u;
  g.tmuvtx[0].tow = p.v;
  g.r = p.rgb[0];
  g.g = p.rgb[1];
  g.b = p.rgb[2];
}

// One surface layer of a cell: both triangles straight to the rasterizer, or four clip vertices and
// two faces when the cell crosses a view plane.
void surfaceLayer(int r, int c, bool clipped, int slot, const float (*uv)[2], Layer layer, int freezeMask) {
  const int* slots = SLOT_CORNER[GroundMap[r][c].flipDiagonal ? 1 : 0];
  if (!clipped) {
    GrVertex* const scratch = groundScratch();
    for (int s = 0; s < 4; ++s) toScratch(surfaceCorner(r, c, slots[s], uv, layer, freezeMask), scratch[s]);
    useTexture(groundTextureSlot(slot));
    drawTriangle(&scratch[0], &scratch[1], &scratch[2]);
    drawTriangle(&scratch[0], &scratch[2], &scratch[3]);
    gTrianglesPerFrame += 2;
    return;
  }
  int q[4];
  for (int s = 0; s < 4; ++s) {
    const LiquidCorner p = surfaceCorner(r, c, slots[s], uv, layer, freezeMask);
    q[s] = addGroundClipVertex(p.x, p.y, p.z, p.u, p.v, p.rgb);
  }
  addGroundClipFace(q[0], q[1], q[2], static_cast<uint16_t>(slot), 0x40);
  addGroundClipFace(q[0], q[2], q[3], static_cast<uint16_t>(slot), 0x40);
}

// The ramp of a batch follows its slot: the water, acid and ice tiles' frame ranges come from the
// catalogue. A record whose frame count is 0 or below (the table's form for one fixed frame, which the
// catalogue loader never stores) still owns its first slot.
void updateLiquidSlots() {
  const int32_t tiles[3] = {gWaterTile, gAcidTile, gIceTile};
  for (int i = 0; i < 3; ++i) {
    if (tiles[i] < 0 || tiles[i] >= MAX_GROUND_TILES) {
      gLiquidSlots[i] = {-1, 0};
      continue;
    }
    const TILE_DATA& t = gTileCatalogue[tiles[i]];
    gLiquidSlots[i] = {t.firstSlot, t.frameCount > 0 ? t.frameCount : 1};
  }
}
}  // namespace

void drawWater() {
  if (hide_ground || hide_water) return;
  updateLiquidSlots();
  beginGroundClip(GroundClipKind::Liquid);
  forEachLiquidCell([](int r, int c, bool clipped) {
    const GroundCell& cell = GroundMap[r][c];
    if (cell.liquidTile < 0) return;
    const int slot = gTileCatalogue[static_cast<uint8_t>(cell.liquidTile)].firstSlot - cell.liquidVariant;
    if (clipped) reserveGroundClip(4, 2);
    surfaceLayer(r, c, clipped, slot, TileTexCoords[cell.liquidOrientation & 15], Layer::Open, 0);
  });
  drawGroundClip();
  drawWaterCells();
  gRenderState &= ~0x3FF00u;
}

void drawWaterCells() {
  if (!gFreezing || hide_freezing_part) return;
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
    const float (*uv)[2] = TileTexCoords[cell.liquidOrientation & 15];
    if (clipped) reserveGroundClip(8, 4);
    surfaceLayer(r, c, clipped, liquidSlot, uv, Layer::Liquid, mask);
    surfaceLayer(r, c, clipped, iceSlot, uv, Layer::Ice, mask);
  });
  drawGroundClip();
}
