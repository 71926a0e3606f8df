// Triggers: the trigger map and records, firing, the .trg file and the switch adjustables.
#include "battlefield/triggers.h"

#include <cstdio>
#include <cctype>
#include <cstring>

#include "battlefield/animated_obstacles.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/vfs.h"

uint8_t TriggerMap[TRIGGER_MAP_SIZE * TRIGGER_MAP_SIZE] = {};
Trigger* gTriggers[MAX_TRIGGERS] = {};

float switch_glow_level = 0, switch_dx = 0, switch_dy = 0, switch_glow_range = 0;
int32_t switch_angle = 0, switch_glow_update_speed = 0;
static FloatAdjustable adj_switch_glow_level("switch_glow_level", &switch_glow_level);
static FloatAdjustable adj_switch_dx("switch_dx", &switch_dx);
static FloatAdjustable adj_switch_dy("switch_dy", &switch_dy);
static IntAdjustable adj_switch_angle("switch_angle", &switch_angle);
static FloatAdjustable adj_switch_glow_range("switch_glow_range", &switch_glow_range);
static IntAdjustable adj_switch_glow_update_speed("switch_glow_update_speed", &switch_glow_update_speed);

namespace {
bool onMap(int x, int y) { return x >= 0 && x < TRIGGER_MAP_SIZE && y >= 0 && y < TRIGGER_MAP_SIZE; }
int cellIndex(int x, int y) { return TRIGGER_MAP_SIZE * y + x; }

// The cell's trigger, made with the given type when the cell has none; null when all indices are taken.
Trigger* triggerForLink(int x, int y, int type) {
  const int cell = cellIndex(x, y);
  if (TriggerMap[cell] != 0) return gTriggers[TriggerMap[cell]];
  for (int i = 1; i < MAX_TRIGGERS; ++i) {
    if (gTriggers[i]) continue;
    auto* t = static_cast<Trigger*>(allocMemory(sizeof(Trigger), __FILE__, __LINE__));
    std::memset(t, 0, sizeof(Trigger));
    t->type = type;
    gTriggers[i] = t;
    TriggerMap[cell] = static_cast<uint8_t>(i);
    return t;
  }
  return nullptr;
}

void link(Trigger* t, Obstacle* o) {
  for (int i = 0; i < t->count; ++i)
    if (t->obstacles[i] == o) return;
  if (t->count >= TRIGGER_MAX_OBSTACLES) return;
  t->obstacles[t->count++] = o;
  if (o->IsAnimated() && animatedObstacleKind(o) == 2) setAnimatedObstacleState(o, 2);
}

void freeTriggerOfCell(int cell) {
  const int i = TriggerMap[cell];
  if (i == 0) return;
  freeMemory(gTriggers[i]);
  gTriggers[i] = nullptr;
  TriggerMap[cell] = 0;
}
}  // namespace

void clearTriggers() {
  std::memset(TriggerMap, 0, sizeof(TriggerMap));
  for (int i = 1; i < MAX_TRIGGERS; ++i) {
    if (gTriggers[i]) freeMemory(gTriggers[i]);
    gTriggers[i] = nullptr;
  }
}

void removeObstacleFromTriggers(int slot) {
  if (slot < 0 || slot >= MAX_OBSTACLES || !gObstacles[slot]) return;
  Obstacle* o = gObstacles[slot];
  for (int cell = 0; cell < TRIGGER_MAP_SIZE * TRIGGER_MAP_SIZE; ++cell)
    if (TriggerMap[cell]) removeTriggerObject(cell % TRIGGER_MAP_SIZE, cell / TRIGGER_MAP_SIZE, o);
}

Trigger* triggerAt(int x, int y) {
  if (!onMap(x, y)) return nullptr;
  const int i = TriggerMap[cellIndex(x, y)];
  return i ? gTriggers[i] : nullptr;
}

void addTriggerObject(int x, int y, Obstacle* o, int type) {
  if (!onMap(x, y) || !o) return;
  Trigger* t = triggerForLink(x, y, type);
  if (t) link(t, o);
}

void removeTriggerObject(int x, int y, Obstacle* o) {
  Trigger* t = triggerAt(x, y);
  if (!t) return;
  for (int i = 0; i < t->count; ++i) {
    if (t->obstacles[i] != o) continue;
    t->obstacles[i] = t->obstacles[t->count - 1];
    t->obstacles[--t->count] = nullptr;
    if (t->count == 0) freeTriggerOfCell(cellIndex(x, y));
    return;
  }
}

void removeTrigger(int x, int y) {
  if (onMap(x, y)) freeTriggerOfCell(cellIndex(x, y));
}

void setTriggerType(int x, int y, int type) {
  if (Trigger* t = triggerAt(x, y)) t->type = type;
}

