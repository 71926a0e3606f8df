// Polygon clipping: face lists against the frustum side planes, a clip pool for new geometry, drawing.
#include "engine3d/clip.h"

#include <cmath>
#include <cstring>

#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip_internal.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/render_counters.h"
#include "render/render.h"
#include "render/render_state.h"

// Each of the three switches is registered as an adjustable under its own name. While clipping is
// 0, every clip-and-draw call returns 0 at once and draws nothing.
int32_t clipping = 0;
int32_t clipping_first_part_only = 0;
int32_t clipping_no_execute = 0;
static IntAdjustable gAdjClipping("clipping", &clipping);
static IntAdjustable gAdjClippingFirstPartOnly("clipping_first_part_only", &clipping_first_part_only);
static IntAdjustable gAdjClippingNoExecute("clipping_no_execute", &clipping_no_execute);

// Nonzero makes clipToPlane reclassify every used vertex against each plane, with the inclusive
// test. At 0 no pass reclassifies, so the inside flags left by an earlier pass are used as they
// stand.
int32_t gClipClassifyVertices = 1;
// Any nonzero value is raised to 15 by clipAndDraw, all four plane bits. A caller face whose flags
// carry the current plane's bit then passes that plane unclipped.
int32_t gClipFaceMask = 0;
// The texture frame the next draw uses for animated textures. It is advanced after each draw, so a
// call draws with the value left by the call before it.
int32_t gClipPhase = 0;
int32_t gClipVertexCount = 0;
int32_t gClipFaceCount = 0;
const uint32_t* gClipFinalList = nullptr;
int32_t gClipOverflow = 0;
int32_t gClipColourFromConstant = 0;
int32_t gClipOwnLight = 0;
int32_t gClipAnimatLight = 0;
TriangleObserver gTriangleObserver = nullptr;

Vertex* clipPoolVertices() { return static_cast<Vertex*>(gClipVertices); }
Face* clipPoolFaces() { return static_cast<Face*>(gClipFaces); }

void initClipping() { updateHalfFov(); }

namespace {
// The module's start-up: the view's half angles follow the start-up field-of-view scales.
[[maybe_unused]] const bool gHalfFovAtStart = (initClipping(), true);
}  // namespace

// Passing the address of sx as a GrVertex relies on the Vertex fields from sx onward having the
// GrVertex layout. The observer sees the triangle before the renderer does.
void emitTriangle(Vertex& a, Vertex& b, Vertex& c) {
  if (gTriangleObserver) gTriangleObserver(a, b, c);
  drawTriangle(reinterpret_cast<GrVertex*>(&a.sx), reinterpret_cast<GrVertex*>(&b.sx),
               reinterpret_cast<GrVertex*>(&c.sx));
  ++gTrianglesPerFrame;
}

// Entries are resolved through faceAt and vertexAt, so caller entries and pool entries (0x8000
// set) mix in one list. These indices only mean something while gCall and the pool still belong to
// the call that built the list.
void emitClippedFaces(const uint32_t* list, int textureFrame, bool textured) {
  for (const uint32_t* e = list; *e != CLIP_LIST_END; ++e) {
    Face& f = clipdetail::faceAt(*e);
    if (textured) selectFaceTexture(f.texture, textureFrame);
    emitTriangle(clipdetail::vertexAt(static_cast<uint32_t>(f.a)), clipdetail::vertexAt(static_cast<uint32_t>(f.b)),
                 clipdetail::vertexAt(static_cast<uint32_t>(f.c)));
    ++gClippedTriangles;
  }
}

