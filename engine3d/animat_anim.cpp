// Animat animations: the .msa loader, the rest pose, per-frame bounds and the face records.
#include <cmath>
#include <cstdio>
#include <utility>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "platform/platform.h"

namespace {
// The process-wide part-name table, filled by each .msa load.
char gPartNameTable[MSA_MAX_NAMES][MSA_NAME_FIELD];

// Rounds to the nearest integer in the current rounding mode; with the default mode ties go to the
// even neighbour, so 2.5 gives 2 and -2.5 gives -2.
int roundToInt(float v) { return static_cast<int>(std::lrint(v)); }
}  // namespace

// The mesh must be loaded first, since this reads partNames, vertexStarts, localPositions,
// vertexNormals and commonOf. For slot 0 it also poses the rest frame, derives the vertex colour
// bytes from the turned normals and calls PrepareFaces.
bool Animat::LoadAnimation(int slot, const char* path, int rest) {
  if (slot < 0 || slot >= ANIMAT_SLOTS) {
    quitOnError("Wrong animation no\n");
    return false;
  }
  if (!mesh) {
    quitOnError("Animation '%s' loaded before its mesh\n", path);
    return false;
  }
  // Stored at once; only a slot-0 load clamps it into the frame range below.
  restFrame = rest;
  char name[300];
  const char* dot = std::strrchr(path, '.');
  size_t stem = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
  // The stem plus ".msa" and its terminator must fit the 300-byte buffer: a 295-character stem is
  // accepted, a 296-character one is refused. A path with no dot is refused as well.
  if (!dot || stem + 5 > sizeof(name)) {
    quitOnError("Animation name '%s' has no extension\n", path);
    return false;
  }
  std::memcpy(name, path, stem);
  std::memcpy(name + stem, ".msa", 5);
  debugLog("%d: Loading animation from from '%s'\n", static_cast<int>(platTicks()), name);
  size_t size = 0;
  bool tooLarge = false;
  uint8_t* data = readAnimationFile(name, &size, &tooLarge);
  if (!data) {
    if (tooLarge) quitOnError("Bad animation file %s: %s\n", name, "larger than 64 MB");
    else vfsOpenFailed();
    return false;
  }
  MsaFile msa;
  char why[200];
  // msa.names points into the shared gPartNameTable, so it is valid only until the next .msa load.
  if (!parseMsa(data, size, &msa, gPartNameTable, why, sizeof(why))) {
    freeMemory(data);
    quitOnError("Bad animation file %s: %s\n", name, why);
    return false;
  }
  // ReleaseSlot runs only after the file has passed parseMsa, so a refused file never reaches it.
  ReleaseSlot(slot);
  const int P = partCount;
  const int frames = msa.frameCount;
  // A part no record names starts from zero, not from the allocator's fill (a stress fill would place it).
  partFrames[slot] = static_cast<AnimatPartFrame*>(
      allocMemory(sizeof(AnimatPartFrame) * static_cast<size_t>(frames) * P, "..\\animat", __LINE__));
  std::memset(partFrames[slot], 0, sizeof(AnimatPartFrame) * static_cast<size_t>(frames) * P);
  // Each name index maps to the first part with an equal name, or -1 when no part has it. Records
  // for -1 names are skipped below, and if two parts share a name the first one wins.
  int partOfName[MSA_MAX_NAMES];
  for (int i = 0; i < msa.nameCount; ++i) {
    partOfName[i] = -1;
    for (int p = 0; p < P && partOfName[i] < 0; ++p)
      if (std::strcmp(partNames[p], msa.names[i]) == 0) partOfName[i] = p;
  }
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < msa.nameCount; ++k) {
      // Records lie frame by frame, nameCount records to a frame: frame 2, name 3 of 10 starts at
      // (2*10+3)*50 = 1150 bytes.
      const uint8_t* r = msa.records + (static_cast<size_t>(f) * msa.nameCount + k) * MSA_RECORD_BYTES;
      int16_t idx;
      float m[9], t[3];
      readMsaRecord(r, &idx, m, t);
      int p = partOfName[idx];
      if (p < 0) continue;
      AnimatPartFrame& R = partFrames[slot][f * P + p];
      std::memcpy(R.m, m, sizeof(m));
      // Only the translation takes the load scale; the matrix is kept as read.
      for (int i = 0; i < 3; ++i) R.t[i] = t[i] * gLoadScale;
      // Each row is divided by its length, and a zero row stays zero instead of dividing by zero:
      // the row (0,3,4) has length 5 and gives (0,0.6,0.8).
      for (int row = 0; row < 3; ++row) {
        float len = std::sqrt(m[row * 3] * m[row * 3] + m[row * 3 + 1] * m[row * 3 + 1] + m[row * 3 + 2] * m[row * 3 + 2]);
        float k2 = len > 0.0f ? 1.0f / len : 0.0f;
        for (int c = 0; c < 3; ++c) R.unit[row * 3 + c] = m[row * 3 + c] * k2;
      }
    }
  freeMemory(data);
  frameCount[slot] = frames;

  if (slot == 0) {
    // Clamped into the loaded frames: with 4 frames a rest frame of 10 becomes 3, and -2 becomes
    // 0.
    if (restFrame >= frames) restFrame = frames - 1;
    if (restFrame < 0) restFrame = 0;
    for (int p = 0; p < P; ++p) {
      const AnimatPartFrame& R = partFrames[0][restFrame * P + p];
      for (int i = vertexStarts[p]; i < vertexStarts[p + 1]; ++i) {
        const Point3D& l = localPositions[i];
        // A row-vector product, the local point times m plus t, which gives the rest pose in file
        // coordinates.
        restPositions[i] = Point3D{l.x * R.m[0] + l.y * R.m[3] + l.z * R.m[6] + R.t[0],
                                   l.x * R.m[1] + l.y * R.m[4] + l.z * R.m[7] + R.t[1],
                                   l.x * R.m[2] + l.y * R.m[5] + l.z * R.m[8] + R.t[2], 0};
        const Vector3D& vn = vertexNormals[i];
        float n[3];
        // Normals turn by the unit rows only, with no translation, so a scaling matrix does not
        // stretch them.
        for (int c = 0; c < 3; ++c) n[c] = vn.x * R.unit[c] + vn.y * R.unit[3 + c] + vn.z * R.unit[6 + c];
        Vertex& v = mesh->vertices[i];
        // An unwelded vertex packs its normal, scaled to length 15, into cr, cg and cb, with x
        // negated. cr and cg keep 5 bits: the normal (1,0,0) gives cr = -15 & 31 = 17. A welded
        // vertex copies the bytes its common vertex holds at this moment.
        if (commonOf[i] < 0) {
          // A zero normal stays zero: the fast inverse root of 0 is finite.
          float k = fastInvSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          v.cr = static_cast<uint8_t>(roundToInt(-15.0f * k * n[0]) & 31);
          v.cg = static_cast<uint8_t>(roundToInt(15.0f * k * n[1]) & 31);
          v.cb = static_cast<uint8_t>(roundToInt(15.0f * k * n[2]) & 0xFF);
        } else {
          const Vertex& c = mesh->vertices[commonOf[i]];
          v.cr = c.cr;
          v.cg = c.cg;
          v.cb = c.cb;
        }
      }
      // Face normals turn by m itself, so they carry the matrix's scale; PrepareFaces brings them
      // to unit length.
      for (int j = faceStarts[p]; j < faceStarts[p + 1]; ++j) {
        const Face& f = mesh->faces[j];
        restFaceNormals[j] = Vector3D{f.nx * R.m[0] + f.ny * R.m[3] + f.nz * R.m[6],
                                      f.nx * R.m[1] + f.ny * R.m[4] + f.nz * R.m[7],
                                      f.nx * R.m[2] + f.ny * R.m[5] + f.nz * R.m[8], 0};
      }
    }
    // Every welded vertex must match its common vertex's bytes, and a common vertex must not
    // itself be welded, so each weld is one link deep. Either failure is fatal.
    for (int i = 0; i < mesh->vertexCount; ++i) {
      int c = commonOf[i];
      if (c < 0) continue;
      const Vertex& v = mesh->vertices[i];
      const Vertex& cv = mesh->vertices[c];
      if (v.cr != cv.cr || v.cg != cv.cg || v.cb != cv.cb) {
        quitOnError("dooopa\n");
        return false;
      }
      if (commonOf[c] >= 0) {
        quitOnError("dooopa2\n");
        return false;
      }
    }
  }
  // Bounds are built for every slot, but the face records only for slot 0, because they depend on
  // the rest frame.
  PrepareAnimation(slot);
  if (slot == 0) PrepareFaces();
  debugLog("frame_count[%d]=%d\n", slot, frames);
  return true;
}