void fireTrigger(int x, int y, int release) {
  if (!onMap(x, y)) return;
  if (!gNetworkGame && callLevelTrigger(x, y, release)) return;
  Trigger* t = triggerAt(x, y);
  if (!t || (t->type == 1 && release)) return;
  for (int i = 0; i < t->count; ++i) t->obstacles[i]->OnTrigger(release);
  t->state = (t->type == 1 || release) ? 128 : 64;
  if (!release) addFreeObject(new SwitchGlow(x, y, 0));
  const float pos[3] = {200.0f * static_cast<float>(x), 200.0f * static_cast<float>(y), -100.0f};
  playSwitchSample(release ? 111 : 110, pos);
}

std::string triggersText() {
  std::string text;
  char line[400];
  for (int y = 0; y < TRIGGER_MAP_SIZE; ++y) {
    for (int x = 0; x < TRIGGER_MAP_SIZE; ++x) {
      const Trigger* t = triggerAt(x, y);
      if (!t) continue;
      for (int i = 0; i < t->count; ++i) {
        const Obstacle* o = t->obstacles[i];
        std::snprintf(line, sizeof(line), "pos:(%d,%d)  obst_pos:(%d,%d)  type: %d  name: %s\n", x, y, o->cellX,
                      o->cellY, t->type, o->def ? o->def->name : "");
        text += line;
      }
    }
  }
  return text;
}

namespace {
// One .trg line: six fields; the name is the run of non-white-space characters after "name: ", as "%s"
// reads it.
bool parseTriggerLine(const char* line, int* x, int* y, int* ox, int* oy, int* type, char* name, size_t nameSize) {
  int consumed = 0;
  if (std::sscanf(line, "pos:(%d,%d) obst_pos:(%d,%d) type: %d name: %n", x, y, ox, oy, type, &consumed) != 5 ||
      consumed == 0)
    return false;
  const char* p = line + consumed;
  size_t n = 0;
  while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) ++n;
  if (n == 0 || n >= nameSize) return false;
  std::memcpy(name, p, n);
  name[n] = '\0';
  return true;
}
}  // namespace

namespace {
// Collects one .trg line at a time. A line holds at most 254 characters; the rest of a longer one, up to
// its line feed, is dropped (and logged) rather than read as a line of its own, which could link an
// obstacle the file never named.
class TriggerLineReader {
 public:
  explicit TriggerLineReader(const char* source) : source_(source) {}
  void Put(char c) {
    if (c == '\n') {
      Finish();
      return;
    }
    // A line ends at a zero byte, as a C string does: what follows it up to the line feed is not read.
    if (c == '\0') zero_ = true;
    if (zero_) return;
    if (n_ < sizeof(line_) - 1)
      line_[n_++] = c;
    else
      cut_ = true;
  }
  // The last line needs no line feed.
  void End() {
    if (n_ > 0 || cut_) Finish();
  }

 private:
  void Finish() {
    ++lineNumber_;
    line_[n_] = '\0';
    if (cut_)
      debugLog("%s: line %d is longer than %d characters; the rest of it is ignored\n", source_, lineNumber_,
               static_cast<int>(sizeof(line_) - 1));
    n_ = 0;
    cut_ = false;
    zero_ = false;
    int x, y, ox, oy, type;
    char name[OBSTACLE_NAME_SIZE];
    if (!parseTriggerLine(line_, &x, &y, &ox, &oy, &type, name, sizeof(name))) return;
    if (!onMap(x, y)) return;
    Obstacle* found = nullptr;
    for (Obstacle* o = gObstacleList; o && !found; o = o->next)
      if (o->cellX == ox && o->cellY == oy && o->def && std::strcmp(o->def->name, name) == 0) found = o;
    if (!found) return;
    if (Trigger* t = triggerForLink(x, y, type)) link(t, found);
  }

  const char* source_;
  char line_[255];
  size_t n_ = 0;
  bool cut_ = false;
  bool zero_ = false;
  int lineNumber_ = 0;
};
}  // namespace

void readTriggersText(const char* text, size_t size) {
  clearTriggers();
  TriggerLineReader reader("trigger text");
  for (size_t pos = 0; pos < size; ++pos) reader.Put(text[pos]);
  reader.End();
}

bool saveTriggers(const char* path) {
  const std::string text = triggersText();
  return writeLevelFile(path, text.data(), text.size());
}

void loadTriggers(const char* path) {
  clearTriggers();
  VfsFile f(path, "rb");
  if (!f.IsOpen()) return;
  // Line by line, so a file of any length is read whole in fixed memory.
  TriggerLineReader reader(path);
  for (int c = f.GetChar(); c >= 0; c = f.GetChar()) reader.Put(static_cast<char>(c));
  reader.End();
}
