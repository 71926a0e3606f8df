// Texture memory of the Glide-style build: the units' address ranges handed out bottom-up to loaded
// textures and top-down to dynamic ones, each slot's residency, selection, the mipmap and filter
// state, the fog table.
#include "render/glide/glide_internal.h"

#include "core/log.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"

#include <cstring>

TmuResidency gTmuResidency[512];
uint32_t gTmu0Next = 0, gTmu0Top = 0, gTmu1Next = 0, gTmu1Top = 0;

static_assert(sizeof(NccTable) == sizeof(PlatGrNccTable), "the slot's NCC table is the board's");

namespace {
bool validSlot(int slot) { return slot >= 0 && slot < TEXTURE_SLOT_COUNT; }
uint32_t align8(uint32_t v) { return (v + 7u) & ~7u; }
}  // namespace

PlatGrTexInfo glideTexInfo(int slot, const void* data) {
  const TextureSlot& t = gTextureSlots[slot];
  return PlatGrTexInfo{t.smallLod, t.largeLod, t.aspect, t.format, data};
}

void glidePackNccTable(NccTable* table) { platPackNcc(reinterpret_cast<PlatGrNccTable*>(table)); }

void setTextureScale(int slot) {
  if (!validSlot(slot)) return;
  TmuResidency& r = gTmuResidency[slot];
  r.sScale = r.tScale = 256.0f;
  r.sOffset = r.tOffset = 0.5f;
  switch (gTextureSlots[slot].aspect) {
    case 0: r.tScale = 32.0f, r.tOffset = 4.0f; break;
    case 1: r.tScale = 64.0f, r.tOffset = 2.0f; break;
    case 2: r.tScale = 128.0f, r.tOffset = 1.0f; break;
    case 4: r.sScale = 128.0f, r.sOffset = 1.0f; break;
    case 5: r.sScale = 64.0f, r.sOffset = 2.0f; break;
    case 6: r.sScale = 32.0f, r.sOffset = 4.0f; break;
    default: break;
  }
  // The engine's models scale their 0..1 coordinates by the same ranges.
  gTextureScale[slot][0] = r.sScale;
  gTextureScale[slot][1] = r.tScale;
  gTextureScale[slot][2] = 0.0f;
  gTextureScale[slot][3] = 0.0f;
}

void downloadTexture(int slot, TextureSlot* record) {
  if (!gGlide || !validSlot(slot) || !record) return;
  if (gTmu0Next + record->memRequired >= gTmu0Top) {
    debugLog("Out of 3DFX memory\n");
    return;
  }
  if (gVoodoo2 && gTmu1Next + record->memRequired >= gTmu1Top) {
    debugLog("Out of 3DFX memory (TMU2)\n");
    return;
  }
  // The chain the header names must lie in the texels read from the file. Checked before the residency
  // row is touched: a refused texture keeps its old row, as one that finds no room does.
  const PlatGrTexInfo info{record->smallLod, record->largeLod, record->aspect, record->format, record->data};
  if (gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info) > record->memRequired) {
    debugLog("Texture %d: its levels need more bytes than its file holds\n", slot);
    return;
  }
  gTmu0Next = align8(gTmu0Next);
  gTmu1Next = align8(gTmu1Next);
  gTmuResidency[slot].tmu0Address = gTmu0Next;
  gTmuResidency[slot].tmu1Address = gTmu1Next;
  // A chain of one level has no partner level for the other unit: split odd/even it would leave one unit
  // empty and the trilinear combine would blend in whatever that unit's memory holds. It goes whole into
  // each unit instead, as dynamic textures do; the room checks above already count the whole chain for
  // each unit.
  const bool whole = gVoodoo2 && record->smallLod == record->largeLod;
  gTmuResidency[slot].whole = whole;
  setTextureScale(slot);
  gTmuResidency[slot].sOffset += 100.0f * gTmuResidency[slot].sScale;
  gTmuResidency[slot].tOffset += 100.0f * gTmuResidency[slot].tScale;
  if (gVoodoo2) {
    gGlide->TexMipMapMode(PGR_TMU0, PGR_MIPMAP_NEAREST, true);
    gGlide->TexMipMapMode(PGR_TMU1, PGR_MIPMAP_NEAREST, true);
    const int mask0 = whole ? PGR_MIPMAPLEVELMASK_BOTH : PGR_MIPMAPLEVELMASK_ODD;
    const int mask1 = whole ? PGR_MIPMAPLEVELMASK_BOTH : PGR_MIPMAPLEVELMASK_EVEN;
    gGlide->TexDownloadMipMap(PGR_TMU0, gTmu0Next, mask0, &info);
    gGlide->TexDownloadMipMap(PGR_TMU1, gTmu1Next, mask1, &info);
    gTmu0Next = align8(gTmu0Next + gGlide->TexTextureMemRequired(mask0, &info));
    gTmu1Next = align8(gTmu1Next + gGlide->TexTextureMemRequired(mask1, &info));
  } else {
    gGlide->TexDownloadMipMap(PGR_TMU0, gTmu0Next, PGR_MIPMAPLEVELMASK_BOTH, &info);
    gTmu0Next = align8(gTmu0Next + gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info));
  }
}

