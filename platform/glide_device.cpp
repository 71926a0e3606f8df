// The Glide-style device's state, texture memory and frame-buffer locks; with no back end it keeps its
// buffers in memory and draws nothing (the recording fake).
#include "platform/glide_device.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

namespace {
// The float's bit pattern widened to int64, so it can sit in a recorded call's argument list and
// compare exactly, NaN included.
int64_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
bool validTmu(int tmu, int count) { return tmu >= 0 && tmu < count; }
}  // namespace

// The unit count is clamped to 1..2, so 0 becomes 1 and 4 becomes 2. Each unit's texture memory
// and both colour buffers start at zero, and the third buffer (depth, the aux buffer) starts at
// 0xFFFF.
PlatGlideDevice::PlatGlideDevice(int tmuCount, uint32_t tmuBytes) : tmuCount_(std::clamp(tmuCount, 1, 2)) {
  for (int t = 0; t < tmuCount_; ++t) tmu_[t].assign(tmuBytes, 0);
  for (auto& m : memory_) m.assign(static_cast<size_t>(WIDTH) * HEIGHT, 0);
  memory_[2].assign(static_cast<size_t>(WIDTH) * HEIGHT, 0xFFFF);
}

// Calls are kept only while recording is set; the arguments are copied into the record.
void PlatGlideDevice::Note(const char* name, std::initializer_list<int64_t> args) {
  if (recording) calls.push_back(PlatGlideCall{name, std::vector<int64_t>(args)});
}

// Copies of the recorded calls with this name, in the order they were made.
std::vector<PlatGlideCall> PlatGlideDevice::of(const std::string& name) const {
  std::vector<PlatGlideCall> out;
  for (const auto& c : calls)
    if (c.name == name) out.push_back(c);
  return out;
}

// With failQueryBoards set, it returns 0 and leaves *boards untouched.
int PlatGlideDevice::QueryBoards(int* boards) {
  Note("grSstQueryBoards", {});
  if (failQueryBoards) return 0;
  *boards = boardCount;
  return 1;
}

// The reported revision depends only on whether the device has one unit or two.
int PlatGlideDevice::QueryHardware(uint32_t* fbiRevision) {
  Note("grSstQueryHardware", {});
  *fbiRevision = tmuCount_ > 1 ? 0x100u : 0x2u;
  return 1;
}

void PlatGlideDevice::GlideInit() { Note("grGlideInit", {}); }
void PlatGlideDevice::SstSelect(int board) { Note("grSstSelect", {board}); }

int PlatGlideDevice::SstWinOpen(int resolution, int refresh, int colorFormat, int origin, int colourBuffers,
                                int auxBuffers) {
  Note("grSstWinOpen", {resolution, refresh, colorFormat, origin, colourBuffers, auxBuffers});
  // Only 640x480 with two colour buffers and one aux buffer opens; the call is recorded either
  // way.
  if (failWinOpen || resolution != PGR_RESOLUTION_640x480 || colourBuffers != 2 || auxBuffers != 1) return 0;
  return 1;
}

void PlatGlideDevice::SstControl(int code) { Note("grSstControl", {code}); }
void PlatGlideDevice::GlideShutdown() { Note("grGlideShutdown", {}); }

void PlatGlideDevice::ClipWindow(int x0, int y0, int x1, int y1) {
  Note("grClipWindow", {x0, y0, x1, y1});
  // Each corner is clamped into the screen, e.g. x0 = -5 becomes 0. A box with x0 >= x1 or y0 >=
  // y1 makes Clear touch nothing.
  state_.clip[0] = std::clamp(x0, 0, WIDTH);
  state_.clip[1] = std::clamp(y0, 0, HEIGHT);
  state_.clip[2] = std::clamp(x1, 0, WIDTH);
  state_.clip[3] = std::clamp(y1, 0, HEIGHT);
  StateChanged();
}

