// Animat record, registry and the multi-part mesh loader; matrix inversion; the .msa file check.
#include "engine3d/animat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_stream.h"
#include "platform/platform.h"

// The factor applied to every coordinate LoadMesh reads. newAnimatInBlock sets it, and
// resetAnimatsForTests puts it back to 3.
float gLoadScale = 3.0f;
// The highest registry entry ever taken, plus one. Entries below it can be null after their model
// was destroyed, and freeRegistryEntry hands those out again.
int32_t gAnimatCount = 0;
Animat* gAnimatRegistry[MAX_ANIMATED_OBJECTS];
// Raised each time an entry is taken, so an AnimatRef made for an earlier occupant of the same
// entry no longer counts as alive.
uint32_t gAnimatEntrySerial[MAX_ANIMATED_OBJECTS];
namespace {
// When each entry's model was made (a count of creations): entries are taken again, so the entry order
// is not the creation order.
uint64_t gAnimatCreations = 0;
uint64_t gAnimatCreatedAt[MAX_ANIMATED_OBJECTS];
}  // namespace
// The largest part, vertex and face counts of any mesh read, updated before the limits are
// checked, so a refused mesh is counted too.
int maxAnimatParts = 0, maxAnimatVertices = 0, maxAnimatFaces = 0;

namespace {
// Allocates 32 spare bytes and rounds the address up to a multiple of 32 (a raw 0x1004 becomes
// 0x1020). *raw receives the block that must be freed; only the requested bytes are zeroed.
void* alignedAlloc(size_t bytes, void** raw) {
  *raw = allocMemory(bytes + 32, "..\\animat", __LINE__);
  uintptr_t p = (reinterpret_cast<uintptr_t>(*raw) + 31) & ~static_cast<uintptr_t>(31);
  std::memset(reinterpret_cast<void*>(p), 0, bytes);
  return reinterpret_cast<void*>(p);
}
// Zeroed storage for count objects; no constructors run.
template <typename T>
T* plainAlloc(size_t count) {
  size_t bytes = count * sizeof(T);
  void* p = allocMemory(bytes, "..\\animat", __LINE__);
  std::memset(p, 0, bytes);
  return static_cast<T*>(p);
}
// Nulls the pointer after freeing it, so a second release finds null and does nothing.
template <typename T>
void release(T*& p) {
  if (p) freeMemory(p);
  p = nullptr;
}
void releaseBlock(void*& p) {
  if (p) freeMemory(p);
  p = nullptr;
}
}  // namespace

// Gauss-Jordan elimination on a row-major 3x3. b starts as the identity and undergoes the same row
// swaps, scalings and subtractions as a, so it ends as the inverse.
bool invertMatrix3x3(float result[9], const float* in) {
  float a[9], b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(a, in, sizeof(a));
  for (int c = 0; c < 3; ++c) {
    int r = -1;
    // The first row at or below c whose entry exceeds 0.001 is the pivot; only if none does is the
    // 1e-7 threshold tried. A larger entry further down is not preferred.
    for (int k = c; k < 3 && r < 0; ++k)
      if (std::fabs(a[k * 3 + c]) > 0.001f) r = k;
    for (int k = c; k < 3 && r < 0; ++k)
      if (std::fabs(a[k * 3 + c]) > 0.0000001f) r = k;
    if (r < 0) {
      quitOnError("Cannot invert matrix\n");
      // The identity (entries 0, 4 and 8 are 1) for the case where quitOnError returns.
      for (int i = 0; i < 9; ++i) result[i] = (i % 4 == 0) ? 1.0f : 0.0f;
      return false;
    }
    for (int j = 0; j < 3; ++j) {
      std::swap(a[c * 3 + j], a[r * 3 + j]);
      std::swap(b[c * 3 + j], b[r * 3 + j]);
    }
    float p = a[c * 3 + c];
    for (int j = 0; j < 3; ++j) {
      a[c * 3 + j] /= p;
      b[c * 3 + j] /= p;
    }
    for (int k = 0; k < 3; ++k) {
      if (k == c) continue;
      float f = a[k * 3 + c];
      for (int j = 0; j < 3; ++j) {
        a[k * 3 + j] -= f * a[c * 3 + j];
        b[k * 3 + j] -= f * b[c * 3 + j];
      }
    }
  }
  std::memcpy(result, b, sizeof(b));
  return true;
}

