// The linked robots filed by where they stand, so a robot's enemy list looks only at robots near it.
#pragma once
#include <vector>

class Robot;

// Files a robot that joins the robot list / forgets one that leaves it (a no-op for one never filed).
void robotIndexAdd(Robot* r);
void robotIndexRemove(Robot* r);
// Re-files a filed robot after its position changed; every write of a linked robot's x or y calls it.
void robotIndexMoved(Robot* r);
// Appends the filed robots whose squared distance to (x, y) may be below range2 (a superset of those
// that are), in no particular order; false when the area is so large that walking the list is cheaper.
bool robotIndexNear(float x, float y, float range2, std::vector<Robot*>* out);
// The first linked robot that is not filed where its position says (a position written without
// robotIndexMoved), or null: the battle runner asks after every logic frame, in every build.
Robot* robotIndexMisfiled();
