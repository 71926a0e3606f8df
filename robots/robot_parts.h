// Heads and legs as the robot record uses them: firing range and reload (the legs live in legs.h).
// The weapon-specific heads build on these.
#pragma once
#include <cstdint>
#include "robots/parts.h"
#include "battlefield/route_search.h"
#include "robots/legs.h"

class RobotHead : public RobotPart {
 public:
  RobotHead(HeadDefinition* def, const char* className);
  HeadDefinition* Def() const { return static_cast<HeadDefinition*>(definition); }
  // The shoot range squared (world units).
  float GetShootRange() const;
  int CanAttackRobots() const { return 1; }
  int32_t reload = 0;
};
