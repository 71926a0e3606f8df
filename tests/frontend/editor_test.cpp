// The level editor's commands on the ground grid, the placement list, the message area and prompts, the
// file chooser's list and bounds, and the tile chooser's grid.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include <gtest/gtest.h>

#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "battlefield/switches.h"
#include "battlefield/triggers.h"
#include "engine3d/level_lights.h"
#include "battlefield/ground_tiles.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/tables.h"
#include "frontend/editor/editor.h"
#include "logic/bitmap.h"
#include "frontend/frontend.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "tests/frontend/frame_golden.h"
#include "tests/frontend/golden_scenes.h"
#include "tests/support/font_fixture.h"
#include "ui/gameplay.h"
#include "ui/selection.h"
#include "ui/view.h"
#include "robots/placement.h"
#include "tests/logic/world_fixture.h"
#include "ui/main_window.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "logic/texture_sprite.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tests/support/part_model_files.h"
#include "tests/support/kill_steps.h"
#include "tests/support/fatal_capture.h"
#include "battlefield/level_io.h"
#include "platform/files.h"

using logictest::WorldTest;

namespace {
class EditorTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    openDisplay();
    resetInputStateForTests();
    platClearInput();
    gInputMode = 1;  // the mouse position comes from the messages
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    savedTileCount_ = gTileCount;
  }
  void TearDown() override {
    gTileCount = savedTileCount_;
    platClearInput();
    resetInputStateForTests();
    gInputMode = 0;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    closeDisplay();
    platShutdown();
    WorldTest::TearDown();
  }
  static void post(uint32_t message, uint32_t param, int x = 0, int y = 0) {
    InputMessage m{};
    m.message = message;
    m.param = param;
    m.x = x, m.y = y;
    platPostMessage(m);
  }
  static void key(uint32_t k) {
    post(MSG_KEYDOWN, k);
    post(MSG_KEYUP, k);
  }
  static void typeText(const std::string& text) {
    for (char c : text) post(MSG_CHAR, static_cast<unsigned char>(c));
  }
  // Hands the waiting messages to the editor as its loop does (a headless run with nothing more to read
  // is asked to quit: that ends the batch).
  static void pump() {
    InputMessage m;
    while (peekInputMessage(&m, true) && m.message != MSG_QUIT) editorMessage(m);
  }
  int savedTileCount_ = 0;
};

TEST_F(EditorTest, ButtonColumnHitsOnlyTheButtons) {
  const struct {
    int x, y, button;
  } cases[] = {{480, 0, 0},   {639, 31, 0},  {500, 32, 1},  {500, 100, 3}, {500, 127, 3}, {500, 128, -1},
               {500, 143, -1}, {500, 144, 4}, {500, 208, 6}, {500, 240, -1}, {500, 255, -1}, {500, 256, 7},
               {500, 351, 9},  {500, 352, -1}, {479, 10, -1}};
  for (const auto& c : cases) EXPECT_EQ(editorButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
  EXPECT_STREQ(kEditorButtons[6].label, "Duplicate");
  EXPECT_EQ(kEditorButtons[6].callback, kEditorButtons[5].callback);
}

TEST_F(EditorTest, UpAndDownMoveTheCornersAndStillTheSurfaceWaves) {
  const int x = 5, y = 5;
  GroundMap[y][x].level = 0, GroundMap[y][x + 1].level = 1;
  GroundMap[y + 1][x].level = 2, GroundMap[y + 1][x + 1].level = 4;
  for (int yy = 3; yy <= 8; ++yy)
    for (int xx = 3; xx <= 8; ++xx) GroundMap[yy][xx].wavePhaseX = GroundMap[yy][xx].wavePhaseY = 3;
  gEditorCellX = x, gEditorCellY = y;
  onEditorUp(8);
  EXPECT_EQ(GroundMap[y][x].level, 0);
  EXPECT_EQ(GroundMap[y][x + 1].level, 0);
  EXPECT_EQ(GroundMap[y + 1][x].level, 1);
  EXPECT_EQ(GroundMap[y + 1][x + 1].level, 3);
  // Around the two corners now at 0 (5,5 and 6,5) the waves stop; further off they stay.
  for (auto [vx, vy] : {std::pair{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}, {7, 5}, {6, 4}, {6, 6}})
    EXPECT_EQ(GroundMap[vy][vx].wavePhaseX + GroundMap[vy][vx].wavePhaseY, 0) << vx << "," << vy;
  EXPECT_EQ(GroundMap[7][7].wavePhaseX, 3);
  EXPECT_EQ(GroundMap[4][4].wavePhaseY, 3);
  onEditorDown(8);
  EXPECT_EQ(GroundMap[y][x].level, 1);
  EXPECT_EQ(GroundMap[y][x + 1].level, 1);
  EXPECT_EQ(GroundMap[y + 1][x].level, 2);
  EXPECT_EQ(GroundMap[y + 1][x + 1].level, 4);
  // Down on a corner at 4 keeps it at 4; without a selected cell nothing changes.
  onEditorDown(9);
  EXPECT_EQ(GroundMap[y + 1][x + 1].level, 4);
  gEditorCellX = -1;
  onEditorDown(9);
  EXPECT_EQ(GroundMap[y][x].level, 2);
}

// A selection made on a bigger map stays when the map shrinks under it (New, Load), and the commands
// that work on the selected cell still act there; -1 is no selection.
TEST_F(EditorTest, ASelectionLeftOutsideASmallerMapIsStillActedOn) {
  const int32_t savedX = map_size_x, savedY = map_size_y;
  ASSERT_GE(savedX, 24);
  ASSERT_GE(savedY, 24);
  gEditorCellX = gEditorCellY = 20;
  map_size_x = map_size_y = 16;
  GroundMap[20][20].level = GroundMap[20][21].level = GroundMap[21][20].level = GroundMap[21][21].level = 2;
  GroundMap[20][20].groundOrientation = 1;
  onEditorDown(8);
  onEditorRotate(7);
  const int level = GroundMap[21][21].level, orientation = GroundMap[20][20].groundOrientation;
  gEditorCellX = -1;
  onEditorDown(8);
  onEditorRotate(7);
  const int levelUnselected = GroundMap[21][21].level;
  map_size_x = savedX, map_size_y = savedY;
  EXPECT_EQ(level, 3);
  EXPECT_EQ(orientation, 2);
  EXPECT_EQ(levelUnselected, 3);
  EXPECT_EQ(GroundMap[20][20].groundOrientation, 2);
}

TEST_F(EditorTest, LiquidBitsFollowTheCornersAndTheDiagonal) {
  const struct {
    int c0, c1, c2, c3, flip, bits;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 3}, {0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 2},
               {0, 0, 0, 1, 0, 3}, {0, 0, 0, 1, 1, 2}, {1, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 1, 3}};
  for (const auto& c : cases) {
    GroundMap[2][2].level = static_cast<uint8_t>(c.c0), GroundMap[2][3].level = static_cast<uint8_t>(c.c1);
    GroundMap[3][2].level = static_cast<uint8_t>(c.c2), GroundMap[3][3].level = static_cast<uint8_t>(c.c3);
    GroundMap[2][2].flipDiagonal = static_cast<uint8_t>(c.flip);
    recomputeLiquidCell(2, 2);
    EXPECT_EQ(LiquidTriangleMap[2][2], c.bits) << c.c0 << c.c1 << c.c2 << c.c3 << " flip " << c.flip;
  }
}

TEST_F(EditorTest, BrushAndRotateKeepTheirBits) {
  gTileBrush = 6;
  key(KEY_BACK);
  pump();
  EXPECT_EQ(gTileBrush, 7);
  gTileBrush = 6;
  key(KEY_A + ('M' - 'A'));
  pump();
  EXPECT_EQ(gTileBrush, 10);
  GroundMap[4][4].groundOrientation = 6;
  gEditorCellX = gEditorCellY = 4;
  onEditorRotate(7);
  EXPECT_EQ(GroundMap[4][4].groundOrientation, 3);
  key(KEY_A + ('F' - 'A'));
  pump();
  EXPECT_EQ(GroundMap[4][4].flipDiagonal, 1);
}

TEST_F(EditorTest, PaintDragCoversTheCellsBetweenTheCorners) {
  gTileCount = 3;
  gTileCatalogue[2].liquid = 0;
  gTileCatalogue[1].liquid = 1;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) GroundMap[y][x].groundTile = 0;
  gCurrentTile = 2;
  gTileBrush = 5;
  gPaintDrag = 1, gDragStartX = 5, gDragStartY = 5;
  finishEditorDrag(5, 5);
  EXPECT_EQ(GroundMap[5][5].groundTile, 0) << "an empty rectangle paints nothing";
  gPaintDrag = 1, gDragStartX = 6, gDragStartY = 5;
  finishEditorDrag(3, 3);
  int painted = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (GroundMap[y][x].groundTile == 2) {
        ++painted;
        EXPECT_TRUE(x >= 3 && x <= 5 && y >= 3 && y <= 4) << x << "," << y;
        EXPECT_EQ(GroundMap[y][x].groundOrientation, 5);
      }
  EXPECT_EQ(painted, 6);
  EXPECT_EQ(gPaintDrag, 0);
  // A liquid tile goes into the liquid fields.
  gCurrentTile = 1;
  paintEditorCell(8, 8);
  EXPECT_EQ(GroundMap[8][8].liquidTile, 1);
  EXPECT_EQ(GroundMap[8][8].groundTile, 0);
  // Without a current tile a paint drag does nothing.
  gCurrentTile = -1;
  gPaintDrag = 1, gDragStartX = 0, gDragStartY = 0;
  finishEditorDrag(2, 2);
  EXPECT_EQ(GroundMap[0][0].groundTile, 0);
}

// An empty cell's ground holds a mark instead of a tile (255 not drawn, 254 cut away); P picks it up and
// painting puts it back as it is, erasing the tile there. Other numbers past the catalogue paint nothing.
TEST_F(EditorTest, TheEmptyCellMarksPaintAndOtherNumbersPastTheCatalogueDoNot) {
  gTileCount = 3;
  gTileCatalogue[2].liquid = 0;
  const struct {
    int tile;
    bool paints;
  } cases[] = {{TILE_NOT_DRAWN, true}, {TILE_CUT_AWAY, true}, {2, true}, {3, false}, {253, false}, {256, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    GroundCell& g = GroundMap[8][8];
    g.groundTile = 1, g.groundOrientation = 0, g.liquidTile = -1, g.liquidOrientation = 0;
    gCurrentTile = c.tile;
    gTileBrush = 6;
    paintEditorCell(8, 8);
    EXPECT_EQ(g.groundTile, c.paints ? c.tile : 1);
    EXPECT_EQ(g.groundOrientation, c.paints ? 6 : 0);
    EXPECT_EQ(g.liquidTile, -1) << "a mark erases the ground, not the liquid";
  }
  // Picked up from an empty cell and dragged over a rectangle: every cell of it is erased.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) GroundMap[y][x].groundTile = 1;
  GroundMap[0][0].groundTile = TILE_CUT_AWAY;
  gCurrentTile = GroundMap[0][0].groundTile;
  gPaintDrag = 1, gDragStartX = 2, gDragStartY = 2;
  finishEditorDrag(4, 5);
  for (int y = 0; y < 10; ++y)
    for (int x = 1; x < 10; ++x)
      EXPECT_EQ(GroundMap[y][x].groundTile, x >= 2 && x < 4 && y >= 2 && y < 5 ? TILE_CUT_AWAY : 1) << x << "," << y;
}

TEST_F(EditorTest, CopyAndPasteStayInsideTheMap) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) GroundMap[y][x].groundTile = static_cast<uint8_t>(10 + x + y * 3);
  gCopyDrag = 1, gDragStartX = 2, gDragStartY = 2;
  finishEditorDrag(4, 4);
  EXPECT_EQ(gEditorCopy.width, 2);
  EXPECT_EQ(gEditorCopy.height, 2);
  // Two cells from the last column: only the columns that fit.
  gEditorCellX = map_size_x - 1, gEditorCellY = 10;
  const uint8_t beyond = GroundMap[10][map_size_x].groundTile;
  key(KEY_A + ('V' - 'A'));
  pump();
  EXPECT_EQ(GroundMap[10][map_size_x - 1].groundTile, 10 + 2 + 2 * 3);
  EXPECT_EQ(GroundMap[11][map_size_x - 1].groundTile, 10 + 2 + 3 * 3);
  EXPECT_EQ(GroundMap[10][map_size_x].groundTile, beyond);
}

// A held obstacle follows the mouse with the footprint's middle under it: half the footprint (truncated)
// back from the cell, along the axes the quarter turn leaves behind the cell.
TEST(EditorHeldObstacle, TheMouseCellLiesOverTheFootprintsMiddle) {
  struct Case {
    int xsize, ysize, rotation, x, y;
  } cases[] = {
      {4, 6, 0, 18, 17}, {4, 6, 1, 18, 20}, {4, 6, 2, 20, 17}, {4, 6, 3, 18, 23},
      {5, 3, 0, 18, 19}, {1, 1, 0, 20, 20}, {4, 6, 4, 18, 17},
  };
  for (const Case& c : cases) {
    int x = -1, y = -1;
    heldObstacleCell(20, 20, c.xsize, c.ysize, c.rotation, &x, &y);
    EXPECT_EQ(x, c.x) << c.xsize << "x" << c.ysize << " turn " << c.rotation;
    EXPECT_EQ(y, c.y) << c.xsize << "x" << c.ysize << " turn " << c.rotation;
  }
}

