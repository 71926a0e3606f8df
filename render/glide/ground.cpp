// The ground passes of the Glide-style build: lake beds, the dry floor, the liquid surfaces and the
// freezing cells straight from the projected grid to the board, the cells at the view's edge through
// the clipper. Texture coordinates reach the board premultiplied by each corner's oow.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/clip_internal.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/ground_effects.h"
#include "logic/spots.h"
#include "render/glide/glide_internal.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"

namespace {
// Tile corner coordinates count texels of a 64-texel tile; the board's range is 256 across the tile.
constexpr float TEXEL_TO_BOARD = 256.0f / 64.0f;

inline uint8_t groundClipOf(int r, int c) { return GroundMap[r][c].groundClip; }

float lakeBedDepthFactor() { return (oow_mult > 0.0f && std::isfinite(oow_mult)) ? oow_mult : 1.0f; }

void fillVertex(PlatGrVertex* v, float x, float y, float oow, const float rgb[3], float alpha, float s, float t) {
  *v = PlatGrVertex{};
  v->x = x + PLAT_GR_SNAP_BIAS;
  v->y = y + PLAT_GR_SNAP_BIAS;
  v->r = rgb[0];
  v->g = rgb[1];
  v->b = rgb[2];
  v->a = alpha;
  v->oow = oow;
  for (auto& u : v->tmuvtx) {
    u.sow = s * TEXEL_TO_BOARD * oow;
    u.tow = t * TEXEL_TO_BOARD * oow;
    u.oow = oow;
  }
}

// The quad's triangles: bit 0 the first (0, 1, 2), bit 1 the second (0, 2, 3).
void drawQuad(const PlatGrVertex q[4], uint8_t triangles) {
  if (triangles & 1) glideEmit(&q[0], &q[1], &q[2]);
  if (triangles & 2) glideEmit(&q[0], &q[2], &q[3]);
}

// ---- Emboss bump mapping (two texture units) ----

// The direction from the light spot over the cell (straight down under none, or while the map is not
// kept): bump_rad of it shifts the second lookup beside the constant bump_lx and bump_ly.
const float* spotDirection(int row, int column) {
  const uint8_t index = gKeepSpotDirections ? gSpotDirectionMap[row][column] : SPOT_DIRECTION_NEUTRAL;
  return gSpotLightDirections[index / SPOT_SIZE][index % SPOT_SIZE];
}

// Both units read the slot's bump: the alpha-intensity copy in unit 0, the intensity copy in unit 1,
// with the tile texture's level range and aspect.
void bumpSources(int slot) {
  if (slot < 0 || slot >= TEXTURE_SLOT_COUNT) return;
  const TextureSlot& t = gTextureSlots[slot];
  PlatGrTexInfo info{t.smallLod, t.largeLod, t.aspect, PGR_TEXFMT_ALPHA_INTENSITY_88, nullptr};
  gGlide->TexSource(PGR_TMU0, gBumpTmu0Address[slot], PGR_MIPMAPLEVELMASK_BOTH, &info);
  info.format = PGR_TEXFMT_INTENSITY_8;
  gGlide->TexSource(PGR_TMU1, gBumpTmu1Address[slot], PGR_MIPMAPLEVELMASK_BOTH, &info);
}

// First pass: the emboss shade, unit 1's height minus unit 0's plus one half, written opaque.
void bumpShadeState() {
  gGlide->Hints(PGR_HINT_STWHINT, PGR_STWHINT_ST_DIFF_TMU1);
  gGlide->TexMipMapMode(PGR_TMU0, PGR_MIPMAP_NEAREST, false);
  gGlide->TexMipMapMode(PGR_TMU1, PGR_MIPMAP_NEAREST, false);
  gGlide->TexCombine(PGR_TMU0, PGR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA, PGR_COMBINE_FACTOR_ONE,
                     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_ONE, false, false);
  gGlide->TexCombine(PGR_TMU1, PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_NONE, PGR_COMBINE_FUNCTION_LOCAL,
                     PGR_COMBINE_FACTOR_NONE, false, false);
  glideTintedTextureCombine();
  gGlide->ConstantColorValue(0xFFFFFFFFu);
  gGlide->AlphaBlendFunction(PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO);
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
}

// Second pass: the lit tile times the shade, twice over, only where the first pass left this depth.
void bumpTileState() {
  gCurrentTexture = -1;
  gGlide->Hints(PGR_HINT_STWHINT, 0);
  gGlide->TexMipMapMode(PGR_TMU0, PGR_MIPMAP_NEAREST, true);
  gGlide->TexMipMapMode(PGR_TMU1, PGR_MIPMAP_NEAREST, true);
  glideSetTextureCombine();
  glideTexturedGouraudCombine();
  gGlide->AlphaBlendFunction(PGR_BLEND_DST_COLOR, PGR_BLEND_SRC_COLOR, PGR_BLEND_ONE, PGR_BLEND_ZERO);
  gGlide->DepthBufferFunction(PGR_CMP_EQUAL);
}

// A wholly visible cell kept between the two passes of its row.
struct BumpCell {
  int32_t slot;
  PlatGrVertex q[4];
  uint8_t triangles;
};
BumpCell gBumpRow[MAX_MAP_SIZE];

bool gBumpClip = false;

// The floor cells of the visible rows; lakeBed picks the triangles under liquid and their depth; bump
// draws each row's wholly visible cells in the two emboss passes and hands the rest to the clipper for
// the same.
void floorCells(bool lakeBed, bool bump) {
  const VisibleGroundArea& vg = VisibleGround;
  const float factor = lakeBed ? lakeBedDepthFactor() : 1.0f;
  beginGroundClip(lakeBed ? GroundClipKind::LakeBed : GroundClipKind::Floor);
  for (int r = vg.firstRow; r < vg.lastRow; ++r) {
    if (r < 0 || r + 1 >= MAX_MAP_SIZE) continue;
    int kept = 0;
    if (bump) bumpShadeState();
    const int c1 = vg.rowLast[r] < MAX_MAP_SIZE - 1 ? vg.rowLast[r] : MAX_MAP_SIZE - 1;
    for (int c = vg.rowFirst[r] < 0 ? 0 : vg.rowFirst[r]; c < c1; ++c) {
      const GroundCell& cell = GroundMap[r][c];
      const uint8_t liquid = LiquidTriangleMap[r][c] & 3;
      const uint8_t wanted = lakeBed ? liquid : static_cast<uint8_t>(~liquid & 3);
      if (!wanted || cell.groundTile >= TILE_CUT_AWAY) continue;
      const uint8_t k0 = groundClipOf(r, c), k1 = groundClipOf(r, c + 1), k2 = groundClipOf(r + 1, c + 1),
                    k3 = groundClipOf(r + 1, c);
      if (k0 & k1 & k2 & k3) continue;
      const int32_t textureId = gTileCatalogue[cell.groundTile].firstSlot;
      const float (*uv)[2] = TileTexCoords[cell.groundOrientation & 15];
      const int* slots = SLOT_CORNER[cell.flipDiagonal ? 1 : 0];
      if ((k0 | k1 | k2 | k3) == 0) {
        PlatGrVertex q[4];
        for (int s = 0; s < 4; ++s) {
          const int k = slots[s];
          const int vr = r + CORNER_ROW[k], vc = c + CORNER_COL[k];
          const GroundScreenVertex& p = GroundScreenMap[vr][vc];
          float rgb[3];
          cornerLight(vr, vc, rgb);
          fillVertex(&q[s], p.x, p.y, p.w * factor, rgb, 128.0f, uv[k][0], uv[k][1]);
        }
        if (!bump) {
          useTexture(groundTextureSlot(textureId));
          drawQuad(q, wanted);
          continue;
        }
        const float* d = spotDirection(r, c);
        for (PlatGrVertex& v : q) {
          v.tmuvtx[1].sow = v.tmuvtx[0].sow + (bump_lx + bump_rad * d[0]) * v.oow;
          v.tmuvtx[1].tow = v.tmuvtx[0].tow + (bump_ly + bump_rad * d[1]) * v.oow;
        }
        // An animated tile's first id is its animation's, past the 512-slot tables: selecting it (or its
        // bump) would select nothing, so both passes take its current frame's slot.
        const int slot = groundTextureSlot(textureId);
        bumpSources(slot);
        drawQuad(q, wanted);
        BumpCell& keptCell = gBumpRow[kept++];
        keptCell.slot = slot;
        std::copy(q, q + 4, keptCell.q);
        keptCell.triangles = wanted;
        continue;
      }
      if (ground_no_clipping) continue;
      reserveGroundClip(4, 2);
      int q[4];
      for (int s = 0; s < 4; ++s) {
        const int k = slots[s];
        const int vr = r + CORNER_ROW[k], vc = c + CORNER_COL[k];
        const GroundCell& g = GroundMap[vr][vc];
        float rgb[3];
        cornerLight(vr, vc, rgb);
        const float z = lakeBed ? LevelHeight[levelIndex(g.level)] : 0.0f;
        q[s] = addGroundClipVertex(static_cast<float>(vc) * 200.0f + waveOffset(g.wavePhaseX),
                                   static_cast<float>(vr) * 200.0f + waveOffset(g.wavePhaseY), z,
                                   uv[k][0] * TEXEL_TO_BOARD, uv[k][1] * TEXEL_TO_BOARD, rgb);
      }
      const uint8_t flags = static_cast<uint8_t>((~(k0 | k1 | k2 | k3) & 15) | 0x40);
      const uint16_t texture = static_cast<uint16_t>(textureId);
      if (wanted & 1) addGroundClipFace(q[0], q[1], q[2], texture, flags);
      if (wanted & 2) addGroundClipFace(q[0], q[2], q[3], texture, flags);
    }
    if (!bump) continue;
    bumpTileState();
    for (int i = 0; i < kept; ++i) {
      useTexture(gBumpRow[i].slot);
      drawQuad(gBumpRow[i].q, gBumpRow[i].triangles);
    }
  }
  if (ground_no_clipping) return;
  gBumpClip = bump;
  drawGroundClip();
  gBumpClip = false;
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

void surfaceLayer(int r, int c, bool clipped, int slot, Layer layer, int freezeMask) {
  const GroundCell& cell = GroundMap[r][c];
  const float (*uv)[2] = TileTexCoords[cell.liquidOrientation & 15];
  const int* slots = SLOT_CORNER[cell.flipDiagonal ? 1 : 0];
  if (!clipped) {
    PlatGrVertex q[4];
    for (int s = 0; s < 4; ++s) {
      const int k = slots[s];
      const SurfaceCorner p = surfaceCorner(r + CORNER_ROW[k], c + CORNER_COL[k], k, layer, freezeMask);
      const float d = cameraDepth(p.x, p.y, p.z);
      const float w = gProjDepthScale / d;
      const float sx = (gCamXX * p.x - gCamXY * p.y + gCamXC) * w + gScreenCentreX;
      const float sy = (gCamYX * p.x - gCamYZ * p.z + gCamYY * p.y + gCamYC) * w + gScreenCentreY;
      fillVertex(&q[s], sx, sy, w, p.rgb, 255.0f, uv[k][0], uv[k][1]);
    }
    // An animated liquid shows its current frame, as the ground's cells do.
    useTexture(groundTextureSlot(slot));
    drawQuad(q, 3);
    return;
  }
  int q[4];
  for (int s = 0; s < 4; ++s) {
    const int k = slots[s];
    const SurfaceCorner p = surfaceCorner(r + CORNER_ROW[k], c + CORNER_COL[k], k, layer, freezeMask);
    q[s] = addGroundClipVertex(p.x, p.y, p.z, uv[k][0] * TEXEL_TO_BOARD, uv[k][1] * TEXEL_TO_BOARD, p.rgb);
  }
  addGroundClipFace(q[0], q[1], q[2], static_cast<uint16_t>(slot), 0x40);
  addGroundClipFace(q[0], q[2], q[3], static_cast<uint16_t>(slot), 0x40);
}

// The bottom layer's board state, which the ground layer after it keeps.
void floorState() {
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  glideChromaKey(false);
  gGlide->ConstantColorValue(0x80FFFFFFu);
  glideConstantAlphaCombine();
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  gGlide->DepthMask(true);
}
}  // namespace

// ---- The clip batch ----

bool glideBumpClipActive() { return gBumpClip; }

// The clipper's output in the two emboss passes: the bump of each face's own slot at a constant offset,
// then the tile (animated by frame) where the first pass left the depth. Each triangle of either pass
// counts as a clipped one too.
void glideEmitBumpFaces(const uint32_t* list, int textureFrame) {
  auto convert = [](const uint32_t* e, int corner, PlatGrVertex* out) {
    Face& f = clipdetail::faceAt(*e);
    const uint32_t index = static_cast<uint32_t>(corner == 0 ? f.a : (corner == 1 ? f.b : f.c));
    const GrVertex& in = *reinterpret_cast<const GrVertex*>(&clipdetail::vertexAt(index).sx);
    glideConvert(in, out);
    out->tmuvtx[1].sow = (in.tmuvtx[0].sow + bump_lx) * out->oow;
    out->tmuvtx[1].tow = (in.tmuvtx[0].tow + bump_ly) * out->oow;
  };
  PlatGrVertex v[3];
  bumpShadeState();
  for (const uint32_t* e = list; *e != CLIP_LIST_END; ++e) {
    // An animated tile's shade reads the bump of the slot its tile pass shows below.
    bumpSources(textureSlotOf(clipdetail::faceAt(*e).texture, textureFrame));
    for (int k = 0; k < 3; ++k) convert(e, k, &v[k]);
    glideEmit(&v[0], &v[1], &v[2]);
    ++gClippedTriangles;
  }
  bumpTileState();
  for (const uint32_t* e = list; *e != CLIP_LIST_END; ++e) {
    useTexture(textureSlotOf(clipdetail::faceAt(*e).texture, textureFrame));
    for (int k = 0; k < 3; ++k) convert(e, k, &v[k]);
    glideEmit(&v[0], &v[1], &v[2]);
    ++gClippedTriangles;
  }
}

void useTexture(int slot) {
  if (slot != gCurrentTexture) selectTexture(slot);
}

void drawGroundClip() {
  GroundClipBatch& b = gGroundClip;
  // The lake bed's and the floor's clipper call runs also with no cell at the view's edge: it starts the
  // clock of the clipped textures for this frame, which the next clipped drawing animates by. The liquid
  // passes call it only for faces of their own.
  if (b.faceCount > 0 || b.kind != GroundClipKind::Liquid) {
    // The clipped lake bed takes the same depth factor as its cells drawn directly.
    const bool lakeBed = b.kind == GroundClipKind::LakeBed;
    if (lakeBed) gGlideOowScale = lakeBedDepthFactor();
    const int32_t savedMask = gClipFaceMask;
    gClipFaceMask = b.kind == GroundClipKind::Liquid ? 0 : 1;
    clipGroundRun(gGroundClipFaces, b.faceCount);
    gClipFaceMask = savedMask;
    gGlideOowScale = 1.0f;
  } else {
    ++gVertexStamp;
  }
  b.vertexCount = 0;
  b.faceCount = 0;
}

// ---- The passes ----

bool glideBumpPassesOn() { return gVoodoo2 && !gDisableBump; }

void drawBottomCells() { floorCells(true, false); }
void drawBumpBottom() { floorCells(true, true); }

void setBumpBlendState() {
  floorState();
  if (!hide_bottom) drawBumpBottom();
}

// This build keeps no texture selection across the ground passes.
void groundPrepared() {}

void drawBottom() {
  if (hide_ground || !gGlide) return;
  gGlideOwnState = true;
  if (glideBumpPassesOn()) {
    setBumpBlendState();
  } else {
    floorState();
    if (!hide_bottom) drawBottomCells();
  }
  gGlideOwnState = false;
}

void drawBumpGround() {
  if (hide_ground || ground_bottom_only || !gGlide) return;
  gGlide->DepthMask(true);
  ++gVertexStamp;
  floorCells(false, true);
  gGlide->AlphaBlendFunction(PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO);
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
}

void drawGround() {
  if (hide_ground || ground_bottom_only || !gGlide) return;
  gGlideOwnState = true;
  if (glideBumpPassesOn()) {
    drawBumpGround();
  } else {
    // The rest of the floor's state is the bottom layer's, set just before.
    gGlide->DepthBufferFunction(PGR_CMP_LESS);
    gGlide->DepthMask(true);
    ++gVertexStamp;
    floorCells(false, false);
  }
  gGlideOwnState = false;
}

void drawWater() {
  if (hide_ground || hide_water || !gGlide) return;
  gGlideOwnState = true;
  const int32_t alpha = water_alpha < 0 ? 0 : (water_alpha > 255 ? 255 : water_alpha);
  glideScreenBlend();
  glideConstantAlphaCombine();
  gGlide->ConstantColorValue(static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
  glideTexturedGouraudCombine();
  gGlide->DepthBufferFunction(PGR_CMP_LEQUAL);
  gGlide->DepthMask(false);
  ++gVertexStamp;
  beginGroundClip(GroundClipKind::Liquid);
  forEachLiquidCell([](int r, int c, bool clipped) {
    const GroundCell& cell = GroundMap[r][c];
    if (cell.liquidTile < 0) return;
    const int slot = gTileCatalogue[static_cast<uint8_t>(cell.liquidTile)].firstSlot - cell.liquidVariant;
    if (clipped) reserveGroundClip(4, 2);
    surfaceLayer(r, c, clipped, slot, Layer::Open, 0);
  });
  drawGroundClip();
  drawWaterCells();
  glideChromaKey(false);
  glideOpaqueBlend();
  gGlide->DepthMask(true);
  gGlideOwnState = false;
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
    if (clipped) reserveGroundClip(8, 4);
    surfaceLayer(r, c, clipped, liquidSlot, Layer::Liquid, mask);
    surfaceLayer(r, c, clipped, iceSlot, Layer::Ice, mask);
  });
  drawGroundClip();
}
