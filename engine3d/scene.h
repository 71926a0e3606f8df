// Scene: a small 3D scene of named objects, point lights and keyframe animations, with its own pipeline.
#pragma once
#include <cstdint>

class VfsFile;

constexpr int MAX_LIGHTS = 16;
constexpr int MAX_OBJECTS_IN_SCENE = 256;
constexpr int SCENE_OBJECT_NAME = 32;  // the name field, terminator included
constexpr int SCENE_ANIMATION_SLOTS = 4;
// Our limits for one object (the drawing work arrays are sized from them).
constexpr int SCENE_MAX_VERTICES = 4096;
constexpr int SCENE_MAX_FACES = 2048;

struct SceneLight {
  float position[3];
  float range;
  float colour[3];
  float intensity;
  float localPosition[3];
};

struct SceneVertex {
  uint32_t stamp;
  uint32_t id;
  float x, y, z;
  float r, g, b;
  float u, v;
  float highlight;
  float extra;  // the vertex's alpha float: not set as loaded, interpolated by clipping
  int32_t index;
};

struct SceneFace {
  int32_t a, b, c;
  int16_t texture;
  int16_t flags;
};

struct SceneKeyframe {
  float r[9];
  float t[3];
};

class Scene;

struct SceneAnimation {
  Scene* scene;
  int32_t frameCount;
  int32_t partCount;
  SceneKeyframe* frames;  // frameCount x partCount, frame-major
};

class SceneObject {
 public:
  SceneObject(const char* name, Scene* scene);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  // False when the section was refused (counts, indices, unknown texture); the error is reported.
  bool LoadGeometry(VfsFile& stream);
  void Render();

  char name[SCENE_OBJECT_NAME];
  SceneVertex* vertices = nullptr;
  SceneFace* faces = nullptr;
  float* faceNormals = nullptr;    // 3 per face
  float* vertexNormals = nullptr;  // 3 per vertex
  Scene* scene = nullptr;
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
  float matrix[9];
  float translation[3];
};

class Scene {
 public:
  explicit Scene(const char* geometryPath);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  bool LoadGeometry(const char* path);
  bool LoadLights(const char* path);
  bool SetAnimation(int slot, const char* path);
  int FindObject(const char* name) const;
  // Draws objects first..last (-1: the last) at an animation frame (engine3d/scene_draw.cpp).
  void Update(int frame, int first, int last);

  SceneLight lights[MAX_LIGHTS];
  SceneObject* objects[MAX_OBJECTS_IN_SCENE];
  int32_t objectCount = 0;
  int32_t lightCount = 0;
  char lightFileName[160];
  SceneAnimation* animations[SCENE_ANIMATION_SLOTS];
  bool loaded = false;  // the geometry file was read without an error

 private:
  void FreeAnimation(int slot);
};

// Set around a load: every face read swaps its first two indices.
extern uint8_t gSceneReverseWinding;
// Adjustables of the scene modules.
extern float lightmap_face_size;
extern float glide_new_zmult;
extern float dx_new_zmult;

// Scene camera and drawing (engine3d/scene_draw.cpp).
void setSceneViewport(float x0, float y0, float width, float height, float fovX, float fovY);
void setSceneFov(float fovX, float fovY);
void setupSceneCamera();
void setSceneTransform(float x, float y, float z, float angleX, float angleY, float angleZ, float scale);
extern int32_t gSceneUnlit;
extern float gSceneUnlitColour[3];
extern int32_t gSceneTriangles;

// The scene system's two render operations, each build's own (defined by the renderers): the first
// projects the vertices a face list uses, the second draws its faces. A face record is {texture id,
// vertex id a, b, c}; an id of 0x10000 and above is a vertex the clipper made (its low 16 bits index
// the projected array either way). The list ends with a record whose texture id is negative (-1).
void transformSceneMesh(const SceneObject& object, const int32_t* faceList);
void drawSceneMesh(const int32_t* faceList);
// Largest index + 1 a face list can hold: the object's vertices and the clipper's.
constexpr int SCENE_PROJECTED_MAX = SCENE_MAX_VERTICES + SCENE_MAX_FACES * 8;
// The engine's versions through the renderer's triangles (the software build's).
void transformSceneMeshEngine(const SceneObject& object, const int32_t* faceList);
void drawSceneMeshEngine(const int32_t* faceList);
// Shared steps: a vertex of the current object in camera space, a camera-space point on screen, the
// texture slot of a face's texture id now, a face record's vertex.
void sceneCameraPoint(const SceneVertex& v, float out[3]);
void sceneScreenPoint(const float camera[3], float* sx, float* sy);
int sceneFaceSlot(int32_t textureId);
const SceneVertex& sceneFaceVertex(const SceneObject& object, uint32_t id);

// 3x3 row-major helpers shared by the scene modules.
void matIdentity(float m[9]);
void matMul(float out[9], const float* a, const float* b);
void matVec(float out[3], const float* m, const float* v);
void vecAdd(float out[3], const float* a, const float* b);
void vecSub(float out[3], const float* a, const float* b);
// Rotations from a sine and cosine, and from an angle in radians.
void makeRotationX(float m[9], float sine, float cosine);
void makeRotationY(float m[9], float sine, float cosine);
void makeRotationZ(float m[9], float sine, float cosine);
void rotationX(float m[9], float angle);
void rotationY(float m[9], float angle);
void rotationZ(float m[9], float angle);
// Tests only: the last projected screen position of an object vertex (id below the object's count).
bool sceneProjectedVertex(int id, float* x, float* y, float* oow);