// Silently does nothing for a bad slot, a slot with no frames, or a model without a mesh. Any
// earlier block is freed, so calling again rebuilds the bounds. With 3 frames the block is 120
// bytes: 48 bytes of spheres, then the six arrays.
void Animat::PrepareAnimation(int slot) {
  if (slot < 0 || slot >= ANIMAT_SLOTS || frameCount[slot] <= 0 || !mesh) return;
  if (frameBounds[slot]) freeMemory(frameBounds[slot]);
  const int frames = frameCount[slot];
  frameBounds[slot] = static_cast<AnimatFrameSphere*>(
      allocMemory(ANIMAT_FRAME_BOUNDS_BYTES * static_cast<size_t>(frames), "..\\animat", __LINE__));
  // The six per-frame arrays follow the spheres.
  float* arrays = reinterpret_cast<float*>(frameBounds[slot] + frames);
  // Array k starts k*frames floats after the spheres; with 3 frames, FRAME_MIN_Y (k = 3) starts at
  // float 9.
  auto array = [&](AnimatFrameArray k) { return arrays + static_cast<size_t>(k) * static_cast<size_t>(frames); };
  frameMaxX[slot] = array(FRAME_MAX_X);
  frameMinX[slot] = array(FRAME_MIN_X);
  frameLowZ[slot] = array(FRAME_LOW_Z);
  for (int f = 0; f < frames; ++f) {
    // A mesh with no vertices would keep these starting extremes.
    float mn[3] = {10000000.0f, 10000000.0f, 10000000.0f}, mx[3] = {-10000000.0f, -10000000.0f, -10000000.0f};
    for (int i = 0; i < mesh->vertexCount; ++i) {
      Point3D m = PlacedVertex(i, slot, f);
      const float e[3] = {m.x, -m.y, -m.z};
      for (int k = 0; k < 3; ++k) {
        if (e[k] < mn[k]) mn[k] = e[k];
        if (e[k] > mx[k]) mx[k] = e[k];
      }
    }
    AnimatFrameSphere& b = frameBounds[slot][f];
    b.cx = 0.5f * (mn[0] + mx[0]);
    b.cy = 0.5f * (mn[1] + mx[1]);
    b.cz = 0.5f * (mn[2] + mx[2]);
    array(FRAME_MIN_X)[f] = mn[0];
    array(FRAME_MAX_X)[f] = mx[0];
    array(FRAME_MIN_Y)[f] = mn[1];
    array(FRAME_MAX_Y)[f] = mx[1];
    // Engine z is the file z negated, so the largest engine z is the lowest file z.
    array(FRAME_LOW_Z)[f] = -mx[2];
    array(FRAME_HIGH_Z)[f] = -mn[2];
    // The radius is the distance from the box centre to the farthest vertex, not the box's half
    // diagonal.
    float r = -1000000.0f;
    for (int i = 0; i < mesh->vertexCount; ++i) {
      Point3D m = PlacedVertex(i, slot, f);
      float dx = m.x - b.cx, dy = -m.y - b.cy, dz = -m.z - b.cz;
      float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d > r) r = d;
    }
    b.radius = r;
  }
}