TEST_F(EditorTest, PlacementListNeverGrowsPastItsStorage) {
  for (int i = 0; i < MAX_ROBOT_PLACEMENTS; ++i) ASSERT_EQ(addEditorPlacement(1, 1, 0, 0, -1, 0), i);
  EXPECT_EQ(addEditorPlacement(2, 2, 0, 0, -1, 0), -1);
  EXPECT_EQ(gRobotPlacementCount, MAX_ROBOT_PLACEMENTS);
  EXPECT_NE(std::string(editorMessageLine(4)).find("No room"), std::string::npos);
  // Keys 1..4 set the selected placement's player; Delete removes it, the last record takes its place.
  gRobotPlacementCount = 3;
  gRobotPlacements[2].x = 7;
  gSelectedPlacement = 0;
  key(KEY_0 + 3);
  pump();
  EXPECT_EQ(gRobotPlacements[0].player, 2);
  key(KEY_DELETE);
  pump();
  EXPECT_EQ(gRobotPlacementCount, 2);
  EXPECT_EQ(gRobotPlacements[0].x, 7);
  EXPECT_EQ(gSelectedPlacement, -1);
}

TEST_F(EditorTest, MessageAreaKeepsFiveBoundedLines) {
  editorPrintf("one\n\ntwo\n");
  EXPECT_STREQ(editorMessageLine(3), "one");
  EXPECT_STREQ(editorMessageLine(4), "two");
  editorPrintf("%s", std::string(200, 'x').c_str());
  EXPECT_EQ(std::strlen(editorMessageLine(4)), 79u);
  editorPrintf("a\nb\nc\nd\n");
  EXPECT_STREQ(editorMessageLine(0), std::string(79, 'x').c_str());
  EXPECT_STREQ(editorMessageLine(4), "d");
}

TEST_F(EditorTest, PromptStopsAt78CharactersAndBackspaceKeepsTheCursor) {
  key(KEY_BACK);
  typeText(std::string(90, 'k'));
  key(KEY_BACK);
  typeText("z");
  post(MSG_KEYDOWN, KEY_RETURN);
  char out[128];
  EXPECT_TRUE(editorMessageScreen(out, sizeof out, false, nullptr));
  EXPECT_EQ(std::string(out), std::string(77, 'k') + "z");
  EXPECT_STREQ(editorMessageLine(4), out) << "the typed line stays, without its cursor";
  // A buffer smaller than the line keeps what fits.
  typeText("abcdef");
  post(MSG_KEYDOWN, KEY_RETURN);
  char small[4];
  EXPECT_TRUE(editorMessageScreen(small, sizeof small, false, nullptr));
  EXPECT_STREQ(small, "abc");
}

// A short Escape tap (pressed and released before the loop looks at the held keys) cancels the prompt,
// the question and the chooser: the keys after it are not read there.
TEST_F(EditorTest, AnEscapeTapCancelsThePromptAndTheChooser) {
  key(KEY_ESCAPE);
  typeText("x");
  post(MSG_KEYDOWN, KEY_RETURN);
  char out[16] = "?";
  EXPECT_FALSE(editorMessageScreen(out, sizeof out, false, nullptr));
  EXPECT_STREQ(out, "");
  platClearInput();
  key(KEY_ESCAPE);
  typeText("y");
  EXPECT_FALSE(askYesNo(nullptr));
  platClearInput();
  dir_->write("maps/top.map", "");
  key(KEY_ESCAPE);
  for (uint32_t k : {KEY_DOWN, KEY_DOWN, KEY_RETURN}) post(MSG_KEYDOWN, k);
  char result[64];
  // The list is shown once as soon as it is read, before Esc is looked at.
  const uint32_t presents = platPresentCount();
  EXPECT_FALSE(browseDirectory(result, sizeof result, "maps\\*.map"));
  EXPECT_EQ(platPresentCount(), presents + 1);
}

TEST_F(EditorTest, YesNoTakesOnlyItsKeys) {
  const struct {
    const char* typed;
    bool yes;
  } cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"N", false}, {"qxY", true}, {"?n", false}};
  for (const auto& c : cases) {
    typeText(c.typed);
    EXPECT_EQ(askYesNo(nullptr), c.yes) << c.typed;
    platClearInput();
  }
  EXPECT_STREQ(editorMessageLine(3), "Are you sure ? (Y/N) ");
  post(MSG_KEYDOWN, KEY_ESCAPE);
  EXPECT_FALSE(askYesNo("Really %s?\n", "go"));
  EXPECT_STREQ(editorMessageLine(3), "Really go?");
}