namespace clipdetail {
ClipCall gCall;
uint16_t gUse[MAX_CALLER_VERTICES];
uint8_t gInside[MAX_CALLER_VERTICES];
uint16_t gPoolUse[CLIP_POOL_SIZE];
uint8_t gPoolInside[CLIP_POOL_SIZE];
uint32_t gFaceListIn[CLIP_LIST_SIZE];
uint32_t gFaceListOut[CLIP_LIST_SIZE];

// Resets the pool counts, so every call's pool starts empty and pool entries from an earlier call
// no longer name anything. faceCount must stay below 0x8000 so that a caller face index can never
// carry the pool bit. Only the first vertexCount use counts are cleared; inside flags are set by
// classification.
bool beginCall(Face* faces, int faceCount, Vertex* vertices, int vertexCount, const char* who) {
  gCall = ClipCall{};
  gCall.faces = faces;
  gCall.faceCount = faceCount;
  gCall.vertices = vertices;
  gCall.vertexCount = vertexCount;
  gClipVertexCount = 0;
  gClipFaceCount = 0;
  gClipOverflow = 0;
  gClipFinalList = nullptr;
  if (faceCount < 0 || faceCount >= static_cast<int>(CLIP_POOL_BIT) || vertexCount < 0 ||
      vertexCount > MAX_CALLER_VERTICES) {
    debugLog("%s: %d faces, %d vertices: too many to clip, not drawn\n", who, faceCount, vertexCount);
    gClipOverflow = 1;
    return false;
  }
  // The pool comes with the start-up tables; a draw before them has nowhere to put new vertices.
  if (!gClipVertices) {
    debugLog("%s: clip pool not allocated, not drawn\n", who);
    gClipOverflow = 1;
    return false;
  }
  std::memset(gUse, 0, sizeof(uint16_t) * static_cast<size_t>(vertexCount));
  return true;
}

// At most CLIP_LIST_SIZE - 1 entries (2047) go in. The log line appears once per call, because the
// overflow flag is checked before logging.
bool pushEntry(uint32_t*& out, const uint32_t* outStart, uint32_t entry) {
  // One place stays for the terminator.
  if (out - outStart >= CLIP_LIST_SIZE - 1) {
    if (!gCall.overflow) debugLog("Clipping: face list full (%d entries), object not drawn\n", CLIP_LIST_SIZE);
    gCall.overflow = true;
    gClipOverflow = 1;
    return false;
  }
  *out++ = entry;
  return true;
}

namespace {
// edgeVertex and newFace do no bounds checks of their own, so every pass asks here first for all
// the records a split needs.
bool poolRoom(int vertices, int faces) {
  if (gClipVertexCount + vertices > CLIP_POOL_SIZE || gClipFaceCount + faces > CLIP_POOL_SIZE) {
    if (!gCall.overflow) debugLog("Clipping: clip pool full (%d records), object not drawn\n", CLIP_POOL_SIZE);
    gCall.overflow = true;
    gClipOverflow = 1;
    return false;
  }
  return true;
}

// Signed distance from the current plane; clipPass counts a value above CLIP_INSIDE as inside (at
// or above it under the inclusive test).
float planeDistance(const Vertex& v) { return gCall.nx * v.x + gCall.ny * v.y + gCall.nz * v.z + gCall.d; }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A new pool vertex on the edge from A to B where it meets the plane.
uint32_t edgeVertex(uint32_t ia, uint32_t ib) {
  const Vertex& A = vertexAt(ia);
  const Vertex& B = vertexAt(ib);
  // With dA and dB as the two plane distances, the denominator equals dA - dB because d cancels,
  // so t = dA / (dA - dB). Example: dA = 3, dB = -1 gives t = 0.75, three quarters of the way from
  // A to B.
  float t = planeDistance(A) / (gCall.nx * (A.x - B.x) + gCall.ny * (A.y - B.y) + gCall.nz * (A.z - B.z));
  uint32_t n = static_cast<uint32_t>(gClipVertexCount++);
  Vertex& V = clipPoolVertices()[n];
  V = Vertex{};
  V.r = lerp(A.r, B.r, t);
  V.g = lerp(A.g, B.g, t);
  V.b = lerp(A.b, B.b, t);
  // The fourth colour word (the GrVertex alpha) is interpolated as a float like the other three.
  float aa, ab;
  // The word's bytes are read as floats. If either end is not finite, the new vertex gets 0.
  std::memcpy(&aa, &A.commonIndex, 4);
  std::memcpy(&ab, &B.commonIndex, 4);
  float av = (std::isfinite(aa) && std::isfinite(ab)) ? lerp(aa, ab, t) : 0.0f;
  std::memcpy(&V.commonIndex, &av, 4);
  V.u = lerp(A.u, B.u, t);
  V.v = lerp(A.v, B.v, t);
  V.x = lerp(A.x, B.x, t);
  V.y = lerp(A.y, B.y, t);
  V.z = lerp(A.z, B.z, t);
  // A pool vertex has no common vertex; projectUsed projects it directly.
  V.stamp = 0;
  V.common = 0;
  // A nonzero use count makes later passes classify this vertex and makes projectUsed project it.
  // It counts as outside until the next classification.
  gPoolUse[n] = 1;
  gPoolInside[n] = 0;
  // The pool bit routes vertexAt, useOf and insideOf to the pool arrays; for example, pool slot 5
  // is returned as 0x8005.
  return n | CLIP_POOL_BIT;
}

// The face starts zeroed, so its flags are 0 and the face mask never lets a pool face skip a later
// plane.
uint32_t newFace(uint32_t a, uint32_t b, uint32_t c, uint16_t texture) {
  uint32_t n = static_cast<uint32_t>(gClipFaceCount++);
  Face& f = clipPoolFaces()[n];
  f = Face{};
  f.a = static_cast<int32_t>(a);
  f.b = static_cast<int32_t>(b);
  f.c = static_cast<int32_t>(c);
  f.texture = texture;
  return n | CLIP_POOL_BIT;
}
}  // namespace

// Vertices with a use count of 0 are skipped, so corners of faces already dropped are neither
// classified nor projected. classify 1 treats the threshold itself as inside; classify 2 treats it
// as outside.
uint32_t* clipPass(const uint32_t* listIn, uint32_t* listOut, int classify, bool faceMask) {
  if (classify) {
    for (int i = 0; i < gCall.vertexCount; ++i)
      if (gUse[i]) {
        float dist = planeDistance(gCall.vertices[i]);
        bool in = classify == 1 ? dist >= CLIP_INSIDE : dist > CLIP_INSIDE;
        gInside[i] = in ? gCall.bit : 0;
      }
    for (int i = 0; i < gClipVertexCount; ++i)
      if (gPoolUse[i]) {
        float dist = planeDistance(clipPoolVertices()[i]);
        bool in = classify == 1 ? dist >= CLIP_INSIDE : dist > CLIP_INSIDE;
        gPoolInside[i] = in ? gCall.bit : 0;
      }
  }
  uint32_t* out = listOut;
  for (const uint32_t* p = listIn; *p != CLIP_LIST_END && !gCall.overflow; ++p) {
    uint32_t entry = *p;
    const Face& f = faceAt(entry);
    // Only when the caller asks for the mask and the face is flagged for this plane's bit does it
    // pass untouched.
    if (faceMask && (gClipFaceMask & f.flags & gCall.bit)) {
      pushEntry(out, listOut, entry);
      continue;
    }
    uint32_t v[3] = {static_cast<uint32_t>(f.a), static_cast<uint32_t>(f.b), static_cast<uint32_t>(f.c)};
    bool in[3];
    int k = 0;
    for (int i = 0; i < 3; ++i) {
      in[i] = insideOf(v[i]) != 0;
      k += in[i];
    }
    if (k == 3) {
      pushEntry(out, listOut, entry);
    } else if (k == 0) {
      // A face wholly outside is dropped, and its corners lose one use each so that unused
      // vertices fall out of later work.
      for (uint32_t i : v) --useOf(i);
    } else if (k == 1) {
      // s is the first inside corner. Rotating from it keeps the face's winding: for inside flags
      // {false, true, false}, s = 1, giving i0 = v[1], i1 = v[2], i2 = v[0].
      int s = in[0] ? 0 : in[1] ? 1 : 2;
      uint32_t i0 = v[s], i1 = v[(s + 1) % 3], i2 = v[(s + 2) % 3];
      // On a full pool the pass stops, but the list written so far is still terminated below.
      if (!poolRoom(2, 1)) break;
      uint32_t n1 = edgeVertex(i0, i1);
      uint32_t n2 = edgeVertex(i0, i2);
      uint16_t texture = f.texture;
      // The two outside corners are replaced by the new edge vertices n1 and n2.
      --useOf(i1);
      --useOf(i2);
      pushEntry(out, listOut, newFace(i0, n1, n2, texture));
    } else {
      // One corner is outside, so the remaining quad na, i1, i2, nb becomes two faces sharing
      // na–i2. Example: with v[1] outside, o = v[1], i1 = v[2], i2 = v[0], and na lies on edge
      // v[1]–v[2].
      int s = !in[0] ? 0 : !in[1] ? 1 : 2;
      uint32_t o = v[s], i1 = v[(s + 1) % 3], i2 = v[(s + 2) % 3];
      if (!poolRoom(2, 2)) break;
      uint32_t na = edgeVertex(o, i1);
      uint32_t nb = edgeVertex(o, i2);
      uint16_t texture = f.texture;
      --useOf(o);
      // i2 now appears in two faces while o appears in none, hence one more use for i2 and one
      // less for o.
      ++useOf(i2);
      if (pushEntry(out, listOut, newFace(na, i1, i2, texture))) pushEntry(out, listOut, newFace(na, i2, nb, texture));
    }
  }
  *out++ = CLIP_LIST_END;
  return out;
}

void projectUsed() {
  const bool keepGroup = clipKeepsGroupProjection();
  for (int i = 0; i < gCall.vertexCount; ++i) {
    if (!gUse[i]) continue;
    Vertex& v = gCall.vertices[i];
    // A common vertex is projected once per stamp value, by the first member that reaches it; the
    // later members copy its screen position.
    Vertex* c = commonVertexOf(v);
    if (!c) {
      // A group's stand-in that a member met earlier in the stamp placed stays at the member's place.
      if (!(keepGroup && v.stamp == gVertexStamp && standsForCommonVertex(v))) projectVertex(v);
    } else if (c->stamp < gVertexStamp) {
      projectVertex(v);
      c->sx = v.sx;
      c->sy = v.sy;
      c->oow = v.oow;
      c->stamp = gVertexStamp;
    } else {
      v.sx = c->sx;
      v.sy = c->sy;
      v.oow = c->oow;
    }
    // Stamping the vertex records that it was projected under the current stamp value.
    v.stamp = gVertexStamp;
  }
  for (int i = 0; i < gClipVertexCount; ++i) {
    if (!gPoolUse[i]) continue;
    Vertex& v = clipPoolVertices()[i];
    projectVertex(v);
    v.stamp = gVertexStamp;
  }
}
}  // namespace clipdetail

