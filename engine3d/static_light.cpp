// Static lighting of meshes from the level lights and the sun, and the merging of coincident vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/static_light.h"
#include "platform/platform.h"
#include "render/render.h"

CommonVertex* gCommonVertices = nullptr;
int32_t gCommonVertexCount = 0;
int32_t gPreprocessedVertexCount = 0;
Vertex* gCommonVertexOwners[COMMON_VERTEX_MAX];
Vector3D gSharedNormals[COMMON_VERTEX_MAX];

// Each vertex starts from the ambient level, adds the level lights it faces, is dimmed when its
// normal turns from the sun, and is stored as bytes in the vertex and, when it has one, in its
// common entry.
void MeshObject::CalcLighting(float multiplier) {
  for (int i = 0; i < vertexCount; ++i) {
    Vertex& v = vertices[i];
    const Vector3D& n = normals[i];
    float r = obstacle_static_light_multiplicator * obstacle_ambient;
    float g = r, b = r;
    for (int k = 0; k < gLevelLightCount; ++k) {
      const LightSource& L = gLevelLights[k];
      float dx = L.x - v.x, dy = L.y - v.y, dz = L.z - v.z;
      float d2 = dx * dx + dy * dy + dz * dz;
      // L.range is compared with the squared distance; a NaN distance fails the negated test and
      // is skipped too.
      if (!(d2 < L.range)) continue;
      // With a unit normal, the inverse root turns the dot product into the cosine between the
      // normal and the direction to the light.
      float cosine = (dx * n.x + dy * n.y + dz * n.z) * fastInvSqrt(d2);
      if (!(cosine > 0.0f)) continue;
      float c;
      // Close lights give full 255 whatever the angle. Example: range 10000, d2 800 is below 900,
      // so c is 255; at d2 5000 the falloff factor is 1 - 0.5 = 0.5.
      if (d2 < 0.09f * L.range) c = 255.0f;
      else c = obstacle_static_light_multiplicator * 255.0f * cosine * std::max(0.0f, 1.0f - d2 / L.range);
      // Each light's share is capped at 255 after the intensity and multiplier, then weighted per
      // channel.
      c = std::min(255.0f, L.intensity * multiplier * c);
      r += c * L.r;
      g += c * L.g;
      b += c * L.b;
    }
    r = std::min(r, 255.0f);
    g = std::min(g, 255.0f);
    b = std::min(b, 255.0f);
    // The sun standing on the vertex gives 0 / 0: no darkening, as for a vertex facing the sun.
    float sx = gSunPosition[0] - v.x, sy = gSunPosition[1] - v.y, sz = gSunPosition[2] - v.z;
    float cosine = (sx * n.x + sy * n.y + sz * n.z) / std::sqrt(sx * sx + sy * sy + sz * sz);
    // Example: shadow intensity 0.5 and cosine -0.4 give 0.2; with obstacle_max_dim 0.3 the factor
    // is raised to 0.3.
    if (cosine < 0.0f) {
      float factor = (1.0f - obstacle_shadow_intensity) * -cosine;
      factor = std::min(1.0f, std::max(obstacle_max_dim, factor));
      r *= factor;
      g *= factor;
      b *= factor;
    }
    auto byte = [](float c) { return static_cast<uint8_t>(c <= 0.0f ? 0 : c >= 255.0f ? 255 : std::lrint(c)); };
    v.cr = byte(r);
    v.cg = byte(g);
    v.cb = byte(b);
    // Writing the entry lets the other vertices linked to it pick the colour up through
    // FetchCommonColours.
    if (commonIndices && gCommonVertices && v.commonIndex >= 0 && v.commonIndex < gCommonVertexCount) {
      CommonVertex& e = gCommonVertices[v.commonIndex];
      e.r = v.cr;
      e.g = v.cg;
      e.b = v.cb;
    }
  }
}

// Meshes without common-index or texel arrays are left alone. The first vertex to reach an entry
// marked unfilled (dir 0xFF, set by mergeCommonVertices) fills it; later ones take its direction
// and colour.
void MeshObject::RegisterCommonVertices() {
  if (!commonIndices || !texels) return;
  // Counted before any check, so the total in the log includes a mesh that quits part way.
  gPreprocessedVertexCount += vertexCount;
  for (int i = 0; i < vertexCount; ++i) {
    Vertex& v = vertices[i];
    commonIndices[i] = v.commonIndex;
    if (v.commonIndex > 0x7FFF) {
      quitOnError("Too many vertices in a scene\n");
      return;
    }
    // Only a vertex that went through the merge has an entry; any other would index before the table.
    if (v.commonIndex < 0) {
      quitOnError("Scene vertex %d has no common vertex\n", i);
      return;
    }
    CommonVertex& e = gCommonVertices[v.commonIndex];
    // A vertex whose own dir is 0xFF leaves the entry unfilled, so the next vertex linked to it
    // fills it again.
    if (e.dir == 0xFF) {
      e = CommonVertex{v.x, v.y, v.z, v.dir, v.cr, v.cg, v.cb};
    } else {
      v.dir = e.dir;
      v.cr = e.r;
      v.cg = e.g;
      v.cb = e.b;
    }
    texels[2 * i] = static_cast<float>(v.tu) * clipTexCoordUnit();
    texels[2 * i + 1] = static_cast<float>(v.tv) * clipTexCoordUnit();
  }
  pairsRegistered = 1;
  // A face whose first index is out of range keeps its old commonA.
  for (int j = 0; j < faceCount; ++j)
    if (faces[j].a >= 0 && faces[j].a < vertexCount) faces[j].commonA = commonIndices[faces[j].a];
}

