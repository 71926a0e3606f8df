// MeshObject: reading mesh sections, bounds, normals, texture mapping, transforms and clones.
#include "engine3d/mesh_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_stream.h"
#include "render/render_state.h"
#include "ui/view.h"

namespace {
// A block with room to align its start to 32 bytes.
void* alignedBlock(size_t bytes, void** raw, const char* source) {
  *raw = allocMemory(bytes + 31, source, __LINE__);
  // Rounds the raw address up to the next multiple of 32 by adding 31 and clearing the low five
  // bits. For example, raw 0x1005 becomes 0x1020. The 31 extra bytes requested keep the aligned
  // span inside the block.
  uintptr_t p = (reinterpret_cast<uintptr_t>(*raw) + 31) & ~static_cast<uintptr_t>(31);
  if (p & 31) debugLog("Vertex alignment error\n");
  return reinterpret_cast<void*>(p);
}

// Logs the reason, reports it as fatal through quitOnError, and returns false so callers can
// return its result directly.
bool refuse(const char* why, int value) {
  why = MSHFailureOr(why);
  debugLog("Mesh refused: %s (%d)\n", why, value);
  quitOnError("Bad mesh file: %s (%d)\n", why, value);
  return false;
}
}  // namespace

bool faceIndicesValid(const Face& f, int vertexCount) {
  return f.a >= 0 && f.a < vertexCount && f.b >= 0 && f.b < vertexCount && f.c >= 0 && f.c < vertexCount;
}

MeshObject::MeshObject() = default;

MeshObject::~MeshObject() { Release(); }

// Frees the arrays whatever the counts say, so a mesh allocated without vertices is released too.
void MeshObject::Release() {
  // The common-vertex owners are dropped before the vertex block is freed, while the pointers
  // still name it.
  if (vertices) dropCommonVertexOwners(vertices, vertexCount);
  if (faceBlock) freeMemory(faceBlock);
  if (vertexBlock) freeMemory(vertexBlock);
  // Nulling every pointer lets Release run again without freeing a block twice. Allocate, ReadMesh
  // and the destructor all call it. normals, commonIndices and texels live inside these blocks, so
  // they are only nulled.
  faceBlock = vertexBlock = nullptr;
  vertices = nullptr;
  faces = nullptr;
  normals = nullptr;
  commonIndices = nullptr;
  texels = nullptr;
  pairsRegistered = 0;
}

void MeshObject::Allocate(int n, int m, const char* source) {
  Release();
  AllocateVertices(n, source);
  AllocateFaces(m, source);
}

// The vertex block: n zeroed Vertex records, then the n zeroed normals.
void MeshObject::AllocateVertices(int n, const char* source) {
  vertexCount = n;
  // Each vertex takes one Vertex record plus one normal, in a single block.
  size_t vbytes = static_cast<size_t>(n) * (sizeof(Vertex) + sizeof(Vector3D));
  vertices = static_cast<Vertex*>(alignedBlock(vbytes, &vertexBlock, source));
  std::memset(static_cast<void*>(vertices), 0, vbytes);
  // The normals start right after the last Vertex record.
  normals = reinterpret_cast<Vector3D*>(vertices + n);
}

void MeshObject::AllocateFaces(int m, const char* source) {
  faceCount = m;
  faces = static_cast<Face*>(alignedBlock(static_cast<size_t>(m) * sizeof(Face), &faceBlock, source));
  std::memset(static_cast<void*>(faces), 0, static_cast<size_t>(m) * sizeof(Face));
}