using namespace clipdetail;

namespace {
int clipAndDraw(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag, int planeMask,
                int noDraw, int keepTexCoords, bool textured, bool constantColour) {
  if (!clipping) return 0;
  // Any nonzero mask becomes 15, enabling the per-plane skip for all four planes.
  if (gClipFaceMask) gClipFaceMask = 15;
  if (!beginCall(faces, faceCount, vertices, vertexCount, "clipAndDrawFace")) return 0;
  uint32_t* in = gFaceListIn;
  uint32_t* out = gFaceListOut;
  uint32_t* p = in;
  for (int j = 0; j < faceCount; ++j) {
    const Face& f = faces[j];
    // Faces with out-of-range indices are skipped before they can touch any use count.
    if (!faceIndicesValid(f, vertexCount)) continue;
    bool take;
    // Flag 0x40 selects a face outright. Otherwise a face is taken only if the eye lies on the
    // front side of its normal, measured from corner a.
    if (selectByFlag) {
      take = (f.flags & 0x40) != 0;
    } else {
      const Vertex& a = vertices[f.a];
      take = (gCamEye[0] - a.x) * f.nx + (gCamEye[1] - a.y) * f.ny + (gCamEye[2] - a.z) * f.nz > 0.0f;
    }
    if (!take) continue;
    if (!pushEntry(p, in, static_cast<uint32_t>(j))) return 0;
    ++gUse[f.a];
    ++gUse[f.b];
    ++gUse[f.c];
  }
  *p = CLIP_LIST_END;
  // This count of selected faces is the result when planeMask has none of its four low bits set.
  int result = static_cast<int>(p - in);
  if (!keepTexCoords) {
    // Before clipping, so the vertices clipping makes interpolate them in the same unit.
    const float unit = clipTexCoordUnit();
    // The texture coordinates are rebuilt only for vertices that some selected face uses.
    for (int i = 0; i < vertexCount; ++i)
      if (gUse[i]) {
        vertices[i].u = static_cast<float>(vertices[i].tu) * unit;
        vertices[i].v = static_cast<float>(vertices[i].tv) * unit;
      }
  }
  // Planes are clipped in bit order; for example, planeMask 5 clips against planes 0 and 2. Each
  // pass's bit drives the inside flags and the face mask.
  for (int plane = 0; plane < 4; ++plane) {
    if (!(planeMask & (1 << plane))) continue;
    const CompactPlane& cp = left_clip_plane[plane];
    gCall.bit = static_cast<uint8_t>(1 << plane);
    const uint32_t* end = clipToPlane(cp.nx, cp.ny, cp.nz, cp.d, in, out);
    if (gCall.overflow) return 0;
    result = static_cast<int>(end - out) - 1;
    // The two static lists swap roles, so `in` always holds the latest result.
    uint32_t* t = in;
    in = out;
    out = t;
  }
  // This points into one of the two static lists and stays valid only until the next call
  // overwrites them.
  gClipFinalList = in;
  // This mode returns before projection, drawing and the texture-phase update.
  if (clipping_first_part_only) return result;
  // A build whose drawing projects the vertices itself projects nothing for a call that draws nothing.
  if (!noDraw || clipProjectsWithoutDrawing()) projectUsed();
  if (!noDraw) {
    // The constant-colour flag is set only for the duration of the drawClippedFaces call.
    gClipColourFromConstant = constantColour ? 1 : 0;
    drawClippedFaces(in, gClipPhase, textured);
    gClipColourFromConstant = 0;
  }
  gClipPhase = textureFrameClock(1);
  return result;
}
}  // namespace

