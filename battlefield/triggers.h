// Triggers: cells that operate linked obstacles when a robot steps on or off them, the .trg file,
// and the adjustables of the switch lights (battlefield/switches.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "battlefield/switches.h"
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

// Offers the event to the level's own trigger hook: 1 when the level has one (it handled the event),
// 0 in a network game or on a level without a hook.
int callLevelTrigger(int x, int y, int release);
