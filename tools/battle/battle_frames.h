// The battle's own passes of a drawn frame (light spots and lights, robots, shots and effects) and the
// frames a battle run writes as PNG pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/view.h"

class LevelView;
struct LevelViewFrame;

namespace kv_battle {

// Adds the robots and free objects (and their lights) to what the viewer draws.
void installBattlePasses(LevelView& viewer);
// Places `robots` robots in two armies (players 0 and 2 against 1 and 3) facing each other across the
// middle of the loaded level, on cells their legs may enter, each with one of the working weapon heads;
// returns how many stand. The caller runs logic frames to start the fight.
int placeArmies(int robots, int* centreX, int* centreY);
// "rot,tilt,x,y,z" into a camera; false when the text is not five numbers.
bool parseCamera(const std::string& text, ViewParams* out);
// "12,40,100" into frame numbers; false on anything else.
bool parseFrameList(const std::string& text, std::vector<uint32_t>* out);
// DIR/frame-NNNNN.png from the drawn frame; false with a reason.
bool writeFramePng(const std::string& dir, uint32_t logicFrame, const LevelViewFrame& frame, std::string* error);

}  // namespace kv_battle
