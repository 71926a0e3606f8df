// Obstacles placed on the map: the 2048-slot table and list, .map files, the mask paste and markObstacles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "battlefield/grid_types.h"

class MeshObject;
class ObstacleDef;

constexpr int MAX_OBSTACLES = 2048;

class Obstacle {
 public:
  Obstacle() = default;
  virtual ~Obstacle();
  Obstacle(const Obstacle&) = delete;
  Obstacle& operator=(const Obstacle&) = delete;
  // Placed obstacles are level data: they come from the game allocator, which counts them.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  virtual void CalcLighting();
  virtual void FetchCommonColours();
  virtual void DrawAll();
  virtual void DrawBlended();
  virtual void DrawOpaque(int pass);
  virtual void DrawEffects() {}
  virtual void AddLights() {}
  virtual int IsAnimated() { return 0; }
  virtual void Place(int slot, int x, int y, int level, int rotation, int unlisted);
  virtual void ResetCommonVertices();
  virtual void RegisterCommonVertices();
  virtual void AccumulateNormals();
  virtual void NormalizeNormals();
  virtual void CastShadow();
  virtual void ClearVertexLinks();
  virtual float HitDistance(float dx, float dy, float dz);
  virtual int SizeX();
  virtual int SizeY();
  virtual void PasteMask();
  virtual void PasteFreeArea();
  virtual void Tick() { ++frame; }
  virtual void OnTrigger(int release);
  virtual void AddToHeightGrids();

  bool IsVisible() const;
  // The sound cycle of DrawOpaque: true when the sound starts at this call (and lastSoundFrame moves on).
  bool SoundCycleDue();
  // The cells of the anchor rectangle (columns cellX.., rows cellY.., exchanged for odd rotations).
  void AnchorRect(int* x0, int* y0, int* x1, int* y1) const;

  int32_t visMinX = 0, visMinY = 0, visMaxX = 0, visMaxY = 0;
  ObstacleDef* def = nullptr;
  MeshObject** parts = nullptr;
  int32_t words[2] = {0, 0};
  int16_t cellX = 0, cellY = 0;
  int32_t level = 0;
  uint8_t rotation = 0;
  Obstacle* next = nullptr;
  Obstacle* prev = nullptr;
  int32_t frame = 0;
  int32_t lastSoundFrame = 0;
  uint8_t soundOff = 0;
  float soundPos[3] = {0, 0, 0};

 protected:
  void DestroyParts();
};

// The obstacles' face hit test: the ray parameter t > 0 at which the ray from gCamEye along d meets the
// plane of the face (normal n, corners a, b, c), when t <= best and the point lies inside the face seen
// from above; -1.0 otherwise.
float rayFaceDistance(const float n[3], const float a[3], const float b[3], const float c[3], const float d[3],
                      float best);

extern Obstacle* gObstacles[MAX_OBSTACLES];
extern int32_t gObstacleCount;
extern Obstacle* gObstacleList;
extern uint8_t gObstacleFootprint[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t gDriftMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
extern uint8_t gCellDepth[MAX_MAP_SIZE][MAX_MAP_SIZE];

// Adjustables of the obstacles.
extern int32_t obstacle_frame;
extern int32_t num_boosters;
extern int32_t disable_paste_mask;
extern float tunnel_threshold;
extern float tunnel_threshold2;
extern float blow_speed;

void deleteObstacle(int slot);
// Takes an obstacle out of the list and the slot table (its footprint stays until it is destroyed);
// null for an empty slot.
Obstacle* takeOutObstacle(int slot);
void destroyTakenOutObstacle(Obstacle* o);
void deleteAllObstacles();
int canPlaceObstacle(ObstacleDef* def, int x, int y, int rotation);
// Adds the obstacles of a .map file; a missing file adds none. Lines with a position off the grid or
// a rotation outside 0..3 are skipped with a log line.
void loadObstacles(const char* path);
// Writes the .map file through a temporary file and a rename; false (logged) when it cannot be written.
bool saveObstacles(const char* path);
// The .map text of the table, one line per occupied slot in slot order.
std::string obstaclesMapText();
// Reads .map text already in memory (loadObstacles reads the file and calls this).
void readObstaclesText(const char* text, size_t size);
void markObstacles();
void updateObstacles();
void setDriftCode(int x, int y, int code);
// Empties the 2048 slots without destroying what they hold (the editor's start-up, before any level).
void clearObstacleSlots();
// Destroys a mesh made with the game allocator (clones and loaded parts).
void destroyMesh(MeshObject* mesh);

// The draw passes over the list.
void addObstacleLights();
void drawObstaclesOpaque(int pass);
void drawObstaclesBlended();
void drawObstacleEffects();
