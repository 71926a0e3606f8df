// Per-frame drawing of static meshes: visibility, six-direction dynamic light, direct and clipped paths.
#include "engine3d/mesh_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/adjust.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_object.h"
#include "render/render.h"
#include "render/render_state.h"

uint32_t gVertexStamp = 1;
uint32_t gDrawPassCounter = 0;

// Before an obstacle pass: the pass counter two past the stamp, and the stamp itself one on, so no vertex
// projected before the pass counts as projected for it.
void newTransformGeneration() {
  gDrawPassCounter = gVertexStamp + 2;
  ++gVertexStamp;
}

void stampPastBlend() {
  // Never back: the pass's own draws may have moved the stamp past the pass counter already, and a stamp
  // set lower would take their vertices for fresh ones.
  const uint32_t past = gDrawPassCounter + 1;
  if (past > gVertexStamp) gVertexStamp = past;
}
int32_t gMeshesTested = 0, gMeshesVisible = 0;
DirectionalTerm gDirectionalLight[6];

int32_t obstacle_lights = 0;
int32_t obstacles_no_execute = 0;
int32_t obstacle_no_real_clipping = 0;
float obstacla_dynamic_light_multiplicator = 0.0f;
float obstacle_ambient = 0.0f;
int32_t obstacle_no_clipping = 0;
int32_t obstacles_clipped_only = 0;
int32_t blended_obstacle_intensity = 0;
float obstacle_static_light_multiplicator = 0.0f;
float obstacle_shadow_intensity = 0.0f;
float obstacle_max_dim = 0.0f;
static IntAdjustable gAdj1("obstacle_lights", &obstacle_lights);
static IntAdjustable gAdj2("obstacles_no_execute", &obstacles_no_execute);
static IntAdjustable gAdj3("obstacle_no_real_clipping", &obstacle_no_real_clipping);
static FloatAdjustable gAdj4("obstacla_dynamic_light_multiplicator", &obstacla_dynamic_light_multiplicator);
static FloatAdjustable gAdj5("obstacle_ambient", &obstacle_ambient);
static IntAdjustable gAdj6("obstacle_no_clipping", &obstacle_no_clipping);
static IntAdjustable gAdj7("obstacles_clipped_only", &obstacles_clipped_only);
static IntAdjustable gAdj8("blended_obstacle_intensity", &blended_obstacle_intensity);
static FloatAdjustable gAdj9("obstacle_static_light_multiplicator", &obstacle_static_light_multiplicator);
static FloatAdjustable gAdj10("obstacle_shadow_intensity", &obstacle_shadow_intensity);
static FloatAdjustable gAdj11("obstacle_max_dim", &obstacle_max_dim);

void testMeshVisibility(MeshObject& mesh) {
  if (!gViewChanged) return;
  ++gMeshesTested;
  int bits = 0;
  for (const ClipPlane& p : gClipPlanes) {
    float dist = p.nx * mesh.cx + p.ny * mesh.cy + p.nz * mesh.cz + p.d;
    float r = mesh.radius * p.length;
    if (dist < -r) {
      mesh.outcode = 0;
      return;
    }
    if (dist < r) bits |= p.bit;
  }
  ++gMeshesVisible;
  mesh.outcode = bits ? bits : 0x400;
}

void buildDirectionalLight(float cx, float cy, float cz) {
  float sum[6][3] = {};
  for (int i = 0; i < gActiveLightCount; ++i) {
    const DynamicLight& l = *gActiveLights[i];
    float dx = l.x - cx, dy = l.y - cy, dz = l.z - cz;
    float d2 = dx * dx + dy * dy + dz * dz;
    if (!(d2 < l.range2)) continue;
    float f = 1.0f;
    if (!(d2 < l.inner2)) {
      f = 1.0f - (d2 - l.inner2) / (l.range2 - l.inner2);
      if (f < 0.001f) continue;
    }
    float s = fastInvSqrt(d2) * f * obstacla_dynamic_light_multiplicator;
    const float D[3] = {dx * s, dy * s, dz * s};
    const float colour[3] = {l.r, l.g, l.b};
    for (int axis = 0; axis < 3; ++axis)
      for (int c = 0; c < 3; ++c) {
        if (D[axis] > 0) sum[axis * 2][c] += colour[c] * D[axis];
        else sum[axis * 2 + 1][c] -= colour[c] * D[axis];
      }
  }
  for (int d = 0; d < 6; ++d) {
    uint8_t out[3];
    for (int c = 0; c < 3; ++c) {
      float v = sum[d][c];
      out[c] = static_cast<uint8_t>(v >= 255.0f ? 255 : v <= 0.0f ? 0 : std::lrint(v));
    }
    gDirectionalLight[d] = DirectionalTerm{out[0], out[1], out[2], 0};
  }
}

void lightVertex(Vertex& v) {
  const DirectionalTerm& t = gDirectionalLight[v.dir < 6 ? v.dir : 0];
  v.r = static_cast<float>(std::min(255, v.cr + t.r));
  v.g = static_cast<float>(std::min(255, v.cg + t.g));
  v.b = static_cast<float>(std::min(255, v.cb + t.b));
}

