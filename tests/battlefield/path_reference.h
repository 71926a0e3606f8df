// A small, plain reference of the grid route search used to work out expected results independently:
// its own grid copy, its own heaps, the recursive route extraction told step by step.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ref {

// One reference cell: cost counts steps from the end whose front claimed the cell, stamp ties cost
// and front bits to the current search, and flags hold both the map bits tested against the mask
// and the search's own marks (0x400 and 0x800 for the two fronts, 0x1000 for the route).
struct Cell {
  int32_t cost = 0;
  uint32_t stamp = 0;
  uint32_t flags = 0;
  uint32_t saved = 0;
};

// Each kind picks a neighbour table in tableSize and offset and a step rule in step.
enum Kind { WALK, TELEPORT, CUBE, ROCKET, KANGAROO };

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

struct Grid {
  int w = 0, h = 0;
  std::vector<Cell> cells;  // both layers would only matter for the wrap-around clear
  std::vector<Cell> layer1;
  // The stamp starts at 1, so a fresh cell, whose stamp is 0, never counts as reached by the
  // current search.
  uint32_t stamp = 1;
  uint32_t mask = 0;
  // Rows have a fixed stride of 128 whatever w is, so cells needs at least 128 * h entries and w
  // may not exceed 128; (3,2) is entry 259.
  Cell& at(int x, int y) { return cells[y * 128 + x]; }
  // Bounds come from w and h, not from the 128 stride.
  bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

// The first four entries are the orthogonal steps and the last four the diagonals, so the cube's
// table size of 4 keeps only straight moves.
inline const int N8[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// J16 extends N8 with orthogonal jumps of two and three cells; every jump is straight, so jump()
// only has to look along one row or one column.
inline const int J16[16][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1},
                               {0, -2}, {0, 2}, {-2, 0}, {2, 0}, {0, -3},  {0, 3},  {-3, 0}, {3, 0}};

// One search from (x1, y1) to (x2, y2) on a borrowed grid: run() grows a front from each end,
// join() turns their meeting into route, goal first, and pops counts every heap pop.
struct Search {
  Grid& g;
  Kind kind;
  int x1, y1, x2, y2;
  std::vector<Point> route;
  int pops = 0;

  Search(Grid& grid, Kind k, int ax, int ay, int bx, int by) : g(grid), kind(k), x1(ax), y1(ay), x2(bx), y2(by) {}

  int tableSize() const { return kind == CUBE ? 4 : (kind == TELEPORT || kind == KANGAROO) ? 16 : 8; }
  const int* offset(int i) const { return (kind == TELEPORT || kind == KANGAROO) ? J16[i] : N8[i]; }

  // A cell is free when it carries none of the bits in g.mask.
  bool freeCell(int x, int y) { return (g.at(x, y).flags & g.mask) == 0; }
  bool exempt(int x, int y) { return (g.at(x, y).flags & 0x200040) != 0; }
  // A rocket enters a cell carrying any bit of 0x400002 even when bit 1 is set, and otherwise only
  // a cell without bit 1; g.mask plays no part.
  bool rocketOk(int x, int y) { return (g.at(x, y).flags & 0x400002) || !(g.at(x, y).flags & 1); }
  // The target must be free; a straight step needs nothing more, while a diagonal needs both
  // corner cells it cuts past to be free or exempt: from (2,1) to (3,2) these are (2,2) and (3,1).
  bool walk(int ax, int ay, int bx, int by) {
    if (!freeCell(bx, by)) return false;
    if (ax == bx || ay == by) return true;
    return (freeCell(ax, by) || exempt(ax, by)) && (freeCell(bx, ay) || exempt(bx, ay));
  }
  // Both the take-off and landing cells must be free, and a cell strictly between them with bit
  // 0x20 stops the jump: from (3,2) to (6,2) the cells (4,2) and (5,2) are looked at.
  bool jump(int ax, int ay, int bx, int by) {
    if (!freeCell(ax, ay) || !freeCell(bx, by)) return false;
    if (ax == bx)
      for (int y = std::min(ay, by) + 1; y < std::max(ay, by); ++y)
        if (g.at(ax, y).flags & 0x20) return false;
    if (ay == by)
      for (int x = std::min(ax, bx) + 1; x < std::max(ax, bx); ++x)
        if (g.at(x, ay).flags & 0x20) return false;
    return true;
  }
  // A teleport's two- or three-cell jump goes through the walk rule, which for a straight step
  // looks only at the landing cell; the kangaroo uses the walk rule for adjacent cells and the
  // jump rule beyond them.
  bool step(int ax, int ay, int bx, int by) {
    switch (kind) {
      case WALK:
      case TELEPORT: return walk(ax, ay, bx, by);
      case CUBE: return freeCell(bx, by);
      case ROCKET: return rocketOk(bx, by);
      case KANGAROO:
        if (std::abs(bx - ax) <= 1 && std::abs(by - ay) <= 1) return walk(ax, ay, bx, by);
        return jump(ax, ay, bx, by);
    }
    return false;
  }
  // The per-cell test that extraction and smoothing use for the cube and rockets in place of a
  // step rule.
  bool cellTest(int x, int y) { return kind == ROCKET ? rocketOk(x, y) : freeCell(x, y); }

