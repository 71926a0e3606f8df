// The battle's passes of a drawn frame and the PNG frames of a battle run.
#include "tools/battle/battle_frames.h"

#include <cstdio>
#include <cstdlib>

#include "core/startup.h"
#include "engine3d/dynamic_lights.h"
#include "logic/logic_loop.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/robot_draw.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"

namespace kv_battle {

void installBattlePasses(LevelView& viewer) {
  viewer.SetWorldPasses(
      [] {
        // The display counter of a battle frame follows the logic, so a frame is the same on every run.
        gFrameCounter = static_cast<int>(gLogicFrame);
        int count = 0;
        for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&count);
        buildActiveLightList();
      },
      [] {
        drawAllRobots();
        flushSpans();
        gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
        for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
        gRenderState &= ~0x3FF00u;
        gConstantColor = 0xFFFFFFFFu;
        drawAllRobotEffects();
        gRenderState &= ~0x3FF00u;
        gConstantColor = 0xFFFFFFFFu;
      });
}

bool parseCamera(const std::string& text, ViewParams* out) {
  float v[5];
  const char* p = text.c_str();
  for (int i = 0; i < 5; ++i) {
    char* end = nullptr;
    v[i] = std::strtof(p, &end);
    if (end == p) return false;
    p = end;
    if (i < 4) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p) return false;
  *out = ViewParams{};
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
    if (end == p || n < 1 || n > 1000000) return false;
    out->push_back(static_cast<uint32_t>(n));
    p = end;
    if (*p == ',') ++p;
    else if (*p) return false;
  }
  return !out->empty();
}

bool writeFramePng(const std::string& dir, uint32_t logicFrame, const LevelViewFrame& frame, std::string* error) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05u.png", logicFrame);
  const std::vector<uint8_t> rgb = frame.rgb();
  if (!kv_formats::writePngRgb(dir + name, frame.width, frame.height, rgb.data())) {
    *error = "cannot write " + dir + name;
    return false;
  }
  return true;
}

}  // namespace kv_battle
