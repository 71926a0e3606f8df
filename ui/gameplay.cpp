// The gameplay mode and the game frame: the world passes in their order, the logic, sound and the overlay.
#include "ui/gameplay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "battlefield/switches.h"
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/console.h"
#include "ui/console_draw.h"
#include "core/cosmetic_rand.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/pixel_format.h"
#include "logic/logic_loop.h"
#include "logic/net_log.h"
#include "logic/spots.h"
#include "logic/world_hooks.h"
#include "net/chat_line.h"
#include "net/lockstep.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/player.h"
#include "robots/parts.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"
#include "ui/camera_control.h"
#include "ui/selection.h"

int displayTime = 0, flipTime = 0, lockTime = 0, part1Time = 0;
int32_t gPendingMode = 0;
bool gRepeatedDisplay = false;
uint8_t gMenuBackdropFrame = 0;
uint8_t gBorrowedGameFrame = 0;
uint8_t gNoDrawMode = 0;
uint8_t gCameraChanged = 1;
uint8_t gForceRedraw = 0;
uint8_t gForceFullClear = 2;
int gHalfResFrame = 0;
float gScreenScale = 1.0f;
int32_t gEarthquakeFrames = 0;
int gFogFrame = 0;
int gQuitQuestion = 0;
uint8_t gKeyHelpVisible = 0;
uint8_t gRecordLabel = 1;
bool gGameMusicPending = false;

int32_t register_stress = 0, force_only_battlefield = 0, calc_only = 0, flip_stress = 0, earthquake_delta = 0,
        always_clear = 0, hide_obstacles = 0, hide_robots = 0, hide_robot_extras = 0,
        hide_main_bases = 0, hide_free_objects = 0, hide_pending_robot = 0, disable_pause_screen = 0,
        money_pos_x = 0, money_pos_y = 0, rec_message_x = 0, rec_message_y = 0, rec_message_blink_speed = 0;
int32_t hide_shadows = 0;
// Display, chat and cursor settings kept in adjust.ini for the builds and screens that read them; only
// switch_glow_add_speed (a level script's switch glow) changes this build's display.
int32_t body_count_x = 0, body_count_y = 0, game_display_buttons = 0, game_display_funds = 0, glideTest = 0,
        glideTestClear = 0, chat_disp_x = 0, chat_disp_y = 0, chat_player_name_spacing = 0, mouse_blend_mode = 0,
        mouse_alpha = 0, mouse_intensity = 0, switch_glow_add_speed = 0;
uint8_t body_count_color[3] = {0, 0, 0}, mouse_chroma_key[3] = {0, 0, 0};
float break_speed = 0.0f, directXFogScale = 0.0f;

extern float fog_table_scale;
extern int32_t wireframe;

namespace {
// The view as of the last drawn frame; the first frame never equals it.
ViewParams gPreviousView = {254, -1, -1.0f, -1.0f, -1.0f};
// The flight's fractions of the last drawn frame: a flight turning by less than a step still moves.
float gPreviousFractions[2] = {-1.0f, -1.0f};
int gPreviousHalfRes = 5;

}  // namespace

void resetFrameHistoryForTests() {
  // A half-size frame's scale stays set after it (the map and the preview read it while they draw).
  gHalfResFrame = 0;
  gFogFrame = 0;
  gPreviousView = ViewParams{254, -1, -1.0f, -1.0f, -1.0f};
  gPreviousFractions[0] = gPreviousFractions[1] = -1.0f;
  gPreviousHalfRes = 5;
}

bool halfResolutionFrame(bool cameraMoved, bool onlyBattlefield) {
  if (onlyBattlefield) return false;
  // Without the packed colour path every frame is drawn at half size; with it, moving frames in the
  // low-cost mode.
  return !gMmxPresent || (cameraMoved && (gLowQuality & 1));
}

int gameCursorShape(bool haveSelection, bool foreignUnderMouse) {
  if (foreignUnderMouse) return haveSelection ? 3 : 4;
  return haveSelection ? 2 : 1;
}

// Field by field: the record has padding bytes that a copy need not carry.
bool takeViewChange() {
  const bool changed = view.rotation != gPreviousView.rotation || view.tilt != gPreviousView.tilt ||
                       view.x != gPreviousView.x || view.y != gPreviousView.y || view.z != gPreviousView.z ||
                       view.word != gPreviousView.word ||
                       gCameraFlight.tiltFraction != gPreviousFractions[0] ||
                       gCameraFlight.rotationFraction != gPreviousFractions[1];
  gCameraChanged = (changed || gForceRedraw > 0) ? 1 : 0;
  if (gForceRedraw > 0) --gForceRedraw;
  takeMeshViewChange(changed);
  gPreviousView = view;
  gPreviousFractions[0] = gCameraFlight.tiltFraction;
  gPreviousFractions[1] = gCameraFlight.rotationFraction;
  // Only a real move recycles the weather, against the planes of the view last set up, and in every
  // frame that takes the change, drawn or not: a frame that only presents would otherwise use the move up
  // and leave the particles it stranded out of sight. A forced redraw keeps the weather where it is.
  if (changed) transformWeatherParticles(0);
  return changed;
}