TEST_F(EditorTest, ChooserListsDirectoriesFirstAndLeavesOutLongNames) {
  dir_->write("maps/zeta/x.map", "");
  dir_->write("maps/Alpha/y.map", "");
  dir_->write("maps/Level2.MAP", "");
  dir_->write("maps/level1.map", "");
  dir_->write("maps/notes.txt", "");
  dir_->write("maps/" + std::string(100, 'q') + ".map", "");
  const std::vector<ChooserEntry> list = readChooserList("maps\\*.map");
  std::vector<std::string> names;
  for (const ChooserEntry& e : list) names.push_back(e.name);
  const std::vector<std::string> expected = {".", "..", "ALPHA", "ZETA", "level1.map", "level2.map"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(list[2].directory);
  EXPECT_FALSE(list[4].directory);
  EXPECT_TRUE(readChooserList("nowhere\\*.map").empty());
  // A pattern without a directory part lists the working directory with every file.
  dir_->write("top.map", "");
  dir_->write("top.txt", "");
  std::vector<std::string> top;
  for (const ChooserEntry& e : readChooserList("*.map")) top.push_back(e.name);
  EXPECT_NE(std::find(top.begin(), top.end(), "top.map"), top.end());
  EXPECT_NE(std::find(top.begin(), top.end(), "top.txt"), top.end());
  EXPECT_NE(std::find(top.begin(), top.end(), "MAPS"), top.end());
  // A pattern ending in ".*" also takes names without a dot; other patterns do not.
  dir_->write("maps/readme", "");
  const struct {
    const char* pattern;
    bool listed;
  } cases[] = {{"maps\\*.*", true},
               {"maps\\readme.*", true},
               {"maps\\read.*", false},
               {"maps\\*.map", false},
               {"maps\\", true}};
  for (const auto& c : cases) {
    bool found = false;
    for (const ChooserEntry& e : readChooserList(c.pattern)) found = found || e.name == "readme";
    EXPECT_EQ(found, c.listed) << c.pattern;
  }
}

TEST_F(EditorTest, ChooserEntersDirectoriesAndBoundsItsResult) {
  dir_->write("maps/deep/lev.map", "");
  dir_->write("maps/top.map", "");
  // ".", "..", "DEEP", "top.map": Down twice and Enter goes into DEEP; Down twice more reaches lev.map.
  for (uint32_t k : {KEY_DOWN, KEY_DOWN, KEY_RETURN, KEY_DOWN, KEY_DOWN, KEY_RETURN}) post(MSG_KEYDOWN, k);
  char result[64];
  ASSERT_TRUE(browseDirectory(result, sizeof result, "maps\\*.map"));
  EXPECT_STREQ(result, "maps\\DEEP\\lev.map");
  EXPECT_STREQ(chooserRememberedName(), "lev.map");
  // Backspace and Enter on ".." at the top stay there and read the list again; a result that does not
  // fit the buffer is refused.
  {
    FatalCapture log;  // reads the log of a directory of its own: the same maps are written there
    log.dir().write("maps/deep/lev.map", "");
    log.dir().write("maps/top.map", "");
    for (uint32_t k : {KEY_BACK, KEY_DOWN, KEY_RETURN, KEY_DOWN, KEY_DOWN, KEY_RETURN})
      post(MSG_KEYDOWN, k);
    char tiny[8];
    EXPECT_FALSE(browseDirectory(tiny, sizeof tiny, "maps\\*.map"));
    EXPECT_STREQ(tiny, "");
    const std::string text = log.takeLog();
    const std::string line = "Getting dir list for: 'maps\\*.map'\n";
    size_t reads = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++reads;
    EXPECT_EQ(reads, 3u) << text;
  }
  // Enter on an empty list returns nothing; Esc leaves.
  post(MSG_KEYDOWN, KEY_RETURN);
  post(MSG_KEYDOWN, KEY_ESCAPE);
  EXPECT_FALSE(browseDirectory(result, sizeof result, "empty\\*.map"));
}

TEST_F(EditorTest, TileChooserGridRoundsToTheNearestCell) {
  const struct {
    int x, y, row, count, index;
  } cases[] = {{30, 30, 0, 63, 0},   {58, 30, 0, 63, 0},   {60, 30, 0, 63, 1},  {490, 30, 0, 63, 8},
               {520, 30, 0, 63, -1}, {30, 376, 0, 63, 54}, {30, 410, 0, 63, -1}, {30, 87, 1, 20, 18},
               {146, 87, 1, 20, -1}, {0, 0, 0, 63, -1},    {2, 2, 0, 63, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(tileChooserIndexAt(c.x, c.y, c.row, c.count), c.index) << c.x << "," << c.y << " row " << c.row;
}

TEST_F(EditorTest, TileChooserScrollsAndChoosesAClickedTile) {
  gTileCount = 20;
  for (int i = 0; i < 20; ++i) gTileCatalogue[i].firstSlot = -1, gTileCatalogue[i].frameCount = 1;
  // 20 tiles make two rows: Down stops at scroll row 1.
  for (int i = 0; i < 4; ++i) post(MSG_KEYDOWN, KEY_DOWN);
  post(MSG_KEYDOWN, KEY_ESCAPE);
  EXPECT_FALSE(runListChooser());
  EXPECT_EQ(gTileChooserRow, 1);
  // The move and the click arrive in one pass, before any frame shows the pointer there: the click
  // chooses the tile under it all the same.
  post(MSG_MOUSEMOVE, 0, 30 + 58, 30);
  post(MSG_LBUTTONDOWN, 1, 30 + 58, 30);
  gTileBrush = 9;
  gEditorMode = 1;
  EXPECT_TRUE(runListChooser());
  EXPECT_EQ(gCurrentTile, 10);
  EXPECT_EQ(gTileBrush, 0);
  EXPECT_EQ(gEditorMode, 1) << "the editor's loop runs on: a cut map keeps showing its whole rows";
  // A click outside the grid chooses nothing.
  post(MSG_MOUSEMOVE, 0, 600, 450);
  post(MSG_LBUTTONDOWN, 1, 600, 450);
  post(MSG_KEYDOWN, KEY_SPACE);
  EXPECT_FALSE(runListChooser());
  EXPECT_EQ(gCurrentTile, 10);
}

// The chooser's squares are drawn opaque in the state the screen left: only the translucency field of the
// state word is cleared (the mode byte and the blend kind stay), the constant colour is 0x80FFFFFF, and
// both stay so after the frame. A remembered scroll row past the rows is kept as it stands.
TEST_F(EditorTest, TileChooserSquaresClearOnlyTheTranslucencyAndLeaveTheirState) {
  gTileCount = 1;
  gTileCatalogue[0].firstSlot = 60, gTileCatalogue[0].frameCount = 1;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = RS_GROUND | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0x12345678u;
  drawListChooser(-1);
  EXPECT_EQ(gRenderState, static_cast<uint32_t>(RS_GROUND | RS_ADDITIVE)) << std::hex << gRenderState;
  EXPECT_EQ(gConstantColor, 0x80FFFFFFu) << std::hex << gConstantColor;
  gRenderState = savedState, gConstantColor = savedColour;
  gTileChooserRow = 3;
  post(MSG_KEYDOWN, KEY_ESCAPE);
  EXPECT_FALSE(runListChooser());
  EXPECT_EQ(gTileChooserRow, 3);
}

// The chooser outlines the square under the pointer, worked out as its frame is drawn; a caller's -1
// outlines none.
TEST_F(EditorTest, TileChooserOutlinesTheSquareUnderThePointer) {
  gTileCount = 1;
  gTileCatalogue[0].firstSlot = 60, gTileCatalogue[0].frameCount = 1;
  int x = 0, y = 0;
  tileChooserSquareAt(0, &x, &y);
  post(MSG_MOUSEMOVE, 0, x + 10, y + 10);
  InputMessage m{};
  ASSERT_TRUE(peekInputMessage(&m, true));
  const uint16_t red = makeScreenPixel(255, 0, 0);
  const struct {
    int hovered;
    bool outlined;
  } cases[] = {{CHOOSER_HOVER_AT_POINTER, true}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hovered);
    drawListChooser(c.hovered);
    const std::vector<uint16_t>& frame = platLastFrame();
    ASSERT_EQ(frame.size(), size_t{640} * 480);
    EXPECT_EQ(frame[static_cast<size_t>(y - 3) * 640 + static_cast<size_t>(x + 20)] == red, c.outlined);
  }
}

// A choice ends the chooser through a quit it posts: the messages already waiting behind the click are
// still the chooser's (here a Down key scrolls it), not the editor's. A quit it did not post (the window
// closed) ends it too and is posted again for the editor.
TEST_F(EditorTest, TileChooserTakesTheWaitingMessagesAndPassesAClosingOn) {
  gTileCount = 20;
  for (int i = 0; i < 20; ++i) gTileCatalogue[i].firstSlot = -1, gTileCatalogue[i].frameCount = 1;
  gTileChooserRow = 0;
  post(MSG_MOUSEMOVE, 0, 30 + 58, 30);
  post(MSG_LBUTTONDOWN, 1, 30 + 58, 30);
  post(MSG_KEYDOWN, KEY_DOWN);
  EXPECT_TRUE(runListChooser());
  EXPECT_EQ(gCurrentTile, 1);
  EXPECT_EQ(gTileChooserRow, 1) << "the Down behind the click went to the chooser";
  post(MSG_KEYDOWN, KEY_RETURN);
  post(MSG_KEYDOWN, KEY_UP);
  EXPECT_FALSE(runListChooser());
  EXPECT_EQ(gTileChooserRow, 0);
  // Closing the window: the chooser ends choosing nothing, and the editor meets the quit first.
  post(MSG_QUIT, 0);
  EXPECT_FALSE(runListChooser());
  post(MSG_KEYDOWN, KEY_DOWN);
  InputMessage m{};
  ASSERT_TRUE(platPeekMessage(&m, true));
  EXPECT_EQ(m.message, static_cast<uint32_t>(MSG_QUIT));
  ASSERT_TRUE(platPeekMessage(&m, true));
  EXPECT_EQ(m.message, static_cast<uint32_t>(MSG_KEYDOWN));
}

// Every key that ends the chooser and a choice behind it in one round end it once: no quit is left behind
// for the editor, which would take it for a close and end the game with the level's edits.
TEST_F(EditorTest, SeveralEndingKeysInOneRoundLeaveNoQuitBehind) {
  gTileCount = 20;
  for (int i = 0; i < 20; ++i) gTileCatalogue[i].firstSlot = -1, gTileCatalogue[i].frameCount = 1;
  gTileChooserRow = 0;
  const struct {
    const char* round;
    bool click;
    uint32_t keys[3];
    bool chosen;
  } cases[] = {{"Return twice", false, {KEY_RETURN, KEY_RETURN, 0}, false},
               {"Escape, Space and Return", false, {KEY_ESCAPE, KEY_SPACE, KEY_RETURN}, false},
               {"a click and Return", true, {KEY_RETURN, 0, 0}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.round);
    platClearInput();
    if (c.click) {
      post(MSG_MOUSEMOVE, 0, 30 + 58, 30);
      post(MSG_LBUTTONDOWN, 1, 30 + 58, 30);
    }
    for (uint32_t k : c.keys)
      if (k) post(MSG_KEYDOWN, k);
    EXPECT_EQ(runListChooser(), c.chosen);
    post(MSG_KEYDOWN, KEY_DOWN);
    InputMessage m{};
    ASSERT_TRUE(platPeekMessage(&m, true));
    EXPECT_EQ(m.message, static_cast<uint32_t>(MSG_KEYDOWN)) << "a quit was left for the editor";
  }
}

// Two Returns that reach the chooser in one round close it, and the editor runs on to its own Escape.
TEST_F(EditorTest, TwoReturnsInTheChoosersRoundLeaveTheEditorRunning) {
  ASSERT_TRUE(loadSampleFontsForTests());
  gTileCount = 4;
  for (int i = 0; i < 4; ++i) gTileCatalogue[i].firstSlot = -1, gTileCatalogue[i].frameCount = 1;
  platClearInput();
  resetInputStateForTests();
  const uint32_t f = platPresentCount();
  const std::string script = std::to_string(f + 2) + " key RETURN\n" + std::to_string(f + 8) + " key RETURN\n" +
                             std::to_string(f + 8) + " key RETURN\n" + std::to_string(f + 20) + " key ESCAPE\n" +
                             std::to_string(f + 100000) + " quit\n";
  platSetInputScriptText(script.c_str());
  EXPECT_EQ(RunEditor(), 0) << "the editor took a quit for a close";
  freeSampleFontsForTests();
}

// The chooser shows a tile whose texture number has bit 0x4000 in the effect bitmap of that number,
// stepping its frames every two display frames; an animated tile steps every eight.
TEST_F(EditorTest, TileChooserShowsEffectBitmapTilesInTheirFrame) {
  gTileCount = 2;
  Bitmap flame;
  flame.textureSlot = 40;
  flame.frameCount = 4;
  Bitmap* const saved = gEffectBitmaps[7];
  gEffectBitmaps[7] = &flame;
  gTileCatalogue[0].firstSlot = 0x4000 | 7, gTileCatalogue[0].frameCount = 1;
  gTileCatalogue[1].firstSlot = 60, gTileCatalogue[1].frameCount = 3;
  const int savedFrame = gFrameCounter;
  const struct {
    int frame, bitmapSlot, tileSlot;
  } cases[] = {{0, 40, 60}, {2, 39, 60}, {6, 37, 60}, {8, 40, 59}, {17, 40, 58}};
  for (const auto& c : cases) {
    gFrameCounter = c.frame;
    EXPECT_EQ(tileChooserSlot(0), c.bitmapSlot) << c.frame;
    EXPECT_EQ(tileChooserSlot(1), c.tileSlot) << c.frame;
  }
  gFrameCounter = savedFrame;
  gEffectBitmaps[7] = saved;
}

// The corner preview of the selected tile takes the slot the ground shows for it: a tile whose texture
// number has bit 0x4000 is drawn from that entry of the animated-texture table, a frame lower every
// second frame, not from the effect bitmap of the same number; an animated tile's number is lowered by
// its own frame (every eight frames) before that bit is resolved. The chooser keeps the effect bitmaps.
TEST_F(EditorTest, TilePreviewShowsAnimatedTextureTilesAsTheGroundDoes) {
  gTileCount = 2;
  Bitmap flame;
  flame.textureSlot = 40, flame.frameCount = 4;
  TextureSprite water, lava;  // load nothing: their frames are set here
  water.firstSlot = 300, water.frameCount = 4;
  lava.firstSlot = 200, lava.frameCount = 3;
  Bitmap* const savedBitmap = gEffectBitmaps[7];
  TextureSprite* const savedSprites[2] = {bmpEffects[6], bmpEffects[7]};
  gEffectBitmaps[7] = &flame;
  bmpEffects[6] = &lava, bmpEffects[7] = &water;
  gTileCatalogue[0].firstSlot = 0x4000 | 7, gTileCatalogue[0].frameCount = 1;
  gTileCatalogue[1].firstSlot = 0x4000 | 7, gTileCatalogue[1].frameCount = 2;
  const int savedFrame = gFrameCounter, savedTile = gCurrentTile;
  const struct {
    int tile, frame, slot;
  } cases[] = {{0, 0, 300}, {0, 2, 299}, {0, 6, 297}, {0, 8, 300}, {1, 0, 300},
               {1, 2, 299}, {1, 8, 199}, {1, 12, 200}, {1, 14, 199}, {1, 16, 300}};
  for (const auto& c : cases) {
    gFrameCounter = c.frame;
    gCurrentTile = c.tile;
    selectTexture(-1);
    drawTilePreview();
    EXPECT_EQ(gCurrentTexture, c.slot) << "tile " << c.tile << " frame " << c.frame;
  }
  gFrameCounter = 6, gCurrentTile = 0;
  EXPECT_EQ(tileChooserSlot(0), 37) << "the chooser shows the effect bitmap's frame";
  gFrameCounter = savedFrame, gCurrentTile = savedTile;
  gEffectBitmaps[7] = savedBitmap;
  bmpEffects[6] = savedSprites[0], bmpEffects[7] = savedSprites[1];
}

namespace {
// A definition that notes the obstacles made of it instead of placing them, and how often it is drawn.
struct NotingDef : ObstacleDef {
  int made = 0;
  int slot = 0;
  int draws = 0;
  void Draw() override { ++draws; }
  int CreateObstacle(int, int, int, int, int) override {
    ++made;
    return slot;
  }
};

// Three noting definitions in the chooser's first three cells (slots 100..102) for as long as it lives;
// the catalogue's own come back after it. The chooser shows the catalogue (obstcls.dat's definitions,
// animated ones too): the plain definitions' own table holds three others here (companion frames and
// the like), which it never draws nor makes.
struct ChooserDefs {
  NotingDef defs[3];
  NotingDef others[3];
  ObstacleDef* saved[3] = {gObstacleCatalogue[0], gObstacleCatalogue[1], gObstacleCatalogue[2]};
  int32_t savedCount = gObstacleCatalogueCount;
  ObstacleDef* savedPlain[3] = {gObstacleDefs[0], gObstacleDefs[1], gObstacleDefs[2]};
  int32_t savedPlainCount = gObstacleDefCount;
  ChooserDefs() {
    for (int i = 0; i < 3; ++i) gObstacleCatalogue[i] = &defs[i], defs[i].slot = 100 + i;
    gObstacleCatalogueCount = 3;
    for (int i = 0; i < 3; ++i) gObstacleDefs[i] = &others[i], others[i].slot = 200 + i;
    gObstacleDefCount = 3;
  }
  ~ChooserDefs() {
    for (int i = 0; i < 3; ++i) gObstacleCatalogue[i] = saved[i], gObstacleDefs[i] = savedPlain[i];
    gObstacleCatalogueCount = savedCount;
    gObstacleDefCount = savedPlainCount;
    gChosenObstacleDef = -1;
  }
  int othersMadeOrDrawn() const {
    int n = 0;
    for (const NotingDef& d : others) n += d.made + d.draws;
    return n;
  }
};
}  // namespace

// A left click in the obstacle chooser makes the definition in the cell under the pointer at the
// click, even when the pointer moved there since the last drawn frame (which hovered cell 0); a click
// on an empty cell makes nothing.
TEST_F(EditorTest, ObstacleChooserMakesTheDefinitionUnderTheClick) {
  ChooserDefs chooser;
  NotingDef* defs = chooser.defs;
  const struct {
    int x, y, made, held;
  } cases[] = {{64 + 10, 10, 1, 101}, {2 * 64 + 63, 63, 2, 102}, {10, 10, 0, 100}, {3 * 64 + 5, 10, -1, -1},
               {10, 64 + 10, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    for (int i = 0; i < 3; ++i) defs[i].made = 0;
    gHeldObstacle = -1;
    gChosenObstacleDef = 0;  // the last drawn frame's pointer was over the first cell
    platClearInput();
    post(MSG_MOUSEMOVE, 0, c.x, c.y);
    post(MSG_LBUTTONDOWN, 1, c.x, c.y);
    chooseObstacleDef();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(defs[i].made, i == c.made ? 1 : 0) << "definition " << i;
    EXPECT_EQ(gHeldObstacle, c.held);
  }
  EXPECT_EQ(chooser.othersMadeOrDrawn(), 0) << "only the catalogue's definitions are in the chooser";
}

// The obstacle chooser draws every frame, its hovered cell following the pointer, and Space leaves it
// without making anything (the hovered definition stays chosen for Ctrl+click).
TEST_F(EditorTest, ObstacleChooserHoversThePointersCellAndSpaceMakesNothing) {
  ChooserDefs chooser;
  NotingDef* defs = chooser.defs;
  gHeldObstacle = -1;
  gChosenObstacleDef = -1;
  const uint32_t f = platPresentCount();
  const std::string script = std::to_string(f + 1) + " move 10 10\n" + std::to_string(f + 2) + " move 138 10\n" +
                             std::to_string(f + 3) + " key SPACE\n" + std::to_string(f + 1000) + " quit\n";
  platSetInputScriptText(script.c_str());
  const uint8_t rotation = view.rotation;
  chooseObstacleDef();
  EXPECT_EQ(platPresentCount() - f, 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(defs[i].draws, 3) << "definition " << i;
  EXPECT_EQ(gChosenObstacleDef, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(defs[i].made, 0) << "definition " << i;
  EXPECT_EQ(chooser.othersMadeOrDrawn(), 0) << "only the catalogue's definitions are in the chooser";
  EXPECT_EQ(gHeldObstacle, -1);
  // The view the chooser turned is the editor's again.
  EXPECT_EQ(view.rotation, rotation);
}

// The help panel's box is drawn with the half-white constant colour and no alpha intensity, and the text
// goes on it with the translucency cleared: the frame leaves that state behind. Without the panel the
// frame's 2D part leaves the opaque white of its buttons.
TEST_F(EditorTest, TheHelpPanelLeavesItsHalfWhiteConstant) {
  const uint32_t savedColour = gConstantColor;
  const uint8_t savedIntensity = gAlphaIntensity;
  for (const uint8_t help : {uint8_t{1}, uint8_t{0}}) {
    gEditorHelpVisible = help;
    gAlphaIntensity = 77;
    drawEditorInfo();
    EXPECT_EQ(gConstantColor, help ? 0x80FFFFFFu : 0xFFFFFFFFu) << std::hex << gConstantColor;
    EXPECT_EQ(gRenderState & 0xFF00u, 0u);
    EXPECT_EQ(gAlphaIntensity, 0);
  }
  gEditorHelpVisible = 0;
  gConstantColor = savedColour;
  gAlphaIntensity = savedIntensity;
}

// Ctrl and a left press on the ground make the chosen catalogue definition there; it is not held.
TEST_F(EditorTest, CtrlClickMakesTheChosenCatalogueDefinition) {
  ChooserDefs chooser;
  drawEditorInfo();
  int cellX = -1, cellY = -1;
  ASSERT_TRUE(editorPickCell(240, 300, &cellX, &cellY));
  ASSERT_TRUE(canPlaceObstacle(&chooser.defs[1], cellX, cellY, 0));
  InputMessage ctrl{};
  ctrl.message = MSG_KEYDOWN;
  ctrl.param = KEY_CONTROL;
  trackInputState(&ctrl);
  gHeldObstacle = -1;
  gChosenObstacleDef = 1;
  post(MSG_LBUTTONDOWN, 1, 240, 300);
  pump();
  ctrl.message = MSG_KEYUP;
  trackInputState(&ctrl);
  EXPECT_EQ(chooser.defs[1].made, 1);
  EXPECT_EQ(chooser.defs[0].made + chooser.defs[2].made, 0);
  EXPECT_EQ(chooser.othersMadeOrDrawn(), 0) << "the plain definitions' table is not the chooser's";
  EXPECT_EQ(gHeldObstacle, -1);
}

// Leaving the obstacle chooser gives back the editor's viewport and camera: a pointer move taken before
// the next editor frame picks the same cell under the pointer as before the chooser opened, not one
// measured from the last preview cell's viewport and the chooser's turning camera.
TEST_F(EditorTest, APickAfterTheObstacleChooserGoesThroughTheEditorsCamera) {
  ChooserDefs chooser;
  drawEditorInfo();
  const int32_t viewport[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
  const float eye[3] = {gCamEye[0], gCamEye[1], gCamEye[2]};
  int cellX = -1, cellY = -1;
  ASSERT_TRUE(editorPickCell(240, 300, &cellX, &cellY));
  const uint32_t f = platPresentCount();
  const std::string script = std::to_string(f + 1) + " move 10 10\n" + std::to_string(f + 3) + " key SPACE\n" +
                             std::to_string(f + 1000) + " quit\n";
  platSetInputScriptText(script.c_str());
  chooseObstacleDef();
  EXPECT_EQ(gViewX, viewport[0]);
  EXPECT_EQ(gViewY, viewport[1]);
  EXPECT_EQ(gViewWidth, viewport[2]);
  EXPECT_EQ(gViewHeight, viewport[3]);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(gCamEye[k], eye[k]) << k;
  int x = -1, y = -1;
  ASSERT_TRUE(editorPickCell(240, 300, &x, &y));
  EXPECT_EQ(x, cellX);
  EXPECT_EQ(y, cellY);
}

TEST_F(EditorTest, LightModeAddsCopiesAndRemovesLights) {
  const int savedCount = gLevelLightCount;
  const std::vector<LightSource> savedLights(gLevelLights, gLevelLights + LEVEL_LIGHT_MAX);
  gLevelLightCount = 0;
  gEditorLightMode = 1;
  gEditorCamera[0] = 1000.0f, gEditorCamera[1] = 1200.0f;
  gLevelLights[0].shadow = 1, gLevelLights[1].shadow = 0;
  key(KEY_RETURN);  // Enter in light mode: a default light at the camera
  pump();
  ASSERT_EQ(gLevelLightCount, 1);
  EXPECT_EQ(gSelectedLight, 0);
  EXPECT_EQ(gLevelLights[0].shadow, 1) << "the slot's shadow flag stays";
  EXPECT_FLOAT_EQ(gLevelLights[0].x, 1000.0f);
  EXPECT_FLOAT_EQ(gLevelLights[0].z, -500.0f);
  EXPECT_FLOAT_EQ(gLevelLights[0].range, 90000.0f);
  EXPECT_FLOAT_EQ(gLevelLights[0].groundReach, 90000.0f - 250000.0f);
  gLevelLights[0].range = 40000.0f, gLevelLights[0].r = 0.5f;
  gEditorCamera[0] = 2000.0f;
  addEditorLight();  // a copy of the selected light at the camera
  EXPECT_EQ(gSelectedLight, 1);
  EXPECT_EQ(gLevelLights[1].shadow, 0) << "the shadow flag is the slot's, not the copied light's";
  EXPECT_FLOAT_EQ(gLevelLights[1].x, 2000.0f);
  EXPECT_FLOAT_EQ(gLevelLights[1].range, 40000.0f);
  EXPECT_FLOAT_EQ(gLevelLights[1].r, 0.5f);
  gEditorCamera[0] = 3000.0f;
  addEditorLight();
  // Backspace: the last light moves into the freed place, which stays selected.
  gSelectedLight = 0;
  key(KEY_BACK);
  pump();
  ASSERT_EQ(gLevelLightCount, 2);
  EXPECT_EQ(gSelectedLight, 0);
  EXPECT_FLOAT_EQ(gLevelLights[0].x, 3000.0f);
  gSelectedLight = 1;
  removeEditorLight();
  EXPECT_EQ(gLevelLightCount, 1);
  EXPECT_EQ(gSelectedLight, 1) << "the freed place stays selected, released";
  // Backspace on that released light takes no further light off the list.
  key(KEY_BACK);
  pump();
  EXPECT_EQ(gLevelLightCount, 1);
  EXPECT_FLOAT_EQ(gLevelLights[0].x, 3000.0f);
  // Tab with no light on the screen selects none.
  gVisibleLightCount = 0;
  key(KEY_TAB);
  pump();
  EXPECT_EQ(gSelectedLight, -1);
  // Held keys on the selected light: 2 widens the range, numpad 6 moves it; 1 never takes it below 0.
  gSelectedLight = 0;
  auto hold = [](uint32_t k, bool down) {
    InputMessage m{};
    m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
    m.param = k;
    trackInputState(&m);
  };
  hold(KEY_0 + 2, true);
  hold(KEY_NUMPAD0 + 6, true);
  EXPECT_TRUE(updateEditorLightKeys());
  EXPECT_FLOAT_EQ(gLevelLights[0].range, 45000.0f);
  EXPECT_FLOAT_EQ(gLevelLights[0].x, 3015.0f);
  hold(KEY_0 + 2, false);
  hold(KEY_NUMPAD0 + 6, false);
  hold(KEY_SHIFT, true);
  hold(KEY_0 + 1, true);
  EXPECT_TRUE(updateEditorLightKeys());
  EXPECT_FLOAT_EQ(gLevelLights[0].range, 0.0f);
  hold(KEY_0 + 1, false);
  hold(KEY_SHIFT, false);
  EXPECT_FALSE(updateEditorLightKeys());
  std::copy(savedLights.begin(), savedLights.end(), gLevelLights);
  gLevelLightCount = savedCount;
}

TEST_F(EditorTest, NumpadTunesTheAnimatedDefinition) {
  AnimatedObstacleDef d;
  d.editScale = 0.015f;
  tuneAnimatedDef(&d, 3, 0);
  EXPECT_NEAR(d.editScale, 0.005f, 1e-6f);
  d.editScale = 0.01f;
  tuneAnimatedDef(&d, 3, 0);
  EXPECT_FLOAT_EQ(d.editScale, 0.01f) << "a scale of 0 or less becomes 0.01";
  tuneAnimatedDef(&d, 9, 0);
  EXPECT_FLOAT_EQ(d.editScale, 0.02f);
  d.angle = 255;
  tuneAnimatedDef(&d, 0, 0);
  EXPECT_EQ(d.angle, 0) << "the angle is a byte";
  tuneAnimatedDef(&d, 5, 0);
  EXPECT_EQ(d.angle, 255);
  tuneAnimatedDef(&d, 1, 0);
  tuneAnimatedDef(&d, 1, 0);
  tuneAnimatedDef(&d, 7, 0);
  EXPECT_FLOAT_EQ(d.modelLevel, 1.0f);
  // Each quarter turn has its own displacement.
  tuneAnimatedDef(&d, 6, 2);
  tuneAnimatedDef(&d, 8, 2);
  tuneAnimatedDef(&d, 4, 1);
  EXPECT_FLOAT_EQ(d.dispX[2], 3.0f);
  EXPECT_FLOAT_EQ(d.dispY[2], -3.0f);
  EXPECT_FLOAT_EQ(d.dispX[1], -3.0f);
  EXPECT_FLOAT_EQ(d.dispX[0] + d.dispY[0] + d.dispX[3] + d.dispY[3] + d.dispY[1], 0.0f);
}

// Leaving the editor writes the animated definitions' tuning (what the numpad changed) to obstcls.ini.
TEST_F(EditorTest, LeavingTheEditorSavesTheAnimatedDefinitionsTuning) {
  AnimatedObstacleDef d;
  std::snprintf(d.name, sizeof(d.name), "%s", "KVTUNED");
  d.angle = 64;
  d.modelLevel = 2.5f;
  d.dispX[1] = -3.0f;
  d.editScale = 0.5f;
  d.loadScale = 2.0f;
  ASSERT_LT(gAnimatedObstacleDefCount, MAX_ANIMATED_OBSTACLE_DEFS);
  const int32_t savedCount = gAnimatedObstacleDefCount;
  gAnimatedObstacleDefs[gAnimatedObstacleDefCount++] = &d;
  const uint32_t f = platPresentCount();
  const std::string script = std::to_string(f + 2) + " key ESCAPE\n" + std::to_string(f + 100000) + " quit\n";
  platSetInputScriptText(script.c_str());
  EXPECT_EQ(RunEditor(), 0) << "Esc left the editor";
  gAnimatedObstacleDefs[savedCount] = nullptr;
  gAnimatedObstacleDefCount = savedCount;
  ASSERT_TRUE(iniFileExists("obstcls.ini"));
  IniFile ini("obstcls.ini");
  ini.SelectSection("KVTUNED");
  ASSERT_TRUE(ini.SectionFound());
  EXPECT_EQ(ini.GetInt("angle", 0), 64);
  EXPECT_FLOAT_EQ(ini.GetFloat("level", 0.0f), 2.5f);
  EXPECT_FLOAT_EQ(ini.GetFloat("disp_x_1", 0.0f), -3.0f);
  EXPECT_FLOAT_EQ(ini.GetFloat("loadScale", 0.0f), 1.0f);
}

// The placed robots are drawn as their part models and turn a little every frame.
TEST_F(EditorTest, PlacedRobotsSpinAsTheirModels) {
  // The textures' shades are made from the gamma table when they load.
  gGamma = 1.0f;
  initGammaTable();
  initShadingTables();
  resetMaterialsForTests();
  resetAnimatsForTests();
  writeSamplePartModelFiles(*dir_);
  freePartDefinitions();
  gLoadPartModels = true;
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  ASSERT_NE(gLegsDefs[0]->model, nullptr);
  ASSERT_NE(gHeadDefs[0]->model, nullptr);
  nommx_light_mult = 1.0f;
  wuc_zbuffer_multiplicator = 12.0f;
  gFovScaleX = 1.0f;
  gFovScaleY = 0.8f;
  initClipping();
  clipping = 1;
  const int32_t saved[2] = {hide_ground, hide_water};
  hide_ground = hide_water = 1;
  gEditorCamera[0] = 3200.0f, gEditorCamera[1] = 3200.0f, gEditorCamera[2] = -3000.0f;
  view = ViewParams{0, -16, 3200.0f, 3200.0f, -3000.0f};
  // The view's quarter where the robot stands (the cursor and the read-outs lie outside it).
  const auto region = [] {
    const auto& f = platLastFrame();
    std::vector<uint16_t> out;
    for (int y = 60; y < 470; ++y)
      for (int x = 40; x < 470; ++x) out.push_back(f[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]);
    return out;
  };
  const auto lit = [](const std::vector<uint16_t>& r) {
    return std::count_if(r.begin(), r.end(), [](uint16_t v) { return v != 0; });
  };
  // Parts outside the catalogue: nothing to draw.
  addEditorPlacement(16, 16, 99, 99, -1, 1);
  drawEditorInfo();
  EXPECT_EQ(lit(region()), 0);
  gRobotPlacementCount = 0;
  addEditorPlacement(16, 16, 0, 0, -1, 1);
  gPlacedRobotAngle = 0;
  drawEditorInfo();
  const std::vector<uint16_t> first = region();
  EXPECT_EQ(gPlacedRobotAngle, 5);
  for (int i = 0; i < 6; ++i) drawEditorInfo();
  const std::vector<uint16_t> later = region();
  EXPECT_GT(lit(first), 150) << "the legs and the head, not a small box";
  EXPECT_GT(lit(later), 150);
  size_t changed = 0;
  for (size_t i = 0; i < first.size(); ++i) changed += first[i] != later[i] ? 1 : 0;
  EXPECT_GT(changed, 20u) << "30 steps of the turn later the models face elsewhere";
  // The head stands on the legs model's mount height as the legs' draw left it, lifted by the head's own
  // mount offset; the legs' offset plays no part (a non-zero one shows it).
  for (const int legs : {0, 3, 15}) {
    SCOPED_TRACE(legs);
    LegsDefinition* L = gLegsDefs[legs];
    ASSERT_NE(L, nullptr);
    ASSERT_NE(L->model, nullptr);
    const float savedPivot = L->PivotZ;
    L->PivotZ = 37.0f;
    gRobotPlacementCount = 0;
    addEditorPlacement(16, 16, 0, legs, -1, 1);
    drawEditorInfo();
    const float headZ = gHeadDefs[0]->PivotZ + L->model->topHeight;
    EXPECT_FLOAT_EQ(gHeadDefs[0]->model->topHeight, gHeadDefs[0]->model->TopHeightAt(headZ, 0, 0));
    L->PivotZ = savedPivot;
  }
  hide_ground = saved[0], hide_water = saved[1];
  freePartDefinitions();
  gLoadPartModels = false;
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
}

TEST_F(EditorTest, EditorFrameGolden) {
  ASSERT_TRUE(loadSampleFontsForTests());
  nommx_light_mult = 1.0f;
  wuc_zbuffer_multiplicator = 12.0f;
  drawEditorGoldenScene();
  expectFrameGolden("editor");
  freeSampleFontsForTests();
}

// The outline marks the selected cell also where a smaller map left it outside: the view with the
// selection differs from the view without one by white pixels.
TEST_F(EditorTest, TheOutlineMarksASelectionOutsideASmallerMap) {
  ASSERT_TRUE(loadSampleFontsForTests());
  setUpEditorGoldenView();
  const int32_t saved[4] = {hide_ground, hide_water, map_size_x, map_size_y};
  hide_ground = hide_water = 1;
  map_size_x = map_size_y = 10;
  auto viewPixels = [](int cellX, int cellY) {
    gEditorCellX = cellX, gEditorCellY = cellY;
    gFrameCounter = 100;
    drawEditorInfo();
    const std::vector<uint16_t>& f = platLastFrame();
    std::vector<uint16_t> v;
    for (int y = 0; y < 476; ++y) v.insert(v.end(), f.begin() + y * 640, f.begin() + y * 640 + 480);
    return v;
  };
  const std::vector<uint16_t> selected = viewPixels(16, 14), unselected = viewPixels(-1, -1);
  hide_ground = saved[0], hide_water = saved[1], map_size_x = saved[2], map_size_y = saved[3];
  freeSampleFontsForTests();
  ASSERT_EQ(selected.size(), unselected.size());
  int whiteChanged = 0, otherChanged = 0;
  for (size_t i = 0; i < selected.size(); ++i)
    if (selected[i] != unselected[i]) ++(selected[i] == 0xFFFF ? whiteChanged : otherChanged);
  EXPECT_GT(whiteChanged, 0);
  EXPECT_EQ(otherChanged, 0);
}
}  // namespace

namespace {
class CountingPlate : public Obstacle {
 public:
  void OnTrigger(int release) override { ++(release ? releases : presses); }
  int presses = 0, releases = 0;
};
}  // namespace

namespace {
// Counts how often it is lit; draws nothing.
class LightCountingObstacle : public Obstacle {
 public:
  void CalcLighting() override { ++lightings; }
  void FetchCommonColours() override {}
  void DrawAll() override {}
  void DrawBlended() override {}
  void DrawOpaque(int) override {}
  void CastShadow() override {}
  int lightings = 0;
};
}  // namespace

namespace {
// Notes which of its passes a frame runs; draws nothing.
class PassNotingObstacle : public Obstacle {
 public:
  void CalcLighting() override {}
  void FetchCommonColours() override {}
  void DrawAll() override { ++whole; }
  void DrawBlended() override { ++blended; }
  void DrawOpaque(int) override { ++opaque; }
  void DrawEffects() override { ++effects; }
  void AddLights() override { ++lights; }
  void CastShadow() override {}
  int whole = 0, blended = 0, opaque = 0, effects = 0, lights = 0;
};

// A game's free object (a rocket, a booster's trail, an oil slick): notes whatever a frame asks of it.
class PassNotingFreeObject : public FreeObject {
 public:
  void Draw() override { ++drawn; }
  void DrawGround() override { ++ground; }
  void AddLights(int*) override { ++lights; }
  void DrawShadow() override { ++shadows; }
  void UpdatePos() override {}
  int drawn = 0, ground = 0, lights = 0, shadows = 0;
};
}  // namespace

// The editor shows the level: its obstacles drawn whole, once a frame, with their effects, in both
// modes; nothing of a game that may be in progress behind it: no free objects, decals, lights of
// objects or shadows, and the robots' passes do not run.
TEST_F(EditorTest, TheFrameDrawsTheLevelsObstaclesWholeAndNothingOfAGame) {
  Obstacle* savedList = gObstacleList;
  Robot* savedRobots = gRobots;
  for (const int lights : {0, 1}) {
    SCOPED_TRACE(lights ? "lights mode" : "tiles mode");
    gEditorLightMode = lights;
    PassNotingObstacle a, b;
    a.next = &b, b.prev = &a;
    gObstacleList = &a;
    PassNotingFreeObject object;
    addFreeObject(&object);
    // A robot of the game: the game frame's passes would mark it out of view (it has no parts).
    Robot* robot = new Robot(0);
    robot->draw.visible = 7;
    gRobots = robot;
    setupCamera();
    drawEditorInfo();
    for (const PassNotingObstacle* o : {&a, &b}) {
      EXPECT_EQ(o->whole, 1);
      EXPECT_EQ(o->effects, 1);
      EXPECT_EQ(o->opaque + o->blended, 0) << "the game's obstacle passes";
      EXPECT_EQ(o->lights, 0) << "the game's object lights";
    }
    EXPECT_EQ(object.drawn + object.ground + object.lights + object.shadows, 0)
        << "drawn " << object.drawn << ", as decal " << object.ground << ", lights " << object.lights
        << ", shadow " << object.shadows;
    EXPECT_EQ(robot->draw.visible, 7) << "the game's robot passes ran";
    gRobots = savedRobots;
    delete robot;
    unlinkFreeObject(&object);
  }
  gEditorLightMode = 0;
  gObstacleList = savedList;
}

// The game's switches that hide the obstacles and the main bases do not reach the editor: it shows the
// level whole.
TEST_F(EditorTest, TheGamesHideSwitchesLeaveTheLevelWhole) {
  Obstacle* savedList = gObstacleList;
  const int32_t saved[2] = {hide_obstacles, hide_main_bases};
  const MainBase savedBase = gMainBases[0];
  hide_obstacles = hide_main_bases = 1;
  gMainBases[0].state = BASE_ACTIVE;
  gMainBases[0].lives = 0;
  gMainBases[0].drawnActive = 0;
  for (const int lights : {0, 1}) {
    SCOPED_TRACE(lights ? "lights mode" : "tiles mode");
    gEditorLightMode = lights;
    PassNotingObstacle a;
    gObstacleList = &a;
    setupCamera();
    drawEditorInfo();
    EXPECT_EQ(a.whole, 1);
    EXPECT_EQ(a.effects, 1);
    EXPECT_EQ(gMainBases[0].drawnActive, 1) << "the main base was drawn";
    gMainBases[0].drawnActive = 0;
  }
  gEditorLightMode = 0;
  gObstacleList = savedList;
  gMainBases[0] = savedBase;
  hide_obstacles = saved[0], hide_main_bases = saved[1];
}

// The cell under the pointer is the one drawn there: on lowered ground (a lake bed, a pit) the ray meets
// the floor's triangles at their heights, beyond where it crosses the plane of level 0.
TEST_F(EditorTest, PickingFindsTheCellDrawnUnderThePointerOnLoweredGround) {
  setUpEditorGoldenView();
  gViewX = 2, gViewY = 2, gViewWidth = 480, gViewHeight = 476;
  setupCamera();
  ASSERT_GE(map_size_x, 24);
  ASSERT_GE(map_size_y, 24);
  std::vector<GroundCell> saved;
  for (int y = 8; y <= 22; ++y)
    for (int x = 8; x <= 22; ++x) saved.push_back(GroundMap[y][x]);
  struct Case {
    int level, cellX, cellY;
  } cases[] = {{0, 16, 14}, {0, 14, 17}, {4, 16, 14}, {4, 14, 17}, {2, 18, 15}};
  for (const Case& c : cases) {
    for (int y = 8; y <= 22; ++y)
      for (int x = 8; x <= 22; ++x) GroundMap[y][x].level = static_cast<uint8_t>(c.level), GroundMap[y][x].flipDiagonal = 0;
    // The middle of the cell as the floor is drawn: at its level's height.
    Vertex v{};
    v.x = c.cellX * 200.0f + 100.0f, v.y = c.cellY * 200.0f + 100.0f, v.z = LevelHeightTable[c.level];
    projectVertex(v);
    int x = -1, y = -1;
    ASSERT_TRUE(editorPickCell(static_cast<int>(std::lrint(v.sx)), static_cast<int>(std::lrint(v.sy)), &x, &y));
    EXPECT_EQ(x, c.cellX) << "level " << c.level;
    EXPECT_EQ(y, c.cellY) << "level " << c.level;
  }
  size_t i = 0;
  for (int y = 8; y <= 22; ++y)
    for (int x = 8; x <= 22; ++x) GroundMap[y][x] = saved[i++];
}

TEST_F(EditorTest, ALightChangeRelightsEveryObstacleTwentyFramesLater) {
  const int savedCount = gLevelLightCount;
  const std::vector<LightSource> savedLights(gLevelLights, gLevelLights + LEVEL_LIGHT_MAX);
  Obstacle* savedList = gObstacleList;
  LightCountingObstacle a, b;
  a.next = &b, b.prev = &a;
  gObstacleList = &a;
  gLevelLightCount = 1;
  gLevelLights[0] = LightSource{};
  gLevelLights[0].range = 40000.0f;
  gSelectedLight = 0;
  gEditorLightMode = 1;
  InputMessage m{};
  m.message = MSG_KEYDOWN, m.param = KEY_0 + 2;  // held 2 widens the selected light's range
  trackInputState(&m);
  updateEditorHeldKeys();
  m.message = MSG_KEYUP;
  trackInputState(&m);
  EXPECT_FLOAT_EQ(gLevelLights[0].range, 45000.0f);
  // Each frame runs the held keys after its drawing, and they count the frames down.
  for (int frame = 0; frame < 20; ++frame) drawEditorInfo();
  EXPECT_EQ(a.lightings, 0);
  drawEditorInfo();  // the countdown has reached 0
  EXPECT_EQ(a.lightings, 1);
  EXPECT_EQ(b.lightings, 1);
  for (int frame = 0; frame < 30; ++frame) drawEditorInfo();
  EXPECT_EQ(a.lightings, 1) << "lit once per change";
  EXPECT_EQ(gRelightCountdown < 0, true);
  gObstacleList = savedList;
  std::copy(savedLights.begin(), savedLights.end(), gLevelLights);
  gLevelLightCount = savedCount;
}

TEST_F(EditorTest, WithTHeldTheSelectedCellsTriggerIsEdited) {
  auto hold = [](uint32_t k, bool down) {
    InputMessage m{};
    m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
    m.param = k;
    trackInputState(&m);
  };
  const uint32_t kKeyT = KEY_A + ('T' - 'A');
  CountingPlate plate;
  addTriggerObject(6, 7, &plate, 0);
  ASSERT_NE(triggerAt(6, 7), nullptr);
  gEditorCellX = 6, gEditorCellY = 7;
  // T with 2 makes the trigger latching, T with 1 momentary again; the light keys do not act meanwhile.
  hold(kKeyT, true);
  hold(KEY_0 + 2, true);
  updateEditorHeldKeys();
  EXPECT_EQ(triggerAt(6, 7)->type, 1);
  hold(KEY_0 + 2, false);
  hold(KEY_0 + 1, true);
  updateEditorHeldKeys();
  EXPECT_EQ(triggerAt(6, 7)->type, 0);
  hold(KEY_0 + 1, false);
  // T+Shift and a left press in the view fires the trigger as a press; T+Shift+Ctrl removes it.
  hold(KEY_SHIFT, true);
  post(MSG_LBUTTONDOWN, 1, 200, 200);
  pump();
  EXPECT_EQ(plate.presses, 1);
  EXPECT_EQ(plate.releases, 0);
  hold(KEY_CONTROL, true);
  post(MSG_LBUTTONDOWN, 1, 200, 200);
  pump();
  EXPECT_EQ(triggerAt(6, 7), nullptr);
  hold(KEY_CONTROL, false);
  hold(KEY_SHIFT, false);
  hold(kKeyT, false);
  // Without T the same press is no trigger edit: nothing fires.
  addTriggerObject(6, 7, &plate, 0);
  hold(KEY_SHIFT, true);
  post(MSG_LBUTTONDOWN, 1, 200, 200);
  pump();
  hold(KEY_SHIFT, false);
  EXPECT_EQ(plate.presses, 1);
  removeTrigger(6, 7);
  clearSwitchObjects();
}

// The editor's end rebuilds the robots from the placement list: the robots that stood before leave the
// robot list, so nothing meets them again.
TEST_F(EditorTest, RespawnLeavesOnlyThePlacedRobots) {
  Robot* before = robotAt(1, 5, 5);
  robotAt(2, 6, 5);
  ASSERT_NE(before, nullptr);
  gRobotPlacementCount = 0;
  ASSERT_GE(addEditorPlacement(10, 10, 0, 0, -1, 0), 0);
  respawnPlacedRobots();
  int count = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    ++count;
    EXPECT_EQ(r->deleted, 0);
    EXPECT_EQ(r->owner, 0);
  }
  EXPECT_EQ(count, 1);
  // The robot map holds the new robot in its cell and nothing of the removed ones.
  EXPECT_EQ(RobotMap[0][10][10], gRobots);
  int held = 0;
  for (int layer = 0; layer < 2; ++layer)
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x)
        if (RobotMap[layer][y][x]) {
          ++held;
          EXPECT_EQ(RobotMap[layer][y][x], gRobots) << layer << " " << x << "," << y;
        }
  EXPECT_GE(held, 1);
  gRobotPlacementCount = 0;
}

// A record whose cell lies outside the map (left by New making a smaller map, or typed into a .ir) is
// not placed, and the log says which: the robot map has no cell for it.
TEST_F(EditorTest, RespawnLogsAndLeavesOutPlacementsOffTheMap) {
  FatalCapture log;
  gRobotPlacementCount = 0;
  ASSERT_GE(addEditorPlacement(40, 5, 0, 0, -1, 1), 0);
  ASSERT_GE(addEditorPlacement(10, 10, 0, 0, -1, 0), 0);
  ASSERT_GE(addEditorPlacement(3, -1, 0, 0, -1, 1), 0);
  respawnPlacedRobots();
  int count = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    ++count;
    EXPECT_EQ(r->owner, 0);
  }
  EXPECT_EQ(count, 1);
  const std::string text = log.takeLog();
  EXPECT_NE(text.find("Robot placement 0 at 40,5 is outside the map: not placed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Robot placement 2 at 3,-1 is outside the map: not placed\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Robot placement 1 "), std::string::npos) << text;
  EXPECT_EQ(log.exitCount(), 0);
  gRobotPlacementCount = 0;
}

namespace {
// A definition of one empty cell: its obstacles are real slots of the table but have no parts to draw.
struct BareDef : ObstacleDef {
  BareDef() { xsize = ysize = 1; }
};
}  // namespace

// New empties the obstacle table, so nothing of the old level may still follow the mouse: a held
// obstacle's slot named nothing afterwards, and Delete then ended the program ("Attempt to delete
// non-existing obstacle"). The placement list stays, as New leaves it.
TEST_F(EditorTest, NewDropsTheHeldObstacleTheChosenBaseAndPlacement) {
  FatalCapture fatal;
  const int32_t savedSize = new_level_size;
  new_level_size = 20;
  BareDef def;
  gHeldObstacle = def.CreateObstacle(3, 3, 0, 0, 0);
  ASSERT_GE(gHeldObstacle, 0);
  gRobotPlacementCount = 0;
  ASSERT_EQ(addEditorPlacement(4, 4, 0, 0, -1, 0), 0);
  gSelectedPlacement = 0;
  gSelectedBase = 1;
  typeText("y");
  onEditorNew(0);
  EXPECT_EQ(map_size_x, 21);
  EXPECT_EQ(gObstacleCount, 0);
  EXPECT_EQ(gHeldObstacle, -1);
  EXPECT_EQ(gSelectedBase, -1);
  EXPECT_EQ(gSelectedPlacement, -1);
  key(KEY_DELETE);
  pump();
  EXPECT_EQ(fatal.exitCount(), 0) << fatal.fatalMessage();
  EXPECT_EQ(gRobotPlacementCount, 1);
  deleteAllObstacles();
  gRobotPlacementCount = 0;
  new_level_size = savedSize;
}

// New releases the lights but keeps the selection: the released light is still edited, and Enter copies it.
TEST_F(EditorTest, NewKeepsTheReleasedLightSelected) {
  const int32_t savedSize = new_level_size;
  const int savedCount = gLevelLightCount;
  const std::vector<LightSource> savedLights(gLevelLights, gLevelLights + LEVEL_LIGHT_MAX);
  new_level_size = 20;
  gLevelLightCount = 2;
  gLevelLights[1] = LightSource{};
  gLevelLights[1].x = 900.0f, gLevelLights[1].z = -800.0f, gLevelLights[1].range = 160000.0f;
  gLevelLights[1].r = 0.25f, gLevelLights[1].g = 0.5f, gLevelLights[1].b = 0.75f, gLevelLights[1].intensity = 0.5f;
  gSelectedLight = 1;
  gEditorLightMode = 1;
  typeText("y");
  onEditorNew(0);
  ASSERT_EQ(gLevelLightCount, 0);
  EXPECT_EQ(gSelectedLight, 1);
  EXPECT_EQ(selectedEditorLight(), &gLevelLights[1]);
  key(KEY_BACK);  // nothing is left to take off the list
  pump();
  EXPECT_EQ(gLevelLightCount, 0);
  EXPECT_EQ(gSelectedLight, 1);
  InputMessage m{};
  m.message = MSG_KEYDOWN;
  m.param = KEY_NUMPAD0 + 6;
  trackInputState(&m);
  EXPECT_TRUE(updateEditorLightKeys()) << "the held keys still move the released light";
  m.message = MSG_KEYUP;
  trackInputState(&m);
  EXPECT_FLOAT_EQ(gLevelLights[1].x, 915.0f);
  gEditorCamera[0] = 400.0f, gEditorCamera[1] = 600.0f;
  key(KEY_RETURN);
  pump();
  ASSERT_EQ(gLevelLightCount, 1);
  EXPECT_EQ(gSelectedLight, 0);
  const LightSource& added = gLevelLights[0];
  EXPECT_FLOAT_EQ(added.x, 400.0f);
  EXPECT_FLOAT_EQ(added.y, 600.0f);
  EXPECT_FLOAT_EQ(added.z, -800.0f);
  EXPECT_FLOAT_EQ(added.range, 0.0f) << "New left the released light without range";
  EXPECT_FLOAT_EQ(added.r, 0.25f);
  EXPECT_FLOAT_EQ(added.g, 0.5f);
  EXPECT_FLOAT_EQ(added.b, 0.75f);
  EXPECT_FLOAT_EQ(added.intensity, 0.5f);
  gEditorLightMode = 0;
  gSelectedLight = -1;
  std::copy(savedLights.begin(), savedLights.end(), gLevelLights);
  gLevelLightCount = savedCount;
  new_level_size = savedSize;
}

TEST_F(EditorTest, TileChooserSquaresRoundTheRunningXAtEachStepAndEachRowOnce) {
  // x from 30 by 57.6, each sum rounded (not 30 + c x 57.6 rounded once); y is 31 + r x 57.6 rounded
  // once (not a running sum rounded at each row).
  const int xs[9] = {30, 88, 146, 204, 262, 320, 378, 436, 494};
  const int ys[7] = {31, 89, 146, 204, 261, 319, 377};
  for (int k = 0; k < 63; ++k) {
    int x = -1, y = -1;
    tileChooserSquareAt(k, &x, &y);
    EXPECT_EQ(x, xs[k % 9]) << "square " << k;
    EXPECT_EQ(y, ys[k / 9]) << "square " << k;
  }
}

namespace {
// The editor's save of a level in its own directory under maps, killed at each step: after the next
// start's clean-up the level's nine files come from
// one save, the old or the new, and the level's start robots and light settings load as that save had them.
// Save takes plain names joined by '\' or '/' (both lead into the level's directory under maps) and
// refuses anything else with a message, writing nothing.
TEST_F(EditorTest, SaveTakesPlainNamesJoinedBySlashesOnly) {
  dir_->write("maps/lev_x/keep.txt", "");
  const struct {
    const char* typed;
    const char* written;  // the level's .map under the temporary directory, or null when refused
  } cases[] = {{"plain", "maps/plain.map"},
               {"lev_x\\back.map", "maps/lev_x/back.map"},
               {"lev_x/fore", "maps/lev_x/fore.map"},
               {"", nullptr},
               {"../up", nullptr},
               {"lev_x//twice", nullptr},
               {"two words", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    platClearInput();
    typeText(c.typed);
    post(MSG_KEYDOWN, KEY_RETURN);
    onEditorSave(2);
    const std::string last = editorMessageLine(4);
    if (c.written) {
      EXPECT_TRUE(dir_->exists(c.written));
      EXPECT_EQ(last.find("Not saved"), std::string::npos) << last;
    } else {
      EXPECT_NE(last.find("Not saved"), std::string::npos) << last;
    }
  }
  EXPECT_FALSE(dir_->exists("up.map"));
  EXPECT_FALSE(dir_->exists("maps/.map"));
}

TEST_F(EditorTest, ALevelSaveKilledAtAnyStepLoadsAsTheOldLevelOrTheNew) {
  const char* const exts[] = {".map", ".dct", ".bf", ".flp", ".lts", ".trg", ".ini", ".lgd", ".ir"};
  const int32_t savedShadow = shadow_level;
  dir_->write("maps/lev_x/keep.txt", "");
  auto files = [&] {
    std::vector<std::string> out;
    for (const char* ext : exts) {
      const std::string path = std::string("maps/lev_x/edited") + ext;
      out.push_back(dir_->exists(path) ? dir_->read(path) : "(none)");
    }
    return out;
  };
  auto newState = [] {
    gRobotPlacements[0] = RobotPlacement{3, 4, 0, 0, -1, 1};
    gRobotPlacements[1] = RobotPlacement{8, 9, 1, 1, 3, 2};
    gRobotPlacementCount = 2;
    shadow_level = 35;
  };
  gRobotPlacements[0] = RobotPlacement{3, 4, 0, 0, -1, 1};
  gRobotPlacementCount = 1;
  shadow_level = 20;
  ASSERT_TRUE(saveEditedLevel("maps\\lev_x\\edited"));
  const std::vector<std::string> oldFiles = files();
  newState();
  bool sawOld = false, sawNew = false;
  std::vector<std::string> newFiles;
  killAtEachWriteStep([] { _exit(saveEditedLevel("maps\\lev_x\\edited") ? 0 : 2); },
                      [&](int step, bool killed) {
                        finishInterruptedLevelSaves();
                        std::vector<PlatDirEntry> entries;
                        ASSERT_TRUE(platListDirectory("maps/lev_x", &entries));
                        EXPECT_EQ(entries.size(), 2u + 1u + 9u) << "step " << step << ": files left over";
                        const std::vector<std::string> now = files();
                        const bool isOld = now == oldFiles;
                        if (!isOld && newFiles.empty()) newFiles = now;
                        const bool isNew = !isOld && now == newFiles;
                        EXPECT_TRUE(isOld || isNew) << "killed at step " << step << ": files of two saves";
                        EXPECT_TRUE(killed || isNew) << "the save ran to its end";
                        sawOld |= isOld;
                        sawNew |= isNew;
                        // The level as a start reads it.
                        loadRobotPlacement("maps\\lev_x\\edited");
                        EXPECT_EQ(gRobotPlacementCount, isOld ? 1 : 2) << "step " << step;
                        loadLevelIni("maps\\lev_x\\edited.ini");
                        EXPECT_EQ(shadow_level, isOld ? 20 : 35) << "step " << step;
                        for (size_t i = 0; i < oldFiles.size(); ++i)
                          dir_->write(std::string("maps/lev_x/edited") + exts[i], oldFiles[i]);
                        newState();
                      });
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
  ASSERT_EQ(newFiles.size(), oldFiles.size());
  EXPECT_NE(newFiles[6], oldFiles[6]) << "the .ini differs between the saves";
  EXPECT_NE(newFiles[8], oldFiles[8]) << "the .ir differs between the saves";
  shadow_level = savedShadow;
  gRobotPlacementCount = 0;
}
}  // namespace

namespace {
// Closing the window while a chooser, a prompt or the question of the editor is open ends that screen,
// the editor and then the game: the window's close comes once (through SDL's queue, not as the quit an
// empty headless queue answers every time), and the screen that takes it must not keep it to itself.
TEST_F(EditorTest, ClosingTheWindowFromAChooserEndsTheEditorAndTheGame) {
  ASSERT_TRUE(loadSampleFontsForTests());
  gTileCount = 4;
  for (int i = 0; i < 4; ++i) gTileCatalogue[i].firstSlot = -1, gTileCatalogue[i].frameCount = 1;
  dir_->write("maps/top.map", "");
  const struct {
    const char* screen;
    const char* opens;
  } cases[] = {{"tile chooser", "key RETURN"},       {"obstacle chooser", "key SPACE"},
               {"text prompt", "lclick 560 190"},    {"file chooser", "lclick 560 160"},
               {"yes/no question", "lclick 560 40"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    platClearInput();
    resetInputStateForTests();
    const uint32_t f = platPresentCount();
    // An Escape well after the close ends an editor that missed it, so a failure does not hang.
    const std::string script = std::to_string(f + 2) + " " + c.opens + "\n" + std::to_string(f + 8) + " close\n" +
                               std::to_string(f + 60) + " key ESCAPE\n" + std::to_string(f + 100000) + " quit\n";
    platSetInputScriptText(script.c_str());
    EXPECT_EQ(RunEditor(), GUI_MODE_QUIT);
    EXPECT_LT(platPresentCount() - f, 60u) << "the editor ran on after the close";
    resetEditorForTests();
  }
  freeSampleFontsForTests();
}
}  // namespace

namespace {
// The console's lines from the oldest, one a row.
std::string consoleText() {
  std::string out;
  for (int i = 0; i <= gConsoleLine && i < CONSOLE_LOG_LINES; ++i) out += std::string(gConsoleLog[i]) + "\n";
  return out;
}

// The loop's own keys, F3 (closing the help panel) and Esc (leaving), go to no one else: with log_keys
// set the window's logging of key presses shows every other key but not them.
TEST_F(EditorTest, TheLoopsOwnKeysAreNotDispatched) {
  const int32_t savedLogKeys = log_keys;
  log_keys = 1;
  resetConsole();
  const uint32_t f = platPresentCount();
  const std::string script = std::to_string(f + 2) + " key F1\n" + std::to_string(f + 4) + " key F3\n" +
                             std::to_string(f + 6) + " key ESCAPE\n" + std::to_string(f + 100000) + " quit\n";
  platSetInputScriptText(script.c_str());
  EXPECT_EQ(RunEditor(), 0) << "Esc left the editor";
  const std::string printed = consoleText();
  EXPECT_NE(printed.find("key pressed 0x70"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("key pressed 0x72"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("key pressed 0x1b"), std::string::npos) << printed;
  EXPECT_EQ(gEditorHelpVisible, 0);
  log_keys = savedLogKeys;
  resetConsole();
}

// The obstacle chooser's own keys, Space and Esc, end it and go to no one else; every other message goes
// to the window procedure: with log_keys set its logging shows F1 but neither of them.
TEST_F(EditorTest, TheObstacleChoosersOwnKeysAreNotDispatched) {
  ChooserDefs chooser;
  const int32_t savedLogKeys = log_keys;
  log_keys = 1;
  for (const char* leave : {"SPACE", "ESCAPE"}) {
    SCOPED_TRACE(leave);
    resetConsole();
    gHeldObstacle = -1;
    const uint32_t f = platPresentCount();
    const std::string script = std::to_string(f + 1) + " key F1\n" + std::to_string(f + 2) + " key " + leave +
                               "\n" + std::to_string(f + 100000) + " quit\n";
    platSetInputScriptText(script.c_str());
    chooseObstacleDef();
    const std::string printed = consoleText();
    EXPECT_NE(printed.find("key pressed 0x70"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("key pressed 0x20"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("key pressed 0x1b"), std::string::npos) << printed;
    EXPECT_EQ(gHeldObstacle, -1) << "left without making anything";
  }
  log_keys = savedLogKeys;
  resetConsole();
}
}  // namespace

namespace {
// An earthquake running in the game when the editor opens neither turns the editor's view (which stays
// at rotation 0) nor uses up the game's shake frames: they are the game's when it goes on.
TEST_F(EditorTest, AnEarthquakeOfTheGameLeavesTheEditorsViewStill) {
  const int32_t savedDelta = earthquake_delta;
  earthquake_delta = 3;
  gEarthquakeFrames = 50;
  view.rotation = 0;
  view.tilt = -16;
  for (int frame = 0; frame < 30; ++frame) drawEditorInfo();
  EXPECT_EQ(view.rotation, 0);
  EXPECT_EQ(gEarthquakeFrames, 50);
  gEarthquakeFrames = 0;
  earthquake_delta = savedDelta;
}
}  // namespace

namespace {
// A light marker that is on the screen for the lights whose x lies in [shownFrom, shownTo].
struct LightMarker : Bitmap {
  float shownFrom = 0.0f, shownTo = -1.0f;
  bool Draw(float x, float, float, float, int, bool) override { return x >= shownFrom && x <= shownTo; }
};
}  // namespace

// Tab steps through the lights whose markers the last frame drew. After a frame with none on the screen
// the next Tab picks the first light there; after a frame with fewer, Tab goes on from the last of them.
TEST_F(EditorTest, TabAfterAFrameWithFewerLightsStaysInTheList) {
  const int savedCount = gLevelLightCount;
  const std::vector<LightSource> savedLights(gLevelLights, gLevelLights + LEVEL_LIGHT_MAX);
  Bitmap* const savedMarker = gEffectBitmaps[7];
  LightMarker marker;
  gEffectBitmaps[7] = &marker;
  // Light i stands at x = i; light 0 is never on the screen, so the list's entries differ from the lights.
  gLevelLightCount = 5;
  for (int i = 0; i < 5; ++i) {
    gLevelLights[i] = LightSource{};
    gLevelLights[i].x = static_cast<float>(i);
  }
  gEditorLightMode = 1;
  const struct {
    const char* what;
    int tabs;                  // Tab presses after a frame showing lights 1..4
    float betweenTo;           // a frame showing lights 1..betweenTo (below 1: none)
    float afterTo;             // then a frame showing lights 1..afterTo, and one Tab
    int selected;
  } cases[] = {
      {"none on the screen, then three", 1, 0.0f, 3.0f, 1},
      {"none on the screen, then four", 2, 0.0f, 4.0f, 1},
      {"three, then two", 2, 2.0f, 2.0f, 1},
      {"four, then three", 3, 3.0f, 3.0f, 1},
      {"four, then four again", 2, 4.0f, 4.0f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gSelectedLight = -1;
    gVisibleLightIndex = 0;
    marker.shownFrom = 1.0f;
    marker.shownTo = 4.0f;
    drawEditorInfo();
    for (int i = 0; i < c.tabs; ++i) {
      key(KEY_TAB);
      pump();
    }
    marker.shownTo = c.betweenTo;
    drawEditorInfo();
    marker.shownTo = c.afterTo;
    drawEditorInfo();
    key(KEY_TAB);
    pump();
    EXPECT_EQ(gSelectedLight, c.selected);
  }
  gEditorLightMode = 0;
  gSelectedLight = -1;
  gEffectBitmaps[7] = savedMarker;
  std::copy(savedLights.begin(), savedLights.end(), gLevelLights);
  gLevelLightCount = savedCount;
}

namespace {
// The editor's view over a 16 x 16 map of flat ground whose far corner stands in the middle of the
// picture, so that the pointer can stand past the map's last row and column.
class EditorMapEdgeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    setUpEditorGoldenView();
    gViewX = 2, gViewY = 2, gViewWidth = 480, gViewHeight = 476;
    setupCamera();
    savedSize_[0] = map_size_x, savedSize_[1] = map_size_y;
    map_size_x = map_size_y = 16;
    savedGround_.assign(&GroundMap[0][0], &GroundMap[0][0] + MAX_MAP_SIZE * MAX_MAP_SIZE);
    for (auto& row : GroundMap)
      for (GroundCell& g : row) g.level = 0, g.flipDiagonal = 0, g.groundTile = 0, g.liquidTile = -1;
    savedBase_ = gMainBases[0];
    gTileCount = 3;
    gTileCatalogue[2].liquid = 0;
  }
  void TearDown() override {
    deleteAllObstacles();
    gMainBases[0] = savedBase_;
    std::copy(savedGround_.begin(), savedGround_.end(), &GroundMap[0][0]);
    map_size_x = savedSize_[0], map_size_y = savedSize_[1];
    EditorTest::TearDown();
  }
  // The screen point over the middle of a cell of the flat ground.
  static void cellPoint(int x, int y, int* sx, int* sy) {
    Vertex v{};
    v.x = x * 200.0f + 100.0f, v.y = y * 200.0f + 100.0f, v.z = 0.0f;
    projectVertex(v);
    *sx = static_cast<int>(std::lrint(v.sx));
    *sy = static_cast<int>(std::lrint(v.sy));
  }
  static void mouseAt(uint32_t message, int x, int y) {
    int sx = 0, sy = 0;
    cellPoint(x, y, &sx, &sy);
    ASSERT_LT(sx, 480) << "in the view, left of the buttons";
    uint32_t buttons = 0;
    if (message == MSG_LBUTTONDOWN) buttons = KEY_LBUTTON;
    if (message == MSG_RBUTTONDOWN) buttons = KEY_RBUTTON;
    post(message, buttons, sx, sy);
    pump();
  }
  static void hold(uint32_t k, bool down) {
    InputMessage m{};
    m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
    m.param = k;
    trackInputState(&m);
  }
  int savedSize_[2] = {0, 0};
  std::vector<GroundCell> savedGround_;
  MainBase savedBase_{};
};

// Past the map's last row and column the pointer still picks the cell under it, and the cell is in the
// map only up to the last of them.
TEST_F(EditorMapEdgeTest, ThePickGivesTheCellPastTheEdge) {
  const struct {
    int x, y;
  } cases[] = {{15, 15}, {16, 15}, {17, 18}, {14, 17}};
  for (const auto& c : cases) {
    int sx = 0, sy = 0, x = -1, y = -1;
    cellPoint(c.x, c.y, &sx, &sy);
    ASSERT_TRUE(editorPickCell(sx, sy, &x, &y)) << c.x << "," << c.y;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// A placement, a main base and a held obstacle follow the pointer past the map's edge as well.
TEST_F(EditorMapEdgeTest, WhatFollowsTheMouseGoesOnPastTheEdge) {
  const struct {
    const char* what;
    int x, y;
  } cases[] = {{"placement", 18, 17}, {"base", 17, 18}, {"obstacle", 18, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetEditorForTests();
    deleteAllObstacles();
    gRobotPlacementCount = 0;
    gMainBases[0].state = BASE_NONE;
    BareDef def;
    if (c.what[0] == 'p') {
      // Clicked on its cell.
      ASSERT_EQ(addEditorPlacement(14, 14, 0, 0, -1, 0), 0);
      mouseAt(MSG_LBUTTONDOWN, 14, 14);
      ASSERT_EQ(gSelectedPlacement, 0);
    } else if (c.what[0] == 'b') {
      // Grabbed one cell right of and below its own: it keeps that offset to the pointer.
      gMainBases[0].state = BASE_ACTIVE;
      gMainBases[0].cellX = gMainBases[0].cellY = 14;
      mouseAt(MSG_LBUTTONDOWN, 15, 15);
      ASSERT_EQ(gSelectedBase, 0);
    } else {
      gHeldObstacle = def.CreateObstacle(14, 14, 0, 0, 0);
      ASSERT_GE(gHeldObstacle, 0);
    }
    mouseAt(MSG_MOUSEMOVE, c.x, c.y);
    if (c.what[0] == 'p') {
      EXPECT_EQ(gRobotPlacements[0].x, c.x);
      EXPECT_EQ(gRobotPlacements[0].y, c.y);
    } else if (c.what[0] == 'b') {
      EXPECT_EQ(gMainBases[0].cellX, c.x - 1);
      EXPECT_EQ(gMainBases[0].cellY, c.y - 1);
      EXPECT_FLOAT_EQ(gMainBases[0].position[0], (c.x - 1) * 200.0f + 100.0f);
    } else {
      EXPECT_EQ(gObstacles[gHeldObstacle]->cellX, c.x);
      EXPECT_EQ(gObstacles[gHeldObstacle]->cellY, c.y);
    }
    deleteAllObstacles();
  }
  gRobotPlacementCount = 0;
}

// A rectangle drag begun past the map's edge reaches the last row and column: the cells between the
// corners that lie on the map are painted or copied. A release past the edge does nothing.
TEST_F(EditorMapEdgeTest, ADragBegunPastTheEdgeReachesTheLastRowAndColumn) {
  const uint32_t keyR = KEY_A + ('R' - 'A'), keyC = KEY_A + ('C' - 'A');
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) GroundMap[y][x].groundTile = static_cast<uint8_t>((x + y * 3) & 0x7F);
  const std::vector<GroundCell> before(&GroundMap[0][0], &GroundMap[0][0] + MAX_MAP_SIZE * MAX_MAP_SIZE);
  // Copy from past the far corner back to 13,14: the cells 13..15 x 14..15.
  hold(keyC, true);
  mouseAt(MSG_RBUTTONDOWN, 17, 17);
  EXPECT_EQ(gCopyDrag, 1);
  mouseAt(MSG_RBUTTONUP, 13, 14);
  hold(keyC, false);
  EXPECT_EQ(gCopyDrag, 0);
  ASSERT_EQ(gEditorCopy.width, 3);
  ASSERT_EQ(gEditorCopy.height, 2);
  EXPECT_EQ(gEditorCopy.cells[1][2][0], GroundMap[15][15].groundTile);
  EXPECT_EQ(gEditorCopy.cells[0][0][0], GroundMap[14][13].groundTile);
  // Paint the same way.
  gCurrentTile = 2;
  gTileBrush = 5;
  hold(keyR, true);
  mouseAt(MSG_RBUTTONDOWN, 17, 17);
  EXPECT_EQ(gPaintDrag, 1);
  mouseAt(MSG_RBUTTONUP, 13, 14);
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      const bool inside = x >= 13 && x <= 15 && y >= 14 && y <= 15;
      const GroundCell& was = before[static_cast<size_t>(y) * MAX_MAP_SIZE + static_cast<size_t>(x)];
      ASSERT_EQ(GroundMap[y][x].groundTile, inside ? 2 : was.groundTile) << x << "," << y;
      if (inside) {
        EXPECT_EQ(GroundMap[y][x].groundOrientation, 5);
      }
    }
  // Released past the edge: the drag ends and nothing is painted.
  mouseAt(MSG_RBUTTONDOWN, 10, 10);
  mouseAt(MSG_RBUTTONUP, 18, 18);
  hold(keyR, false);
  EXPECT_EQ(gPaintDrag, 0);
  EXPECT_EQ(GroundMap[12][12].groundTile, before[12 * MAX_MAP_SIZE + 12].groundTile);
}

// D during a paint drag begun past the edge moves the vertices from the pointer's cell to the map's
// last vertex, none beyond.
TEST_F(EditorMapEdgeTest, DFromADragBegunPastTheEdgeStopsAtTheMapsLastVertex) {
  const uint32_t keyR = KEY_A + ('R' - 'A'), keyD = KEY_A + ('D' - 'A');
  hold(keyR, true);
  mouseAt(MSG_RBUTTONDOWN, 18, 17);
  hold(keyR, false);
  ASSERT_EQ(gPaintDrag, 1);
  mouseAt(MSG_MOUSEMOVE, 14, 15);
  key(keyD);
  pump();
  for (int y = 12; y <= 19; ++y)
    for (int x = 12; x <= 19; ++x)
      EXPECT_EQ(GroundMap[y][x].level, x >= 14 && x <= 16 && y >= 15 && y <= 16 ? 1 : 0) << x << "," << y;
}

// During a drag the outline stays while the pointer is past the map's edge: its far corner is held to
// the map's last vertex.
TEST_F(EditorMapEdgeTest, TheDragOutlineStaysWithThePointerPastTheEdge) {
  const int32_t saved[2] = {hide_ground, hide_water};
  hide_ground = hide_water = 1;
  gPaintDrag = 1, gDragStartX = 12, gDragStartY = 13;
  mouseAt(MSG_MOUSEMOVE, 19, 18);
  drawEditorInfo();
  hide_ground = saved[0], hide_water = saved[1];
  const auto& f = platLastFrame();
  // White at the projected point or a pixel beside it (a line's pixels round their own way).
  const auto white = [&](float wx, float wy) {
    Vertex v{};
    v.x = wx, v.y = wy, v.z = 0.0f;
    projectVertex(v);
    const int sx = static_cast<int>(std::lrint(v.sx)), sy = static_cast<int>(std::lrint(v.sy));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (f[static_cast<size_t>(sy + dy) * 640 + static_cast<size_t>(sx + dx)] == 0xFFFF) return true;
    return false;
  };
  // The four corners, and the middle of each side.
  const float x0 = 12 * 200.0f, y0 = 13 * 200.0f, x1 = 16 * 200.0f, y1 = 16 * 200.0f;
  const struct {
    float x, y;
  } points[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {(x0 + x1) / 2, y0}, {x1, (y0 + y1) / 2}, {(x0 + x1) / 2, y1}, {x0, (y0 + y1) / 2}};
  for (const auto& p : points) EXPECT_TRUE(white(p.x, p.y)) << p.x << "," << p.y;
  gPaintDrag = 0;
}
}  // namespace
// A ray just under the horizon meets the ground plane very far out. The pick is held a few map widths
// from the map, so a held obstacle dragged there keeps the cell it is drawn on in its own cell fields.
TEST_F(EditorMapEdgeTest, AFarPickKeepsTheHeldObstaclesCell) {
  // Tilt the camera, with the eye still well above the ground, until a low row's ray only just comes
  // down to it.
  const int sx = 240, sy = 400;
  struct CameraBack {
    int32_t freeAngles = gCamFreeAngles;
    float tiltOffset = gCamTiltOffset;
    ~CameraBack() {
      gCamFreeAngles = freeAngles, gCamTiltOffset = tiltOffset;
      setupCamera();
    }
  } back;
  gCamFreeAngles = 1;
  float up = 0.0f, down = 0.0f;
  float wx = 0.0f, wy = 0.0f;
  for (float t = 40.0f; t < 64.0f; t += 1.0f) {
    gCamTiltOffset = t - view.tilt;
    setupCamera();
    if (!pickGroundPlane(sx, sy, &wx, &wy)) {
      up = t;
      break;
    }
    down = t;
  }
  ASSERT_GT(up, down) << "some tilt lifts the ray above the horizon";
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (up + down);
    gCamTiltOffset = mid - view.tilt;
    setupCamera();
    (pickGroundPlane(sx, sy, &wx, &wy) ? down : up) = mid;
  }
  gCamTiltOffset = down - view.tilt;
  setupCamera();
  ASSERT_TRUE(pickGroundPlane(sx, sy, &wx, &wy));
  ASSERT_LT(gCamEye[2], -500.0f) << "the eye is high over the ground";
  ASSERT_GT(std::max(std::fabs(wx), std::fabs(wy)), 200.0f * 40000.0f) << "the plane point lies far out";

  int x = 0, y = 0;
  ASSERT_TRUE(editorPickCell(sx, sy, &x, &y));
  for (int cell : {x, y}) {
    EXPECT_GE(cell, -2 * MAX_MAP_SIZE);
    EXPECT_LT(cell, 3 * MAX_MAP_SIZE);
  }
  EXPECT_TRUE(x == -2 * MAX_MAP_SIZE || x == 3 * MAX_MAP_SIZE - 1 || y == -2 * MAX_MAP_SIZE ||
              y == 3 * MAX_MAP_SIZE - 1)
      << "the far pick stops at the limit: " << x << "," << y;

  BareDef def;
  def.xsize = 3, def.ysize = 2;
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE(rotation);
    deleteAllObstacles();
    gHeldObstacle = def.CreateObstacle(8, 8, 0, rotation, 0);
    ASSERT_GE(gHeldObstacle, 0);
    post(MSG_MOUSEMOVE, 0, sx, sy);
    pump();
    int ex = 0, ey = 0;
    heldObstacleCell(x, y, def.xsize, def.ysize, rotation, &ex, &ey);
    EXPECT_EQ(gObstacles[gHeldObstacle]->cellX, ex);
    EXPECT_EQ(gObstacles[gHeldObstacle]->cellY, ey);
  }
  // The obstacles go before the definition they point at.
  deleteAllObstacles();
  gHeldObstacle = -1;
}

namespace {
// Whether the editor's message area shows the question of New and Load.
bool askedToDiscard() {
  for (int i = 0; i < 5; ++i)
    if (std::strstr(editorMessageLine(i), "discard")) return true;
  return false;
}

// New and Load ask whether to discard changes only when the level has some since the editor took it
// (its start, a save, a load, New): right after a save, a load or New they go straight on; after an
// edit they ask, and a "no" keeps the level.
TEST_F(EditorTest, NewAndLoadAskOnlyWhenTheLevelHasChanges) {
  const int32_t savedSize = new_level_size;
  new_level_size = 20;
  dir_->write("maps/keep.txt", "");
  markEditedLevelUnchanged();  // as the editor's start takes the level
  // An edit, then Load answered "no": asked, nothing loaded, the edit kept.
  ASSERT_EQ(addEditorPlacement(4, 4, 0, 0, -1, 0), 0);
  gLevelPath[0] = 0;
  typeText("n");
  onEditorLoad(1);
  EXPECT_TRUE(askedToDiscard());
  EXPECT_STREQ(gLevelPath, "");
  EXPECT_EQ(gRobotPlacementCount, 1);
  // Saved: the level is the saved one.
  platClearInput();
  typeText("one");
  post(MSG_KEYDOWN, KEY_RETURN);
  onEditorSave(2);
  ASSERT_TRUE(dir_->exists("maps/one.map"));
  // Load right after the save, then right after that load: no question, Return takes the file.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load ? "after a load" : "after a save");
    resetEditorTextForTests();
    platClearInput();
    gLevelPath[0] = 0;
    // ".", "..", "one.map".
    for (uint32_t k : {KEY_DOWN, KEY_DOWN, KEY_RETURN}) post(MSG_KEYDOWN, k);
    onEditorLoad(1);
    EXPECT_FALSE(askedToDiscard());
    EXPECT_STREQ(gLevelPath, "MAPS\\ONE");
    EXPECT_EQ(gRobotPlacementCount, 1) << "the saved robot list came back";
  }
  // New right after the load: no question.
  resetEditorTextForTests();
  platClearInput();
  onEditorNew(0);
  EXPECT_FALSE(askedToDiscard());
  EXPECT_EQ(map_size_x, 21);
  // An edit of the new level, then New answered "no": asked, the level kept.
  GroundMap[2][3].groundOrientation = 2;
  new_level_size = 10;
  platClearInput();
  typeText("n");
  onEditorNew(0);
  EXPECT_TRUE(askedToDiscard());
  EXPECT_EQ(map_size_x, 21);
  EXPECT_EQ(GroundMap[2][3].groundOrientation, 2);
  platClearInput();
  deleteAllObstacles();
  gRobotPlacementCount = 0;
  new_level_size = savedSize;
}

// Editor frames change nothing a save writes: a Load after some frames still goes straight on.
TEST_F(EditorTest, EditorFramesLeaveTheLevelUnchanged) {
  ASSERT_EQ(addEditorPlacement(4, 4, 0, 0, -1, 0), 0);
  gMainBases[1].state = 3, gMainBases[1].cellX = 5, gMainBases[1].cellY = 6;
  markEditedLevelUnchanged();
  for (int i = 0; i < 3; ++i) drawEditorInfo();
  dir_->write("maps/none.txt", "");
  gLevelPath[0] = 0;
  post(MSG_KEYDOWN, KEY_ESCAPE);
  onEditorLoad(1);
  EXPECT_FALSE(askedToDiscard());
  platClearInput();
  gRobotPlacementCount = 0;
}

// The corner preview takes the orientation's texture coordinates as the floor takes them, texels of the
// tile's texture whatever its size: a tile of 128 x 128 texels shows there the 64 x 64 texels the floor
// shows of it (its red top-left quarter), in every orientation, not the whole picture.
TEST_F(EditorTest, TheCornerPreviewShowsTheTexelsTheFloorShows) {
  // The texture's palette goes through the gamma table as it loads.
  const float savedGamma = gGamma;
  uint8_t savedTable[256];
  std::memcpy(savedTable, gGammaTable, sizeof savedTable);
  gGamma = 1.0f;
  initGammaTable();
  std::vector<uint8_t> texels(128 * 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) texels[y * 128 + x] = x < 64 && y < 64 ? 0xE0 : 0x03;
  TextureSlot t{};
  t.width = t.height = 128;
  t.format = TEXFMT_RGB_332;
  t.data = texels.data();
  t.memRequired = 128 * 128;
  downloadTexture(300, &t);
  ASSERT_TRUE(gTextureLoaded[300]);
  // The orientation table as the battlefield's start builds it.
  initBattlefieldGrids();
  ASSERT_NEAR(TileTexCoords[0][2][0], 63.75f, 1e-3f);
  const TILE_DATA savedTile = gTileCatalogue[0];
  const float savedLight = nommx_light_mult;
  nommx_light_mult = 1.0f;  // the shade the vertices' white gives, as the sample settings have it
  gTileCount = 1;
  gTileCatalogue[0].firstSlot = 300, gTileCatalogue[0].frameCount = 1;
  gCurrentTile = 0;
  for (int orientation : {0, 1, 2, 3, 4, 6}) {
    SCOPED_TRACE(orientation);
    gTileBrush = orientation;
    drawEditorInfo();
    const std::vector<uint16_t>& f = platLastFrame();
    ASSERT_EQ(f.size(), 640u * 480u);
    int red = 0, blue = 0;
    for (int y = 444; y < 468; ++y)
      for (int x = 604; x < 628; ++x) {
        const uint16_t p = f[static_cast<size_t>(y) * 640 + x];
        red += (p >> 11) > 8 && (p & 31) == 0;
        blue += (p & 31) > 8 && (p >> 11) == 0;
      }
    EXPECT_EQ(red, 24 * 24);
    EXPECT_EQ(blue, 0);
  }
  nommx_light_mult = savedLight;
  gTileCatalogue[0] = savedTile;
  gGamma = savedGamma;
  std::memcpy(gGammaTable, savedTable, sizeof savedTable);
}
}  // namespace