// Writes the section's vertices from *vertexBase and its faces from *faceBase, then advances both
// bases. Without allocate, several sections can fill one set of arrays in turn. With allocate, the
// mesh's arrays are replaced.
bool MeshObject::ReadMesh(int* vertexBase, int* faceBase, VfsFile& stream, bool allocate, bool keepZ) {
  int n = MSHReadVertexCount(stream);
  if (MSHFailed()) return refuse("vertex count cut short", n);
  if (n < 0) return refuse("negative vertex count", n);
  // Every vertex takes at least 20 bytes of a binary stream and one line of a text stream.
  if (static_cast<long>(n) > MSHBytesLeft(stream) / 2) return refuse("vertex count beyond the file", n);
  if (allocate) {
    Release();
    faceCount = 0;  // no face array until the face count is read
    AllocateVertices(n);
    // The limit is the allocation's; a section read into arrays already there is checked against them.
    if (n >= MESH_MAX_VERTICES) {
      quitOnError("Zbyt duzo vertexow w obiekcie\n");
      return false;
    }
  } else if (*vertexBase < 0 || *vertexBase + n > vertexCount) {
    return refuse("vertices beyond the mesh's arrays", *vertexBase + n);
  }
  for (int i = 0; i < n; ++i) {
    MshVertexRecord rec{0, 0, 0, 0, 0};
    MSHReadVertex(stream, &rec);
    Vertex& v = vertices[*vertexBase + i];
    v.x = rec.x;
    v.y = rec.y;
    // Z is negated unless keepZ is set. V is flipped, so a stored v of 0.25 becomes 0.75.
    v.z = keepZ ? rec.z : -rec.z;
    v.u = rec.u;
    v.v = 1.0f - rec.v;
    v.common = 0;
  }
  // A failed vertex read forces m to -1, so the face count is refused without being read.
  int m = MSHFailed() ? -1 : MSHReadFaceCount(stream);
  if (MSHFailed() || m < 0 || m > MESH_MAX_FACES || static_cast<long>(m) > MSHBytesLeft(stream) / 2 ||
      (!allocate && (*faceBase < 0 || *faceBase + m > faceCount))) {
    // Allocate(0, 0) releases the arrays and leaves empty ones, so the mesh keeps no half-read
    // section.
    if (allocate) Allocate(0, 0);
    return refuse("bad face count", m);
  }
  if (allocate) AllocateFaces(m);
  Face* out = faces + *faceBase;
  for (int j = 0; j < m; ++j) {
    MshFaceRecord rec{};
    // Presetting an empty name gives the record a valid string even when the reader does not fill
    // it.
    rec.materialName = "";
    MSHReadFace(stream, &rec);
    if (MSHFailed()) {
      if (allocate) Allocate(0, 0);
      return refuse("face cut short or bad material index", j);
    }
    Face& f = out[j];
    f = Face{};
    f.a = rec.a;
    f.b = rec.b;
    f.c = rec.c;
    // Indices are checked against this section's own vertex count before the base is added. With n
    // = 3, index 3 is refused even if the mesh's array is larger.
    if (rec.indexTooLarge || !faceIndicesValid(f, n)) {
      if (allocate) Allocate(0, 0);
      return refuse("vertex index outside the section", j);
    }
    f.a += *vertexBase;
    f.b += *vertexBase;
    f.c += *vertexBase;
    const char* material = rec.materialName ? rec.materialName : "";
    // Only the first face's material is searched for KEYBLACK.
    if (j == 0 && std::strstr(material, "KEYBLACK")) colourKey = 1;
    // A face with an empty material name keeps texture 0 from Face{}.
    if (material[0]) {
      int row = findMaterialRow(material);
      if (row < 0) {
        quitOnError("Texture not found: '%s'\n", material);
        if (allocate) Allocate(0, 0);
        return false;
      }
      f.texture = static_cast<uint16_t>(gMaterialTable[row].texture);
    }
  }
  // Only this section's faces are sorted. stable_sort keeps file order among faces with equal
  // textures.
  std::stable_sort(out, out + m, [](const Face& a, const Face& b) { return compareFacesByTexture(&a, &b) < 0; });
  *vertexBase += n;
  *faceBase += m;
  return true;
}

int MeshObject::Load(VfsFile& stream) {
  // One section is read into fresh arrays at base 0, with Z negated. Bounds and normals are then
  // computed from it.
  int vb = 0, fb = 0;
  if (!ReadMesh(&vb, &fb, stream, true, false)) return 0;
  UpdateBounds();
  calcFaceNormals(*this);
  return 1;
}