bool takeHalfResChange(int half) {
  if (half == gPreviousHalfRes) return false;
  gPreviousHalfRes = half;
  return true;
}

bool recordLabelLit(int frame, int speed) {
  // A speed below 0 shifts the other way, which leaves bit 0 clear; from 31 on only the sign is left.
  if (speed < 0) return false;
  if (speed >= 31) return frame < 0;
  return ((frame >> speed) & 1) != 0;
}

void printBigCentred(const char* text, int y) {
  if (!text) return;
  // One x for the whole text, set by its widest line: every line starts there.
  const int w = gFontBigfont.TextWidth(text);
  gFontBigfont.Print(322 - w / 2, y + 2, text, 0);
  gFontBigfont.Print(320 - w / 2, y, text, -1);
}

namespace {

void drawViewportBorder() {
  const int x = gViewX, y = gViewY, w = gViewWidth, h = gViewHeight;
  const int left = x - 2 > 0 ? x - 2 : 0, top = y - 2 > 0 ? y - 2 : 0;
  const int right = x + w + 1 < 639 ? x + w + 1 : 639;
  const int bottom = y + h + 1 < 479 ? y + h + 1 : 479;
  const int bottomTop = y + h - 1 < 479 ? y + h - 1 : 479;
  const int sideBottom = y + h + 2 < 479 ? y + h + 2 : 479;
  const int rightLeft = x + w - 1 < 639 ? x + w - 1 : 639;
  fillRect(left, top, right, y, 0);
  fillRect(left, bottomTop, right, bottom, 0);
  fillRect(left, top, x + 1, sideBottom, 0);
  fillRect(rightLeft, top, right, sideBottom, 0);
}

void darkenFrame() {
  if (!gScreenPtr) return;
  const int pitch = gScreenPitch / 2;
  for (int row = 0; row < SCREEN_HEIGHT; ++row) {
    uint16_t* line = gScreenPtr + row * pitch;
    for (int col = row & 1; col < SCREEN_WIDTH; col += 2) line[col] = 0;
  }
}

bool localBaseStands() {
  const int p = human_player_nr;
  return p >= 0 && p < MAIN_BASE_COUNT && gMainBases[p].state != BASE_NONE;
}

}  // namespace

void startGameFrame() {
  displayTime -= static_cast<int>(platTicks());
  gFogFrame = fog_table_scale > 0.0f ? 1 : 0;
  gMeshesTested = 0;
  gMeshesVisible = 0;
  // One shake step per drawn frame: the counter is the quake's length in frames.
  if (gEarthquakeFrames > 0 && !gBorrowedGameFrame) {
    const int r = cosmeticRand() % 3;
    if (r == 0) view.rotation = static_cast<uint8_t>(view.rotation - earthquake_delta);
    else if (r == 1) view.rotation = static_cast<uint8_t>(view.rotation + earthquake_delta);
    --gEarthquakeFrames;
  }
}

void runNoDrawFrame(bool onlyBattlefield) {
  if (!onlyBattlefield && !gRepeatedDisplay && !gMenuBackdropFrame) runLogic();
  // Behind the menus the game takes no input, drawn or not.
  if (!onlyBattlefield && !gMenuBackdropFrame) {
    updateDragSelection();
    cameraControl();
  }
  setupCamera();
  // Nothing is drawn, but the robots' screen rectangles follow the camera so picking keeps working.
  for (Robot* r = gRobots; r; r = r->next) r->UpdateScreenRect();
  gFogFrame = 0;
  displayTime += static_cast<int>(platTicks());
}

void setupFrameCamera() {
  if (gCameraFlight.active) {
    gCamFreeAngles = 1;
    gCamTiltOffset = gCameraFlight.tiltFraction;
    gCamRotOffset = gCameraFlight.rotationFraction;
  }
  setupCamera();
  gCamFreeAngles = 0;
  gCamTiltOffset = gCamRotOffset = 0.0f;
}

