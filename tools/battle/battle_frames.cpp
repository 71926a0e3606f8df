// The battle's passes of a drawn frame and the PNG frames of a battle run.
#include "tools/battle/battle_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "battlefield/grid.h"
#include "core/startup.h"
#include "engine3d/dynamic_lights.h"
#include "logic/logic_loop.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"

namespace kv_battle {

// Three lambdas: the first ties the frame counter to the logic frame and collects the free
// objects' lights, the second draws robots, free objects and robot effects, the third draws the
// free objects' ground parts.
void installBattlePasses(LevelView& viewer) {
  viewer.SetWorldPasses(
      [] {
        // The display counter of a battle frame follows the logic, so a frame is the same on every run.
        gFrameCounter = static_cast<int>(gLogicFrame);
        int count = 0;
        // The same counter is passed to each object, so lights add up across the whole list.
        for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&count);
        buildActiveLightList();
      },
      [] {
        drawAllRobots();
        flushSpans();
        // Only the free objects are drawn with these state bits; the state is cleared and the
        // constant colour reset after them and again after the effects, so nothing drawn later
        // inherits them.
        gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
        for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
        gRenderState &= ~0x3FF00u;
        gConstantColor = 0xFFFFFFFFu;
        drawAllRobotEffects();
        gRenderState &= ~0x3FF00u;
        gConstantColor = 0xFFFFFFFFu;
      },
      [] {
        for (FreeObject* o = gFreeObjects; o; o = o->next) o->DrawGround();
      });
}

int placeArmies(int robots, int* centreX, int* centreY) {
  // The used area is clamped to MAX_MAP_SIZE in each direction.
  const int w = std::min(map_size_x, MAX_MAP_SIZE), h = std::min(map_size_y, MAX_MAP_SIZE);
  const int midX = w / 2, midY = h / 2;
  *centreX = midX;
  *centreY = midY;
  // Cells by distance from the middle column, then from the middle row: the armies grow outwards from
  // a gap of two columns.
  std::vector<std::pair<int, int>> cells;
  // Border cells are skipped, and so are columns midX-1 and midX: with w = 64, columns 31 and 32
  // stay empty between the armies.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      if (x < midX - 1 || x > midX) cells.push_back({x, y});
  auto key = [&](const std::pair<int, int>& c) {
    const int dx = c.first < midX ? midX - 1 - c.first : c.first - midX;
    // The column distance weighs 4096, then twice the row distance, then 0 for left and 1 for
    // right: at midX = 32, (30, midY) keys 4096, (33, midY) 4097 and (30, midY+1) 4098, so the
    // sides alternate.
    return dx * 4096 + std::abs(c.second - midY) * 2 + (c.first < midX ? 0 : 1);
  };
  // stable_sort keeps the row-by-row scan order for equal keys.
  std::stable_sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  const int heads[3] = {0, 1, 2};  // chain gun, rocket launcher, heat-guided
  const int legs[4] = {0, 1, 3, 4};
  int placed = 0;
  for (const auto& [x, y] : cells) {
    if (placed >= robots) break;
    const bool left = x < midX;
    // Left cells go to players 0 and 2, right to 1 and 3, split by odd and even rows.
    const int player = (left ? 0 : 1) + ((y & 1) ? 2 : 0);
    // An invalid head or legs index stops all further placement.
    if (!isValidLegsIndex(legs[placed % 4]) || !isValidHeadIndex(heads[placed % 3])) break;
    Robot* r = placeRobot(player, x, y, heads[placed % 3], legs[placed % 4], -1);
    // Standing marks its own cell: the test is made with the robot lifted off it.
    r->legs->Hide();
    // A rejected robot is only marked; placed does not grow, so the next cell gets the same head
    // and legs, and removeDeadRobots takes the marked ones out before numbering.
    if (!r->legs->CanEnterCell(x, y)) {
      r->to_be_removed = 1;
      continue;
    }
    r->legs->Show();
    r->heading = left ? 0 : 128;
    markRobotLongBuilt(r);
    ++placed;
  }
  removeDeadRobots();
  numberRobots();
  return placed;
}

bool parseCamera(const std::string& text, ViewParams* out) {
  float v[5];
  const char* p = text.c_str();
  for (int i = 0; i < 5; ++i) {
    char* end = nullptr;
    v[i] = std::strtof(p, &end);
    // end == p means no number was read at this position, including an empty field.
    if (end == p) return false;
    p = end;
    if (i < 4) {
      if (*p != ',') return false;
      ++p;
    }
  }
  // Trailing text such as "1,2,3,4,5x" rejects the whole camera.
  if (*p) return false;
  *out = ViewParams{};
  // The rotation wraps to a byte: 300 becomes 44 and -1 becomes 255; the tilt is truncated to a
  // signed byte.
  out->rotation = static_cast<uint8_t>(static_cast<int>(v[0]) & 255);
  out->tilt = static_cast<int8_t>(static_cast<int>(v[1]));
  out->x = v[2];
  out->y = v[3];
  out->z = v[4];
  return true;
}

bool parseFrameList(const std::string& text, std::vector<uint32_t>* out) {
  out->clear();
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    // Each number must lie in 1..1000000; text that does not start with a number, such as ",5",
    // fails here.
    if (end == p || n < 1 || n > 1000000) return false;
    out->push_back(static_cast<uint32_t>(n));
    p = end;
    // A trailing comma is accepted: "12," yields one frame.
    if (*p == ',') ++p;
    else if (*p) return false;
  }
  // An empty text fails here.
  return !out->empty();
}

bool writeFramePng(const std::string& dir, uint32_t logicFrame, const LevelViewFrame& frame, std::string* error) {
  char name[32];
  // Frame 42 gives "/frame-00042.png"; frames beyond 99999 just get more digits, which still fit
  // in name.
  std::snprintf(name, sizeof name, "/frame-%05u.png", logicFrame);
  const std::vector<uint8_t> rgb = frame.rgb();
  if (!kv_formats::writePngRgb(dir + name, frame.width, frame.height, rgb.data())) {
    *error = "cannot write " + dir + name;
    return false;
  }
  return true;
}

}  // namespace kv_battle
