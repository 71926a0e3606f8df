// A free object that looks into the game frame from inside: its lights put a spot into the spot map, and
// each time it is drawn it notes what the frame has done by then (the small map's placement, a spot left
// before the frame, the ground light of the first row a cut map hides); with a robot to watch, it notes
// the robot's visibility as the frame gathers its lights (after the robots' placement, before the
// ground) and as the shadow pass reads it.
#pragma once
#include <cstdint>
#include <vector>

#include "battlefield/grid.h"
#include "logic/ground_effects.h"
#include "robots/free_object.h"
#include "robots/robot.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"

namespace kvtest {
class FrameProbe : public FreeObject {
 public:
  // The spot-map cells: one this probe's light writes, one a test leaves there before the frame.
  static constexpr int OWN_ROW = 5, OWN_COL = 6, LEFT_ROW = 7, LEFT_COL = 8;
  // The first row a cut map hides until it is opened, and the column looked at.
  static constexpr int CUT_ROWS = 63, GROUND_COL = 4;
  // What gMapCentreX holds before a small map has been placed.
  static constexpr int32_t NOT_DRAWN = -77777;
  struct Seen {
    bool repeated;
    int32_t mapCentreX;
    uint8_t leftSpot;
    uint8_t openedGround;
  };
  std::vector<Seen> seen;
  const Robot* watched = nullptr;
  std::vector<int> visibleAtLights, visibleAtShadows;

  void AddLights(int*) override {
    LightSpotTable[OWN_ROW][OWN_COL].r = 77;
    if (watched) visibleAtLights.push_back(watched->draw.visible);
  }
  void DrawShadow() override {
    if (watched) visibleAtShadows.push_back(watched->draw.visible);
  }
  void Draw() override {
    seen.push_back(Seen{gRepeatedDisplay, gMapCentreX, LightSpotTable[LEFT_ROW][LEFT_COL].r,
                        GroundMap[CUT_ROWS][GROUND_COL].lightR});
  }
  void DrawGround() override {}
  void UpdatePos() override {}
};
}  // namespace kvtest
