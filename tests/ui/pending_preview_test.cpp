// The production preview in the software build: its box, frame and scan line are drawn into the memory
// frame, so they reach the screen in full- and half-resolution frames alike (the latter doubled).
#include <string>
#include "tests/support/level_view_start.h"

#include "engine3d/camera.h"
#include "engine3d/pixel_format.h"
#include "render/render.h"
#include "robots/production.h"
#include "tests/support/level_data_fixture.h"
#include "tests/support/queued_robot.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/overlay_marks.h"
#include "ui/view.h"

#include <gtest/gtest.h>

namespace pending_preview_test {

class PendingPreview : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    kvtest::loadLevelAtStartView(viewer_, "lev_01");
    if (HasFatalFailure()) return;
    kvtest::queueRobotForPlayer0();
  }
  void TearDown() override {
    gHalfResFrame = 0;
    gHalfResolution = 0;
    kvtest::clearQueuedRobot();
    GeneratedLevelTest::TearDown();
  }
  LevelView viewer_;
};

// The 3D pass draws the preview, the pass ends, and the overlay's lock shows what reaches the screen.
TEST_F(PendingPreview, BoxFrameAndScanLineReachTheScreenAtBothResolutions) {
  ProductionQueue& q = gProductionQueues[0];
  q.remaining[q.head] = q.total[q.head];  // just begun: the scan line at the box's top row
  struct Case {
    const char* what;
    int half;
    int boxX, boxY;    // a screen pixel of the box's border band, left of the model's view
    int frameX, frameY;  // a screen pixel of the box's left frame line below the scan line
    int scanX, scanY;  // a screen pixel of the scan line
  };
  const Case cases[] = {
      {"full resolution", 0, 8, 420, 10, 420, 40, 395},
      // Memory pixels (4,210), (5,210) and row (395 + 0) / 2 = 197, doubled.
      {"half resolution", 1, 8, 420, 10, 421, 40, 395},
  };
  const uint16_t box = makeScreenPixel(189, 16, 6), line = makeScreenPixel(155, 101, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gHalfResFrame = c.half;
    gHalfResolution = static_cast<uint8_t>(c.half);
    clearFrame();
    beginScene(0);
    drawPendingRobot();
    endScene();
    ASSERT_TRUE(lockFrame());
    const int pitch = gScreenPitch / 2;
    EXPECT_EQ(gScreenPtr[c.boxY * pitch + c.boxX], box);
    EXPECT_EQ(gScreenPtr[c.frameY * pitch + c.frameX], line);
    EXPECT_EQ(gScreenPtr[c.scanY * pitch + c.scanX], line);
    unlockFrame();
  }
}

}  // namespace pending_preview_test
