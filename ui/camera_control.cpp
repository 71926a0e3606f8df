// Camera control of the running game: keys, edge scrolling, limits, flights and stored views.
#include "ui/camera_control.h"

#include <cmath>
#include <cstdlib>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "net/chat_line.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "ui/door.h"
#include "ui/main_window.h"
#include "ui/selection.h"
#include "ui/text_format.h"

// The default rotation and tilt that flyCameraTo flies to.
extern int32_t camera_rot_angle, camera_view_angle;

CameraFlight gCameraFlight;
int32_t gSnapRequest = 0;
int32_t gTutorialStage = 0;
int32_t gZoomSound = 0;
uint8_t gInGame = 0;
int32_t gCutMapCameraRows = 59;
// A cache of the view's sine and cosine, refreshed by every updateCameraFlight call.
float gCamTiltSin = 0.0f, gCamTiltCos = 1.0f, gCamRotSin = 0.0f, gCamRotCos = 1.0f;

bool gCameraGlides = false;
int32_t scroll_range = 0, free_camera = 0, doom_view = 0, scroll_speed = 0, zoom_speed = 0, rotate_speed = 0;
float board_frame = 0.0f, min_zoom = 0.0f, max_zoom = 0.0f, camera_move_speed = 0.0f, doom_focus = 0.0f,
      min_scroll_speed = 0.0f, rotate_speed_factor = 0.0f, view_speed = 0.0f, view_accuracy = 0.0f;

