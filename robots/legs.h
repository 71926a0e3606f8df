// The legs of a robot: its place in the occupancy layers, route planning and following, stepping aside
// for friends, the ground height, and the walking styles of the ordinary leg kinds.
#pragma once
#include <cstdint>

#include "battlefield/route_search.h"
#include "core/sound/sound.h"
#include "robots/parts.h"

constexpr int32_t LEGS_ROUTE_SIZE = 1024;
// Robots, obstacles, permanently blocked cells, acid and every water depth.
constexpr uint32_t LEGS_DEFAULT_MASK = 0x1938001;
// Move modes: robots block (with one retry through them), robots do not block; added: walk to a cell
// from which the head can shoot at the goal, or a re-plan without the retry.
constexpr int MOVE_AVOID_ROBOTS = 0;
constexpr int MOVE_THROUGH_ROBOTS = 1;
constexpr int MOVE_SHOOT_FROM = 100;
constexpr int MOVE_REPLAN = 200;
// cur_route after a plan that found nothing, and when the robot already stood on its goal.
constexpr int32_t ROUTE_NONE = -2;
constexpr int32_t ROUTE_ON_GOAL = -100;

class RobotLegs : public RobotPart {
 public:
  RobotLegs(LegsDefinition* def, const char* className);
  ~RobotLegs() override;
  LegsDefinition* Def() const { return static_cast<LegsDefinition*>(definition); }
  int GetClassId() const override { return 6; }
  // The part's fields, then the 104-byte block from the first spare byte to shown.
  void Serialize(Archive& archive) override;

  // The walking sound.
  void Update() override;
  virtual void StartWalk();
  virtual void ContinueWalk(bool standStill);
  virtual void StopWalk();
  virtual bool TurnsToWalk() { return true; }
  // Speed per step and steps per frame on the current cell.
  virtual void GetCellSpeed(float* speed, int* steps);
  virtual void UpdateHeight();
  virtual void StepAnimation() {}
  virtual void SpareHook() {}
  virtual bool CanEndSegment() { return true; }
  virtual void MoveTo(RoutePoint goal, int mode);
  // 1: a route was found, 0: none; another mode searches nothing and comes back as it was given.
  virtual int FindPath(RoutePoint goal, int mode);
  virtual bool CanStep(int layer, int x1, int y1, int x2, int y2);
  virtual bool CanStepIgnoringRobots(int layer, int x1, int y1, int x2, int y2);
  // walk_mask AND the cell's flags is 0; cells outside the map are never entered.
  virtual bool CanEnterCell(int x, int y);
  virtual bool AllowsShooting() { return true; }
  virtual bool CanStopWalking() { return true; }
  virtual float GetDrawOffsetX() { return 0.0f; }
  virtual float GetDrawOffsetY() { return 0.0f; }
  virtual void DrawEffects() {}
  virtual void Hide();
  virtual void Show();
  virtual void SetSegment(const RoutePoint* from, const RoutePoint* to);
  virtual void EndSegment() {}
  virtual bool CanAcceptMove() { return true; }
  virtual bool IsPushable() { return true; }
  virtual bool IsFlying() { return false; }

  // One frame of route following.
  void FollowRoute();
  // One frame towards the cell: 1 the segment ended there, 0 under way or waiting, -1 blocked.
  int ContinueSegment(const RoutePoint* next);
  // Asks the standing robot on the cell to step off it (recursively asking its friends).
  void MakeAvailable(Robot* standing, RoutePoint at);
  void ReturnToPost();
  void StartQueuedMove();
  void AbortMove();
  bool CanEnterIgnoringRobot(int x, int y);
  bool CanPassCorner(int x, int y);
  bool FindFreeCellOnRing(int radius, RoutePoint* ringGoal, const RoutePoint* from);
  // True while a route is followed.
  bool FollowsRoute() const { return cur_route >= 0; }
  // Marks the robot on the grid again after the grid was rebuilt (its occupancy was wiped).
  void Reshow();

