// Scene files: the geometry (mesh stream of objects), the scene light file and keyframe animations.
#include "engine3d/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_stream.h"

// Loads a Scene from a mesh stream, a text light file and keyframe animation files, and builds the
// per-object data the drawing code reads. The Scene constructor runs LoadGeometry, which walks the
// stream's sections. Each mesh section placement-constructs a SceneObject in an allocMemory block
// and has it read its vertices and faces; later matrix and translation sections set the pose of
// the object created last. Each object sorts its faces by texture and derives unit face normals
// and averaged vertex normals. SetAnimation turns a parsed animation's records into per-object
// keyframes folded with each object's own pose. Load failures return false, most after a
// quitOnError report.
uint8_t gSceneReverseWinding = 0;
float lightmap_face_size = 0.0f;
static FloatAdjustable gAdjLightmapFaceSize("lightmap_face_size", &lightmap_face_size);

namespace {
// Every block the scene loader takes is zero-filled, since the vertex normals are summed into with
// +=. The line number passed is this function's, not the caller's, so only the source tag tells
// callers apart.
void* sceneAlloc(size_t bytes, const char* source) {
  void* p = allocMemory(bytes, source, __LINE__);
  std::memset(p, 0, bytes);
  return p;
}
// Frees a block if there is one and nulls the pointer, so a second release of the same member does
// nothing.
template <typename T>
void release(T*& p) {
  if (p) freeMemory(p);
  p = nullptr;
}

// Scales a 3-vector to unit length in place. A zero vector, such as the normal of a degenerate
// face or of a vertex no face uses, is left at zero.
void normalise(float* v) {
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// Reports a refused load through quitOnError and returns false, so a loader can refuse in a single
// return statement.
bool refuseScene(const char* what, const char* why, int value) {
  quitOnError("Bad scene file %s: %s (%d)\n", what, MSHFailureOr(why), value);
  return false;
}

// Name storage handed to parseMsa; one table is shared by every SetAnimation call.
char gSceneNameTable[MSA_MAX_NAMES][MSA_NAME_FIELD];
}  // namespace

// Only the name, the owner and an identity pose are set here; the pointer members start null and
// the counts zero until LoadGeometry runs.
SceneObject::SceneObject(const char* n, Scene* s) : scene(s) {
  // A longer name is cut to the field.
  std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(name) - 1), n);
  matIdentity(matrix);
  translation[0] = translation[1] = translation[2] = 0.0f;
}

SceneObject::~SceneObject() {
  release(vertices);
  release(faces);
  release(faceNormals);
  release(vertexNormals);
}

