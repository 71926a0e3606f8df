// Animat: an animated model of up to 64 rigid parts in one mesh, its animations, registry and loaders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine3d/mesh_types.h"

class MeshObject;

// One face of a placed model: its corners in the world and the unit normal of their plane.
struct AnimatPlacedFace {
  float a[3], b[3], c[3];
  float n[3];
};

constexpr int MAX_ANIMATED_OBJECTS = 512;
constexpr int MAX_OBJECT_PARTS = 64;
constexpr int MAX_OBJECT_VERTICES = 512;
constexpr int MAX_OBJECT_FACES = 512;
constexpr int ANIMAT_SLOTS = 4;
constexpr int ANIMAT_PART_NAME = 16;  // slot size, terminator included
// The .msa part-name table: 512 names of at most 63 characters.
constexpr int MSA_MAX_NAMES = 512;
constexpr int MSA_NAME_FIELD = 64;
constexpr int MSA_RECORD_BYTES = 50;

struct AnimatFace {
  int32_t a, b, c;
  uint16_t texture;
  uint16_t normal;  // index into the unique normals
};

struct AnimatPartFrame {
  float m[9];     // the matrix as read, row by row
  float t[3];     // translation times the load scale
  float unit[9];  // the rows scaled to unit length (turn normals)
};

// One frame's sphere in the engine frame (x, -y, -z).
struct AnimatFrameSphere {
  float cx, cy, cz, radius;
};
// The six per-frame arrays that follow a slot's spheres in its frame-bounds block, in this order.
enum AnimatFrameArray { FRAME_MAX_X, FRAME_MIN_X, FRAME_LOW_Z, FRAME_MIN_Y, FRAME_MAX_Y, FRAME_HIGH_Z, FRAME_ARRAYS };
// 40 bytes a frame: its sphere and one float in each of the six arrays.
constexpr size_t ANIMAT_FRAME_BOUNDS_BYTES = sizeof(AnimatFrameSphere) + FRAME_ARRAYS * sizeof(float);
static_assert(ANIMAT_FRAME_BOUNDS_BYTES == 40, "40 bytes per frame");

// One frame's bounds gathered from its slot's block: the sphere, then the extremes.
struct AnimatFrameBounds {
  float cx, cy, cz, radius;
  float minX, maxX;  // engine x
  float minY, maxY;  // engine y
  float lowZ;        // the lowest file z (seats the model)
  float highZ;       // the highest file z
  bool operator==(const AnimatFrameBounds&) const = default;
};

extern float gLoadScale;
// The number of registry entries ever used (the high-water mark). A destroyed model clears its entry,
// and a new model takes the first clear entry, so loaders that run again (a level started anew by the
// viewer, a catalogue read again) do not fill the table; only 512 models alive at once are fatal.
extern int32_t gAnimatCount;
class Animat;
extern Animat* gAnimatRegistry[MAX_ANIMATED_OBJECTS];
// Advanced each time an entry is taken, so a holder can tell its model from a later one that took the
// same entry (and perhaps the same address).
extern uint32_t gAnimatEntrySerial[MAX_ANIMATED_OBJECTS];

// A model kept past the call that made it, by pointer, entry and serial: a test's reset or a fatal exit
// may have destroyed every model meanwhile, and then the holder must neither use nor destroy it.
struct AnimatRef {
  Animat* model = nullptr;
  int32_t index = -1;
  uint32_t serial = 0;
  void Hold(Animat* a);
  bool Alive() const;
  // Destroys the model when it still lives; forgets it either way.
  void Release();
};

class Animat {
 public:
  Animat();
  ~Animat();
  Animat(const Animat&) = delete;
  Animat& operator=(const Animat&) = delete;

  // Loaders; false (after a logged, fatal error) when the file was refused.
  bool LoadMesh(const char* path);
  bool LoadAnimation(int slot, const char* path, int restFrame);
  void PrepareAnimation(int slot);
  void PrepareFaces();
  void ResetNormals();

  // Renderers (engine3d/animat_draw.cpp): 1 drawn or handed over, 0 hidden or outside.
  int Draw(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code);
  int DrawMark(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code);
  int DrawShopPreview(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code);
  int DrawEffect(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code);
  int DrawNoTexture(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code);
  int DrawScaled(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, float sx, float sy,
                 float sz, int code);
  int DrawScaledEffect(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, float sx,
                       float sy, float sz, int code);
  int DrawScaledNoTexture(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, float sx,
                          float sy, float sz, int code);
  int SetPlacement(float x, float y, float z, int heading, int anim, int frame);
  int SetPlacementScaled(float x, float y, float z, int heading, int anim, int frame, float sx, float sy, float sz);
  void DrawScattered(float x, float y, float z, int angle, const Point3D* offsets, const uint8_t* alpha, float spin);
  // The faces as a renderer places them for a draw at (x, y, z) with `angle`, animation and frame, every
  // axis scaled by `scale`, with the planes of their placed corners (whatever the model's own normals say:
  // ResetNormals zeroes them). False (nothing out) for an unloaded slot.
  bool PlacedFaces(float x, float y, float z, int angle, int anim, int frame, float scale,
                   std::vector<AnimatPlacedFace>* out) const;