  uint8_t stop_requested = 0;
  int32_t layer = 0;
  int32_t segment_walking = 0;
  int32_t queued_x = -1, queued_y = -1;
  int32_t queued_mode = -1;
  int32_t shown_count = 0;
  SoundHandle sound_channel = 0;
  int32_t walk_sample = 0;
  uint8_t stopped = 1;
  RoutePoint cell = {0, 0, 0};
  RoutePoint segment_from = {0, 0, 0};
  RoutePoint segment_corner = {0, 0, 0};
  RoutePoint segment_to = {0, 0, 0};
  RoutePoint goal = {0, 0, 0};
  int32_t cur_route = -1;
  int32_t route_length = 0;
  int32_t seg_start = 0;  // every start of a walk sets it to 1
  uint8_t rerouted = 0;
  uint8_t wait_count = 0;
  uint8_t segments_since_plan = 0;
  int32_t shown = 0;
  RoutePoint return_cell = {0, 0, 0};
  int32_t return_timeout = -1;
  uint32_t walk_mask = LEGS_DEFAULT_MASK;
  RoutePoint route[LEGS_ROUTE_SIZE] = {};

 protected:
  // Turns the robot towards a world point by up to its turn speed; returns the heading it aims at.
  int TurnTowards(float px, float py, bool* turningAsked);
  // One move of `speed` along the heading, unless standing still.
  void StepAlongHeading(float speed, bool standStill);
  void StopAtPassedPoint(float fromX, float fromY, float px, float py, float* d2);
  // The walk cycles: per step the frame counts up and wraps from loopEnd to loopStart, and the robot moves.
  void CycleWalk(int32_t loopStart, int32_t loopEnd, bool standStill);
  // The search mask of a move mode (robots block, or robots do not block); false for other modes,
  // which plan nothing (route_length 0).
  bool PrepareSearchMask(int mode);
  // The legs' own trace lines of ContinueSegment.
  void TraceSegment(const char* text);

 private:
  // Registers on (or releases) one cell of the occupancy layers.
  void Occupy(const RoutePoint& c);
  void Release(const RoutePoint& c);
  // The blocked-step handling of FollowRoute.
  void Replan();
  // The logic frame whose turning last stepped the animation: it steps once in a frame however often
  // the robot turned in it. Not stored: a restored robot has not turned yet.
  int64_t animationStepFrame = -1;
};

// Walking styles: an animation frame that only counts up; a walk cycle from a start frame; a walk cycle.
class SimpleLegs : public RobotLegs {
 public:
  using RobotLegs::RobotLegs;
  int GetClassId() const override { return 24; }
  void StartWalk() override {}
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
};

class OrvikLegs : public RobotLegs {
 public:
  using RobotLegs::RobotLegs;
  int GetClassId() const override { return 25; }
  // The legs' fields, then loop_start, loop_end and start_frame.
  void Serialize(Archive& archive) override;
  void StartWalk() override;
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
  int32_t loop_start = 1, loop_end = 30, start_frame = 10, turn_steps = 0;
};

class RecoilLegs : public RobotLegs {
 public:
  using RobotLegs::RobotLegs;
  int GetClassId() const override { return 26; }
  // The legs' fields, then loop_start and loop_end.
  void Serialize(Archive& archive) override;
  void StartWalk() override {}
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
  int32_t loop_start = 0, loop_end = 30, turn_steps = 0;
};

// Builds the legs of a catalogue class name; null for a name no leg kind has.
RobotLegs* createLegsOfClass(LegsDefinition* def, const char* className);

// Terrain height (z, down positive) at a world point.
float GetGroundHeight(float x, float y);

// Adjustables of the legs.
extern float legs_sound_attenuation, legs_sound_max_dist, legs_sound_zscale;
extern int32_t legs_sound_stop_volume, legs_sound_start_volume, disable_legs_sounds;
extern int32_t route_avoid_length, log_continuesegment, assume_better_route_param, seek_if_occupied_range;
extern int32_t show_best_position, moveto_slowdown, angry_when_see_moving, do_return;
extern int32_t initial_return_timeout, try_return_below;
extern float turn_tollerancy;
extern float max_amphibian_level, amphibian_amplitude, snail_speed;
extern int32_t snail_walk_start, snail_walk_end, snail_frame_count;

// Services the legs need from the robot's head and targeting.
// The cell from which the robot's head can shoot at the target cell (the goal of a mode-100 move).
void legsTargetArea(Robot* robot, RoutePoint* out, RoutePoint target);
