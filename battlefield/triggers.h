// Triggers: cells that operate linked obstacles when a robot steps on or off them, the .trg file,
// and the switch glow a pressed trigger shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/triggers_hook.h"

class Obstacle;

constexpr int TRIGGER_MAP_SIZE = 128;
constexpr int MAX_TRIGGERS = 255;  // index 0 unused
constexpr int TRIGGER_MAX_OBSTACLES = 16;

struct Trigger {
  int32_t count;
  int32_t type;  // 1 latching, else momentary
  int32_t reserved;
  int32_t state;  // 0 new, 64 held, 128 released or latched
  Obstacle* obstacles[TRIGGER_MAX_OBSTACLES];
};

extern uint8_t TriggerMap[TRIGGER_MAP_SIZE * TRIGGER_MAP_SIZE];
extern Trigger* gTriggers[MAX_TRIGGERS];

extern float switch_glow_level;
extern float switch_dx;
extern float switch_dy;
extern int32_t switch_angle;
extern float switch_glow_range;
extern int32_t switch_glow_update_speed;

void addTriggerObject(int x, int y, Obstacle* obstacle, int type);
void removeTriggerObject(int x, int y, Obstacle* obstacle);
void removeTrigger(int x, int y);
void setTriggerType(int x, int y, int type);
// The trigger of a cell, or null (also for cells off the map).
Trigger* triggerAt(int x, int y);
void fireTrigger(int x, int y, int release);

// The .trg text of the current triggers, and its reader (lines that do not parse or name no placed
// obstacle are skipped).
std::string triggersText();
void readTriggersText(const char* text, size_t size);
bool saveTriggers(const char* path);
void loadTriggers(const char* path);

// The short glow of a pressed trigger.
class SwitchGlow {
 public:
  SwitchGlow(int cellX, int cellY, int angle);
  ~SwitchGlow();
  SwitchGlow(const SwitchGlow&) = delete;
  SwitchGlow& operator=(const SwitchGlow&) = delete;
  void UpdatePos();
  bool finished = false;
  float x, y;
  int32_t cellX, cellY;
  int32_t phase = 0;
  int32_t angle;
  int32_t light = -1;
  float groundHeight = 0;
  uint32_t spotColour = 0;
};

// The glows of pressed triggers, advanced each logic frame until they fade (the active-object list
// takes them over when it exists).
extern std::vector<std::unique_ptr<SwitchGlow>> gSwitchGlows;
void updateSwitchGlows();

// The level's own trigger hook; non-zero when it handled the event (none yet: always 0).
int callLevelTrigger(int x, int y, int release);
