// Heads and legs as the robot record uses them: walking, routes and occupancy (the heads: robot_head.h).
#pragma once
#include <cstdint>
#include "robots/parts.h"
#include "battlefield/route_search.h"

#include "robots/robot_head.h"


class RobotLegs : public RobotPart {
 public:
  RobotLegs(LegsDefinition* def, const char* className);
  ~RobotLegs() override;
  LegsDefinition* Def() const { return static_cast<LegsDefinition*>(definition); }
  // Marks the robot on its cell of the occupancy map (and the cell's robot flag).
  void Show(int cellX, int cellY);
  void Hide();
  bool CanEnterCell(int cellX, int cellY) const;
  // Plans a walk to the cell; the robot then walks one neighbouring cell at a time.
  void MoveTo(RoutePoint goal);
  void Stop();
  // One logic frame of walking; false when standing.
  bool FollowRoute();
  float Speed() const;

  int32_t cell[2] = {-1, -1};
  int32_t shown = 0;
  int32_t cur_route = -1;  // >= 0 while following a route
  int32_t segment_walking = 0;
  int32_t wait_count = 0;
  int32_t segments_since_plan = 0;
  int32_t rerouted = 0;
  RoutePoint goal = {0, 0, 0};
  float segmentTarget[2] = {0.0f, 0.0f};
};
