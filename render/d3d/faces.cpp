// The engine's clipped face lists drawn as indexed lists: every vertex a face uses converted once into
// dxVertices (the caller's first, then the clip pool's), the faces as index triples, one draw per run
// of one texture.
#include "render/d3d/dx_internal.h"

#include "core/log.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/clip_internal.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"

#include <vector>

using namespace clipdetail;

// The vertices are projected for drawing only: a call that draws nothing leaves them as they were.
bool clipProjectsWithoutDrawing() { return false; }
// The device takes coordinates in whole textures; the vertices hold them so, clipped or not.
float clipTexCoordUnit() { return 1.0f / 256.0f; }
int textureFrameClock(int shift) { return gFrameCounter >> shift; }

// The caller's vertices take their colour words from the common vertices as they are converted; the
// colours the clipper interpolates are each vertex's own.
bool meshFacesLightOwnColours() { return true; }

// Both mesh roads take a shared corner from the common-vertex table.
bool meshCornersFromTable() { return true; }

bool clipKeepsGroupProjection() { return true; }

void drawClippedFaces(const uint32_t* list, int textureFrame, bool textured) {
  if (!device || !dxVertices || !list || *list == CLIP_LIST_END) return;
  dxFlushTriangles();
  dxApplyEngineState();
  // The effect and current-texture members colour every vertex with the constant.
  const bool savedConstant = dxColourFromConstant;
  dxColourFromConstant = savedConstant || gClipColourFromConstant;
  struct Restore {
    bool saved;
    ~Restore() { dxColourFromConstant = saved; }
  } restore{savedConstant};
  // Index map: the caller's vertices, then the pool's; only vertices a kept face uses have an entry.
  static std::vector<uint16_t> map(MAX_CALLER_VERTICES + CLIP_POOL_SIZE);
  int n = 0;
  bool fits = true;
  // A lit vertex takes the bits the colour mask names from its own light and the rest from the
  // constant part, whatever the engine's word says; a lit animated model's at its own size takes its
  // whole light.
  auto convert = [](const Vertex& src, PlatTLVertex* out) {
    const GrVertex& g = *reinterpret_cast<const GrVertex*>(&src.sx);
    dxConvertVertex(g, out);
    // The clipped vertices already hold whole-texture coordinates.
    out->tu = g.tmuvtx[0].sow;
    out->tv = g.tmuvtx[0].tow;
    if (gClipOwnLight) out->color = dxLitColor(g.r, g.g, g.b, 0x00FFFFFFu, 0);
    // A lit animated model at its own size shows its own light with the constant's alpha on both roads
    // (only the cell markers ask for their flag's colour instead).
    else if (gClipAnimatLight && !dxLitFromConstant) out->color = dxLitColor(g.r, g.g, g.b, 0x00FFFFFFu, dxColorAlpha());
    else if (!dxColourFromConstant) out->color = dxLitColor(g.r, g.g, g.b);
  };
  auto groupOf = [](const Vertex& src) -> size_t {
    if (commonVertexOf(src)) return static_cast<size_t>(src.common);
    return standsForCommonVertex(src) ? static_cast<size_t>(src.commonIndex) + 1 : 0;
  };
  // A group with a filled entry of the common-vertex table takes the entry's position and lit colour, as
  // the wholly-inside road does.
  // A group without a table entry shares the colour word of its first vertex met in this call; the
  // vertex that stands for the group belongs to it as well (drawn in the same call, it comes first).
  static std::vector<uint32_t> groupCall(COMMON_VERTEX_MAX + 1, 0), groupColour(COMMON_VERTEX_MAX + 1, 0);
  static uint32_t callSerial = 0;
  ++callSerial;
  auto convertCaller = [&](const Vertex& src, PlatTLVertex* out) {
    const size_t group = groupOf(src);
    if (group) {
      Vertex placed = src;
      if (commonCornerFromTable(static_cast<int32_t>(group) - 1, &placed)) {
        convert(placed, out);
        return;
      }
    }
    convert(src, out);
    if (group) {
      if (groupCall[group] == callSerial) out->color = groupColour[group];
      else groupCall[group] = callSerial, groupColour[group] = out->color;
    }
  };
  auto entry = [](int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return (u & CLIP_POOL_BIT) ? MAX_CALLER_VERTICES + (u & 0x7FFF) : u;
  };
  for (int i = 0; i < gCall.vertexCount && fits; ++i) {
    if (!gUse[i]) continue;
    if (n == DX_MAX_VERTICES) fits = false;
    else {
      convertCaller(gCall.vertices[i], &dxVertices[n]);
      map[static_cast<size_t>(i)] = static_cast<uint16_t>(n++);
    }
  }
  for (int k = 0; k < gClipVertexCount && fits; ++k) {
    if (!gPoolUse[k]) continue;
    if (n == DX_MAX_VERTICES) fits = false;
    else {
      convert(clipPoolVertices()[k], &dxVertices[n]);
      map[static_cast<size_t>(MAX_CALLER_VERTICES + k)] = static_cast<uint16_t>(n++);
    }
  }
  static std::vector<DxFace> faces;
  faces.clear();
  if (!fits) {
    // More vertices than the buffer holds: every used vertex is converted by the same rule into a
    // store of its own, in the same order (so a group's word is its first member's), and the faces go
    // out in pieces whose vertices fit the buffer.
    debugLog("drawClippedFaces: more than %d vertices, drawn in pieces\n", DX_MAX_VERTICES);
    static std::vector<PlatTLVertex> store(MAX_CALLER_VERTICES + CLIP_POOL_SIZE);
    static std::vector<uint32_t> piece(MAX_CALLER_VERTICES + CLIP_POOL_SIZE, 0);
    static uint32_t pieceSerial = 0;
    ++callSerial;
    for (int i = 0; i < gCall.vertexCount; ++i)
      if (gUse[i]) convertCaller(gCall.vertices[i], &store[static_cast<size_t>(i)]);
    for (int k = 0; k < gClipVertexCount; ++k)
      if (gPoolUse[k]) convert(clipPoolVertices()[k], &store[static_cast<size_t>(MAX_CALLER_VERTICES + k)]);
    n = 0;
    ++pieceSerial;
    for (const uint32_t* e = list; *e != CLIP_LIST_END; ++e) {
      Face& f = faceAt(*e);
      if (gTriangleObserver)
        gTriangleObserver(vertexAt(static_cast<uint32_t>(f.a)), vertexAt(static_cast<uint32_t>(f.b)),
                          vertexAt(static_cast<uint32_t>(f.c)));
      const uint32_t at[3] = {entry(f.a), entry(f.b), entry(f.c)};
      int fresh = 0;
      for (uint32_t a : at) fresh += piece[a] != pieceSerial;
      if (n + fresh > DX_MAX_VERTICES) {
        dxEmitFaces(faces.data(), static_cast<int>(faces.size()), n, textured);
        faces.clear();
        n = 0;
        ++pieceSerial;
      }
      for (uint32_t a : at)
        if (piece[a] != pieceSerial) {
          piece[a] = pieceSerial;
          dxVertices[n] = store[a];
          map[a] = static_cast<uint16_t>(n++);
        }
      const int slot = textured ? textureSlotOf(f.texture, textureFrame) : 0;
      faces.push_back(DxFace{{map[at[0]], map[at[1]], map[at[2]]}, slot});
    }
    dxEmitFaces(faces.data(), static_cast<int>(faces.size()), n, textured);
    return;
  }
  for (const uint32_t* e = list; *e != CLIP_LIST_END; ++e) {
    Face& f = faceAt(*e);
    if (gTriangleObserver)
      gTriangleObserver(vertexAt(static_cast<uint32_t>(f.a)), vertexAt(static_cast<uint32_t>(f.b)),
                        vertexAt(static_cast<uint32_t>(f.c)));
    const int slot = textured ? textureSlotOf(f.texture, textureFrame) : 0;
    faces.push_back(DxFace{{map[entry(f.a)], map[entry(f.b)], map[entry(f.c)]}, slot});
  }
  dxEmitFaces(faces.data(), static_cast<int>(faces.size()), n, textured);
}
