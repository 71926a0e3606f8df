// Tarans: heavy rams running back and forth on rail tracks laid by track obstacles, crushing robots and
// smashing main bases they reach.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

constexpr int TARAN_TRACK_CAPACITY = 64;
enum TaranTrackKind : int32_t { TRACK_STRAIGHT = 0, TRACK_CURVE = 1, TRACK_SHORT = 2 };

struct TaranTrack {
  int16_t next;  // joined at end 2, -1 none
  int16_t prev;  // joined at end 1, -1 none
  int32_t kind;
  int32_t rotation;
  int32_t end1CellX, end1CellY;
  int32_t end2CellX, end2CellY;
  float end1X, end1Y;  // t = 0
  float end2X, end2Y;  // t = 1
  float centreX, centreY;  // curves: the arc's centre
};

extern TaranTrack gTaranTracks[TARAN_TRACK_CAPACITY];
extern int32_t gTaranTrackCount;
// Track obstacles past the table's room since the last rebuild (they lay no rails).
extern int32_t gTaranTracksDropped;

extern int32_t hide_taran;
extern float taran_speed, taran_radius, taran_level;

class Taran : public FreeObject {
 public:
  explicit Taran(int segment);
  // From the game allocator under the taran module's own name.
  static void* operator new(size_t size);
  static void operator delete(void* block) { freeMemory(block); }
  void Draw() override;
  void DrawShadow() override;
  void DrawGround() override {}
  void UpdatePos() override;
  void SetSpeed(float s) { speed = s; }
  void SetTrackPos(float pos) { t = pos; }
  void Reverse() { direction = -direction; }
  // Position and heading from the segment and t.
  void Place();

  float x = 0.0f, y = 0.0f;
  float t = 0.5f;
  int32_t segment = 0;
  float direction = 1.0f;
  int32_t heading = 0;
  int32_t visible = 0;
  float speed = 0.0f;
  int32_t flip = 0;
  int32_t lastBase = -1;
};

// Each build's device state for a taran's body (shadow false) and for its shadow inside the shadow pass
// (shadow true): the Glide-style build sets its board for both; the Direct3D-style build sets the
// shadow's mask, shading and constant and draws the body by the engine's state word; the software
// build does nothing.
void taranBoardState(bool shadow);

class Animat;
// The taran model (null until the first track set-up made it) and its shadow picture's slot (-1 until
// made).
extern Animat* gTaranModel;
extern int32_t taranShadowTextureNo;
// Makes the model and its shadow picture unless they are there. The first track set-up of a process
// calls it (initTaranTracks), so every level finds the same model. A missing model is fatal; false when
// the model could not be made (a fatal error in tests, or a missing model that tests let pass).
bool loadTaranModel();
// Tests whose maps come without the effect models let a missing taran model pass (logged, the tarans run
// undrawn); the game ends on it. Off at the start.
void allowMissingTaranModelForTests(bool allow);
bool missingTaranModelAllowed();
// Whether the model is made and still in the model registry (a reset of the registry drops it).
bool taranModelLoaded();
// Tests draw tarans with a registered model of their own (null, -1: none again).
void useTaranModelForTests(Animat* model, int registryIndex);
// Renders the model's top view into the shadow slot (taking a slot from the top the first time).
void prepareTaranTexture();

// A taran on the first segment whose cells (widened by one) hold the cell; null when the map has no
// tracks (a level without rails gets no taran).
Taran* createTaran(int cellX, int cellY);