// Only entries owned by exactly one of these vertices are cleared; an entry owned by a vertex of
// another mesh keeps its owner.
void dropCommonVertexOwners(const Vertex* vertices, int count) {
  for (int i = 0; i < count; ++i) {
    const int32_t k = vertices[i].commonIndex;
    if (k >= 0 && k < COMMON_VERTEX_MAX && gCommonVertexOwners[k] == &vertices[i]) gCommonVertexOwners[k] = nullptr;
  }
}

// Vertices with no entry, or an index past the table's count, keep their own colour and direction.
void MeshObject::FetchCommonColours() {
  if (!commonIndices || !gCommonVertices) return;
  for (int i = 0; i < vertexCount; ++i) {
    int k = commonIndices[i];
    if (k < 0 || k >= gCommonVertexCount) continue;
    const CommonVertex& e = gCommonVertices[k];
    vertices[i].cr = e.r;
    vertices[i].cg = e.g;
    vertices[i].cb = e.b;
    vertices[i].dir = e.dir;
  }
}

namespace {
// The most meshes one mesh's boxes may meet in the vertex merge.
constexpr size_t PREP_MAX_CANDIDATES = 65536;

// Boxes count as meeting when the gap on every axis is at most 5. Example: m.maxX 10 and n.minX 14
// give -4, which passes; n.minX 16 gives -6, which fails.
bool boxesOverlap(const MeshObject& m, const MeshObject& n) {
  return n.maxX - m.minX >= -5 && m.maxX - n.minX >= -5 && n.maxY - m.minY >= -5 && m.maxY - n.minY >= -5 &&
         n.maxZ - m.minZ >= -5 && m.maxZ - n.minZ >= -5;
}
}  // namespace

void beginVertexMerge(VertexMergeRun* run) {
  if (!gCommonVertices) {
    // One block for the process, its start aligned to 32 bytes.
    void* raw = allocMemory(sizeof(CommonVertex) * COMMON_VERTEX_MAX + 31, "..\\geom", __LINE__);
    // Adding 31 and clearing the low five bits rounds the start up. Example: 0x1004 becomes
    // 0x1020.
    gCommonVertices = reinterpret_cast<CommonVertex*>((reinterpret_cast<uintptr_t>(raw) + 31) & ~static_cast<uintptr_t>(31));
  }
  // Runs on every call, so entries and owner pointers from an earlier pass are gone even when the
  // block already exists.
  std::memset(gCommonVertices, 0, sizeof(CommonVertex) * COMMON_VERTEX_MAX);
  std::memset(gCommonVertexOwners, 0, sizeof(gCommonVertexOwners));
  gCommonVertexCount = 0;
  gPreprocessedVertexCount = 0;
  run->start = platTicks();
  run->merges = 0;
}

// common 0 marks a vertex not yet linked and commonIndex -1 one without an entry; normals start at
// zero for accumulateMeshNormals.
void resetMeshCommonVertices(MeshObject& m) {
  for (int i = 0; i < m.vertexCount; ++i) {
    m.vertices[i].common = 0;
    m.vertices[i].commonIndex = -1;
    m.vertices[i].stamp = 0;
    m.normals[i] = Vector3D{0, 0, 0, 0};
  }
}