namespace {
// A flight never ends at speed 0: it then advances by this much per frame.
constexpr float MIN_FLIGHT_STEP = 0.001f;
// Screen rectangle, half-open, where holding both mouse buttons cancels production.
constexpr int PENDING_BOX_X0 = 10, PENDING_BOX_X1 = 70, PENDING_BOX_Y0 = 390, PENDING_BOX_Y1 = 450;

struct StoredView {
  ViewParams view{};
  // Remembers the key state of the last frame, so a slot reacts only once per press.
  bool keyWasDown = false;
};
StoredView gStoredViews[4];

// The movement requests of one frame, cleared after use.
struct Requests {
  // Speeds asked for in this frame. cameraControl either decays them or clears them once movement
  // has been applied.
  float left = 0, right = 0, forward = 0, backward = 0, zoom = 0, rotation = 0, tilt = 0;
} gRequest;

// Angles run in 256 steps, so -64 and 192 read the same table entry.
float sinOf(int angle) { return gSinTable[angle & 255]; }
float cosOf(int angle) { return gCosTable[angle & 255]; }
// Relies on the letter key codes following each other from KEY_A.
uint32_t letter(char c) { return KEY_A + static_cast<uint32_t>(c - 'A'); }

void recomputeTrigonometry() {
  // A negative tilt such as -20 becomes 236 through the cast, the same table entry that & 255
  // would give.
  gCamTiltSin = sinOf(static_cast<uint8_t>(view.tilt));
  gCamTiltCos = cosOf(static_cast<uint8_t>(view.tilt));
  gCamRotSin = sinOf(view.rotation);
  gCamRotCos = cosOf(view.rotation);
}

void startFlight(const ViewParams& target) {
  // The flight starts from the current view. The flight's linear flag is left as it was.
  gCameraFlight.start = view;
  gCameraFlight.target = target;
  gCameraFlight.active = 1;
  gCameraFlight.progress = 0.0f;
}

// The deepest and the highest camera the zoom keys allow (z is negative above the ground).
float nearestZ() { return -max_zoom / gFovScaleX; }
float farthestZ() { return -min_zoom / gFovScaleX; }

// The slot is shown to the player counted from 1.
void printSlotText(int textNo, int slot) {
  const char* text = languageText(textNo);
  char line[256];
  formatText(line, sizeof line, text, {slot + 1});
  gameConsolePrint(line);
}

void advanceTutorial(int from, const char* hint) {
  // The stages advance one at a time, and only from the stage given. Stage 4 goes back to 0, and
  // stage 0 never advances here.
  if (gTutorialStage != from) return;
  gTutorialStage = from == 4 ? 0 : from + 1;
  showHint(hint);
}

void debugCombinations() {
  if (isKeyDown(KEY_SHIFT) && isKeyDown(KEY_CONTROL) && isKeyDown(KEY_F1 + 10)) {
    qy_lock = qyAccessCode();
    gameConsolePrint("Console enabled.\n");
  }
  if (isKeyDown(KEY_SHIFT) && isKeyDown(letter('W')) && isKeyDown(letter('N'))) win_the_game = 1;
  if (isKeyDown(KEY_SHIFT) && isKeyDown(letter('L')) && isKeyDown(letter('S'))) win_the_game = 2;
}

// A turn of the doom view orbits the camera around a point ahead of it.
void orbitTurn(int turn) {
  // Moves the camera so that the point f ahead along the old heading, (x + f*sin, y + f*cos),
  // stays in place while the heading changes.
  const int before = view.rotation, after = (before + turn) & 255;
  const float f = view.z + doom_focus;
  view.x += f * (sinOf(before) - sinOf(after));
  view.y += f * (cosOf(before) - cosOf(after));
  view.rotation = static_cast<uint8_t>(after);
}

void rotationKeys() {
  if (doom_view) {
    // Left and Right held together are two orbits, one after the other.
    const int step = rotate_speed * 6 / 50;
    if (isKeyDown(KEY_LEFT)) orbitTurn(step);
    if (isKeyDown(KEY_RIGHT)) orbitTurn(-step);
    return;
  }
  const bool del = isKeyDown(KEY_DELETE), pageDown = isKeyDown(KEY_NEXT);
  if (del) gRequest.rotation = static_cast<float>(rotate_speed) * rotate_speed_factor;
  // With both keys down, Page Down wins because it is assigned last.
  if (pageDown) gRequest.rotation = -static_cast<float>(rotate_speed) * rotate_speed_factor;
  if (del || pageDown) advanceTutorial(2, "You can change your viewing angle by using Home & End.");
}

void snapRequest() {
  if (gSnapRequest && gGameResult == 0) {
    // Only while the game has no result. The rotation snaps to the nearest quarter turn, and the
    // strict < favours the earlier angle on a tie, so 32 goes to 0 and not to 64. The request is
    // dropped either way.
    static const int kAngles[4] = {0, 64, 128, 192};
    int best = kAngles[0];
    for (int a : kAngles)
      if (angleDistance(a, view.rotation) < angleDistance(best, view.rotation)) best = a;
    ViewParams target = view;
    target.rotation = static_cast<uint8_t>(best);
    startFlight(target);
  }
  gSnapRequest = 0;
}

void zoomKeys() {
  const bool in = isKeyDown(KEY_INSERT), out = isKeyDown(KEY_PRIOR);
  if (in || out) advanceTutorial(4, "Press SPACE to build a robo.\n");
  // Zooming in stops at nearestZ unless the camera is free. With both keys down, the zoom-out
  // request assigned below wins.
  if (in && !(view.z >= nearestZ() && !free_camera)) {
    gRequest.zoom = static_cast<float>(zoom_speed);
    // gZoomSound records which way the zoom started (1 in, -1 out), so the loop sound starts only
    // once.
    if (gZoomSound == 0) {
      playSample(SND_ZOOM_MOV, 0, 0, 1);
      gZoomSound = 1;
    }
  }
  if (out && !(view.z <= farthestZ() && !free_camera)) {
    gRequest.zoom = -static_cast<float>(zoom_speed);
    if (gZoomSound == 0) {
      playSample(SND_ZOOM_MOV, 0, 0, 1);
      gZoomSound = -1;
    }
  }
  if (!in && !out && gZoomSound != 0) {
    // On release, a zoom that started outwards ends with SND_ZOOM_IN and one that started inwards
    // with SND_ZOOM_OUT. The loop sound is then stopped.
    playSample(gZoomSound == -1 ? SND_ZOOM_IN : SND_ZOOM_OUT, 0, 0, 0);
    stopSample(SND_ZOOM_MOV);
    gZoomSound = 0;
  }
}

void tiltKeys() {
  const bool end = isKeyDown(KEY_END), home = isKeyDown(KEY_HOME);
  if (end) gRequest.tilt = -view_speed;
  // With both keys down, Home wins because it is assigned last.
  if (home) gRequest.tilt = view_speed;
  if (end || home) advanceTutorial(3, "You can zoom in and out with Insert & PageUp keys.\n");
}

void productionCancel(int mx, int my) {
  if (!isKeyDown(KEY_LBUTTON) || !isKeyDown(KEY_RBUTTON)) return;
  if (mx < PENDING_BOX_X0 || mx >= PENDING_BOX_X1 || my < PENDING_BOX_Y0 || my >= PENDING_BOX_Y1) return;
  uint8_t m[ACTION_ENQUEUE_SIZE + 4];
  const int n = buildEnqueueAction(m, ACTION_HEAD_CANCEL, ACTION_HEAD_CANCEL, ACTION_HEAD_CANCEL);
  // The cancel is sent only when a transport exists and the action was built. It repeats on every
  // frame that the buttons stay down.
  if (gTransport && n > 0) gTransport->Send(m, n);
}

void scrollRequests(int mx, int my) {
  const float speed = static_cast<float>(scroll_speed);
  // Edge scrolling pauses during a selection drag, but the arrow keys still move the camera.
  if (!selectionDragRunning()) {
    if (mx < scroll_range) gRequest.left = speed;
    if (mx >= 640 - scroll_range) gRequest.right = speed;
    if (my < scroll_range) gRequest.forward = speed;
    if (my >= 480 - scroll_range) gRequest.backward = speed;
  }
  bool arrow = false;
  if (isKeyDown(KEY_LEFT)) gRequest.left = speed, arrow = true;
  if (isKeyDown(KEY_RIGHT)) gRequest.right = speed, arrow = true;
  if (isKeyDown(KEY_UP)) gRequest.forward = speed, arrow = true;
  if (isKeyDown(KEY_DOWN)) gRequest.backward = speed, arrow = true;
  if (arrow) advanceTutorial(1, "You can rotate the battlefield with Del & PgDown keys.");
  for (float* r : {&gRequest.left, &gRequest.right, &gRequest.forward, &gRequest.backward})
    if (*r < min_scroll_speed) *r = 0.0f;
}

// Rounds to the camera's accuracy; an accuracy of 0 (or less) leaves the value as it is.
float quantise(float v) {
  // Written as !(> 0) so that a NaN accuracy also leaves the value as it is.
  if (!(view_accuracy > 0.0f)) return v;
  // An accuracy of 4 snaps to quarters: 10.3 becomes 41.2, which rounds to 41, giving 10.25.
  return static_cast<float>(std::nearbyint(v * view_accuracy)) * (1.0f / view_accuracy);
}

void applyMovement() {
  const int r = view.rotation;
  // Movement scales with height: at z = -2000, h is 2, so the camera moves twice the requested
  // speed.
  const float h = -view.z * 0.001f;
  const Requests& q = gRequest;
  // Forward follows the heading r, left and right are quarter turns (plus and minus 64), and
  // backward is the half turn.
  view.x -= h * (q.left * sinOf(r + 64) + q.right * sinOf(r - 64) + q.forward * sinOf(r) + q.backward * sinOf(r + 128));
  view.y -= h * (q.left * cosOf(r + 64) + q.right * cosOf(r - 64) + q.forward * cosOf(r) + q.backward * cosOf(r + 128));
  view.z += q.zoom;
  view.x = quantise(view.x);
  view.y = quantise(view.y);
  view.z = quantise(view.z);
  view.rotation = static_cast<uint8_t>(static_cast<int>(std::nearbyint(view.rotation + q.rotation)) & 255);
  int tilt = static_cast<int>(std::nearbyint(view.tilt + q.tilt));
  // Unless the camera is free, the tilt is held between -35 and -10.
  if (!free_camera) tilt = tilt < -35 ? -35 : tilt > -10 ? -10 : tilt;
  view.tilt = static_cast<int8_t>(tilt);
}
}  // namespace

