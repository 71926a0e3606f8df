// Screens that the golden tests of every build draw alike: the editor frame and a credits page. Each
// draws and presents the frame with the build's renderer; the caller compares platLastFrame().
#pragma once
#include <gtest/gtest.h>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "frontend/credits.h"
#include "frontend/editor/editor.h"
#include "platform/input.h"
#include "render/render.h"
#include "robots/placement.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/view.h"

// One editor frame over a level whose ground is hidden: the button column, the cell read-out, the
// selected cell's outline, two placed robots (their parts have no models here: only the selected one's
// read-out shows), the help panel, the cursor.
// Needs the sample fonts, an open display and the editor reset.
// The golden scene's tables, projection and editor camera over the middle of the map, no obstacles.
inline void setUpEditorGoldenView() {
  gGamma = 1.0f;
  initGammaTable();
  initShadingTables();
  gFovScaleX = 1.0f;
  gFovScaleY = 0.8f;
  initClipping();
  clipping = 1;
  deleteAllObstacles();
  view = ViewParams{0, -16, 3200.0f, 3200.0f, -3000.0f};
  gEditorCamera[0] = 3200.0f, gEditorCamera[1] = 3200.0f, gEditorCamera[2] = -3000.0f;
}

inline void drawEditorGoldenScene() {
  setUpEditorGoldenView();
  const int32_t saved[2] = {hide_ground, hide_water};
  hide_ground = hide_water = 1;
  gEditorCellX = 16, gEditorCellY = 14;
  addEditorPlacement(15, 15, 0, 0, -1, 1);
  gSelectedPlacement = addEditorPlacement(17, 16, 0, 0, -1, 0);
  gEditorHelpVisible = 1;
  InputMessage m{};
  m.message = MSG_MOUSEMOVE;
  m.x = 300, m.y = 330;
  platPostMessage(m);
  while (peekInputMessage(&m, true) && m.message != MSG_QUIT) {
  }
  gFrameCounter = 100;
  drawEditorInfo();
  hide_ground = saved[0], hide_water = saved[1];
}

// The letters of the generated credits font, one page of four lines drawn from the credits camera.
// Needs the menu scene's data (the credits font is loaded here).
inline void drawCreditsGoldenPage() {
  loadCreditsFont();
  ASSERT_TRUE(gCreditsFont.loaded);
  CreditsText t;
  t.data = "Korvane@credits\nRobots, levels\nand 23 / 32 - fine\n";
  CreditsPage page;
  readCreditsPage(t, &page);
  ASSERT_EQ(page.count, 4);
  gActiveLightCount = 0;
  view = ViewParams{0, -25, 943.0f, 751.0f, -1484.3334f};
  setupCamera();
  clearFrame();
  drawCreditsPage(page);
  flushSpans();
  presentFrame();
}