// Must follow a slot-0 load, since it reads partFrames[0], restFrame and restFaceNormals.
void Animat::PrepareFaces() {
  if (!mesh) return;
  int zeroed = 0;
  for (int j = 0; j < mesh->faceCount; ++j) {
    Face& f = mesh->faces[j];
    // Only textures without the animated bit, and only indices below 512, are looked up as
    // two-sided.
    if (!(f.texture & ANIMATED_TEXTURE_BIT) && f.texture < 512 && gTextureTwoSided[f.texture]) {
      f.nx = f.ny = f.nz = 0.0f;
      restFaceNormals[j] = Vector3D{0, 0, 0, 0};
      ++zeroed;
    }
  }
  if (zeroed) debugLog("2-sided face no: %d\n", zeroed);
  if (partCount > MAX_OBJECT_PARTS) {
    quitOnError("MAX_OBJECT_PARTS - za malo\n");
    return;
  }
  if (mesh->faceCount > MAX_OBJECT_FACES) {
    quitOnError("MAX_OBJECT_FACES - za malo\n");
    return;
  }
  for (int p = 0; p < partCount; ++p) {
    const AnimatPartFrame& R = partFrames[0][restFrame * partCount + p];
    // Rest-frame translations become the part pivots; the rest-pose draw measures the eye against
    // them.
    partPivots[p] = Vector3D{R.t[0], R.t[1], R.t[2], 0};
  }
  for (int j = 0; j < mesh->faceCount; ++j) {
    Face& f = mesh->faces[j];
    // facesPrepared stops a second slot-0 load from swapping the indices back and restoring the
    // old winding.
    if (!facesPrepared) std::swap(f.a, f.b);
    faceRecords[j].a = f.a;
    faceRecords[j].b = f.b;
    faceRecords[j].c = f.c;
    faceRecords[j].texture = f.texture;
  }
  facesPrepared = 1;
  uniqueNormalCount = 0;
  // Normals are merged within a part only: a face whose normal lies within 0.02 on every axis of
  // an earlier normal in the same part reuses that index. Part p's normals run from
  // normalEnds[p-1] (0 for part 0) to normalEnds[p].
  for (int p = 0; p < partCount; ++p) {
    int partFirst = uniqueNormalCount;
    for (int j = faceStarts[p]; j < faceStarts[p + 1]; ++j) {
      Vector3D& n = restFaceNormals[j];
      float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
      // Zero normals, those of two-sided faces, stay zero and share one entry per part.
      if (len2 > 0.0f) {
        float k = fastInvSqrt(len2);
        n.x *= k;
        n.y *= k;
        n.z *= k;
      }
      int found = -1;
      for (int u = partFirst; u < uniqueNormalCount && found < 0; ++u) {
        const Vector3D& q = uniqueNormals[u];
        if (std::fabs(q.x - n.x) < 0.02f && std::fabs(q.y - n.y) < 0.02f && std::fabs(q.z - n.z) < 0.02f) found = u;
      }
      if (found < 0) {
        found = uniqueNormalCount++;
        uniqueNormals[found] = n;
      }
      faceRecords[j].normal = static_cast<uint16_t>(found);
    }
    normalEnds[p] = uniqueNormalCount;
  }
}