int angleDistance(int a, int b) {
  // The shorter way around the 256-step circle: 250 and 10 are 16 apart.
  const int d = std::abs(a - b);
  return d < 256 - d ? d : 256 - d;
}

void keepCameraOverMap() {
  // Cells are 200 units wide. The position may go past the map edges by board_frame.
  const float maxX = 200.0f * static_cast<float>(map_size_x - 1) + board_frame;
  const float maxY = 200.0f * static_cast<float>(map_size_y - 1) + board_frame;
  if (view.x < -board_frame) view.x = -board_frame;
  if (view.x > maxX) view.x = maxX;
  if (view.y < -board_frame) view.y = -board_frame;
  if (view.y > maxY) view.y = maxY;
  if (!gCutMap || map_size_y <= 0) return;
  // The cut map: rows beyond the playable ones and columns outside a row's open range stay out of view.
  const int cx = static_cast<int>(view.x) / 200;
  int cy = static_cast<int>(view.y) / 200;
  cy = cy < 0 ? 0 : cy >= map_size_y ? map_size_y - 1 : cy;
  const int rows = (cx >= 22 && cx <= 55) ? gCutMapCameraRows : 59;
  if (view.y > 200.0f * static_cast<float>(rows)) view.y = 200.0f * static_cast<float>(rows);
  if (cy < MAX_MAP_SIZE) {
    const float lo = 200.0f * CutRowRanges[cy][0], hi = 200.0f * CutRowRanges[cy][1];
    // A row whose range has lo greater than hi leaves x untouched.
    if (lo <= hi) {
      if (view.x < lo) view.x = lo;
      if (view.x > hi) view.x = hi;
    }
  }
}