void MeshObject::ExtendBounds(float* x0, float* y0, float* z0, float* x1, float* y1, float* z1) const {
  for (int i = 0; i < vertexCount; ++i) {
    const Vertex& v = vertices[i];
    *x0 = std::min(*x0, v.x);
    *y0 = std::min(*y0, v.y);
    *z0 = std::min(*z0, v.z);
    *x1 = std::max(*x1, v.x);
    *y1 = std::max(*y1, v.y);
    *z1 = std::max(*z1, v.z);
  }
}

void MeshObject::UpdateBounds() {
  // The bounds start inverted so the first vertex sets them. With no vertices they stay inverted,
  // the centre is 0 and the radius stays -1.
  minX = minY = minZ = 1e7f;
  maxX = maxY = maxZ = -1e7f;
  ExtendBounds(&minX, &minY, &minZ, &maxX, &maxY, &maxZ);
  cx = (minX + maxX) * 0.5f;
  cy = (minY + maxY) * 0.5f;
  cz = (minZ + maxZ) * 0.5f;
  // The centre is rounded, then divided by 200, truncating toward zero. For example, cx 450.6
  // gives 451 / 200 = 2, and cx -250 gives -1.
  cellX = static_cast<int32_t>(std::lrint(cx)) / 200;
  cellY = static_cast<int32_t>(std::lrint(cy)) / 200;
  radius = -1.0f;
  // The radius is the largest distance from the box centre to any vertex.
  for (int i = 0; i < vertexCount; ++i) {
    const Vertex& v = vertices[i];
    float dx = v.x - cx, dy = v.y - cy, dz = v.z - cz;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > radius) radius = d;
  }
}

void MeshObject::Update() {
  UpdateBounds();
  calcFaceNormals(*this);
}

bool calcFaceNormals(MeshObject& mesh) {
  // Vertex normals are sums rebuilt from zero on each call.
  for (int i = 0; i < mesh.vertexCount; ++i) mesh.normals[i] = Vector3D{0, 0, 0, 0};
  for (int j = 0; j < mesh.faceCount; ++j) {
    Face& f = mesh.faces[j];
    if (!faceIndicesValid(f, mesh.vertexCount)) continue;
    const Vertex& p0 = mesh.vertices[f.a];
    const Vertex& p1 = mesh.vertices[f.b];
    const Vertex& p2 = mesh.vertices[f.c];
    float e1x = p1.x - p0.x, e1y = p1.y - p0.y, e1z = p1.z - p0.z;
    float e2x = p2.x - p0.x, e2y = p2.y - p0.y, e2z = p2.z - p0.z;
    // The normal is (p2 - p0) × (p1 - p0), which fixes which winding faces outward.
    float nx = e1z * e2y - e1y * e2z;
    float ny = e1x * e2z - e1z * e2x;
    float nz = e1y * e2x - e1x * e2y;
    // The raw cross product is stored first. A degenerate face (length ≤ 1e-5) keeps this
    // near-zero normal and adds nothing to its vertices.
    f.nx = nx;
    f.ny = ny;
    f.nz = nz;
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 1e-5f) {
      f.nx = nx / len;
      f.ny = ny / len;
      f.nz = nz / len;
      // Each face adds its unit normal, so large and small faces weigh the same in a vertex's sum.
      for (int32_t idx : {f.a, f.b, f.c}) {
        mesh.normals[idx].x += f.nx;
        mesh.normals[idx].y += f.ny;
        mesh.normals[idx].z += f.nz;
      }
    }
  }
  for (int i = 0; i < mesh.vertexCount; ++i) {
    Vector3D& n = mesh.normals[i];
    float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A vertex that no face uses (or whose faces cancel out) has no direction.
    if (!(len > 0.0f)) {
      quitOnError("calcFaceNormals\n");
      mesh.vertices[i].dir = 0;
      return false;
    }
    float k = 1.0f / len;
    n.x *= k;
    n.y *= k;
    n.z *= k;
    // dir is the axis of the largest component, checked in the order +x, -x, +y, -y, +z, -z, so
    // ties go to the earlier one. For example, (0.6, -0.8, 0) gives m = 0.8 and dir 3.
    float m = std::max(std::fabs(n.x), std::max(std::fabs(n.y), std::fabs(n.z)));
    uint8_t dir;
    if (n.x == m) dir = 0;
    else if (-n.x == m) dir = 1;
    else if (n.y == m) dir = 2;
    else if (-n.y == m) dir = 3;
    else if (n.z == m) dir = 4;
    else if (-n.z == m) dir = 5;
    else {
      quitOnError("calcFaceNormals\n");
      mesh.vertices[i].dir = 0;
      return false;
    }
    mesh.vertices[i].dir = dir;
  }
  return true;
}