  // What the game logic needs from a model, computed from the loaded data alone (no camera, no draw).
  // A frame is reduced into the slot's range; an unloaded slot gives false.
  bool FrameOf(int anim, int frame, int* reduced) const;
  std::optional<AnimatFrameBounds> Bounds(int anim, int frame) const;
  // File z of a part's highest vertex in a frame, and of the model's top vertex.
  float PartTopZ(int part, int anim, int frame) const;
  float TopZ(int anim, int frame) const;
  // The top height a draw at placement height z would leave (top height, item 27).
  float TopHeightAt(float z, int anim, int frame) const;
  // A vertex placed by a frame's part record (file coordinates).
  Point3D PlacedVertex(int vertex, int anim, int frame) const;
  int PartOfVertex(int vertex) const;
  const AnimatPartFrame& PartFrame(int anim, int frame, int part) const {
    return partFrames[anim][frame * partCount + part];
  }

  AnimatFace* faceRecords = nullptr;
  void* faceRecordBlock = nullptr;
  Vector3D* partPivots = nullptr;
  Vector3D* uniqueNormals = nullptr;
  int32_t uniqueNormalCount = 0;
  int32_t* normalEnds = nullptr;
  uint8_t* normalVisible = nullptr;
  void* ownBlock = nullptr;
  int32_t frameCount[ANIMAT_SLOTS] = {0, 0, 0, 0};
  // Per loaded slot a block of frame count spheres followed by the six per-frame arrays
  // (AnimatFrameArray order).
  AnimatFrameSphere* frameBounds[ANIMAT_SLOTS] = {nullptr, nullptr, nullptr, nullptr};
  Point3D* localPositions = nullptr;
  Point3D* restPositions = nullptr;
  void* restPositionBlock = nullptr;
  Vector3D* vertexNormals = nullptr;
  Vector3D* restFaceNormals = nullptr;
  void* restFaceNormalBlock = nullptr;
  int32_t restFrame = 0;
  MeshObject* mesh = nullptr;
  AnimatPartFrame* partFrames[ANIMAT_SLOTS] = {nullptr, nullptr, nullptr, nullptr};
  int32_t partCount = 0;
  char partNames[MAX_OBJECT_PARTS][ANIMAT_PART_NAME] = {};
  int32_t vertexStarts[MAX_OBJECT_PARTS + 1] = {};
  int32_t faceStarts[MAX_OBJECT_PARTS + 1] = {};
  float loadMatrix[9] = {};
  float loadTranslation[3] = {};
  // Into each slot's frame-bounds block: the per-frame largest and smallest engine x and lowest file z.
  float* frameMaxX[ANIMAT_SLOTS] = {nullptr, nullptr, nullptr, nullptr};
  float* frameMinX[ANIMAT_SLOTS] = {nullptr, nullptr, nullptr, nullptr};
  float* frameLowZ[ANIMAT_SLOTS] = {nullptr, nullptr, nullptr, nullptr};
  // The welded (common) vertex of each vertex, -1 for none. Kept beside the mesh rather than in
  // Vertex::common, whose handle names entries of the static meshes' common-vertex table.
  int32_t* commonOf = nullptr;
  float headingCos = 0.0f, headingSin = 0.0f;
  float radius = 0.0f;
  int32_t topVertex = 0, topPart = 0;
  int32_t outcode = 0;
  float topHeight = 0.0f;
  int32_t baseFrame = -1;
  float pivotX = 0.0f, pivotY = 0.0f;
  int32_t registryIndex = -1;
  int32_t weldedCount = 0;
  uint8_t facesPrepared = 0;  // the mesh faces' first two indices are swapped once

 private:
  void ReleaseSlot(int slot);
};

// The creation sequence's first steps: the load scale set, a block of the allocator, the record built at
// its first 32-byte boundary and owning the block. Nothing is read yet.
Animat* newAnimatInBlock(float loadScale);
// The creation sequence: the block, the record, the mesh and animation slot 0 with its rest frame.
// Returns nullptr when the registry is full or a file was refused (the error is already reported).
Animat* createAnimat(const char* meshPath, const char* vuePath, float loadScale, int restFrame = 0);
// The deleting destructor: destroys the record and releases its own block.
void destroyAnimat(Animat* a);
void removeAllAnimats();
// Tests only: destroys every Animat and empties the registry (the count starts at 0 again; the entry
// serials go on, so a reference held from before never takes a new model for its own).
void resetAnimatsForTests();

extern int maxAnimatParts, maxAnimatVertices, maxAnimatFaces;

// Inverse of a 3x3 matrix (row by row); false (after "Cannot invert matrix") when it is singular.
bool invertMatrix3x3(float result[9], const float* m);

// The .msa keyframe file: the header and names are checked here once for both users.
struct MsaFile {
  int32_t frameCount = 0;
  int32_t nameCount = 0;
  char (*names)[MSA_NAME_FIELD] = nullptr;  // nameCount names
  const uint8_t* records = nullptr;         // frameCount x nameCount records of 50 bytes
};
// Checks the whole file: counts (at least one frame and one name, at most 512 names), name lengths,
// every record's name index and that the file holds every record (bytes past them are ignored); on
// failure writes why into error.
bool parseMsa(const uint8_t* data, size_t size, MsaFile* out, char (*nameTable)[MSA_NAME_FIELD], char* error,
              size_t errorSize);
// One record: the name index, nine matrix floats and three translation floats.
void readMsaRecord(const uint8_t* record, int16_t* nameIndex, float m[9], float t[3]);
// The largest animation file read: it is read whole into memory, and no animation comes near it.
constexpr long MSA_MAX_FILE_SIZE = 64L * 1024 * 1024;
// Reads a whole game file (packs, then the disk) into a block of the allocator; nullptr when missing or
// unreadable, and also for a file above MSA_MAX_FILE_SIZE, which sets *tooLarge (when given).
uint8_t* readAnimationFile(const char* path, size_t* size, bool* tooLarge = nullptr);
