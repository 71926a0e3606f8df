// The route grid dump of the battlefield grid's interface services: the path searches' diagnostics.
#include "ui/grid_markers.h"
#include "battlefield/grid.h"
#include "battlefield/route_search.h"
#include "core/log.h"
#include <cstdio>

namespace {
void noPathHook() {}
}  // namespace

void (*pathSearchHook)() = noPathHook;
void (*pathBacktrackHook)() = noPathHook;

namespace {
// One grid dump: the column numbers, then two characters a cell. An old (empty) grid reads every cell free.
void dumpGrid(int layer, bool old) {
  char line[4 * MAX_MAP_SIZE + 2];
  line[0] = '\0';  // a grid of no columns still prints an empty line
  int n = 0;
  for (int x = 0; x < map_size_x && x < MAX_MAP_SIZE; ++x) n += snprintf(line + n, sizeof(line) - n, "%2d", x);
  debugLog("%s\n", line);
  for (int y = 0; y < map_size_y && y < MAX_MAP_SIZE; ++y) {
    n = 0;
    for (int x = 0; x < map_size_x && x < MAX_MAP_SIZE; ++x) {
      const BattlefieldCell& c = Battlefield[layer][y][x];
      const char* s = "..";
      if (!old && c.searchStamp == gSearchStamp) s = (c.flags & SEARCH_ON_ROUTE) ? "##" : "++";
      else if (!old && (c.flags & CELL_BLOCKED)) s = RobotMap[layer][y][x] ? "RR" : "**";
      line[n++] = s[0];
      line[n++] = s[1];
    }
    line[n] = '\0';
    debugLog("%s\n", line);
  }
}
}  // namespace

// A search that cannot go on leaves its grid in the debug log. The program goes on: the search falls
// back to its approximate way, so ending the game here would only lose it.
void dumpPathMap(int layer) {
  if (layer < 0 || layer > 1) return;
  debugLog("Dumping...\n");
  dumpGrid(layer, false);
  debugLog("Dumping old map...\n");
  dumpGrid(layer, true);
}