void PlatGlideDevice::DepthBufferMode(int mode) {
  Note("grDepthBufferMode", {mode});
  state_.depthMode = mode;
  StateChanged();
}
void PlatGlideDevice::DepthBufferFunction(int func) {
  Note("grDepthBufferFunction", {func});
  state_.depthFunc = func;
  StateChanged();
}
void PlatGlideDevice::DepthMask(bool on) {
  Note("grDepthMask", {on});
  state_.depthMask = on;
  StateChanged();
}
void PlatGlideDevice::ColorMask(bool rgb, bool alpha) {
  Note("grColorMask", {rgb, alpha});
  state_.rgbMask = rgb;
  state_.alphaMask = alpha;
  StateChanged();
}

void PlatGlideDevice::BufferClear(uint32_t color, uint8_t alpha, uint16_t depth) {
  // The top byte of color is dropped and alpha is only recorded: no alpha buffer is kept.
  Note("grBufferClear", {color, alpha, depth});
  // Colour goes where the colour mask lets it, depth where the depth mask does (with a depth buffer).
  Clear(state_.rgbMask, state_.depthMask && state_.depthMode != PGR_DEPTHBUFFER_DISABLE, color & 0xFFFFFF, depth);
}

void PlatGlideDevice::BufferSwap(int interval) {
  Note("grBufferSwap", {interval});
  Swap();
}

void PlatGlideDevice::Clear(bool colour, bool depth, uint32_t rgb, uint16_t depthValue) {
  // 0xRRGGBB becomes 565 from the top bits of each channel. For 0xFF8040: red 0xF800, green 0x0400
  // and blue 0x08 give 0xFC08.
  const uint16_t p = static_cast<uint16_t>((rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x1F));
  const int x0 = state_.clip[0], y0 = state_.clip[1], x1 = state_.clip[2], y1 = state_.clip[3];
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = static_cast<size_t>(y) * WIDTH + x;
      // Colour goes to the back buffer, memory_[1 - front_], and only inside the clip box.
      if (colour) memory_[1 - front_][i] = p;
      if (depth) memory_[2][i] = depthValue;
    }
}

// memory_[0] and memory_[1] trade the front and back roles; the depth buffer, memory_[2], never
// moves.
void PlatGlideDevice::Swap() { front_ = 1 - front_; }

const std::vector<uint16_t>& PlatGlideDevice::MemoryBuffer(int buffer) const {
  // The aux buffer is the depth buffer, the front buffer is memory_[front_], and any other value
  // reads the back buffer.
  if (buffer == PGR_BUFFER_AUXBUFFER) return memory_[2];
  return memory_[buffer == PGR_BUFFER_FRONTBUFFER ? front_ : 1 - front_];
}

void PlatGlideDevice::ReadBuffer(int buffer, uint16_t* out, size_t stride) {
  const auto& m = MemoryBuffer(buffer);
  // stride counts uint16 pixels and must be at least WIDTH; each row copies WIDTH pixels.
  for (int y = 0; y < HEIGHT; ++y) std::copy_n(&m[static_cast<size_t>(y) * WIDTH], WIDTH, out + y * stride);
}

void PlatGlideDevice::WriteBuffer(int buffer, const uint16_t* in, size_t stride) {
  // MemoryBuffer returns a const reference to this object's own vector, and this method is not
  // const.
  auto& m = const_cast<std::vector<uint16_t>&>(MemoryBuffer(buffer));
  for (int y = 0; y < HEIGHT; ++y) std::copy_n(in + y * stride, WIDTH, &m[static_cast<size_t>(y) * WIDTH]);
}

