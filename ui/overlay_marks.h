// The marks drawn over the battlefield: the production preview, robot marks, base bars, click marks,
// the key help, and the grid's cell markers and booster pick-ups.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"

class Animat;
class Robot;

// Models the marks and the shop draw; null where the data has none (nothing is drawn then).
extern Animat* gCubeModel;
extern Animat* gBoosterModels[9];
extern Animat* gMetalModel;
// The four booster pick-up models (the cells' third kind draws the fourth); the speed pick-up is the
// effect models' AlienSpeed.
extern Animat* gBoostPickupModels[4];
// Loads the models above once (again after a reset of the model registry); missing files leave them null.
// The start-up loads them in two steps with the jet flame between: the shop's (the nine boosters, the
// cube), then the cells' (the metal marker, the four pick-ups).
void loadMarkModels();
void loadShopMarkModels();
void loadCellMarkModels();
// The level editor's mark of a cell with a trigger: the marker model at ground level, four times its size,
// turned by angle (nothing while the model is not loaded).
void drawTriggerMarkerModel(float x, float y, int angle);

// The robot under the mouse (its id, 0 none) and since when.
extern uint32_t gPointedRobot;
extern uint32_t gPointedSince;
extern uint8_t gEnemyUnderMouse, gHaveSelection;

struct ClickMark {
  int32_t x, y;
  int32_t startFrame;
  int32_t red;
  // The mark's quad, made when the mark is set (texture coordinates, heights, colour, faces); each draw
  // moves only the corners' x and y.
  Vertex vertices[4];
  Face faces[2];
};
extern ClickMark gClickMark;

extern int32_t pointed_timeout, show_reload_counter, show_coords, mine_ind_y, scanner_volume, base_status_left,
    base_status_right, base_status_top, base_status_increase, base_status_height, hide_ramkas, hide_sliders,
    click_mark_timeout, click_mark_start, click_mark_blend_start, click_mark_blend_speed;
extern float click_mark_level, click_mark_scale;
extern float shop_booster_load_scale, booster_load_scale;
// Kept in adjust.ini; nothing reads them.
extern int32_t show_findpaths, mine_ind_x, energy_display_speed, base_status_alpha, base_status_koniczykas_alpha,
    draw_koniczynkas, koniczynka_offset_x, koniczynkas_rotating;
extern uint8_t slider_fg[3], slider_bg[3];

void drawPendingRobot();
// The shared steps of every build's production preview: the robot at the head of the local player's
// queue (null when none or when the player has no base; a deleted robot is fatal), the robot drawn
// turning in the box's view, and the progress 0..50, whose every change plays the scanner sample.
Robot* pendingRobot(int* remaining, int* total);
void drawPendingRobotModel(Robot* robot);
int pendingProgress(int remaining, int total);
extern int gLastProgress;
void drawRobotMarks();
void drawSliders();
void drawBaseStatus();
void setClickMark(int x, int y, int red);
void drawClickMark();
// Whether the click mark shows this frame, with its alpha (at most 255) and its half size.
bool clickMarkFrame(int* alpha, float* halfSize);
// The mark's two faces over its cell at halfSize, in the texture coordinates taken when it was set,
// through the clipper.
void drawClickMarkMesh(float halfSize);
void drawKeyHelp();
// The key-help columns built from the language texts (each cut to size - 1 characters).
void buildKeyHelp(char* keys, int keysSize, char* texts, int textsSize);
// The slider captions read from tessel.ini (three, empty until read).
const char* sliderCaption(int i);
// The marker offset of a base bar: 0..219 over three lives of 73 pixels.
int baseStatusOffset(int energy, int lives);
