// The route grid dump of the battlefield grid's interface services.
#include "ui/grid_markers.h"
#include "battlefield/grid.h"
#include "battlefield/route_search.h"
#include "core/log.h"
#include <cstdio>

// The dump is cheap and useful when a route fails, so the stand-in writes it already.
void dumpPathMap(int layer) {
  if (layer < 0 || layer > 1) return;
  debugLog("Dumping...\n");
  char line[4 * MAX_MAP_SIZE + 2];
  int n = 0;
  for (int x = 0; x < map_size_x; ++x) n += snprintf(line + n, sizeof(line) - n, "%2d", x);
  debugLog("%s\n", line);
  for (int y = 0; y < map_size_y; ++y) {
    n = 0;
    for (int x = 0; x < map_size_x; ++x) {
      const BattlefieldCell& c = Battlefield[layer][y][x];
      const char* s;
      if (c.searchStamp == gSearchStamp) {
        s = (c.flags & SEARCH_ON_ROUTE) ? "##" : "++";
      } else if (c.flags & CELL_BLOCKED) {
        s = RobotMap[layer][y][x] ? "RR" : "**";
      } else {
        s = "..";
      }
      line[n++] = s[0];
      line[n++] = s[1];
    }
    line[n] = '\0';
    debugLog("%s\n", line);
  }
}