// The whole file goes into a buffer the caller frees. A missing file gives null with *tooLarge
// false; a size past MSA_MAX_FILE_SIZE gives null with it true. VfsCache::LoadFile keeps a small
// pack entry in memory while it is read.
uint8_t* readAnimationFile(const char* path, size_t* size, bool* tooLarge) {
  *size = 0;
  if (tooLarge) *tooLarge = false;
  VfsFile f;
  if (!f.Open(path, "rb")) return nullptr;
  VfsCache::LoadFile(&f);
  long n = f.Size();
  if (n > MSA_MAX_FILE_SIZE) {
    if (tooLarge) *tooLarge = true;
    return nullptr;
  }
  if (n < 0) return nullptr;
  // One extra byte, so even an empty file gets a buffer to return.
  uint8_t* data = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(n) + 1, "..\\animat", __LINE__));
  if (n > 0 && !f.ReadExact(data, static_cast<int>(n))) {
    freeMemory(data);
    return nullptr;
  }
  *size = static_cast<size_t>(n);
  return data;
}

namespace {
// Little-endian, whatever the host's byte order.
int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
float leF(const uint8_t* p) {
  int32_t bits = le32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
}  // namespace

// A record starts with a 2-byte little-endian signed name index, then nine matrix floats from byte
// 2 and three translation floats from byte 38.
void readMsaRecord(const uint8_t* r, int16_t* nameIndex, float m[9], float t[3]) {
  *nameIndex = static_cast<int16_t>(r[0] | (r[1] << 8));
  for (int i = 0; i < 9; ++i) m[i] = leF(r + 2 + 4 * i);
  for (int i = 0; i < 3; ++i) t[i] = leF(r + 38 + 4 * i);
}

// Layout: a 12-byte header with the frame count at byte 4 and the name count at byte 8, then each
// name as a length byte plus its characters, then frames times names records. out->records points
// into data, so data must outlive out; names needs room for the name count.
bool parseMsa(const uint8_t* data, size_t size, MsaFile* out, char (*names)[MSA_NAME_FIELD], char* error,
              size_t errorSize) {
  *out = MsaFile{};
  out->names = names;
  size_t at = 0;
  if (size < 12) {
    std::snprintf(error, errorSize, "file of %zu bytes is shorter than its header", size);
    return false;
  }
  int32_t frames = le32(data + 4), count = le32(data + 8);
  at = 12;
  if (frames <= 0) {
    std::snprintf(error, errorSize, "animation with %d frames", frames);
    return false;
  }
  if (count <= 0 || count > MSA_MAX_NAMES) {
    std::snprintf(error, errorSize, "part-name count %d outside 1..%d", count, MSA_MAX_NAMES);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (at >= size) {
      std::snprintf(error, errorSize, "name %d cut short", i);
      return false;
    }
    size_t len = data[at++];
    if (len >= MSA_NAME_FIELD) {
      std::snprintf(error, errorSize, "name %d of %zu characters is longer than %d", i, len, MSA_NAME_FIELD - 1);
      return false;
    }
    // Compared against the bytes left rather than with at + len, which cannot overflow here.
    if (len > size - at) {
      std::snprintf(error, errorSize, "name %d cut short", i);
      return false;
    }
    std::memcpy(names[i], data + at, len);
    names[i][len] = 0;
    at += len;
  }
  size_t left = size - at;
  // Computed in 64 bits, not int, so a large frame count times the name count does not wrap.
  uint64_t need = static_cast<uint64_t>(frames) * static_cast<uint64_t>(count) * MSA_RECORD_BYTES;
  // Bytes after the records are not read.
  if (need > left) {
    std::snprintf(error, errorSize, "%d frames of %d records need %llu bytes, the file holds %zu", frames, count,
                  static_cast<unsigned long long>(need), left);
    return false;
  }
  const uint8_t* rec = data + at;
  // Every record's name index is checked here, so readers of the records need not check it.
  for (uint64_t k = 0; k < static_cast<uint64_t>(frames) * static_cast<uint64_t>(count); ++k) {
    int idx = static_cast<int16_t>(rec[k * MSA_RECORD_BYTES] | (rec[k * MSA_RECORD_BYTES + 1] << 8));
    if (idx < 0 || idx >= count) {
      std::snprintf(error, errorSize, "record %llu names part %d of %d", static_cast<unsigned long long>(k), idx,
                    count);
      return false;
    }
  }
  out->frameCount = frames;
  out->nameCount = count;
  out->records = rec;
  return true;
}

namespace {
// The first entry no live model holds: below the high-water mark first, then the next new one; -1 when
// all 512 hold a live model.
int freeRegistryEntry() {
  for (int i = 0; i < gAnimatCount; ++i)
    if (!gAnimatRegistry[i]) return i;
  return gAnimatCount < MAX_ANIMATED_OBJECTS ? gAnimatCount : -1;
}
}  // namespace

Animat::Animat() {
  const int entry = freeRegistryEntry();
  if (entry < 0) {
    quitOnError("MAX_ANIMATED_OBJECTS - za malo\n");
    return;
  }
  registryIndex = entry;
  gAnimatRegistry[entry] = this;
  // The serial changes for each new occupant, so references to the previous one stop being alive.
  ++gAnimatEntrySerial[entry];
  gAnimatCreatedAt[entry] = ++gAnimatCreations;
  // Only an entry taken at the high-water mark raises the count; a reused lower entry leaves it as
  // it is.
  if (entry == gAnimatCount) ++gAnimatCount;
}

// Records the entry and its serial at this moment; a null model gives index -1 and serial 0.
void AnimatRef::Hold(Animat* a) {
  model = a;
  index = a ? a->registryIndex : -1;
  serial = index >= 0 && index < MAX_ANIMATED_OBJECTS ? gAnimatEntrySerial[index] : 0;
}

// Both the pointer and the serial must match: a new model placed at the same address in the same
// entry still differs by serial.
bool AnimatRef::Alive() const {
  return model && index >= 0 && index < MAX_ANIMATED_OBJECTS && gAnimatRegistry[index] == model &&
         gAnimatEntrySerial[index] == serial;
}

// Destroys only a model that is still alive and then empties the reference, so a reference that
// outlived its model frees nothing.
void AnimatRef::Release() {
  if (Alive()) destroyAnimat(model);
  *this = AnimatRef{};
}

void Animat::ReleaseSlot(int slot) {
  release(frameBounds[slot]);
  // These three pointers are only cleared, never freed on their own; frameBounds is the block that
  // gets released.
  frameMaxX[slot] = frameMinX[slot] = frameLowZ[slot] = nullptr;
  release(partFrames[slot]);
  frameCount[slot] = 0;
}

// The mesh was placement-constructed in allocMemory storage, so its destructor is called by hand
// before the free. The registry entry is cleared only while it still points here, since
// removeAllAnimats nulls it first.
Animat::~Animat() {
  for (int s = 0; s < ANIMAT_SLOTS; ++s) release(frameBounds[s]);
  releaseBlock(faceRecordBlock);
  faceRecords = nullptr;
  release(partPivots);
  release(uniqueNormals);
  release(normalEnds);
  release(normalVisible);
  for (int s = 0; s < ANIMAT_SLOTS; ++s) release(partFrames[s]);
  if (mesh) {
    mesh->~MeshObject();
    freeMemory(mesh);
    mesh = nullptr;
  }
  releaseBlock(restFaceNormalBlock);
  releaseBlock(restPositionBlock);
  release(vertexNormals);
  release(localPositions);
  release(commonOf);
  if (registryIndex >= 0 && registryIndex < MAX_ANIMATED_OBJECTS && gAnimatRegistry[registryIndex] == this)
    gAnimatRegistry[registryIndex] = nullptr;
}

// ownBlock is read before the destructor runs because the object lives inside that block; a model
// without one is only destructed.
void destroyAnimat(Animat* a) {
  if (!a) return;
  void* block = a->ownBlock;
  a->~Animat();
  if (block) freeMemory(block);
}

// Sets gLoadScale before construction, so the new model's LoadMesh uses it. The model is placed at
// a 32-byte boundary inside an oversized block.
Animat* newAnimatInBlock(float loadScale) {
  gLoadScale = loadScale;
  void* block = allocMemory(sizeof(Animat) + 32, "..\\animat", __LINE__);
  uintptr_t p = (reinterpret_cast<uintptr_t>(block) + 31) & ~static_cast<uintptr_t>(31);
  Animat* a = new (reinterpret_cast<void*>(p)) Animat();
  a->ownBlock = block;
  return a;
}

Animat* createAnimat(const char* meshPath, const char* vuePath, float loadScale, int restFrame) {
  Animat* a = newAnimatInBlock(loadScale);
  if (a->registryIndex < 0) {
    // The constructor found the registry full; its fatal error returns only in tests.
    destroyAnimat(a);
    return nullptr;
  }
  // The reference lets the failure path destroy the model only if nothing else already has.
  AnimatRef made;
  made.Hold(a);
  if (!a->LoadMesh(meshPath) || !a->LoadAnimation(0, vuePath, restFrame)) {
    // A fatal error's exit path may already have destroyed every model (it returns only in tests).
    made.Release();
    return nullptr;
  }
  return a;
}

void removeAllAnimats() {
  debugLog("Removing animated objects\n");
  // Newest first, as an append-only table destroyed from its last entry would: a model made later (a
  // shop preview, an obstacle's door) goes before the ones that were there when it was made.
  int order[MAX_ANIMATED_OBJECTS];
  int n = 0;
  for (int i = 0; i < gAnimatCount && i < MAX_ANIMATED_OBJECTS; ++i)
    if (gAnimatRegistry[i]) order[n++] = i;
  // Sorted by creation stamp, newest first.
  std::sort(order, order + n, [](int a, int b) { return gAnimatCreatedAt[a] > gAnimatCreatedAt[b]; });
  for (int k = 0; k < n; ++k) {
    Animat* a = gAnimatRegistry[order[k]];
    // The entry is cleared before destruction, so the destructor finds it already free.
    gAnimatRegistry[order[k]] = nullptr;
    if (a) destroyAnimat(a);
  }
  debugLog("ok\n");
}

// Destroys from the last entry down, then resets the high-water mark, the maxima and the load
// scale.
void resetAnimatsForTests() {
  for (int i = gAnimatCount - 1; i >= 0; --i) {
    Animat* a = gAnimatRegistry[i];
    gAnimatRegistry[i] = nullptr;
    if (a) destroyAnimat(a);
  }
  gAnimatCount = 0;
  maxAnimatParts = maxAnimatVertices = maxAnimatFaces = 0;
  gLoadScale = 3.0f;
}

namespace {
// The stream, open for the duration of one pass; MSHEnd runs on every way out.
struct StreamPass {
  VfsFile file;
  bool begun = false;
  // MSHBegin runs only after a successful open, so the destructor ends only a stream that was
  // begun.
  bool open(const char* path) {
    if (!file.Open(path, "rb")) {
      vfsOpenFailed();
      return false;
    }
    MSHBegin(file);
    begun = true;
    return true;
  }
  ~StreamPass() {
    if (begun) MSHEnd(file);
  }
};

// Returns false so callers can return its result directly when quitOnError comes back.
bool refuseModel(const char* path, const char* why, int value) {
  quitOnError("Bad animated model %s: %s (%d)\n", path, MSHFailureOr(why), value);
  return false;
}
}  // namespace

// Pass one walks the MSH_MESH sections to count parts, vertices and faces. The buffers are then
// sized from those totals. Pass two reads each part's mesh, matrix and translation and moves its
// vertices into part-local coordinates. Normals, texture mapping and welding of close vertices
// follow.
bool Animat::LoadMesh(const char* path) {
  debugLog("%d: Loading animated object mesh from '%s'\n", static_cast<int>(platTicks()), path);
  int V = 0, F = 0, P = 0;
  {
    StreamPass pass;
    if (!pass.open(path)) return false;
    char name[MSH_SECTION_NAME];
    int code;
    while ((code = MSHNextSection(pass.file, name)) != MSH_END) {
      if (MSHFailed()) break;
      if (code != MSH_MESH) continue;
      if (P >= MAX_OBJECT_PARTS) {
        quitOnError("MAX_OBJECT_PARTS - za malo\n");
        return false;
      }
      // The name must fit in ANIMAT_PART_NAME together with its terminator.
      if (std::strlen(name) >= ANIMAT_PART_NAME)
        return refuseModel(path, "part name longer than 15 characters", static_cast<int>(std::strlen(name)));
      std::memcpy(partNames[P], name, std::strlen(name) + 1);
      int n = MSHReadVertexCount(pass.file);
      if (MSHFailed() || n < 0) return refuseModel(path, "bad vertex count", n);
      MshVertexRecord drop;
      // The vertices are read into a scratch record and discarded: only the count matters in this
      // pass.
      for (int i = 0; i < n && !MSHFailed(); ++i) MSHReadVertex(pass.file, &drop);
      int m = MSHFailed() ? -1 : MSHReadFaceCount(pass.file);
      if (MSHFailed() || m < 0) return refuseModel(path, "bad face count", m);
      // The whole file is counted before its totals are judged; a total past the int range (only a face
      // count can claim more than the file holds) stays at the range's end.
      vertexStarts[P] = V;
      faceStarts[P] = F;
      ++P;
      V = n > INT32_MAX - V ? INT32_MAX : V + n;
      F = m > INT32_MAX - F ? INT32_MAX : F + m;
    }
    if (MSHFailed()) return refuseModel(path, "stream cut short or malformed", P);
  }
  if (P > maxAnimatParts) maxAnimatParts = P;
  if (V > maxAnimatVertices) maxAnimatVertices = V;
  if (F > maxAnimatFaces) maxAnimatFaces = F;
  if (V > MAX_OBJECT_VERTICES) {
    quitOnError("MAX_OBJECT_VERTICES - za malo");
    return false;
  }
  if (F > MAX_OBJECT_FACES) {
    quitOnError("MAX_OBJECT_FACES - za malo");
    return false;
  }
  // The entry past the last part holds the totals, so vertexStarts[p + 1] ends every part p,
  // including the last.
  vertexStarts[P] = V;
  faceStarts[P] = F;
  debugLog("%s = %d\n", "vertex_count", V);
  debugLog("%s = %d\n", "face_count", F);

  localPositions = plainAlloc<Point3D>(V);
  vertexNormals = plainAlloc<Vector3D>(V);
  restPositions = static_cast<Point3D*>(alignedAlloc(sizeof(Point3D) * V, &restPositionBlock));
  restFaceNormals = static_cast<Vector3D*>(alignedAlloc(sizeof(Vector3D) * F, &restFaceNormalBlock));
  void* mb = allocMemory(sizeof(MeshObject), "..\\animat", __LINE__);
  mesh = new (mb) MeshObject();
  mesh->Allocate(V, F, "..\\animat");
  if (reinterpret_cast<uintptr_t>(mesh->vertices) & 31)
    debugLog("Vertex alignment error (%d)\n", static_cast<int>(reinterpret_cast<uintptr_t>(mesh->vertices) & 31));
  if (reinterpret_cast<uintptr_t>(mesh->faces) & 31)
    debugLog("Face alignment error (%d)\n", static_cast<int>(reinterpret_cast<uintptr_t>(mesh->faces) & 31));
  faceRecords = static_cast<AnimatFace*>(alignedAlloc(sizeof(AnimatFace) * F, &faceRecordBlock));
  partPivots = plainAlloc<Vector3D>(P);
  uniqueNormals = plainAlloc<Vector3D>(F);
  normalEnds = plainAlloc<int32_t>(P);
  normalVisible = plainAlloc<uint8_t>(F);
  commonOf = plainAlloc<int32_t>(V);

  debugLog("phase 2\n");
  const float s = gLoadScale;
  float mn[3] = {10000000.0f, 10000000.0f, 10000000.0f}, mx[3] = {-10000000.0f, -10000000.0f, -10000000.0f};
  float topZ = -1e30f;
  // The second pass's file stays open until the counts are logged at the end.
  StreamPass pass;
  {
    if (!pass.open(path)) return false;
    char name[MSH_SECTION_NAME];
    int code;
    int vb = 0, fb = 0, part = 0;
    // Stops after the P parts counted in the first pass, even if more sections follow.
    while ((code = MSHNextSection(pass.file, name)) != MSH_END && part < P) {
      if (code != MSH_MESH) continue;
      int first = vb;
      // ReadMesh advances vb and fb, which must land exactly on the next part's starts from pass
      // one.
      if (!mesh->ReadMesh(&vb, &fb, pass.file, false, true)) return false;
      if (vb != vertexStarts[part + 1] || fb != faceStarts[part + 1])
        return refuseModel(path, "part changed size between passes", part);
      for (int i = first; i < vb; ++i) {
        const Vertex& v = mesh->vertices[i];
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
          if (p[k] < mn[k]) mn[k] = p[k];
          if (p[k] > mx[k]) mx[k] = p[k];
        }
        // The highest raw z over all parts; with a strict comparison the first of equal vertices
        // is kept.
        if (v.z > topZ) {
          topZ = v.z;
          topVertex = i;
          topPart = part;
        }
      }
      if (MSHNextSection(pass.file, name) != MSH_MATRIX) {
        quitOnError("Matrix not found!\n");
        return false;
      }
      float M[9], inv[9];
      for (float& f : M) f = MSHReadFloat(pass.file);
      if (!invertMatrix3x3(inv, M)) return false;
      // loadMatrix holds the transpose of the inverse. Like loadTranslation, it is overwritten for
      // each part, so it ends with the last part's values.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) loadMatrix[r * 3 + c] = inv[c * 3 + r];
      if (MSHNextSection(pass.file, name) != MSH_TRANSLATION) {
        quitOnError("Vector not found!\n");
        return false;
      }
      for (float& f : loadTranslation) f = MSHReadFloat(pass.file);
      if (MSHFailed()) return refuseModel(path, "placement cut short", part);
      const float* T = loadTranslation;
      for (int i = first; i < vb; ++i) {
        Vertex& v = mesh->vertices[i];
        restPositions[i] = Point3D{s * v.x, s * v.y, s * v.z, 0};
        const float d[3] = {v.x - T[0], v.y - T[1], v.z - T[2]};
        float out[3];
        // local = s * (v - T) taken as a row vector times inv. With an identity matrix, T =
        // (1,0,0) and s = 3, the vertex (2,0,0) becomes local (3,0,0), while its rest position is
        // (6,0,0).
        for (int c = 0; c < 3; ++c) out[c] = s * (d[0] * inv[0 * 3 + c] + d[1] * inv[1 * 3 + c] + d[2] * inv[2 * 3 + c]);
        v.x = out[0];
        v.y = out[1];
        v.z = out[2];
      }
      // The face normals as read: the faces are cleared at their allocation, and no normal is computed yet.
      for (int j = faceStarts[part]; j < fb; ++j)
        restFaceNormals[j] = Vector3D{mesh->faces[j].nx, mesh->faces[j].ny, mesh->faces[j].nz, 0};
      ++part;
    }
    if (part != P) return refuseModel(path, "parts missing in the second pass", part);
    debugLog("Phase 3\n");
    const float full = 255.0f;
    for (int i = 0; i < V; ++i) {
      Vertex& v = mesh->vertices[i];
      localPositions[i] = Point3D{v.x, v.y, v.z, 0};
      v.r = v.g = v.b = full;
      std::memcpy(&v.commonIndex, &full, 4);
    }
    debugLog("Phase 4\n");
    // The stream is ended here and begun is cleared so the destructor does not end it a second
    // time; the file itself stays open until the Close at the end.
    MSHEnd(pass.file);
    pass.begun = false;
  }
  debugLog("Phase 5\n");
  // Half the diagonal of the scaled box: a raw 2x2x1 box at scale 3 gives dx = 6, dy = 6, dz = 3,
  // a diagonal of 9 and a radius of 4.5.
  float dx = s * (mx[0] - mn[0]), dy = s * (mx[1] - mn[1]), dz = s * (mx[2] - mn[2]);
  radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  mesh->UpdateBounds();
  debugLog("Phase 6\n");
  if (!calcFaceNormals(*mesh)) return false;
  debugLog("Phase 7\n");
  for (int i = 0; i < V; ++i) vertexNormals[i] = mesh->normals[i];
  mesh->MapTextures();
  debugLog("Phase 8\n");
  // Vertices are welded within 1% of the radius on each axis: 0.045 for a radius of 4.5.
  const float w = radius * 0.01f;
  for (int i = 0; i < V; ++i) {
    commonOf[i] = -1;
    mesh->vertices[i].common = 0;
  }
  debugLog("Phase 9\n");
  weldedCount = 0;
  // Welding stays within one part. Each later vertex k that is close to an earlier j points to j's
  // root (commonOf[j], or j itself), so chains lead back to the first vertex. A vertex already
  // welded is skipped, and weldedCount counts the welded ones.
  for (int p = 0; p < P; ++p)
    for (int j = vertexStarts[p]; j < vertexStarts[p + 1]; ++j)
      for (int k = j + 1; k < vertexStarts[p + 1]; ++k) {
        if (commonOf[k] >= 0) continue;
        const Point3D& a = localPositions[j];
        const Point3D& b = localPositions[k];
        if (std::fabs(a.x - b.x) < w && std::fabs(a.y - b.y) < w && std::fabs(a.z - b.z) < w) {
          commonOf[k] = commonOf[j] >= 0 ? commonOf[j] : j;
          ++weldedCount;
        }
      }
  partCount = P;
  debugLog("Animated object stats: %d out of %d\n", weldedCount, V);
  debugLog("Face count: %d, vertex count: %d\n", mesh->faceCount, mesh->vertexCount);
  pass.file.Close();
  return true;
}