// Runs once per mesh, guarded by mapped. The first pass compares every pair of faces and logs
// pairs with different textures that share a vertex, since a vertex holds only one tu, tv pair.
void MeshObject::MapTextures() {
  if (mapped) return;
  for (int i = 0; i < faceCount; ++i)
    for (int j = i + 1; j < faceCount; ++j) {
      const Face& f = faces[i];
      const Face& g = faces[j];
      if (f.texture == g.texture) continue;
      bool shared = false;
      for (int32_t p : {f.a, f.b, f.c})
        if (p == g.a || p == g.b || p == g.c) shared = true;
      if (shared)
        debugLog("Zle mappingi - %d,%d,%d(%d) - %d,%d,%d(%d)\n", f.a, f.b, f.c, f.texture, g.a, g.b, g.c, g.texture);
    }
  float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
  for (int i = 0; i < vertexCount; ++i) {
    Vertex& v = vertices[i];
    // oow is reused as a mark. A vertex shared by several faces is mapped by the first of them in
    // array order.
    v.oow = -1.0f;  // mapping stamp: not mapped
    // U is rounded to hundredths with a downward bias. For example, 0.123 gives nearbyint(11.8) =
    // 12, so 0.12.
    v.u = static_cast<float>(std::nearbyint(v.u * 100.0f - 0.5f) * 0.01);
    minU = std::min(minU, v.u);
    maxU = std::max(maxU, v.u);
    minV = std::min(minV, v.v);
    maxV = std::max(maxV, v.v);
  }
  // Under the default rounding mode, nearbyint(x - 0.4999999999) acts as floor. For example, 1.3
  // and 1.0 both give 1.
  double iu0 = std::nearbyint(minU - 0.4999999999), iu1 = std::nearbyint(maxU - 0.4999999999);
  double iv0 = std::nearbyint(minV - 0.4999999999), iv1 = std::nearbyint(maxV - 0.4999999999);
  float offU = 0.0f, offV = 0.0f;
  // When all u lie within one integer span and all v within one, that span's start is subtracted.
  // A mesh with u from 3.2 to 3.8 then maps as 0.2 to 0.8. Otherwise nothing is shifted.
  if (iu0 == iu1 && iv0 == iv1) {
    offU = static_cast<float>(iu0);
    offV = static_cast<float>(iv0);
  }
  for (int j = 0; j < faceCount; ++j) {
    const Face& f = faces[j];
    if (!faceIndicesValid(f, vertexCount)) continue;
    int slot = textureSlotOf(f.texture, 0);
    // A texture without a valid slot falls back to slot 0's scale and bias.
    if (slot < 0 || slot >= 512) slot = 0;
    const float* tc = gTextureScale[slot];  // u scale, v scale, u bias, v bias
    for (int32_t idx : {f.a, f.b, f.c}) {
      Vertex& v = vertices[idx];
      if (v.oow >= 0.0f) continue;
      // For example, u scale 256, u 0.25 and bias 0 give tu 64.
      v.tu = static_cast<int16_t>(std::lrint(tc[0] * (v.u - offU) + tc[2]));
      v.tv = static_cast<int16_t>(std::lrint(tc[1] * (v.v - offV) + tc[3]));
      v.oow = 1.0f;
    }
  }
  mapped = 1;
}