void runFrameLogicAndInput(bool onlyBattlefield) {
  if (onlyBattlefield) return;
  // Behind the menus the game stands still and takes no input, but its sounds go on.
  if (!gRepeatedDisplay && !gMenuBackdropFrame) runLogic();
  if (!gMenuBackdropFrame) {
    updateDragSelection();
    cameraControl();
  }
  updateSound();
}

void drawFrameOverlay(bool onlyBattlefield) {
  part1Time -= static_cast<int>(platTicks());
  if (!onlyBattlefield && !gMenuBackdropFrame && (!isKeyDown(KEY_A + ('Z' - 'A')) || chatLineOpen()))
    drawGameOverlay();
  part1Time += static_cast<int>(platTicks());
}

void drawBottomAndGround() {
  gGroundPass = 1;
  drawBottom();
  const uint32_t saved = gRenderState;
  gRenderState = RS_GROUND;
  drawGround();
  gRenderState = saved;
  gGroundPass = 0;
}

void drawGroundPasses() {
  drawBottomAndGround();
  // The decals (oil slicks) lie on the ground: drawn right over it, in the ground's state.
  gGroundPass = 1;
  const uint32_t saved = gRenderState;
  gRenderState = (RS_GROUND & ~0x30000u) | 0x20000u;
  drawFreeObjectsGround();
  gRenderState = saved;
  gGroundPass = 0;
}

void addObjectLights() {
  addObstacleLights();
  int count = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&count);
}

void drawRobotExtras() {
  if (hide_robot_extras) return;
  drawObstacleEffects();
  drawAllRobotEffects();
}

// Every robot's placement, visibility and seat height for this frame. The logic frame calls it too, so
// what reads the drawing state between frames (the small map's enemies, the nuke's shake) sees every
// robot, drawn or not (a run without drawing included). A robot marked dead is still in the list until
// the next deletion pass, and is placed and drawn like the others until then.
void prepareRobotsDraw() {
  for (Robot* r = gRobots; r; r = r->next) r->PrepareDraw();
}

void drawGameOverlay() {
  gConstantColor = 0x00FFFFFFu;
  // Only the translucency byte: the blend kind stays as the frame's passes left it.
  gRenderState &= ~0xFF00u;
  lockTime -= static_cast<int>(platTicks());
  const int locked = lockFrame();
  lockTime += static_cast<int>(platTicks());
  if (!locked) return;
  drawViewportBorder();
  drawRobotMarks();
  drawSmallMapMarks();
  if (localBaseStands()) {
    const Player* player = gPlayers[human_player_nr];
    if (player) {
      char line[160];
      const char* label = languageText(518);
      std::snprintf(line, sizeof line, "%s: %d", label, player->funds);
      gFontEusml1.Print(money_pos_x, money_pos_y, line, -1);
    }
    const int queued = getQueueLength(human_player_nr);
    if (queued > 0) {
      char count[16];
      std::snprintf(count, sizeof count, "%d", queued);
      gFontPlain.Print(80, 447, count, makeScreenPixel(255, 255, 0));
    }
  }
  drawStatistics();
  // The network's start-up and waiting message, written by its threads.
  if (const char* message = gNetStatusText.load()) {
    gFontEusml2.PrintCentered(321, 101, message, 0);
    gFontEusml2.PrintCentered(320, 100, message, -1);
  }
  if (gInputMode == 1 && recordLabelLit(gFrameCounter, rec_message_blink_speed))
    gFontEusml1.Print(rec_message_x, rec_message_y, gRecordLabel ? "record" : "pause", -1);
  drawGameConsole();
  drawSliders();
  drawBaseStatus();
  drawChatLine();
  // The local pause and the network game's pause (its P goes to every player as an action) look alike.
  const bool paused = gPaused || gActionPause;
  if ((paused || gKeyHelpVisible) && !disable_pause_screen) {
    darkenFrame();
    if (paused && !gKeyHelpVisible) printBigCentred(languageText(1012), 240);
  }
  drawKeyHelp();
  int x = 0, y = 0;
  getMousePosition(&x, &y);
  x &= ~1;
  drawCursorAt(&x, &y, gameCursorShape(gHaveSelection != 0, gEnemyUnderMouse != 0));
  if (gInputMode == 2) {
    if (platKeyDown(KEY_F1 + 6)) gScreenshotSeries = 1;
    if (platKeyDown(KEY_F1 + 7)) gScreenshotSeries = 0;
    if (gScreenshotSeries) saveScreenshot();
  }
  if (gGameResultText) printBigCentred(gGameResultText, 200);
  if (gQuitQuestion) printBigCentred(languageText(1011), 200);
  drawHint();
  drawDoor();
  drawConsole();
  unlockFrame();
}