void cameraControl() {
  // Keys typed into the chat line move nothing, and the camera holds still until it closes.
  if (chatLineOpen()) return;
  debugCombinations();
  // Stored views are handled before the movement keys, so a recall made this frame starts its
  // flight in this frame's updateCameraFlight.
  for (int slot = 0; slot < 4; ++slot) cameraViewKey(slot, KEY_F1 + 4 + static_cast<uint32_t>(slot));
  rotationKeys();
  snapRequest();
  zoomKeys();
  tiltKeys();
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  productionCancel(mx, my);
  scrollRequests(mx, my);
  applyMovement();
  if (gCameraGlides) {
    // The speeds die away by break_speed a frame (0 stops the camera at once).
    for (float* r : {&gRequest.left, &gRequest.right, &gRequest.forward, &gRequest.backward, &gRequest.zoom,
                     &gRequest.rotation, &gRequest.tilt})
      *r *= break_speed;
  } else {
    gRequest = Requests{};
  }
  // The clamp comes before the flight update. While a flight is active, it overwrites the position
  // the keys produced.
  keepCameraOverMap();
  updateCameraFlight();
}

void updateCameraFlight() {
  CameraFlight& f = gCameraFlight;
  if (f.active) {
    // A speed of 0 or less falls back to MIN_FLIGHT_STEP, so every flight eventually reaches 1.
    f.progress += camera_move_speed > 0.0f ? camera_move_speed : MIN_FLIGHT_STEP;
    bool last = false;
    if (f.progress >= 1.0f) {
      f.progress = 1.0f;
      last = true;
    }
    // The curved flight eases out: halfway through, sin(0.5 * pi/2) has already covered about 0.71
    // of the way.
    const float s = f.linear ? f.progress : std::sin(f.progress * 1.570796315f);
    view.x = f.start.x + (f.target.x - f.start.x) * s;
    view.y = f.start.y + (f.target.y - f.start.y) * s;
    // In game, the flight always holds the farthest zoom.
    view.z = gInGame ? farthestZ() : f.start.z + (f.target.z - f.start.z) * s;
    const float t = static_cast<float>(f.start.tilt) + static_cast<float>(f.target.tilt - f.start.tilt) * s;
    int d = angleDistance(f.start.rotation, f.target.rotation);
    // The flight turns whichever way is shorter. From 10 to 250 the distance is 16; stepping down
    // (to 9) is closer than stepping up, so d becomes -16, and r runs from 10 to -6, which wraps
    // to 250.
    if (angleDistance((f.start.rotation - 1) & 255, f.target.rotation) < angleDistance((f.start.rotation + 1) & 255,
                                                                                     f.target.rotation))
      d = -d;
    const float r = static_cast<float>(f.start.rotation) + static_cast<float>(d) * s;
    const float tr = std::nearbyint(t), rr = std::nearbyint(r);
    view.tilt = static_cast<int8_t>(static_cast<int>(tr));
    view.rotation = static_cast<uint8_t>(static_cast<int>(rr) & 255);
    // The rounding remainders are kept on the flight and zeroed when it ends.
    f.tiltFraction = t - tr;
    f.rotationFraction = r - rr;
    // Snap requests are dropped for as long as a flight runs.
    gSnapRequest = 0;
    if (last) {
      f.active = 0;
      f.tiltFraction = f.rotationFraction = 0.0f;
    }
  }
  // Runs even with no flight, so the cache follows moves made by the keys or by centreCameraOn.
  recomputeTrigonometry();
}