// Reads one mesh section: a vertex count and the vertices, then a face count and the faces,
// checking each count before anything is allocated, and then derives the normals. On refusal,
// whatever arrays were already allocated stay with the object for the destructor to free.
bool SceneObject::LoadGeometry(VfsFile& stream) {
  debugLog("Loading geometry for object: %s\n", name);
  int n = MSHReadVertexCount(stream);
  if (MSHFailed() || n < 0 || n > SCENE_MAX_VERTICES) return refuseScene(name, "vertex count", n);
  // A count above half the bytes left is refused before it sizes an allocation; with 1000 bytes
  // left, 600 vertices are refused.
  if (static_cast<long>(n) > MSHBytesLeft(stream) / 2) return refuseScene(name, "vertex count beyond the file", n);
  vertices = static_cast<SceneVertex*>(sceneAlloc(sizeof(SceneVertex) * n, "mesh"));
  vertexNormals = static_cast<float*>(sceneAlloc(sizeof(float) * 3 * n, "mesh"));
  vertexCount = n;
  for (int i = 0; i < n; ++i) {
    MshVertexRecord r{0, 0, 0, 0, 0};
    MSHReadVertex(stream, &r);
    SceneVertex& v = vertices[i];
    v.x = r.x, v.y = r.y, v.z = r.z;
    v.u = r.u;
    // Flips the texture's v axis: a stored v of 0.25 becomes 0.75.
    v.v = 1.0f - r.v;
    v.index = i;
    v.id = static_cast<uint32_t>(i);
    v.r = v.g = v.b = 1.0f;
  }
  // The face count is not read from a stream that has already failed; -1 then goes into the
  // refusal report.
  int m = MSHFailed() ? -1 : MSHReadFaceCount(stream);
  if (MSHFailed() || m < 0 || m > SCENE_MAX_FACES) return refuseScene(name, "face count", m);
  if (static_cast<long>(m) > MSHBytesLeft(stream) / 2) return refuseScene(name, "face count beyond the file", m);
  faces = static_cast<SceneFace*>(sceneAlloc(sizeof(SceneFace) * m, "mesh"));
  faceNormals = static_cast<float*>(sceneAlloc(sizeof(float) * 3 * m, "mesh"));
  faceCount = m;
  for (int j = 0; j < m; ++j) {
    MshFaceRecord r{};
    r.materialName = "";
    MSHReadFace(stream, &r);
    if (MSHFailed()) return refuseScene(name, "face cut short", j);
    int a = r.a, b = r.b, c = r.c;
    // The word after the indices is not read; a text index above 16 bits names no vertex of the object.
    if (r.indexTooLarge || a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n)
      return refuseScene(name, "vertex index outside the object", j);
    const char* material = r.materialName ? r.materialName : "";
    // A face's material must name a row of the material table; the face keeps that row's texture
    // instead of the name.
    int row = findMaterialRow(material);
    if (row < 0) {
      quitOnError("Texture not found %s\n", material);
      return false;
    }
    SceneFace& f = faces[j];
    f.texture = gMaterialTable[row].texture;
    // With reverse winding, a and b swap, which also flips the face normal computed below.
    f.a = gSceneReverseWinding ? b : a;
    f.b = gSceneReverseWinding ? a : b;
    f.c = c;
    f.flags = 0x1000;
  }
  // Groups faces by texture, keeping file order among equal ones, so the draw changes texture less
  // often. It must come before the normals, which are stored by sorted face index.
  std::stable_sort(faces, faces + m, [](const SceneFace& x, const SceneFace& y) { return x.texture < y.texture; });
  for (int j = 0; j < m; ++j) {
    const SceneFace& f = faces[j];
    const SceneVertex &A = vertices[f.a], &B = vertices[f.b], &C = vertices[f.c];
    const float e1[3] = {B.x - A.x, B.y - A.y, B.z - A.z};
    const float e2[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
    // The face normal is the unit cross product of B-A and C-A. It is also added into the sums of
    // its three vertices, so each vertex normal becomes the normalised sum of the unit normals of
    // the faces that use it.
    float* nn = faceNormals + 3 * j;
    nn[0] = e1[1] * e2[2] - e1[2] * e2[1];
    nn[1] = e1[2] * e2[0] - e1[0] * e2[2];
    nn[2] = e1[0] * e2[1] - e1[1] * e2[0];
    normalise(nn);
    for (int32_t idx : {f.a, f.b, f.c})
      for (int k = 0; k < 3; ++k) vertexNormals[3 * idx + k] += nn[k];
  }
  for (int i = 0; i < n; ++i) normalise(vertexNormals + 3 * i);
  // The pose starts as identity; a matrix or translation section after the mesh overrides it.
  matIdentity(matrix);
  translation[0] = translation[1] = translation[2] = 0.0f;
  return true;
}

Scene::Scene(const char* geometryPath) {
  // The arrays are cleared before the load, so the destructor and FreeAnimation see null pointers
  // even when LoadGeometry stops early.
  std::memset(lights, 0, sizeof(lights));
  std::memset(objects, 0, sizeof(objects));
  std::memset(animations, 0, sizeof(animations));
  objectCount = 0;
  lightCount = 0;
  lightFileName[0] = 0;
  // loaded keeps only the geometry result; lights and animations come from later calls.
  loaded = LoadGeometry(geometryPath);
}

Scene::~Scene() {
  for (int i = 0; i < objectCount; ++i)
    if (objects[i]) {
      // Objects live in allocMemory blocks built with placement new, so each is destroyed
      // explicitly and its block freed, never deleted.
      objects[i]->~SceneObject();
      freeMemory(objects[i]);
      objects[i] = nullptr;
    }
  for (int s = 0; s < SCENE_ANIMATION_SLOTS; ++s) FreeAnimation(s);
}

bool Scene::LoadGeometry(const char* path) {
  debugLog("Loading geometry from file: %s\n", path);
  VfsFile file;
  if (!file.Open(path, "rb")) {
    quitOnError("Unable to open %s\n", path);
    return false;
  }
  objectCount = 0;
  int binary = MSHBegin(file);
  if (binary) {
    char* mn;
    char* tn;
    for (int i = 0; i < MSHMaterialCount(); ++i) MSHGetMaterial(i, &mn, &tn);
  }
  SceneObject* current = nullptr;
  char name[MSH_SECTION_NAME];
  int code;
  bool ok = true;
  while (ok && (code = MSHNextSection(file, name)) != MSH_END) {
    if (code == MSH_MESH) {
      if (objectCount >= MAX_OBJECTS_IN_SCENE) {
        quitOnError("MAX_OBJECTS_IN_SCENE");
        ok = false;
        break;
      }
      // A longer name is cut to what the object keeps (SceneObject copies it with that limit).
      void* block = allocMemory(sizeof(SceneObject), "scene", __LINE__);
      current = new (block) SceneObject(name, this);
      objects[objectCount++] = current;
      // A refused object stays counted in objects, so the Scene destructor still frees it.
      ok = current->LoadGeometry(file);
    } else if (code == MSH_MATRIX && current) {
      // Matrix and translation sections apply to the object created last; before the first mesh
      // section they are ignored.
      float m[9], inv[9];
      for (float& f : m) f = MSHReadFloat(file);
      // A singular matrix ends the load with false, without a report of its own.
      if (!invertMatrix3x3(inv, m)) {
        ok = false;
        break;
      }
      // Stores the transpose of the inverse; for a pure rotation this equals the matrix read.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) current->matrix[r * 3 + c] = inv[c * 3 + r];
    } else if (code == MSH_TRANSLATION && current) {
      for (float& f : current->translation) f = MSHReadFloat(file);
    }
    // A stream failure after a section stops the walk; the check below reports it.
    if (ok && MSHFailed()) break;
  }
  // A stream refused at its header ends at once: without this, the scene would pass for loaded and empty.
  if (ok && MSHFailed()) {
    quitOnError("Bad scene file %s: %s\n", path, MSHFailureReason());
    ok = false;
  }
  MSHEnd(file);
  return ok;
}

bool Scene::LoadLights(const char* path) {
  // A null file ends the load with false.
  FILE* f = openFileOrQuit(path, "rt");
  if (!f) return false;
  // The path is kept, cut to the field's 160 bytes.
  std::snprintf(lightFileName, sizeof(lightFileName), "%s", path);
  debugLog("Loading lights from file: %s\n", path);
  char line[256];
  int count = 0;
  bool ok = std::fgets(line, sizeof(line), f) && std::sscanf(line, "LightNo=%d", &count) == 1;
  // A negative count is no light line at all: a scene without lights.
  if (!ok) {
    std::fclose(f);
    quitOnError("Bad file format");
    return false;
  }
  if (count > MAX_LIGHTS) {
    std::fclose(f);
    quitOnError("MAX_LIGHTS");
    return false;
  }
  // lightCount stays 0 while the lines are read, so a line that fails leaves the scene with no
  // lights rather than a partly read set.
  lightCount = 0;
  for (int i = 0; i < count; ++i) {
    SceneLight& l = lights[i];
    l = SceneLight{};
    if (!std::fgets(line, sizeof(line), f) ||
        std::sscanf(line, "x=%f y=%f z=%f range=%f r=%f g=%f b=%f", &l.position[0], &l.position[1], &l.position[2],
                    &l.range, &l.colour[0], &l.colour[1], &l.colour[2]) != 7) {
      std::fclose(f);
      quitOnError("Bad file format");
      return false;
    }
    // Intensity is the brightest channel: colour (0.2, 0.8, 0.5) gives 0.8. It scales the specular
    // highlight in the drawing code.
    l.intensity = std::max(l.colour[0], std::max(l.colour[1], l.colour[2]));
  }
  lightCount = count;
  std::fclose(f);
  return true;
}

void Scene::FreeAnimation(int slot) {
  SceneAnimation* a = animations[slot];
  // A slot without an animation is left as it is.
  if (!a) return;
  release(a->frames);
  freeMemory(a);
  animations[slot] = nullptr;
}

// Exact, case-sensitive match on the name. With duplicate names the first object wins; the result
// is -1 when none matches.
int Scene::FindObject(const char* n) const {
  for (int i = 0; i < objectCount; ++i)
    if (objects[i] && std::strcmp(objects[i]->name, n) == 0) return i;
  return -1;
}

bool Scene::SetAnimation(int slot, const char* path) {
  if (slot < 0 || slot >= SCENE_ANIMATION_SLOTS) {
    quitOnError("Wrong animation no\n");
    return false;
  }
  // The old animation is freed first, so a failed load leaves the slot empty.
  FreeAnimation(slot);
  auto* anim = static_cast<SceneAnimation*>(sceneAlloc(sizeof(SceneAnimation), "scene"));
  debugLog("Loading animation from file: %s\n", path);
  size_t size = 0;
  bool tooLarge = false;
  uint8_t* data = readAnimationFile(path, &size, &tooLarge);
  if (!data) {
    if (tooLarge) quitOnError("Bad animation file %s: %s\n", path, "larger than 64 MB");
    else quitOnError("Unable to open: %s\n", path);
    freeMemory(anim);
    return false;
  }
  MsaFile msa;
  char why[200];
  if (!parseMsa(data, size, &msa, gSceneNameTable, why, sizeof(why))) {
    freeMemory(data);
    quitOnError("Bad animation file %s: %s\n", path, why);
    freeMemory(anim);
    return false;
  }
  debugLog("Frame no: %d,  part no: %d\n", msa.frameCount, msa.nameCount);
  int map[MSA_MAX_NAMES];
  // Maps each animation part name to a scene object index, or -1 when no object has that name.
  for (int i = 0; i < msa.nameCount; ++i) map[i] = FindObject(msa.names[i]);
  anim->scene = this;
  anim->frameCount = msa.frameCount;
  anim->partCount = msa.nameCount;
  // Keyframes are stored frame-major by scene object index, not by record order; this is the
  // layout Update reads as frames[f * partCount + o].
  const size_t total = static_cast<size_t>(msa.frameCount) * msa.nameCount;
  anim->frames = static_cast<SceneKeyframe*>(sceneAlloc(sizeof(SceneKeyframe) * total, "_animat"));
  // A keyframe that no record sets stays an identity pose rather than a singular matrix.
  for (size_t k = 0; k < total; ++k) {
    matIdentity(anim->frames[k].r);
    anim->frames[k].t[0] = anim->frames[k].t[1] = anim->frames[k].t[2] = 0.0f;
  }
  for (int f = 0; f < msa.frameCount; ++f)
    for (int k = 0; k < msa.nameCount; ++k) {
      int16_t idx;
      float m[9], t[3];
      // Records are read frame by frame, nameCount records per frame; each one names its part
      // through idx.
      readMsaRecord(msa.records + (static_cast<size_t>(f) * msa.nameCount + k) * MSA_RECORD_BYTES, &idx, m, t);
      int o = map[idx];
      // Only objects whose scene index is below the part count have a keyframe column; records for
      // any other object are skipped.
      if (o < 0 || o >= msa.nameCount) continue;
      const SceneObject& obj = *objects[o];
      float mt[9];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mt[r * 3 + c] = m[c * 3 + r];
      SceneKeyframe& key = anim->frames[static_cast<size_t>(f) * msa.nameCount + o];
      // Folds the object's own pose into the key: key.r = transpose(m) * matrix and key.t = t -
      // key.r * translation, so a vertex p ends at key.r * (p - translation) + t. With m and the
      // matrix at identity, translation (0,0,5) and t (1,2,3), key.t is (1,2,-2).
      matMul(key.r, mt, obj.matrix);
      float rt[3];
      matVec(rt, key.r, obj.translation);
      for (int i = 0; i < 3; ++i) key.t[i] = t[i] - rt[i];
    }
  // The file's bytes are freed once every record is read; the keyframes are a separate allocation.
  freeMemory(data);
  animations[slot] = anim;
  return true;
}