void selectTexture(int slot) {
  gCurrentTexture = slot;
  if (!gGlide || !validSlot(slot)) return;
  const PlatGrTexInfo info = glideTexInfo(slot, nullptr);
  const TextureSlot& t = gTextureSlots[slot];
  const int tmus = gVoodoo2 ? 2 : 1;
  if (t.format == TEXFMT_YIQ_422) {
    for (int u = 0; u < tmus; ++u) gGlide->TexDownloadTable(u, PGR_TEXTABLE_NCC0, &t.table.ncc);
  } else if (t.format == TEXFMT_P_8) {
    for (int u = 0; u < tmus; ++u) gGlide->TexDownloadTable(u, PGR_TEXTABLE_PALETTE, t.table.palette);
  }
  if (gVoodoo2) {
    const bool whole = gTmuResidency[slot].whole;
    gGlide->TexSource(PGR_TMU0, gTmuResidency[slot].tmu0Address,
                      whole ? PGR_MIPMAPLEVELMASK_BOTH : PGR_MIPMAPLEVELMASK_ODD, &info);
    gGlide->TexSource(PGR_TMU1, gTmuResidency[slot].tmu1Address,
                      whole ? PGR_MIPMAPLEVELMASK_BOTH : PGR_MIPMAPLEVELMASK_EVEN, &info);
  } else {
    gGlide->TexSource(PGR_TMU0, gTmuResidency[slot].tmu0Address, PGR_MIPMAPLEVELMASK_BOTH, &info);
  }
}

void createDynamicTexture(int slot) {
  if (!gGlide || !validSlot(slot)) return;
  const PlatGrTexInfo info = glideTexInfo(slot, nullptr);
  // With two units the texture goes whole into each: its one level split odd/even would leave one unit
  // without texels, and the trilinear combine blends in what that unit's memory holds (the small map
  // showed another texture's streaks, or nothing).
  const uint32_t size0 = gGlide->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info);
  const uint32_t size1 = gVoodoo2 ? size0 : 0;
  // Where the two ends meet nothing is checked here: the download then refuses what does not fit.
  gTmu0Top = (gTmu0Top - size0) & ~7u;
  gTmu1Top = (gTmu1Top - size1) & ~7u;
  TmuResidency& r = gTmuResidency[slot];
  r.tmu0Address = gTmu0Top;
  r.tmu1Address = gTmu1Top;
  r.whole = true;
  r.sScale = r.tScale = 256.0f;
  r.sOffset = r.tOffset = 0.5f;
  gTextureScale[slot][0] = gTextureScale[slot][1] = 256.0f;
  gTextureScale[slot][2] = gTextureScale[slot][3] = 0.0f;
}