bool mergeCommonVertices(MeshObject* const* meshes, int count, VertexMergeRun* run) {
  MeshObject** candidates =
      static_cast<MeshObject**>(allocMemory(sizeof(MeshObject*) * PREP_MAX_CANDIDATES, "..\\geom", __LINE__));
  for (int o = 0; o < count; ++o) {
    MeshObject& m = *meshes[o];
    size_t candidateCount = 0;
    // Starting at o puts the mesh itself among its candidates and leaves out earlier meshes, whose
    // vertices already have entries or links.
    for (int p = o; p < count; ++p) {
      if (!boxesOverlap(m, *meshes[p])) continue;
      if (candidateCount >= PREP_MAX_CANDIDATES) {
        quitOnError("PREP_MAX_OBST - za malo\n");
        freeMemory(candidates);
        return false;
      }
      candidates[candidateCount++] = meshes[p];
    }
    for (int i = 0; i < m.vertexCount; ++i) {
      Vertex& vi = m.vertices[i];
      if (vi.common == 0) {
        // A full table stops here: marking the entries unfilled after the merge would run past it.
        if (gCommonVertexCount >= COMMON_VERTEX_MAX) {
          quitOnError("Too many vertices in a scene\n");
          freeMemory(candidates);
          return false;
        }
        vi.commonIndex = gCommonVertexCount;
        gCommonVertexOwners[gCommonVertexCount] = &vi;
        ++gCommonVertexCount;
      }
      const Vertex& R = commonVertexOf(vi) ? *commonVertexOf(vi) : vi;
      // The handle is the index plus one, so entry 0 gives 1 and common 0 still means unlinked.
      int32_t handle = R.commonIndex + 1;
      for (size_t c = 0; c < candidateCount; ++c) {
        MeshObject* n = candidates[c];
        // Within the mesh itself only later vertices are tried; earlier ones were handled on their
        // own turn.
        for (int j = (n == &m ? i + 1 : 0); j < n->vertexCount; ++j) {
          Vertex& vj = n->vertices[j];
          if (vj.common != 0) continue;
          // The test is per axis and strict: offsets of (4.9, 4.9, 4.9) merge although the
          // distance is about 8.5; an offset of exactly 5 does not.
          if (std::fabs(vj.x - R.x) < 5.0f && std::fabs(vj.y - R.y) < 5.0f && std::fabs(vj.z - R.z) < 5.0f) {
            vj.common = handle;
            vj.commonIndex = R.commonIndex;
            ++run->merges;
          }
        }
      }
    }
  }
  debugLog("Common vertices 2 time: %fs\n", (platTicks() - run->start) * 0.001);
  freeMemory(candidates);
  // Every used entry is marked unfilled for RegisterCommonVertices, and its shared normal is
  // zeroed for accumulateMeshNormals.
  for (int i = 0; i < gCommonVertexCount; ++i) {
    gCommonVertices[i].dir = 0xFF;
    gSharedNormals[i] = Vector3D{0, 0, 0, 0};
  }
  return true;
}

void reportCommonVertices(const VertexMergeRun& run) {
  debugLog("Common vertices time: %fs\n", (platTicks() - run.start) * 0.001);
  debugLog("preprocessVertices():   vNo=%d, unique=%d\n", gPreprocessedVertexCount, gCommonVertexCount);
  debugLog("Common vertices: %d against %d\n", run.merges, gCommonVertexCount);
}

void accumulateMeshNormals(MeshObject& m) {
  for (int f = 0; f < m.faceCount; ++f) {
    const Face& face = m.faces[f];
    // Unnormalised face normals are added, so larger faces weigh more only if their stored normals
    // are longer.
    if (!faceIndicesValid(face, m.vertexCount)) continue;
    for (int idx : {face.a, face.b, face.c}) {
      // A vertex merged with others adds to the normal they share.
      Vector3D* shared = sharedNormalOf(m.vertices[idx]);
      Vector3D& n = shared ? *shared : m.normals[idx];
      n.x += face.nx;
      n.y += face.ny;
      n.z += face.nz;
    }
  }
}

void normalizeMeshNormals(MeshObject& m) {
  for (int i = 0; i < m.vertexCount; ++i) {
    Vector3D& n = m.normals[i];
    // Each vertex takes the shared sum before scaling, so every vertex linked to an entry ends
    // with the same direction.
    if (const Vector3D* shared = sharedNormalOf(m.vertices[i])) n = *shared;
    // A zero normal stays zero: the fast inverse root of 0 is finite.
    const float inv = fastInvSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n.x *= inv, n.y *= inv, n.z *= inv;
    m.vertices[i].stamp = 0;
  }
}

void reportSharedNormals(const VertexMergeRun& run) {
  debugLog("Common vertices 3 time: %fs\n", (platTicks() - run.start) * 0.001);
}

// The order matters: the merge relies on the reset's unlinked marks, registration on the merge's
// unfilled entries, and normalisation on every mesh having added its faces. A failed merge returns
// false and skips the rest.
bool preprocessMeshVertices(MeshObject* const* meshes, int count) {
  VertexMergeRun run;
  beginVertexMerge(&run);
  for (int o = 0; o < count; ++o) resetMeshCommonVertices(*meshes[o]);
  if (!mergeCommonVertices(meshes, count, &run)) return false;
  for (int o = 0; o < count; ++o) meshes[o]->RegisterCommonVertices();
  reportCommonVertices(run);
  for (int o = 0; o < count; ++o) accumulateMeshNormals(*meshes[o]);
  for (int o = 0; o < count; ++o) normalizeMeshNormals(*meshes[o]);
  reportSharedNormals(run);
  return true;
}