  struct Entry {
    int x, y, pri;
  };
  // A 1-based binary min-heap on pri with 2000 usable slots; entry 0 is a sentinel.
  struct Heap {
    std::vector<Entry> e = std::vector<Entry>(2001);
    int size = 0;
    void insert(Entry n) {
      // A full heap drops the entry, while its cell stays stamped as reached.
      if (size >= 2000) return;
      int i = ++size;
      // Priorities are distances plus costs and never negative, so -1 in entry 0 stops the sift-up
      // at the root.
      e[0].pri = -1;
      while (n.pri < e[i / 2].pri) {
        e[i] = e[i / 2];
        i /= 2;
      }
      e[i] = n;
    }
    // Needs size >= 1; the last entry sifts down from the root, and on equal priorities the right
    // child moves up.
    Entry pop() {
      Entry top = e[1];
      Entry last = e[size--];
      int i = 1;
      while (i <= size / 2) {
        int c = 2 * i;
        if (c < size && e[c + 1].pri <= e[c].pri) c++;
        if (last.pri <= e[c].pri) break;
        e[i] = e[c];
        i = c;
      }
      e[i] = last;
      return top;
    }
  } hs[2];

  // Each finished search moves the stamp on, so its marks stop counting without the grid being
  // cleared; at 16384 the stamps and bits 0x5c00 of both layers are cleared and counting restarts
  // at 1.
  void advance() {
    if (++g.stamp == 16384) {
      for (auto* layer : {&g.cells, &g.layer1})
        for (Cell& c : *layer) {
          c.stamp = 0;
          c.flags &= ~0x5c00u;
        }
      g.stamp = 1;
    }
  }

  // Manhattan distance to the far end of this front plus the cell's cost: for the start front
  // towards (20,1), cell (4,1) at cost 3 gets 16 + 3 = 19.
  int pri(int front, int x, int y) {
    int tx = front == 0 ? x2 : x1, ty = front == 0 ? y2 : y1;
    return std::abs(tx - x) + std::abs(ty - y) + g.at(x, y).cost;
  }

  // Walks from (cx, cy) down strictly lower costs among this search's cells of one front to (ex,
  // ey), marking each with 0x1000; the first pass demands that the step from the neighbour into
  // the current cell is allowed, the second drops that, and with no lower neighbour the walk
  // fails.
  bool backtrack(int cx, int cy, int ex, int ey, uint32_t bit) {
    for (;;) {
      if (cx == ex && cy == ey) {
        g.at(cx, cy).flags |= 0x1000;
        return true;
      }
      g.at(cx, cy).flags |= 0x1000;
      int bx = -1, by = -1;
      for (int withStep = 1; withStep >= 0 && bx < 0; --withStep) {
        int lowest = g.at(cx, cy).cost;
        for (int i = 0; i < tableSize(); ++i) {
          int mx = cx + offset(i)[0], my = cy + offset(i)[1];
          if (!g.in(mx, my)) continue;
          Cell& m = g.at(mx, my);
          if (m.stamp != g.stamp || !(m.flags & bit) || !(m.cost < lowest)) continue;
          if (withStep && !step(mx, my, cx, cy)) continue;
          lowest = m.cost;
          bx = mx;
          by = my;
        }
      }
      if (bx < 0) return false;
      cx = bx;
      cy = by;
    }
  }