void updateDynamicTexture(int slot, const void* texels) {
  if (!gGlide || !validSlot(slot) || !texels) return;
  const PlatGrTexInfo info = glideTexInfo(slot, texels);
  gGlide->TexDownloadMipMap(PGR_TMU0, gTmuResidency[slot].tmu0Address, PGR_MIPMAPLEVELMASK_BOTH, &info);
  if (gVoodoo2) gGlide->TexDownloadMipMap(PGR_TMU1, gTmuResidency[slot].tmu1Address, PGR_MIPMAPLEVELMASK_BOTH, &info);
}

void clearTextureMemory() {
  debugLog("Clearing texture memory\n");
  // Every slot goes up again at a new place: the board's texture source still names the old one, so the
  // next selection must be made even of the slot that was current.
  gCurrentTexture = -1;
  if (!gGlide) return;
  gTmu0Next = gGlide->TexMinAddress(PGR_TMU0);
  gTmu0Top = gGlide->TexMaxAddress(PGR_TMU0);
  if (gVoodoo2) {
    gTmu1Next = gGlide->TexMinAddress(PGR_TMU1);
    gTmu1Top = gGlide->TexMaxAddress(PGR_TMU1);
  }
}

void glideResetTextureMemory() {
  if (!gGlide) return;
  gTmu0Next = gGlide->TexMinAddress(PGR_TMU0);
  if (gVoodoo2) gTmu1Next = gGlide->TexMinAddress(PGR_TMU1);
  std::memset(static_cast<void*>(gTextureSlots), 0, sizeof gTextureSlots);
  gTopTextureSlot = 511;
}

void flushRenderState() {
  if (!gAppActive || !gGlide) return;
  if (gMipmapping) {
    gGlide->TexMipMapMode(PGR_TMU0, PGR_MIPMAP_NEAREST, gVoodoo2 != 0);
    if (gVoodoo2) gGlide->TexMipMapMode(PGR_TMU1, PGR_MIPMAP_NEAREST, true);
  } else {
    gGlide->TexMipMapMode(PGR_TMU0, PGR_MIPMAP_DISABLE, false);
    if (gVoodoo2)
      gGlide->TexCombine(PGR_TMU0, PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ZERO, PGR_COMBINE_FUNCTION_LOCAL,
                         PGR_COMBINE_FACTOR_ZERO, false, false);
  }
  const int filter = gFiltering ? PGR_TEXTUREFILTER_BILINEAR : PGR_TEXTUREFILTER_POINT_SAMPLED;
  gGlide->TexFilterMode(PGR_TMU0, filter, filter);
  if (gVoodoo2) gGlide->TexFilterMode(PGR_TMU1, filter, filter);
}

void glideSetTextureCombine() {
  if (!gGlide) return;
  gGlide->TexCombine(PGR_TMU0, PGR_COMBINE_FUNCTION_BLEND, PGR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION,
                     PGR_COMBINE_FUNCTION_BLEND, PGR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, false, false);
  gGlide->TexCombine(PGR_TMU1, PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ZERO, PGR_COMBINE_FUNCTION_LOCAL,
                     PGR_COMBINE_FACTOR_ZERO, false, false);
}

void glideSetFogTable(int enable) {
  if (!enable || !gGlide) return;
  uint8_t table[PGR_FOG_TABLE_SIZE];
  platFogGenerateExp2(table, fog_table_scale);
  gGlide->FogTable(table);
  gGlide->FogColorValue(uint32_t{fog_color[0]} << 16 | uint32_t{fog_color[1]} << 8 | fog_color[2]);
  // Table fog follows the fog cache: switching it on here behind the cache's back would leave it on
  // through passes and 2D screens whose fog-off step then believes it off.
  gGlide->FogMode(gFogActive ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
}