// Bounds and normals are left as they were; Update recomputes them.
void MeshObject::Translate(float dx, float dy, float dz) {
  for (int i = 0; i < vertexCount; ++i) {
    vertices[i].x += dx;
    vertices[i].y += dy;
    vertices[i].z += dz;
  }
}

void MeshObject::Scale(float sx, float sy, float sz) {
  for (int i = 0; i < vertexCount; ++i) {
    vertices[i].x *= sx;
    vertices[i].y *= sy;
    vertices[i].z *= sz;
  }
}

void MeshObject::Rotate(int angle) {
  // The angle indexes 256-entry tables, masked so 260 acts as 4. Vertices turn about the z axis,
  // and z is kept.
  float c = gCosTable[angle & 255], s = gSinTable[angle & 255];
  for (int i = 0; i < vertexCount; ++i) {
    Vertex& v = vertices[i];
    float x = v.x, y = v.y;
    v.x = x * c - y * s;
    v.y = y * c + x * s;
  }
}

// One block holds the vertices, normals, commonIndices, texels and faces. faceBlock stays null, so
// Release frees only vertexBlock. next, prev, mapped, pairsRegistered and ownerTag keep their
// defaults.
MeshObject* MeshObject::Clone() const {
  // The mesh object comes from the engine allocator and is constructed in place.
  void* block = allocMemory(sizeof(MeshObject), "..\\asc", __LINE__);
  MeshObject* m = new (block) MeshObject();
  m->faceCount = faceCount;
  m->vertexCount = vertexCount;
  m->colourKey = colourKey;
  m->outcode = outcode;
  m->minX = minX, m->maxX = maxX, m->minY = minY, m->maxY = maxY, m->minZ = minZ, m->maxZ = maxZ;
  m->cx = cx, m->cy = cy, m->cz = cz, m->radius = radius;
  m->cellX = cellX, m->cellY = cellY;
  size_t n = static_cast<size_t>(vertexCount);
  size_t bytes = n * (sizeof(Vertex) + sizeof(Vector3D) + sizeof(int32_t) + 2 * sizeof(float)) +
                 static_cast<size_t>(faceCount) * sizeof(Face);
  uint8_t* p = static_cast<uint8_t*>(alignedBlock(bytes, &m->vertexBlock, "..\\asc"));
  m->vertices = reinterpret_cast<Vertex*>(p);
  p += n * sizeof(Vertex);
  m->normals = reinterpret_cast<Vector3D*>(p);
  p += n * sizeof(Vector3D);
  m->commonIndices = reinterpret_cast<int32_t*>(p);
  p += n * sizeof(int32_t);
  m->texels = reinterpret_cast<float*>(p);
  p += n * 2 * sizeof(float);
  // The faces follow the 92 bytes per vertex at once; a Face needs only its int32 alignment.
  m->faces = reinterpret_cast<Face*>(p);
  // Common indices and texture pairs start zeroed rather than copied.
  std::memset(m->commonIndices, 0, n * sizeof(int32_t));
  std::memset(m->texels, 0, n * 2 * sizeof(float));
  if (n) {
    std::memcpy(static_cast<void*>(m->vertices), vertices, n * sizeof(Vertex));
    std::memcpy(m->normals, normals, n * sizeof(Vector3D));
  }
  if (faceCount) std::memcpy(static_cast<void*>(m->faces), faces, static_cast<size_t>(faceCount) * sizeof(Face));
  m->userWord = userWord;
  return m;
}

void checkTextureMappings() {
  // Walks the background mesh list through next and maps each mesh's textures.
  for (MeshObject* m = gBackgroundMeshes; m; m = m->next) m->MapTextures();
  debugLog("Texture mappings ok\n");
}
