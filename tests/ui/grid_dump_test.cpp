// The path searches' grid dump in the debug log: what each cell shows, and the old (empty) grid after it.
#include <gtest/gtest.h>

#include <string>

#include "battlefield/grid.h"
#include "battlefield/route_search.h"
#include "core/log.h"
#include "tests/support/test_support.h"
#include "ui/grid_markers.h"

TEST(GridDump, EachCellShowsWhatTheSearchLeftAndTheOldMapReadsFree) {
  ScopedTempDir dir;
  openDebugLogs();
  clearBattlefieldCells();
  const int32_t savedX = map_size_x, savedY = map_size_y;
  setMapSize(4, 2);
  Robot* const someone = reinterpret_cast<Robot*>(&dir);  // only compared with null
  ++gSearchStamp;
  Battlefield[0][0][0].searchStamp = gSearchStamp;
  Battlefield[0][0][0].flags |= SEARCH_ON_ROUTE;  // on the route the search traced
  Battlefield[0][0][1].searchStamp = gSearchStamp;  // reached only
  Battlefield[0][0][2].flags |= CELL_BLOCKED;
  RobotMap[0][0][2] = someone;  // blocked by a robot
  Battlefield[0][1][3].flags |= CELL_BLOCKED;  // blocked ground
  Battlefield[0][1][0].searchStamp = gSearchStamp - 1;  // reached by an earlier search: free now
  dumpPathMap(0);
  dumpPathMap(2);  // no such layer: nothing
  RobotMap[0][0][2] = nullptr;
  clearBattlefieldCells();
  map_size_x = savedX, map_size_y = savedY;
  closeDebugLogsForTests();
  EXPECT_EQ(dir.read("DEBUG.LOG"),
            "Dumping...\n"
            " 0 1 2 3\n"
            "##++RR..\n"
            "......**\n"
            "Dumping old map...\n"
            " 0 1 2 3\n"
            "........\n"
            "........\n");
}

// A map of no columns (none loaded yet) still prints a header line of its own: empty, never what the line
// buffer held before.
TEST(GridDump, AMapOfNoColumnsPrintsAnEmptyHeader) {
  ScopedTempDir dir;
  openDebugLogs();
  clearBattlefieldCells();
  const int32_t savedX = map_size_x, savedY = map_size_y;
  map_size_x = 0, map_size_y = 0;
  dumpPathMap(0);
  map_size_x = savedX, map_size_y = savedY;
  closeDebugLogsForTests();
  EXPECT_EQ(dir.read("DEBUG.LOG"), "Dumping...\n\nDumping old map...\n\n");
}
