// The in-game interface's test scene over a loaded level's view: the part catalogue without models, the
// players in their test colours, two robots of each player on open cells the camera shows (one of ours
// selected and hurt), and our base hurt; the base status bar loaded. The renderers' pictures of the small
// map, the robot marks and the bases' panel are made of it.
#pragma once
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "engine3d/camera.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tests/support/font_fixture.h"
#include "tests/support/player_colours.h"
#include "ui/logicgfx.h"
#include "ui/view.h"

inline SavedPlayerColours gInterfaceSceneColours;
inline bool gInterfaceSceneColoursSaved = false;

// Returns how many robots were placed.
inline int placeInterfaceScene(const ViewParams& camera) {
  gLoadPartModels = false;  // the view draws no robots, only their marks
  if (!gInterfaceSceneColoursSaved) {
    gInterfaceSceneColours.Save();
    gInterfaceSceneColoursSaved = true;
  }
  InitPartDefinitions();
  InitPlayers();
  human_player_nr = 0;
  loadBaseStatusBar();
  const char* bound[4] = {"255,255,0", "255,0,0", "0,255,255", "255,0,255"};
  const char* fill[4] = {"60,160,255", "230,60,40", "40,200,120", "200,80,220"};
  for (int p = 0; p < 4; ++p) setPlayerColours(p, bound[p], fill[p]);
  view = camera;
  setupCamera();
  int placed = 0;
  for (int y = 1; y < map_size_y - 1 && placed < 8; y += 2)
    for (int x = 1; x < map_size_x - 1 && placed < 8; x += 2) {
      if (Battlefield[0][y][x].flags & CELL_BLOCKED) continue;
      Vertex v{};
      v.x = x * 200.0f + 100.0f, v.y = y * 200.0f + 100.0f;
      if (cameraDepth(v.x, v.y, 0.0f) <= 1.0f) continue;
      projectVertex(v);
      if (v.sx < 200 || v.sx > 440 || v.sy < 120 || v.sy > 330) continue;
      const int p = placed / 2;
      Robot* r = placeRobot(p, x, y, placed % 2, placed % 2, -1);
      if (r && placed == 0) r->selected = 1, r->energy = r->max_energy / 2;
      placed += r != nullptr;
    }
  gMainBases[0].energy = initial_base_energy / 2;
  gMainBases[0].lives = 2;
  return placed;
}

// The scene's robots on screen as their drawing would leave them for the frame's camera (the view draws
// no models): the flag set and the rectangle stored where the head sits. Called in the frame, after the
// view has set its camera.
inline void showInterfaceSceneRobots() {
  for (Robot* r = gRobots; r; r = r->next) {
    int rect[4];
    if (!robotScreenRect(r, rect)) continue;
    r->draw.visible = 1;
    for (int i = 0; i < 4; ++i) r->draw.rect[i] = rect[i];
  }
}

// Ends the scene: the game, the players, the catalogue (models load again) and the sample fonts.
inline void clearInterfaceScene() {
  abortGame();
  deleteAllPlayers();
  freePartDefinitions();
  gLoadPartModels = true;
  freeSampleFontsForTests();
  if (gInterfaceSceneColoursSaved) {
    gInterfaceSceneColours.Restore();
    gInterfaceSceneColoursSaved = false;
  }
}