  // The extraction exactly as told: recursive, each level with its own candidate list.
  bool extract(int x, int y, int ex, int ey, std::vector<Point>& out) {
    // Only this level's own points, so that a dead end can hand their marks back.
    std::vector<Point> mine;
    for (;;) {
      if (x == ex && y == ey) {
        out.push_back({x, y});
        g.at(x, y).flags &= ~0x1000u;
        return true;
      }
      if (!g.in(x, y)) return false;
      out.push_back({x, y});
      mine.push_back({x, y});
      // A point on the route loses its mark, so it is never a candidate again.
      g.at(x, y).flags &= ~0x1000u;
      std::vector<Point> cand;
      for (int i = 0; i < tableSize(); ++i) {
        int mx = x + offset(i)[0], my = y + offset(i)[1];
        if (!g.in(mx, my) || !(g.at(mx, my).flags & 0x1000)) continue;
        // A marked neighbour counts when a step links it either way; the cube and rockets test the
        // two cells instead.
        bool ok = (kind == CUBE || kind == ROCKET) ? (cellTest(mx, my) || cellTest(x, y))
                                                   : (step(x, y, mx, my) || step(mx, my, x, y));
        if (ok) cand.push_back({mx, my});
      }
      if (cand.size() == 1) {
        x = cand[0].x;
        y = cand[0].y;
        continue;
      }
      if (cand.empty()) {
        // Giving the marks back lets a sibling branch run through these cells.
        for (Point p : mine) g.at(p.x, p.y).flags |= 0x1000;
        return false;
      }
      // Each candidate is tried with only itself marked among its siblings, and a failed try cuts
      // out back to this level's points.
      const size_t keep = out.size();
      for (Point c : cand) {
        for (Point d : cand) g.at(d.x, d.y).flags &= ~0x1000u;
        g.at(c.x, c.y).flags |= 0x1000;
        if (extract(c.x, c.y, ex, ey, out)) return true;
        out.resize(keep);
      }
      return false;
    }
  }

  // Where two points apart share a column (or a row) and the middle one sits off it, the middle
  // point moves to the corner beside the first, if the steps through it are allowed: (5,6), (6,7),
  // (5,8) would become (5,6), (5,7), (5,8); moves are made in place, so later triples see them.
  void smooth() {
    for (size_t i = 0; i + 2 < route.size(); ++i) {
      Point p0 = route[i], p1 = route[i + 1], p2 = route[i + 2];
      bool has = false;
      Point c{0, 0};
      if (p0.x == p2.x && p0.x != p1.x) c = {p0.x, p1.y}, has = true;
      if (p0.y == p2.y && p0.y != p1.y) c = {p1.x, p0.y}, has = true;
      if (!has) continue;
      bool ok = (kind == CUBE || kind == ROCKET) ? (cellTest(c.x, c.y) && cellTest(p0.x, p0.y))
                                                 : (step(p1.x, p1.y, c.x, c.y) && step(c.x, c.y, p0.x, p0.y));
      if (ok) route[i + 1] = c;
    }
  }

  // Bresenham from start towards goal, cut before the first cell with bit 1, then reversed to put
  // the goal end first: (0,0) to (4,2) gives (0,0), (1,1), (2,1), (3,2), (4,2).
  void straightLine() {
    route.clear();
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1), sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    bool xm = dx >= dy;
    int major = xm ? dx : dy, minor = xm ? dy : dx, err = 2 * minor - major, x = x1, y = y1;
    std::vector<Point> line;
    for (int i = 0; i <= major; ++i) {
      if (g.at(x, y).flags & 1) break;
      line.push_back({x, y});
      if (err < 0) {
        err += 2 * minor;
        (xm ? x : y) += xm ? sx : sy;
      } else {
        err += 2 * (minor - major);
        x += sx;
        y += sy;
      }
    }
    route.assign(line.rbegin(), line.rend());
  }

