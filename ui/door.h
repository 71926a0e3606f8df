// The door between screens, the level title printed on it, and the tutorial hint line.
#pragma once
#include <cstdint>

class Font;

struct DoorTransition {
  uint8_t active;
  uint32_t lastTick;
  uint32_t closeTime;
  uint16_t* picture;
  int width, height;
  uint16_t* strip;  // the clean title band of the picture (rows 60..160, full width), as loaded
};
extern DoorTransition gDoor;
// How far each half has moved in (0 open, 320 closed) and the step per tick; adjustables.
extern int32_t door_advance, door_dx, door_sleep;
extern int32_t hint_title_x, hint_title_y;

constexpr int DOOR_STRIP_TOP = 60, DOOR_STRIP_ROWS = 101;

void loadDoorBitmap();
// Keeps the clean title band of the door picture now in gDoor (as much of it as the picture has).
void keepDoorStrip();
void freeDoorBitmap();
void openDoor();
void closeDoor();
void resetDoor();
void stepDoor();
void drawDoor();
void waitForDoor();
void restoreDoorStrip();
// Prints into the door picture instead of the frame.
void printOnDoor(Font& font, int x, int y, const char* text, int colour);
// The level title centred on the door (with a shadow).
void showLevelTitleOnDoor(const char* title);

extern const char* gHintText;
extern int32_t gRestartCount;
void showHint(const char* text);
void drawHint();
// The same at a given tick count (the title shows in the second half of every second).
void drawHintAt(uint32_t ticks);