bool PlatGlideDevice::LfbLock(int type, int buffer, int writeMode, int origin, bool pixelPipeline,
                              PlatGrLfbInfo* info) {
  Note("grLfbLock", {type, buffer, writeMode, origin, pixelPipeline});
  // A lock is refused when another is held, when the info size is not 20, or for another origin
  // than upper-left. A write lock must be 565 and may not target the aux buffer. While
  // failLfbLocks is positive, each refused call uses one up.
  if (!info || info->size != 20 || lockType_ >= 0 || failLfbLocks > 0 ||
      buffer < 0 || buffer > PGR_BUFFER_AUXBUFFER || origin != PGR_ORIGIN_UPPER_LEFT ||
      (type == PGR_LFB_WRITE_ONLY && (writeMode != PGR_LFBWRITEMODE_565 || buffer == PGR_BUFFER_AUXBUFFER))) {
    if (failLfbLocks > 0) --failLfbLocks;
    return false;
  }
  // LFB_STRIDE is in bytes; lfb_ holds 16-bit pixels, so its row length is half that.
  constexpr size_t stride = LFB_STRIDE / 2;
  lfb_.resize(stride * HEIGHT);
  // Both kinds start from the buffer's contents: a write lock keeps what the caller does not overwrite.
  // The margin past each row reads as zero.
  ReadBuffer(buffer, lfb_.data(), stride);
  for (int y = 0; y < HEIGHT; ++y) {
    uint16_t* row = &lfb_[static_cast<size_t>(y) * stride];
    std::fill(row + WIDTH, row + stride, uint16_t{0});
  }
  // Recording the lock makes a second lock fail until the matching unlock.
  lockType_ = type;
  lockBuffer_ = buffer;
  info->lfbPtr = lfb_.data();
  info->strideInBytes = LFB_STRIDE;
  info->writeMode = PGR_LFBWRITEMODE_565;
  info->origin = origin;
  return true;
}

bool PlatGlideDevice::LfbUnlock(int type, int buffer) {
  Note("grLfbUnlock", {type, buffer});
  // The unlock must name the type and buffer of the held lock.
  if (lockType_ != type || lockBuffer_ != buffer) return false;
  // Only a write lock copies lfb_ back into the buffer; a read lock's copy is dropped.
  if (type == PGR_LFB_WRITE_ONLY) WriteBuffer(buffer, lfb_.data(), LFB_STRIDE / 2);
  lockType_ = lockBuffer_ = -1;
  return true;
}

void PlatGlideDevice::LfbConstantDepth(uint16_t depth) {
  Note("grLfbConstantDepth", {depth});
  // Stored only, with no StateChanged.
  state_.lfbDepth = depth;
}

void PlatGlideDevice::TexClampMode(int tmu, int s, int t) {
  Note("grTexClampMode", {tmu, s, t});
  // A call for a unit the device lacks is recorded and then ignored, here and in the other
  // per-unit setters.
  if (!validTmu(tmu, tmuCount_)) return;
  state_.clamp[tmu][0] = s;
  state_.clamp[tmu][1] = t;
  SourceChanged(tmu);
}

// Recorded only; the device keeps no per-unit choice of NCC table.
void PlatGlideDevice::TexNCCTable(int tmu, int table) { Note("grTexNCCTable", {tmu, table}); }

void PlatGlideDevice::TexCombine(int tmu, int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor,
                                 bool rgbInvert, bool alphaInvert) {
  Note("grTexCombine", {tmu, rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert});
  if (!validTmu(tmu, tmuCount_)) return;
  // The invert flags are stored as 0 or 1 after the four ints.
  const int32_t v[6] = {rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert};
  std::copy(v, v + 6, state_.texComb[tmu]);
  StateChanged();
}

void PlatGlideDevice::TexFilterMode(int tmu, int minFilter, int magFilter) {
  Note("grTexFilterMode", {tmu, minFilter, magFilter});
  if (!validTmu(tmu, tmuCount_)) return;
  state_.filter[tmu][0] = minFilter;
  state_.filter[tmu][1] = magFilter;
  SourceChanged(tmu);
}

void PlatGlideDevice::TexMipMapMode(int tmu, int mode, bool lodBlend) {
  Note("grTexMipMapMode", {tmu, mode, lodBlend});
  if (!validTmu(tmu, tmuCount_)) return;
  state_.mipmap[tmu] = mode;
  state_.lodBlend[tmu] = lodBlend;
  SourceChanged(tmu);
}