  int run() {
    // Equal ends give one point and leave the stamp unchanged.
    if (x1 == x2 && y1 == y2) {
      route = {{x1, y1}};
      return 1;
    }
    const uint32_t bits[2] = {0x400, 0x800};
    Cell& s = g.at(x1, y1);
    // Both ends are stamped at cost 0 with their front's bit, and both heaps are seeded with them
    // at the Manhattan distance d.
    s.stamp = g.stamp, s.cost = 0, s.flags = (s.flags & ~0xc00u) | 0x400;
    Cell& t = g.at(x2, y2);
    t.stamp = g.stamp, t.cost = 0, t.flags = (t.flags & ~0xc00u) | 0x800;
    int d = std::abs(x2 - x1) + std::abs(y2 - y1);
    hs[0].e[1] = {x1, y1, d};
    hs[1].e[1] = {x2, y2, d};
    hs[0].size = hs[1].size = 1;
    for (;;) {
      // A front that runs dry means no meeting: empty route, no fallback line.
      if (hs[0].size < 1 || hs[1].size < 1) {
        route.clear();
        advance();
        return 0;
      }
      for (int f = 0; f < 2; ++f) {
        Entry p = hs[f].pop();
        pops++;
        // A cell on the outermost row or column is not expanded; the break ends the round, so a
        // start-front border cell also costs the goal front its turn.
        if (p.x < 1 || p.y < 1 || p.x >= g.w - 1 || p.y >= g.h - 1) break;
        for (int i = 0; i < tableSize(); ++i) {
          int nx = p.x + offset(i)[0], ny = p.y + offset(i)[1];
          if (!g.in(nx, ny)) continue;
          Cell& n = g.at(nx, ny);
          int cost = g.at(p.x, p.y).cost + 1;
          if (n.stamp == g.stamp) {
            // Stepping into the other front's cell is the meeting.
            if (step(p.x, p.y, nx, ny) && (n.flags & bits[1 - f])) return join(f, p.x, p.y, nx, ny);
            // A cheaper way lowers the cost and pushes the cell again; its older entry stays in
            // the heap and is expanded again when popped.
            if (step(p.x, p.y, nx, ny) && (n.flags & bits[f]) && cost < n.cost) {
              n.cost = cost;
              hs[f].insert({nx, ny, pri(f, nx, ny)});
            }
          } else if (step(p.x, p.y, nx, ny)) {
            n.flags = (n.flags & ~0xc00u) | bits[f];
            n.cost = cost;
            n.stamp = g.stamp;
            hs[f].insert({nx, ny, pri(f, nx, ny)});
          }
        }
      }
    }
  }

  int join(int f, int px, int py, int nx, int ny) {
    const uint32_t own = f == 0 ? 0x400 : 0x800, other = f == 0 ? 0x800 : 0x400;
    bool a = backtrack(nx, ny, f == 0 ? x2 : x1, f == 0 ? y2 : y1, other);
    // The meeting cell moves into this front one step above the popped cell: a popped start-front
    // cell at 5 meeting a goal-front cell at 3 relabels it to 6, so the second walk descends 6, 5,
    // … to the start.
    g.at(nx, ny).cost = g.at(px, py).cost + 1;
    g.at(nx, ny).flags = (g.at(nx, ny).flags & ~other) | own;
    bool b = a && backtrack(nx, ny, f == 0 ? x1 : x2, f == 0 ? y1 : y2, own);
    // A join found by the goal front is extracted even after a failed walk back; the start front's
    // join needs both walks.
    if (f == 1 || (a && b)) {
      std::vector<Point> out;
      // Extraction runs from goal to start, so route[0] is the goal.
      if (extract(x2, y2, x1, y1, out)) {
        route = out;
        smooth();
        advance();
        return 1;
      }
    }
    straightLine();
    advance();
    return 0;
  }
};

}  // namespace ref