void flyCameraTo(float x, float y) {
  ViewParams t = view;
  t.x = x;
  t.y = y;
  t.rotation = static_cast<uint8_t>(camera_rot_angle);
  t.tilt = static_cast<int8_t>(camera_view_angle);
  startFlight(t);
}

void flyCameraToPos(float x, float y, int32_t word) {
  ViewParams t = view;
  t.x = x;
  t.y = y;
  // Only word changes besides the position. Rotation and tilt stay as they are.
  t.word = word;
  startFlight(t);
}

void flyCameraToView(const ViewParams& target) { startFlight(target); }

void turnCameraAround() {
  ViewParams t = view;
  // The uint8_t cast wraps the half turn: 200 becomes 72.
  t.rotation = static_cast<uint8_t>(view.rotation + 128);
  startFlight(t);
}

void jumpToMainBase(int player) {
  if (player < 0 || player >= MAIN_BASE_COUNT) return;
  const MainBase& b = gMainBases[player];
  // Only a base in state 3 can be jumped to. Other states and invalid players are ignored.
  if (b.state != 3) return;
  flyCameraToPos(b.position[0], b.position[1], mainBaseViewWord(b));
}

void centreCameraOn(float x, float y) {
  // Cancels any running flight so it cannot pull the camera back. The trigonometry is not
  // refreshed here.
  gCameraFlight.active = 0;
  gCameraFlight.tiltFraction = gCameraFlight.rotationFraction = 0.0f;
  view.x = x;
  view.y = y;
  keepCameraOverMap();
}

void cameraViewKey(int slot, uint32_t key) {
  if (slot < 0 || slot > 3) return;
  StoredView& s = gStoredViews[slot];
  const bool down = isKeyDown(key);
  if (down && !s.keyWasDown) {
    if (isKeyDown(KEY_SHIFT)) {
      s.view = view;
      printSlotText(34, slot);
    } else if (std::fabs(s.view.z) > 1.0f) {
      flyCameraToView(s.view);
      printSlotText(35, slot);
    }
  }
  s.keyWasDown = down;
}

void clearCameraViews() {
  for (StoredView& s : gStoredViews) s = StoredView{};
}

// Out-of-range slots are clamped into 0..3.
const ViewParams& storedCameraView(int slot) { return gStoredViews[slot < 0 ? 0 : slot > 3 ? 3 : slot].view; }

void resetCameraControl() {
  gCameraFlight = CameraFlight{};
  gSnapRequest = 0;
  gTutorialStage = 0;
  gZoomSound = 0;
  // The cut-map row limit goes back to its default of 59.
  gCutMapCameraRows = 59;
  gRequest = Requests{};
  clearCameraViews();
  recomputeTrigonometry();
}
