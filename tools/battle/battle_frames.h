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
// "rot,tilt,x,y,z" into a camera; false when the text is not five numbers.
bool parseCamera(const std::string& text, ViewParams* out);
// "12,40,100" into frame numbers; false on anything else.
bool parseFrameList(const std::string& text, std::vector<uint32_t>* out);
// DIR/frame-NNNNN.png from the drawn frame; false with a reason.
bool writeFramePng(const std::string& dir, uint32_t logicFrame, const LevelViewFrame& frame, std::string* error);

}  // namespace kv_battle