uint32_t PlatGlideDevice::TexMinAddress(int) const { return 0; }
// A unit's addresses run from 0 to its memory size, and a missing unit reports 0.
uint32_t PlatGlideDevice::TexMaxAddress(int tmu) const {
  return validTmu(tmu, tmuCount_) ? static_cast<uint32_t>(tmu_[tmu].size()) : 0;
}

uint32_t PlatGlideDevice::TexTextureMemRequired(int levelMask, const PlatGrTexInfo* info) const {
  // A null info needs no memory.
  return info ? platTexMemRequired(levelMask, *info) : 0;
}

bool PlatGlideDevice::TexDownloadMipMap(int tmu, uint32_t address, int levelMask, const PlatGrTexInfo* info) {
  Note("grTexDownloadMipMap", {tmu, address, levelMask, info ? info->format : -1});
  if (!validTmu(tmu, tmuCount_) || !info || !info->data) {
    platLog("Texture download refused: no texture unit %d or no texels\n", tmu);
    return false;
  }
  const uint32_t size = platTexMemRequired(levelMask, *info);
  // A mask that selects none of the chain's levels (the odd levels of a one-level chain) copies nothing.
  if (size == 0 && info->largeLod >= 0 && info->smallLod <= 8 && info->largeLod <= info->smallLod) return true;
  // The sum is taken in 64 bits, so an address near 4 GiB cannot wrap past the check. A zero size
  // here means an invalid level range.
  const uint64_t end = uint64_t{address} + size;
  if (size == 0 || end > tmu_[tmu].size()) {
    platLog("Texture download refused: %u bytes at %u do not fit texture unit %d (%u bytes)\n", size, address, tmu,
            static_cast<uint32_t>(tmu_[tmu].size()));
    return false;
  }
  // The texels of the chain lie level after level; only the selected levels are copied, packed.
  const uint8_t* src = static_cast<const uint8_t*>(info->data);
  uint32_t at = address;
  // src steps over every level and at only over the copied ones. For a chain of LOD 0 to 2 with
  // the even mask, levels 0 and 2 land back to back, and level 1's texels are skipped in the
  // source.
  for (int lod = info->largeLod; lod <= info->smallLod; ++lod) {
    int w, h;
    platTexLevelSize(lod, info->aspectRatio, &w, &h);
    const uint32_t bytes = static_cast<uint32_t>(w * h * platTexBytesPerTexel(info->format));
    if (levelMask & ((lod & 1) ? PGR_MIPMAPLEVELMASK_ODD : PGR_MIPMAPLEVELMASK_EVEN)) {
      std::memcpy(&tmu_[tmu][at], src, bytes);
      at += bytes;
    }
    src += bytes;
  }
  // Both hooks run only after all texels are in memory.
  MemoryChanged(tmu);
  SourceChanged(tmu);
  return true;
}

void PlatGlideDevice::TexDownloadTable(int tmu, int type, const void* table) {
  Note("grTexDownloadTable", {tmu, type});
  if (!validTmu(tmu, tmuCount_) || !table) return;
  if (type == PGR_TEXTABLE_PALETTE) {
    // An identical table returns early, so the generation is bumped and the source marked changed
    // only when the contents differ.
    if (std::memcmp(state_.palette[tmu], table, sizeof state_.palette[tmu]) == 0) return;
    std::memcpy(state_.palette[tmu], table, sizeof state_.palette[tmu]);
  } else {
    // Any type other than the palette is read as an NCC table.
    const auto* n = static_cast<const PlatGrNccTable*>(table);
    if (std::memcmp(state_.ncc[tmu], n->packed, sizeof n->packed) == 0) return;
    std::memcpy(state_.ncc[tmu], n->packed, sizeof n->packed);
  }
  ++state_.tableGeneration[tmu];
  SourceChanged(tmu);
}

