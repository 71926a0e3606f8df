// The loaded level made ready for the cell-marker tests: the marker models and the speed pick-up's effect
// model loaded, the visible ground of the set-up camera prepared, no cell carrying a mark of the level's
// own, and a cell the ground drawing walks near the middle of the screen with walked cells after it; the
// level's cells and the markers' pulse are given back at the end.
#pragma once
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/grid_types.h"
#include "logic/effect_models.h"
#include "render/ground_view.h"
#include "tests/support/mark_scales.h"
#include "tests/support/view_cells.h"
#include "ui/gameplay.h"
#include "ui/overlay_marks.h"

namespace kvtest {
// The flags the debug markers show.
constexpr uint32_t MARKED_CELL_FLAGS = CELL_BLOCKED | CELL_PERMANENT | CELL_LOW | CELL_TUNNEL;

class MarkerCells {
 public:
  MarkerCells() { std::memcpy(saved_, Battlefield[0], sizeof saved_); }
  ~MarkerCells() {
    walk_test_mode = hgtmap_test_mode = 0;
    resetCellMarkerPulse();
    std::memcpy(Battlefield[0], saved_, sizeof saved_);
  }
  MarkerCells(const MarkerCells&) = delete;
  MarkerCells& operator=(const MarkerCells&) = delete;

  // False when the speed pick-up's model could not be made, or when the view shows no walked cell with
  // `after` walked cells after it in its row (and, with rowsAfter, as many walked rows below it).
  bool Prepare(int after, int rowsAfter = 0) {
    {
      SampleMarkScales scales;
      loadMarkModels();
    }
    if (!loadEffectModel(EffectModel::AlienSpeed)) return false;
    calcVisibleArea();
    gCameraChanged = 1;
    prepareGround();
    for (auto& row : Battlefield[0])
      for (BattlefieldCell& cell : row) cell.flags &= ~(MARKED_CELL_FLAGS | 0x380u);
    resetCellMarkerPulse();
    auto walked = [after, rowsAfter](int r, int c) {
      const VisibleGroundArea& vg = VisibleGround;
      return r > vg.firstRow && r + rowsAfter < vg.lastRow && c > vg.rowFirst[r] && c + after < vg.rowLast[r];
    };
    return cellNearestTheMiddle(walked, &row, &column);
  }
  BattlefieldCell& Cell(int dr, int dc) { return Battlefield[0][row + dr][column + dc]; }

  int row = 0, column = 0;

 private:
  BattlefieldCell saved_[MAX_MAP_SIZE][MAX_MAP_SIZE];
};
}  // namespace kvtest