// Zeroes the face normals both in the mesh and in the rest copy, plus the first uniqueNormalCount
// unique normals.
void Animat::ResetNormals() {
  if (!mesh) return;
  for (int j = 0; j < mesh->faceCount; ++j) {
    mesh->faces[j].nx = mesh->faces[j].ny = mesh->faces[j].nz = 0.0f;
    restFaceNormals[j] = Vector3D{0, 0, 0, 0};
  }
  for (int j = 0; j < uniqueNormalCount; ++j) uniqueNormals[j] = Vector3D{0, 0, 0, 0};
}

// Wraps the frame into 0..n-1, negatives included: with 10 frames, frame -3 gives 7 and frame 23
// gives 3. Fails for a slot out of range or one holding no frames.
bool Animat::FrameOf(int anim, int frame, int* reduced) const {
  if (anim < 0 || anim >= ANIMAT_SLOTS || frameCount[anim] <= 0 || !partFrames[anim]) return false;
  int n = frameCount[anim];
  int f = frame % n;
  while (f < 0) f += n;
  *reduced = f;
  return true;
}

std::optional<AnimatFrameBounds> Animat::Bounds(int anim, int frame) const {
  int f;
  if (!FrameOf(anim, frame, &f) || !frameBounds[anim]) return std::nullopt;
  const AnimatFrameSphere& s = frameBounds[anim][f];
  // The arrays nothing reaches through a pointer lie after the lowest z's, frame count floats each.
  const size_t n = static_cast<size_t>(frameCount[anim]);
  const float* lowZ = frameLowZ[anim];
  AnimatFrameBounds b{};
  b.cx = s.cx, b.cy = s.cy, b.cz = s.cz, b.radius = s.radius;
  b.minX = frameMinX[anim][f];
  b.maxX = frameMaxX[anim][f];
  // Each extra array sits (its constant minus FRAME_LOW_Z) times n floats after lowZ, and frame f
  // is at that start plus f.
  b.minY = lowZ[(FRAME_MIN_Y - FRAME_LOW_Z) * n + f];
  b.maxY = lowZ[(FRAME_MAX_Y - FRAME_LOW_Z) * n + f];
  b.lowZ = lowZ[f];
  b.highZ = lowZ[(FRAME_HIGH_Z - FRAME_LOW_Z) * n + f];
  return b;
}