void PlatGlideDevice::TexSource(int tmu, uint32_t address, int levelMask, const PlatGrTexInfo* info) {
  Note("grTexSource", {tmu, address, levelMask, info ? info->format : -1});
  if (!validTmu(tmu, tmuCount_) || !info) return;
  state_.sourceSet[tmu] = true;
  state_.sourceAddress[tmu] = address;
  state_.sourceMask[tmu] = levelMask;
  state_.sourceInfo[tmu] = *info;
  // The texels are read later from the unit's memory, so the caller's pointer is not kept.
  state_.sourceInfo[tmu].data = nullptr;
  SourceChanged(tmu);
}

// Returns the decoded levels from largest to smallest, with the largest level's size in width and
// height. It is empty for a missing unit, an unset source, an invalid level range, a source past
// the unit's memory or a failed decode.
std::vector<std::vector<uint32_t>> PlatGlideDevice::SourceLevels(int tmu, int* width, int* height) const {
  std::vector<std::vector<uint32_t>> levels;
  *width = *height = 0;
  if (!validTmu(tmu, tmuCount_) || !state_.sourceSet[tmu]) return levels;
  const PlatGrTexInfo& info = state_.sourceInfo[tmu];
  const int mask = state_.sourceMask[tmu];
  if (info.largeLod < 0 || info.smallLod > 8 || info.largeLod > info.smallLod) return levels;
  // Both sides are widened to 64 bits so that a large address cannot wrap.
  if (uint64_t{state_.sourceAddress[tmu]} + platTexMemRequired(mask, info) > tmu_[tmu].size()) return levels;
  platTexLevelSize(info.largeLod, info.aspectRatio, width, height);
  uint32_t at = state_.sourceAddress[tmu];
  for (int lod = info.largeLod; lod <= info.smallLod; ++lod) {
    int w, h;
    platTexLevelSize(lod, info.aspectRatio, &w, &h);
    std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
    if (mask & ((lod & 1) ? PGR_MIPMAPLEVELMASK_ODD : PGR_MIPMAPLEVELMASK_EVEN)) {
      // Selected levels are decoded from memory in the same packed order TexDownloadMipMap wrote
      // them.
      if (!platDecodeTexels(info.format, &tmu_[tmu][at], w * h, state_.ncc[tmu], state_.palette[tmu],
                            texels.data()))
        return {};
      at += static_cast<uint32_t>(w * h * platTexBytesPerTexel(info.format));
    } else if (!levels.empty()) {
      // A level the other unit holds: the previous level halved (nearest texel of each 2x2 block).
      int pw, ph;
      // Example: a 4x4 level followed by a 2x2 one takes the previous level's texels (0,0), (2,0),
      // (0,2) and (2,2). The min keeps a level one texel wide or tall inside the previous one.
      platTexLevelSize(lod - 1, info.aspectRatio, &pw, &ph);
      const auto& prev = levels.back();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          texels[static_cast<size_t>(y) * w + x] =
              prev[static_cast<size_t>(std::min(ph - 1, 2 * y)) * pw + std::min(pw - 1, 2 * x)];
    } else {
      // Only the first level can become a placeholder, because levels is empty only then.
      levels.push_back({});  // filled from the next level below
      continue;
    }
    levels.push_back(std::move(texels));
  }
  // A missing largest level is the next one doubled.
  if (!levels.empty() && levels[0].empty()) {
    // A chain of one level with none selected decodes to nothing.
    if (levels.size() < 2) return {};
    int nw, nh;
    platTexLevelSize(info.largeLod + 1, info.aspectRatio, &nw, &nh);
    std::vector<uint32_t> big(static_cast<size_t>(*width) * *height);
    for (int y = 0; y < *height; ++y)
      for (int x = 0; x < *width; ++x)
        big[static_cast<size_t>(y) * *width + x] =
            levels[1][static_cast<size_t>(std::min(nh - 1, y * nh / *height)) * nw + std::min(nw - 1, x * nw / *width)];
    levels[0] = std::move(big);
  }
  return levels;
}

