// Side A, level 5: the fans that blow robots along strips of cells, and the floor lever that runs them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "robots/free_object.h"

constexpr int A5_BLOWERS = 4;
constexpr int A5_LEVER_X = 22, A5_LEVER_Y = 33;

// A fan's wind: two strips of two columns, rows fan y - 20 .. fan y - 1 (strip A) and fan y + 3 ..
// fan y + 11 (strip B), clipped to the map. The speed runs one unit per frame towards the target.
class Blower : public FreeObject {
 public:
  // fanSlot: the obstacle slot of its fan (the set-up makes no blower for a fan the map lacks). The fan is
  // looked up there each frame: once it is gone from its slot the blower no longer turns it or sets its
  // sound's volume, and still blows.
  Blower(int fanSlot, int fanX, int fanY, bool hasLever);
  ~Blower() override;
  // From the game allocator under this script's own name.
  static void* operator new(size_t size);
  static void operator delete(void* block);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t fanSlot;
  int32_t targetSpeed = 0;
  int32_t speed = 0;
  int32_t column1, column2;
  int32_t stripARow1, stripARow2;
  int32_t stripBRow1, stripBRow2;
  // The lever is found by its cell each time (it belongs to the switch list, which may go first).
  bool hasLever;
};

// The level's blowers (null for one whose fan is missing), for the trigger hook and the tests.
extern Blower* gA5Blowers[A5_BLOWERS];

// Adjustables.
extern float blower_x, blower_y, blower_x2, blower_y2, robot_radius;
extern int32_t blower_max_speed;