bool commonCornerFromTable(int32_t k, Vertex* v) {
  if (!gCommonVertices || k < 0 || k >= gCommonVertexCount || gCommonVertices[k].dir == 0xFF) return false;
  const CommonVertex& e = gCommonVertices[k];
  struct Corner {
    uint32_t stamp;  // the stamp plus one, so the zeroed start holds no record for stamp 0
    float sx, sy, oow;
  };
  // Merged vertices lie a few units apart: every member takes the entry's one projection.
  static std::vector<Corner> corners(COMMON_VERTEX_MAX, Corner{});
  Corner& c = corners[static_cast<size_t>(k)];
  if (c.stamp != gVertexStamp + 1) {
    Vertex at{};
    at.x = e.x, at.y = e.y, at.z = e.z;
    projectVertex(at);
    c = Corner{gVertexStamp + 1, at.sx, at.sy, at.oow};
  }
  Vertex lit{};
  lit.cr = e.r, lit.cg = e.g, lit.cb = e.b, lit.dir = e.dir;
  lightVertex(lit);
  v->sx = c.sx, v->sy = c.sy, v->oow = c.oow;
  v->r = lit.r, v->g = lit.g, v->b = lit.b;
  return true;
}

namespace {
bool frontFacing(const Face& f, const Vertex& a) {
  return (gCamEye[0] - a.x) * f.nx + (gCamEye[1] - a.y) * f.ny + (gCamEye[2] - a.z) * f.nz > 0.0f;
}

// Projected, lit and stamped once per call; u, v from the texel coordinates again each time.
void prepareVertex(Vertex& v) {
  projectVertex(v);
  lightVertex(v);
  v.stamp = gVertexStamp;
  v.u = v.tu;
  v.v = v.tv;
}

// The common-vertex table entry whose corner a vertex takes in a build that takes shared corners from
// the table: its group's (a member's link, or the entry the vertex stands for); -1 for none.
int32_t tableCornerOf(const Vertex& v) {
  if (!meshCornersFromTable()) return -1;
  if (commonVertexOf(v)) return static_cast<int32_t>(v.common) - 1;
  const int32_t k = v.commonIndex;
  return k >= 0 && k < COMMON_VERTEX_MAX && gCommonVertexOwners[k] == &v ? k : -1;
}

// A vertex with a common vertex takes its position, colour and depth from it (projected once per call);
// in a build that takes shared corners from the common-vertex table, the entry gives them to every
// member, each lit with its own mesh's terms. Never from the group's vertex there: a clipped drawing
// earlier in the stamp leaves that vertex projected at its own place or a member's (a few units off the
// entry) and in its own mesh's colour.
void preparePassVertex(Vertex& v) {
  const int32_t k = tableCornerOf(v);
  if (k >= 0 && commonCornerFromTable(k, &v)) {
    v.stamp = gVertexStamp;
    v.u = v.tu;
    v.v = v.tv;
    return;
  }
  Vertex* c = commonVertexOf(v);
  if (!c) {
    prepareVertex(v);
    return;
  }
  // The common vertex is made as any vertex of its own mesh, its u, v included: its own mesh drawn
  // later in this stamp finds it done and draws it as it stands.
  if (c->stamp < gVertexStamp) prepareVertex(*c);
  v.sx = c->sx;
  v.sy = c->sy;
  v.r = c->r;
  v.g = c->g;
  v.b = c->b;
  v.oow = c->oow;
  v.stamp = gVertexStamp;
  v.u = v.tu;
  v.v = v.tv;
}

// Whether a face of the wholly-inside road faces the eye. The pass drawing of a build that takes shared
// corners from the table judges it at the table's place of the face's common index, where its first
// corner is drawn; a face whose first vertex takes no corner from the table (a mesh the table does not
// hold) at that vertex's own place.
bool wholeMeshFaceSeen(const Face& f, const Vertex& a, bool commonVertices) {
  if (commonVertices && tableCornerOf(a) >= 0 && gCommonVertices && f.commonA >= 0 &&
      f.commonA < gCommonVertexCount && gCommonVertices[f.commonA].dir != 0xFF) {
    const CommonVertex& e = gCommonVertices[f.commonA];
    return (gCamEye[0] - e.x) * f.nx + (gCamEye[1] - e.y) * f.ny + (gCamEye[2] - e.z) * f.nz > 0.0f;
  }
  return frontFacing(f, a);
}
}  // namespace

void selectFaceTexture(uint16_t id, int phase) {
  // Only a plain id is compared with the current texture; an animated one selects its frame each time.
  if (!(id & ANIMATED_TEXTURE_BIT)) {
    if (id != gCurrentTexture) selectTexture(id);
    return;
  }
  selectTexture(textureSlotOf(id, phase));
}

void selectMeshFaceTexture(uint16_t id) { selectFaceTexture(id, gFrameCounter / 2); }

// With obstacle lights off the terms are cleared rather than left from the last lit mesh.
void applyMeshDynamicLight(float x, float y, float z) {
  if (obstacle_lights) buildDirectionalLight(x, y, z);
  else std::memset(gDirectionalLight, 0, sizeof(gDirectionalLight));
}

void drawWholeMesh(MeshObject& mesh, bool commonVertices, MeshFaceEmitter emit) {
  for (int j = 0; j < mesh.faceCount; ++j) {
    Face& f = mesh.faces[j];
    if (!faceIndicesValid(f, mesh.vertexCount) || !wholeMeshFaceSeen(f, mesh.vertices[f.a], commonVertices))
      continue;
    for (int32_t idx : {f.a, f.b, f.c}) {
      Vertex& v = mesh.vertices[idx];
      if (v.stamp >= gVertexStamp) continue;
      if (commonVertices) preparePassVertex(v);
      else prepareVertex(v);
    }
    emit(f, mesh.vertices);
  }
}

void prepareMeshClipping(MeshObject& mesh) {
  for (int i = 0; i < mesh.vertexCount; ++i) {
    mesh.vertices[i].common = 0;
    mesh.vertices[i].stamp = 0;
    lightVertex(mesh.vertices[i]);
  }
  ++gVertexStamp;
}