std::vector<uint32_t> PlatGlideDevice::DecodeSource(int tmu, int* width, int* height) const {
  auto levels = SourceLevels(tmu, width, height);
  if (levels.empty()) return {};
  // Only the largest level, or nothing when the source cannot be decoded.
  return levels[0];
}

void PlatGlideDevice::ColorCombine(int function, int factor, int local, int other, bool invert) {
  Note("grColorCombine", {function, factor, local, other, invert});
  // The invert flag is stored as 0 or 1 after the four ints.
  const int32_t v[5] = {function, factor, local, other, invert};
  std::copy(v, v + 5, state_.colorComb);
  StateChanged();
}

void PlatGlideDevice::AlphaCombine(int function, int factor, int local, int other, bool invert) {
  Note("grAlphaCombine", {function, factor, local, other, invert});
  const int32_t v[5] = {function, factor, local, other, invert};
  std::copy(v, v + 5, state_.alphaComb);
  StateChanged();
}

void PlatGlideDevice::AlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst) {
  Note("grAlphaBlendFunction", {rgbSrc, rgbDst, alphaSrc, alphaDst});
  const int32_t v[4] = {rgbSrc, rgbDst, alphaSrc, alphaDst};
  std::copy(v, v + 4, state_.blend);
  StateChanged();
}

void PlatGlideDevice::ConstantColorValue(uint32_t argb) {
  Note("grConstantColorValue", {argb});
  state_.constant = argb;
  StateChanged();
}

void PlatGlideDevice::ChromakeyMode(int mode) {
  Note("grChromakeyMode", {mode});
  // Any mode but enable turns the chroma key off.
  state_.chromaKey = mode == PGR_CHROMAKEY_ENABLE;
  StateChanged();
}

void PlatGlideDevice::ChromakeyValue(uint32_t rgb) {
  Note("grChromakeyValue", {rgb});
  state_.chromaValue = rgb & 0xFFFFFF;
  StateChanged();
}

void PlatGlideDevice::FogMode(int mode) {
  Note("grFogMode", {mode});
  state_.fogMode = mode;
  StateChanged();
}

void PlatGlideDevice::FogTable(const uint8_t table[PGR_FOG_TABLE_SIZE]) {
  // Only the first, middle and last entries are recorded; the whole table is stored.
  Note("grFogTable", {table[0], table[PGR_FOG_TABLE_SIZE / 2], table[PGR_FOG_TABLE_SIZE - 1]});
  std::memcpy(state_.fogTable, table, PGR_FOG_TABLE_SIZE);
  StateChanged();
}

void PlatGlideDevice::FogColorValue(uint32_t rgb) {
  Note("grFogColorValue", {rgb});
  state_.fogColor = rgb & 0xFFFFFF;
  StateChanged();
}

void PlatGlideDevice::GammaCorrectionValue(float gamma) {
  Note("grGammaCorrectionValue", {floatBits(gamma)});
  // Stored without StateChanged.
  state_.gamma = gamma;
}

void PlatGlideDevice::Hints(int type, uint32_t mask) {
  Note("grHints", {type, mask});
  // Only the STW hint type is stored; every other type is recorded and dropped.
  if (type == PGR_HINT_STWHINT) state_.hints = mask;
}

void PlatGlideDevice::DrawTriangle(const PlatGrVertex* a, const PlatGrVertex* b, const PlatGrVertex* c) {
  Note("grDrawTriangle", {floatBits(a->x), floatBits(a->y), floatBits(b->x), floatBits(b->y), floatBits(c->x),
                          floatBits(c->y)});
  const PlatGrVertex v[3] = {*a, *b, *c};
  // The false flag draws three corners as a triangle; DrawLine passes two corners with true.
  DrawTriangles(v, 3, false);
}

