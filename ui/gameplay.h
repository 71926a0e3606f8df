// The game frame, the shop mode and the start-up steps of the in-game interface.
#pragma once
#include <cstdint>

class IniFile;

int RunShop();
void updateFps();
void InitLogicGfx();
// The effect-model start-up that InitLogicGfx runs.
void LoadLogicGfx();
void InitMapTexture();
void clearRouteGrids();
void InitHeadsLegs(IniFile& levelIni);

// Frame timings reported at exit.
extern int displayTime, flipTime, lockTime, part1Time;
// Non-zero when the camera changed since the last drawn frame (1 at start).
extern uint8_t gCameraChanged;

// Frames the display still shakes after a base lost a life.
extern int32_t gEarthquakeFrames;

struct InputMessage;
// One game frame: the world passes, the logic, sound and the overlay; with onlyBattlefield only the
// battlefield passes run (nothing presented, no logic, no input).
void displayFrame(bool onlyBattlefield);
void clearGameView(bool depthOnly);
// The steps every build's game frame shares: the frame's start (timing, fog flag, counters, earthquake
// shake); the whole of a no-draw frame; the logic step with input and sound; the 2D overlay (skipped
// while Z is held, unless the chat line is open); the camera below.
void startGameFrame();
// The big texts over the battlefield (result, pause, the network quit question): centred on 320 by the
// width of the text's widest line, every line starting at that one x, with a black shadow two pixels
// down and right.
void printBigCentred(const char* text, int y);
// Whether the recording label shows in this frame: bit 0 of the frame counter shifted right by the
// blink speed.
bool recordLabelLit(int frame, int speed);
void runNoDrawFrame(bool onlyBattlefield);
void runFrameLogicAndInput(bool onlyBattlefield);
// The frame's camera: setupCamera, turned by a camera flight under way.
void setupFrameCamera();
void drawFrameOverlay(bool onlyBattlefield);
void drawGameOverlay();
// The reusable passes of the frame.
void drawFreeObjects();
void drawFreeObjectsGround();
// The ground's passes (drawBottom, drawGround) and the decals over it (drawFreeObjectsGround).
void drawGroundPasses();
// The ground's passes alone: the lake beds, then the floor in the ground's state.
void drawBottomAndGround();
void addObjectLights();
void drawRobotExtras();
void drawRobots();
// A message of the gameplay loop: 0 stays in the game, else the next mode.
int dispatchGameInput(const InputMessage& message);
// The level editor that the developer key Y runs (installed by the front end's start-up; null: Y does
// nothing). It returns 0, or the mode to leave for when the program was asked to quit meanwhile.
extern int (*gEditorEntry)();

// The mode to leave for once the closing door covers the screen (0 none).
extern int32_t gPendingMode;
extern bool gRepeatedDisplay;
// Set around the menus' live backdrop, a battlefield-only frame: a build that draws it (the Direct3D-style
// build) shows the whole scene, weather and pending robot included, but not the small map.
extern uint8_t gMenuBackdropFrame;
// Set while the level editor draws the level through the game frame's passes: such a frame leaves the
// game's camera shake alone (neither turns the editor's view nor uses up the game's shake frames).
extern uint8_t gBorrowedGameFrame;
extern uint8_t gNoDrawMode, gForceRedraw, gForceFullClear, gKeyHelpVisible, gRecordLabel;
// The next frame is drawn as the first of the process: the last frame's view and half-resolution choice
// are forgotten (the ground's visible area is computed anew and the frame redrawn whole), and the frame
// is full size again.
void resetFrameHistoryForTests();
// The camera-change test of a drawn frame: whether the view (or the camera flight's fractions) differs
// from the last drawn frame's, whose copy is renewed; sets gCameraChanged, also while a forced redraw
// counts down, and gViewChanged (the meshes' visibility retest) on a move or while its countdown runs.
// A real move recycles the weather against the planes of the view last set up.
bool takeViewChange();
// Whether this frame's half-resolution choice differs from the last frame's (which is then renewed).
bool takeHalfResChange(int half);
// Whether this frame is drawn at half resolution (before the change-of-state redraws).
bool halfResolutionFrame(bool cameraMoved, bool onlyBattlefield);
// The mouse cursor's shape: 1 plain, 2 with a selection, 3 selection and a foreign robot under the
// mouse, 4 a foreign robot and no selection.
int gameCursorShape(bool haveSelection, bool foreignUnderMouse);
extern int gHalfResFrame, gFogFrame, gQuitQuestion;
extern float gScreenScale;
// The game music starts on the next entry into the game (set by the level start, taken on entry).
extern bool gGameMusicPending;
extern int32_t register_stress, force_only_battlefield, calc_only, flip_stress, earthquake_delta,
    always_clear, hide_obstacles, hide_robots, hide_robot_extras, hide_main_bases, hide_free_objects,
    hide_pending_robot, disable_pause_screen, money_pos_x, money_pos_y, rec_message_x, rec_message_y,
    rec_message_blink_speed;
