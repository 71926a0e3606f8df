// The camera's zoom sounds, heard on the recording device: the move loops while a zoom key is held, and
// letting go plays the opposite end sound and stops the loop.
#include "tests/sound/sound_fixture.h"

#include "battlefield/grid.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "logic/logic_loop.h"
#include "platform/input.h"
#include "ui/camera_control.h"
#include "ui/main_window.h"
#include "ui/view.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Each sample is told apart by its length in bytes (8-bit mono: one byte a sample).
constexpr uint32_t MOVE_BYTES = 1100, IN_BYTES = 1200, OUT_BYTES = 1300;

class ZoomSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    startSound();
    loadTestSample(SND_ZOOM_MOV, 22050, 8, MOVE_BYTES);
    loadTestSample(SND_ZOOM_IN, 22050, 8, IN_BYTES);
    loadTestSample(SND_ZOOM_OUT, 22050, 8, OUT_BYTES);
    initLookupTables();
    resetInputStateForTests();
    gInputMode = 1;
    setMapSize(64, 64);
    resetCameraControl();
    gViewX = gViewY = 0;
    gViewWidth = 640;
    gViewHeight = 480;
    view = ViewParams{128, -35, 3000.0f, 3000.0f, -1200.0f};
    gFovScaleX = 1.0f;
    setupCamera();
    min_zoom = 1750;
    max_zoom = 700;
    zoom_speed = 20;
    free_camera = doom_view = 0;
    gInGame = 0;
    gGameResult = 0;
    // The mouse in the middle: no edge scrolling.
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = 320;
    m.y = 240;
    trackInputState(&m);
    gDeviceLog.events.clear();
  }
  void TearDown() override {
    resetInputStateForTests();
    resetCameraControl();
    SoundTest::TearDown();
  }
  static void hold(uint32_t key, bool down) {
    InputMessage m{};
    m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
    m.param = key;
    trackInputState(&m);
  }
  static std::string play(uint32_t bytes, bool loop = false) {
    return "play " + std::to_string(bytes) + (loop ? " loop" : "");
  }
  static std::string stop(uint32_t bytes) { return "stop " + std::to_string(bytes); }
};

TEST_F(ZoomSounds, TheMoveLoopsWhileHeldAndTheReleasePlaysTheOppositeEnd) {
  struct Case {
    uint32_t key;
    int32_t sound;
    uint32_t endBytes;
  } const cases[] = {{KEY_INSERT, 1, OUT_BYTES}, {KEY_PRIOR, -1, IN_BYTES}};
  for (const Case& c : cases) {
    gDeviceLog.events.clear();
    view.z = -1200.0f;
    for (int i = 0; i < 3; ++i) {
      hold(c.key, true);
      cameraControl();
    }
    EXPECT_EQ(gZoomSound, c.sound);
    // One start of the loop for the whole hold, nothing else yet.
    EXPECT_EQ(gDeviceLog.events, std::vector<std::string>{play(MOVE_BYTES, true)}) << c.key;
    hold(c.key, false);
    cameraControl();
    EXPECT_EQ(gZoomSound, 0);
    EXPECT_EQ(gDeviceLog.events, (std::vector<std::string>{play(MOVE_BYTES, true), play(c.endBytes), stop(MOVE_BYTES)}))
        << c.key;
    // Nothing more while no key is held.
    cameraControl();
    EXPECT_EQ(gDeviceLog.events.size(), 3u);
  }
}

// At its limit a zoom key moves nothing and makes no sound; a free camera has no limit.
TEST_F(ZoomSounds, AZoomKeyAtItsLimitIsSilentUnlessTheCameraIsFree) {
  struct Case {
    uint32_t key;
    float z;
    int32_t free;
    bool heard;
  } const cases[] = {
      {KEY_INSERT, -700.0f, 0, false}, {KEY_PRIOR, -1750.0f, 0, false},
      {KEY_INSERT, -700.0f, 1, true},  {KEY_PRIOR, -1750.0f, 1, true},
  };
  for (const Case& c : cases) {
    gDeviceLog.events.clear();
    free_camera = c.free;
    view.z = c.z;
    hold(c.key, true);
    cameraControl();
    hold(c.key, false);
    cameraControl();
    const bool heard = std::find(gDeviceLog.events.begin(), gDeviceLog.events.end(), play(MOVE_BYTES, true)) !=
                       gDeviceLog.events.end();
    EXPECT_EQ(heard, c.heard) << c.key << " free " << c.free;
    EXPECT_EQ(gZoomSound, 0);
  }
  free_camera = 0;
}
}  // namespace
