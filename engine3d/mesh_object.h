// MeshObject: a static mesh with its vertex, normal and face arrays, bounds and texture mapping.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"

class VfsFile;

// The most vertices one mesh section may hold; more is refused at load.
constexpr int MESH_MAX_VERTICES = 4096;
// Face indices of a face list below 0x8000 name the caller's faces, so a mesh holds fewer faces.
constexpr int MESH_MAX_FACES = 0x7FFF;

class MeshObject {
 public:
  MeshObject();
  virtual ~MeshObject();
  MeshObject(const MeshObject&) = delete;
  MeshObject& operator=(const MeshObject&) = delete;

  // Reads the next mesh section's contents (after MSHNextSection returned MSH_MESH). Returns 1, or 0
  // when the section was refused (the reason is logged and reported through quitOnError).
  int Load(VfsFile& stream);
  bool ReadMesh(int* vertexBase, int* faceBase, VfsFile& stream, bool allocate, bool keepZ);
  void MapTextures();
  void ExtendBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ) const;
  void UpdateBounds();
  void Update();
  void Translate(float dx, float dy, float dz);
  void Scale(float sx, float sy, float sz);
  void Rotate(int angle);
  MeshObject* Clone() const;
  // Makes empty arrays for n vertices and m faces (32-byte aligned, zeroed), releasing what the mesh
  // held; used by code that builds meshes itself and by the animated-model loader. `source` is the
  // allocator's source name for the two blocks (the animated-model loader takes them under its own).
  void Allocate(int n, int m, const char* source = "..\\asc");
  // The loader's two steps of it: the vertex block once the vertex count is read, the face block once
  // the face count is (neither releases what the mesh held).
  void AllocateVertices(int n, const char* source = "..\\asc");
  void AllocateFaces(int m, const char* source = "..\\asc");

  // Drawing and static lighting (engine3d/mesh_draw.cpp, engine3d/static_light.cpp).
  void Draw();
  void DrawPass(int pass);
  void CalcLighting(float multiplier);
  void RegisterCommonVertices();
  void FetchCommonColours();

  MeshObject* next = nullptr;
  MeshObject* prev = nullptr;
  int32_t outcode = 0;
  int32_t faceCount = 0;
  int32_t vertexCount = 0;
  uint8_t colourKey = 0;
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  float cx = 0, cy = 0, cz = 0, radius = 0;
  int32_t cellX = 0, cellY = 0;
  Vertex* vertices = nullptr;
  void* vertexBlock = nullptr;
  int32_t* commonIndices = nullptr;
  float* texels = nullptr;  // per vertex its texture-coordinate pair, in the renderer's unit
  Face* faces = nullptr;
  void* faceBlock = nullptr;
  Vector3D* normals = nullptr;
  int32_t userWord = 0;
  int32_t ownerTag = -1;
  int32_t spareWords[2] = {0, 0};
  uint8_t mapped = 0;
  uint8_t pairsRegistered = 0;  // texels hold the pairs (set when the common vertices are registered)

 private:
  void Release();
};

// Face and vertex normals and each vertex's dominant direction. A vertex without a direction (no face
// uses it) is fatal ("calcFaceNormals"); false then, after the fatal report, so a loader can stop at once.
bool calcFaceNormals(MeshObject& mesh);
// True when the face's vertex indices all lie within the mesh's vertex count.
bool faceIndicesValid(const Face& face, int vertexCount);

// Common vertices: entries of the common-vertex table and the vertex that stands for each.
constexpr int COMMON_VERTEX_MAX = 32768;
struct CommonVertex {
  float x, y, z;
  uint8_t dir;  // 0xFF: not yet filled
  uint8_t r, g, b;
};
static_assert(sizeof(CommonVertex) == 16, "common vertex entry is 16 bytes");
extern CommonVertex* gCommonVertices;
extern int32_t gCommonVertexCount;
extern int32_t gPreprocessedVertexCount;
// The vertex that stands for each common-vertex entry (what Vertex::common names).
extern Vertex* gCommonVertexOwners[COMMON_VERTEX_MAX];

// The shared normal of each common-vertex entry: the sum of the face normals at every vertex that the
// entry stands for, filled by the preprocessing and by the obstacles' normal passes.
extern Vector3D gSharedNormals[COMMON_VERTEX_MAX];
// The shared normal a vertex adds to (its common-vertex entry's), null for a vertex without an entry.
inline Vector3D* sharedNormalOf(const Vertex& v) {
  return v.commonIndex >= 0 && v.commonIndex < gCommonVertexCount ? &gSharedNormals[v.commonIndex] : nullptr;
}

// Forgets the vertices of an array about to be freed as the stand-ins of their entries, so that the
// vertices of other meshes merged with them fall back to their own data instead of reading freed memory.
void dropCommonVertexOwners(const Vertex* vertices, int count);

inline Vertex* commonVertexOf(const Vertex& v) {
  if (v.common <= 0 || v.common > COMMON_VERTEX_MAX) return nullptr;
  return gCommonVertexOwners[v.common - 1];
}

// Whether v is the vertex that stands for its common-vertex entry (the one its group's members link to).
inline bool standsForCommonVertex(const Vertex& v) {
  const int32_t k = v.commonIndex;
  return v.common == 0 && k >= 0 && k < COMMON_VERTEX_MAX && gCommonVertexOwners[k] == &v;
}
