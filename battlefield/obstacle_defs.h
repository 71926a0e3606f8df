// Obstacle definitions: the catalogue obstcls.dat, their meshes, cell masks (.m) and free-area masks (.bbm).
#pragma once
#include <cstdint>

#include "engine3d/spans.h"

class MeshObject;

constexpr int MAX_OBSTACLE_DEFS = 256;
constexpr int OBSTACLE_NAME_SIZE = 40;
constexpr int OBSTACLE_ELEMENT_SIZE = 32;
// Mask rows are read from lines of at most 99 (cell mask) and 79 (free-area mask) characters.
constexpr int CELL_MASK_MAX_WIDTH = 99;
constexpr int FREE_AREA_MAX_WIDTH = 79;
// Footprints and mask heights beyond this are refused: no obstacle spans more than the 128-cell grid.
constexpr int OBSTACLE_MAX_CELLS = 128;

class ObstacleDef {
 public:
  // Builds the definition from "elements\" + element; element is upper-cased in place. The definition
  // registers itself before it loads anything, and a fatal error while it loads destroys every registered
  // definition: so it is made in two steps, and no constructor is left to free it a second time.
  static ObstacleDef* Create(char* element, int xsize, int ysize);
  // As Create, for the companion of an animated definition: made from the game allocator, which counts it
  // (and gives it back when it is destroyed).
  static ObstacleDef* CreateCompanion(char* element, int xsize, int ysize);
  virtual ~ObstacleDef();
  ObstacleDef(const ObstacleDef&) = delete;
  ObstacleDef& operator=(const ObstacleDef&) = delete;

  virtual void CheckBlended();
  virtual void Draw();
  virtual int IsActive();
  // Makes an instance on the map and returns its slot (battlefield/obstacles.cpp).
  virtual int CreateObstacle(int x, int y, int level, int rotation, int unlisted);
  virtual void SaveSettings() {}
  virtual void LoadFreeAreaMask();

  // The cell mask's character of layer (0 or 1), footprint row j and column i.
  char MaskChar(int layer, int j, int i) const { return cellMask[(layer * ysize + j) * xsize + i]; }

  int32_t partCount = 0;
  MeshObject** parts = nullptr;
  char* cellMask = nullptr;
  char name[OBSTACLE_NAME_SIZE] = {};
  char element[OBSTACLE_ELEMENT_SIZE] = {};
  int32_t xsize = 0, ysize = 0;
  float boundsMin[3] = {0, 0, 0}, boundsMax[3] = {0, 0, 0};
  uint8_t* freeArea = nullptr;
  int32_t freeAreaWidth = 0, freeAreaHeight = 0;
  int32_t sound = -1;
  int32_t soundStartFrame = 0;
  int32_t soundFrameCnt = 0;
  int32_t soundAttenuation = 0;
  int32_t displaySpeed = 0;
  uint8_t hasBlendedPart = 0;
  float lightMult = 1.0f;

 protected:
  // For derived definitions that build themselves (the animated ones): registers nothing.
  ObstacleDef() = default;

 private:
  void Build(char* element, int xsize, int ysize);
  bool LoadParts(uint32_t generation);
  void LoadCellMask();
  bool ReadFreeAreaFile();
};

extern ObstacleDef* gObstacleDefs[MAX_OBSTACLE_DEFS];
extern int32_t gObstacleDefCount;
extern ObstacleDef* gObstacleCatalogue[MAX_OBSTACLE_DEFS];
extern int32_t gObstacleCatalogueCount;

// Reads the obstacle catalogue (what the editor's start-up does with obstcls.dat): one definition per
// line. Returns false when the file cannot be opened.
bool loadObstacleCatalogue(const char* path);
// obstcls.ini, opened for one definition; a missing file is fatal (null when the fatal error returns).
class IniFile;
IniFile* openObstacleSettings();
// Destroys every registered definition, last first (the fatal exit path; tests).
void removeObstacleDefs();
// The first catalogue entry whose name equals name ignoring case, or null.
ObstacleDef* findObstacleDef(const char* name);

// The animated definition of a catalogue line whose element has an animation file (built in
// battlefield/animated_obstacles.cpp). path is "elements\" + element.
ObstacleDef* createAnimatedObstacleDef(char* path, const char* name, int xsize, int ysize, const char* companion);


extern float free_area_level;
