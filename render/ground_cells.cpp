// The ground cells' shared steps of both builds: corner light, tile slots and the clip batch's lists.
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "logic/ground_effects.h"
#include "render/soft/ground_internal.h"

GroundClipBatch gGroundClip;
alignas(32) Vertex gGroundClipVertices[GROUND_CLIP_VERTICES];
alignas(32) Face gGroundClipFaces[GROUND_CLIP_FACES];

namespace {
uint8_t byteLight(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }
}  // namespace

void cornerLight(int row, int column, float rgb[3]) {
  const GroundCell& g = GroundMap[row][column];
  const LightSpot& s = LightSpotTable[row][column];
  rgb[0] = byteLight(flashedLight(g.lightR, 0) + s.r);
  rgb[1] = byteLight(flashedLight(g.lightG, 1) + s.g);
  rgb[2] = byteLight(flashedLight(g.lightB, 2) + s.b);
}

int groundTextureSlot(int32_t textureId) {
  if (textureId & ANIMATED_TEXTURE_BIT) return textureSlotOf(static_cast<uint16_t>(textureId), gFrameCounter >> 1);
  return textureId;
}

// ---- The clip batch ----

void beginGroundClip(GroundClipKind kind) {
  gGroundClip.kind = kind;
  gGroundClip.vertexCount = 0;
  gGroundClip.faceCount = 0;
}

void reserveGroundClip(int vertices, int faces) {
  // The lists are drawn early rather than written past (they have no bound on partly visible cells).
  if (gGroundClip.vertexCount + vertices > GROUND_CLIP_VERTICES || gGroundClip.faceCount + faces > GROUND_CLIP_FACES) {
    ++gGroundClip.flushes;
    drawGroundClip();
  }
}

int addGroundClipVertex(float x, float y, float z, float u, float v, const float rgb[3]) {
  Vertex& out = gGroundClipVertices[gGroundClip.vertexCount];
  out = Vertex{};
  out.x = x;
  out.y = y;
  out.z = z;
  out.u = u;
  out.v = v;
  out.r = rgb[0];
  out.g = rgb[1];
  out.b = rgb[2];
  return gGroundClip.vertexCount++;
}

void addGroundClipFace(int a, int b, int c, uint16_t texture, uint8_t flags) {
  Face& f = gGroundClipFaces[gGroundClip.faceCount++];
  f = Face{};
  f.a = a;
  f.b = b;
  f.c = c;
  f.texture = texture;
  f.flags = flags;
}

void clipGroundRun(Face* faces, int count) {
  // No face is a call too (it draws nothing and leaves the clip clock at the frame counter halved). The
  // clock is the one the last clipper call left.
  if (count < 0) return;
  ++gVertexStamp;
  clipAndDrawFace(faces, count, gGroundClipVertices, gGroundClip.vertexCount, 1, 15, 0, 1);
  if (gClipOverflow && count > 1) {
    const int half = count / 2;
    clipGroundRun(faces, half);
    clipGroundRun(faces + half, count - half);
  }
}