namespace {
// Every field of a board vertex is a float that the board interpolates across the screen: a point of an
// edge is the same blend of all of them.
constexpr int GR_VERTEX_FLOATS = static_cast<int>(sizeof(PlatGrVertex) / sizeof(float));
// Every field is blended with the same weight t: t = 0 gives p and t = 1 gives q.
PlatGrVertex blendVertex(const PlatGrVertex& p, const PlatGrVertex& q, float t) {
  float a[GR_VERTEX_FLOATS], b[GR_VERTEX_FLOATS];
  std::memcpy(a, &p, sizeof a);
  std::memcpy(b, &q, sizeof b);
  for (int i = 0; i < GR_VERTEX_FLOATS; ++i) a[i] += (b[i] - a[i]) * t;
  PlatGrVertex r;
  std::memcpy(&r, a, sizeof r);
  return r;
}
// Keeps the part of a convex polygon on the inner side of one window edge (axis 0: x, 1: y; keepAbove:
// coordinate >= limit, else <= limit). A triangle cut by four edges has at most seven corners.
constexpr int CLIP_MAX_CORNERS = 9;
// One clipping pass. For each edge p to q, p is kept when inside, and the crossing point is added
// when the edge crosses the limit. Example: p.x = -10, q.x = 30 and limit 0 give t = 0.25. The
// output never holds more than CLIP_MAX_CORNERS corners.
int clipPolygon(const PlatGrVertex* in, int n, PlatGrVertex* out, int axis, float limit, bool keepAbove) {
  auto coord = [axis](const PlatGrVertex& v) { return axis == 0 ? v.x : v.y; };
  auto inside = [&](const PlatGrVertex& v) { return keepAbove ? coord(v) >= limit : coord(v) <= limit; };
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const PlatGrVertex& p = in[i];
    const PlatGrVertex& q = in[(i + 1) % n];
    const bool pin = inside(p), qin = inside(q);
    if (pin && m < CLIP_MAX_CORNERS) out[m++] = p;
    if (pin != qin && m < CLIP_MAX_CORNERS) out[m++] = blendVertex(p, q, (limit - coord(p)) / (coord(q) - coord(p)));
  }
  return m;
}
}  // namespace

void PlatGlideDevice::DrawTriangleWithClip(const PlatGrVertex* a, const PlatGrVertex* b, const PlatGrVertex* c) {
  Note("guDrawTriangleWithClip", {floatBits(a->x), floatBits(a->y), floatBits(b->x), floatBits(b->y), floatBits(c->x),
                                  floatBits(c->y)});
  PlatGrVertex poly[CLIP_MAX_CORNERS] = {*a, *b, *c}, cut[CLIP_MAX_CORNERS];
  int n = 3;
  const float x0 = static_cast<float>(state_.clip[0]), y0 = static_cast<float>(state_.clip[1]);
  const float x1 = static_cast<float>(state_.clip[2]), y1 = static_cast<float>(state_.clip[3]);
  // The passes alternate between the two arrays, so after four passes the polygon is back in poly.
  n = clipPolygon(poly, n, cut, 0, x0, true);
  n = clipPolygon(cut, n, poly, 0, x1, false);
  n = clipPolygon(poly, n, cut, 1, y0, true);
  n = clipPolygon(cut, n, poly, 1, y1, false);
  // The snap bias is added only after clipping, so the clip tests the caller's coordinates.
  for (int i = 0; i < n; ++i) {
    poly[i].x += PLAT_GR_SNAP_BIAS;
    poly[i].y += PLAT_GR_SNAP_BIAS;
  }
  // A fan from the first corner: n corners make n - 2 triangles, and fewer than three corners draw
  // nothing.
  for (int i = 1; i + 1 < n; ++i) {
    const PlatGrVertex v[3] = {poly[0], poly[i], poly[i + 1]};
    DrawTriangles(v, 3, false);
  }
}

void PlatGlideDevice::DrawLine(const PlatGrVertex* a, const PlatGrVertex* b) {
  Note("grDrawLine", {floatBits(a->x), floatBits(a->y), floatBits(b->x), floatBits(b->y)});
  const PlatGrVertex v[2] = {*a, *b};
  // The true flag tells DrawTriangles that the two corners form a line.
  DrawTriangles(v, 2, true);
}