// A linear search over the part ranges; a vertex outside every range gives part 0.
int Animat::PartOfVertex(int vertex) const {
  for (int p = 0; p < partCount; ++p)
    if (vertex >= vertexStarts[p] && vertex < vertexStarts[p + 1]) return p;
  return 0;
}

// The local position as a row vector times the part's row-major frame matrix, plus its
// translation; bad input gives the zero point.
Point3D Animat::PlacedVertex(int vertex, int anim, int frame) const {
  int f;
  if (!mesh || vertex < 0 || vertex >= mesh->vertexCount || !FrameOf(anim, frame, &f))
    return Point3D{0, 0, 0, 0};
  const AnimatPartFrame& R = PartFrame(anim, f, PartOfVertex(vertex));
  const Point3D& l = localPositions[vertex];
  return Point3D{l.x * R.m[0] + l.y * R.m[3] + l.z * R.m[6] + R.t[0],
                 l.x * R.m[1] + l.y * R.m[4] + l.z * R.m[7] + R.t[1],
                 l.x * R.m[2] + l.y * R.m[5] + l.z * R.m[8] + R.t[2], 0};
}

// -1e30 for a part with no vertices, 0 for a part index out of range.
float Animat::PartTopZ(int part, int anim, int frame) const {
  if (part < 0 || part >= partCount) return 0.0f;
  float top = -1e30f;
  for (int i = vertexStarts[part]; i < vertexStarts[part + 1]; ++i) {
    float z = PlacedVertex(i, anim, frame).z;
    if (z > top) top = z;
  }
  return top;
}

// topVertex is the highest vertex as loaded, which need not be the highest in this frame.
float Animat::TopZ(int anim, int frame) const { return PlacedVertex(topVertex, anim, frame).z; }

// The ground level is taken from baseFrame when it is set, otherwise from this frame: z = 10, lowZ
// = -2 and a top of 5 give 3.
float Animat::TopHeightAt(float z, int anim, int frame) const {
  const std::optional<AnimatFrameBounds> b = Bounds(anim, baseFrame >= 0 ? baseFrame : frame);
  float zBase = b ? b->lowZ : 0.0f;
  return z + zBase - TopZ(anim, frame);
}