uint32_t* clipToPlane(float nx, float ny, float nz, float d, const uint32_t* listIn, uint32_t* listOut) {
  gCall.nx = nx, gCall.ny = ny, gCall.nz = nz, gCall.d = d;
  // The caller's plane loop has set the plane's bit.
  if (!gCall.bit) gCall.bit = 1;
  return clipPass(listIn, listOut, gClipClassifyVertices ? 1 : 0, true);
}

// The four entry points differ only in texturing and colour: this one is textured with vertex
// colours; the effect variant is textured with the constant colour; NoTexture is untextured with
// the constant colour; NoTexture2 is untextured with vertex colours.
int clipAndDrawFace(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag, int planeMask,
                     int noDraw, int keepTexCoords) {
  return clipAndDraw(faces, faceCount, vertices, vertexCount, selectByFlag, planeMask, noDraw, keepTexCoords, true, false);
}
int clipAndDrawEffectFace(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag,
                           int planeMask, int noDraw, int keepTexCoords) {
  return clipAndDraw(faces, faceCount, vertices, vertexCount, selectByFlag, planeMask, noDraw, keepTexCoords, true, true);
}
int clipAndDrawFaceNoTexture(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag,
                              int planeMask, int noDraw, int keepTexCoords) {
  return clipAndDraw(faces, faceCount, vertices, vertexCount, selectByFlag, planeMask, noDraw, keepTexCoords, false, true);
}
int clipAndDrawFaceNoTexture2(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag,
                               int planeMask, int noDraw, int keepTexCoords) {
  return clipAndDraw(faces, faceCount, vertices, vertexCount, selectByFlag, planeMask, noDraw, keepTexCoords, false, false);
}
