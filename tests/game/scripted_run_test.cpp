// A scripted game on the sample level through the gameplay mode and the platform's scripted input:
// a robot selected by a click and two by a box, a move and an attack ordered, the camera scrolled and
// turned, the level won and left through the door. The orders are checked as the action messages the
// interface sent, then as what the logic made of them.
#include "tests/battlefield/sample_level_fixture.h"
#include "tests/support/golden.h"
#include "tools/formats/png_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/console.h"
#include "core/lang.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/texture_slots.h"
#include "frontend/menu_screens.h"
#include "net/lockstep.h"
#include "frontend/frontend.h"
#include "platform/window.h"
#include "game/gameplay_mode.h"
#include "logic/actions.h"
#include "logic/beam_graphics.h"
#include "logic/console_commands.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tools/levelview/levelview.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/selection.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
// Hands every order on to the single-player transport and keeps a copy.
class TappedTransport : public Transport {
 public:
  explicit TappedTransport(Transport* inner) : inner_(inner) {}
  bool Send(const uint8_t* bytes, int length) override {
    sent.emplace_back(bytes, bytes + length);
    return inner_->Send(bytes, length);
  }
  bool Receive(ActionView messages[4]) override { return inner_->Receive(messages); }
  std::vector<std::vector<uint8_t>> sent;

 private:
  Transport* inner_;
};

class ScriptedRun : public SampleLevelTest {
 protected:
  void SetUp() override {
    SampleLevelTest::SetUp();
    savedRestarts_ = gRestartCount;
  }
  void TearDown() override {
    gRestartCount = savedRestarts_;
    // The single-player transport goes back before the game's abort deletes it.
    if (single_) gTransport = single_;
    tap_.reset();
    viewer_.reset();
    // Messages the test's script queued and no loop read (a quit ends a loop before the rest of its
    // frame's keys) go with it: the next test's game would take them as its first keys.
    platClearInput();
    gInputMode = 0;
    gLogicRunning = false;
    gInGame = 0;
    resetSelectionState();
    resetCameraControl();
    resetInputStateForTests();
    resetDoor();
    gPendingMode = 0;
    abortGame();
    // The language file is read from the pack, which the fixture takes down.
    shutdownLanguageSystem();
    SampleLevelTest::TearDown();
  }
  static void screenOf(const Robot* r, int* sx, int* sy) {
    Vertex v{};
    v.x = r->pos[0];
    v.y = r->pos[1];
    v.z = 0.5f * (r->pos[2] + r->pivot_top);
    projectVertex(v);
    *sx = static_cast<int>(std::lround(v.sx));
    *sy = static_cast<int>(std::lround(v.sy));
  }
  static bool onScreen(int x, int y) { return x > 40 && x < 600 && y > 40 && y < 440; }
  // lev_01 started as a single-player game with two robots of ours and one enemy placed in view, the
  // camera at the level's start view; models: whether the robots are drawn.
  void startLevel(bool models) {
    // The part catalogue first: the level's start robots are built from it.
    gLoadPartModels = models;
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    LevelViewSettings settings;
    settings.level = "lev_01";
    viewer_ = std::make_unique<LevelView>();
    std::string error;
    ASSERT_TRUE(viewer_->Load(settings, &error)) << error;
    // The result line and the hints are language texts.
    InitLanguageSystem();
    // Two robots of ours in front of our base, one of player 2 a few cells ahead.
    // The level started as a single-player game: its bases, players and transport stand.
    if (!gTransport) createLocalTransport();
    ASSERT_EQ(human_player_nr, 0);
    // A guard of the level stands where the first of ours goes (a robot is never placed on a taken
    // cell): it leaves first.
    if (Robot* guard = RobotMap[0][16][3]) {
      guard->to_be_removed = 1;
      removeDeadRobots();
    }
    a_ = placeRobot(0, 3, 16, 0, 0, -1);
    b_ = placeRobot(0, 4, 16, 0, 0, -1);
    // Its cell is deep water: amphibian legs, or it would drown before the attack.
    enemy_ = placeRobot(2, 4, 14, 0, 5, -1);
    ASSERT_TRUE(a_ && b_ && enemy_);
    numberRobots();
    // They stand on the ground as the logic keeps them: their height and their heads' heights.
    for (Robot* r : {a_, b_, enemy_}) {
      r->legs->UpdateHeight();
      r->UpdateShotHeights();
    }
    single_ = gTransport;
    tap_ = std::make_unique<TappedTransport>(single_);
    gTransport = tap_.get();
    gLogicRunning = true;
    gGameResult = 0;
    gInputMode = 1;  // one logic frame per frame; the mouse position comes from the messages
    resetInputStateForTests();
    resetSelectionState();
    resetCameraControl();
    gInGame = 1;

    // The level's start camera.
    view = viewer_->InitialView(0);
    setupCamera();
  }
  Transport* single_ = nullptr;
  std::unique_ptr<TappedTransport> tap_;
  std::unique_ptr<LevelView> viewer_;
  Robot* a_ = nullptr;
  Robot* b_ = nullptr;
  Robot* enemy_ = nullptr;
  int32_t savedRestarts_ = 0;
};

TEST_F(ScriptedRun, SelectOrderMoveTheCameraAndWin) {
  ASSERT_NO_FATAL_FAILURE(startLevel(true));
  Robot* a = a_;
  Robot* b = b_;
  Robot* enemy = enemy_;
  LevelView& viewer = *viewer_;
  TappedTransport& tap = *tap_;
  int ax, ay, bx, by, ex, ey;
  screenOf(a, &ax, &ay);
  screenOf(b, &bx, &by);
  screenOf(enemy, &ex, &ey);
  ASSERT_TRUE(onScreen(ax, ay) && onScreen(bx, by) && onScreen(ex, ey))
      << ax << "," << ay << " " << bx << "," << by << " " << ex << "," << ey;
  const ViewParams startView = view;
  // The ground point beside our robots, where the move goes.
  Vertex ground{};
  ground.x = 2 * 200 + 100;
  ground.y = 15 * 200 + 100;
  ground.z = 0;
  projectVertex(ground);
  const int gx = static_cast<int>(ground.sx), gy = static_cast<int>(ground.sy);
  ASSERT_TRUE(onScreen(gx, gy));

  // The camera the moves below must give: 350 units to the left (10 frames at scroll speed 20 and
  // height 1750) and 20 steps round (10 frames of 2). Its picture is drawn before the game frame has
  // touched the renderer, the level as it starts.
  ViewParams expectedView = startView;
  expectedView.x -= 350.0f;
  expectedView.rotation = static_cast<uint8_t>(expectedView.rotation + 20);
  {
    LevelViewFrame frame;
    viewer.Draw(expectedView, &frame);
    const std::string name = "lev_01-camera-after-scroll-and-turn";
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/game/golden/" + name + ".png",
                                             std::string(KV_BUILD_DIR) + "/game_failures", name, frame.width,
                                             frame.height, frame.rgb());
    EXPECT_NE(g.result, GoldenResult::Mismatch) << g.message;
    view = startView;
    setupCamera();
  }

  // First part: selections, orders and camera moves, then Escape back to the menu through the door.
  uint32_t f = platPresentCount();
  char script[2048];
  std::snprintf(script, sizeof script,
                "%u lclick %d %d\n"                             // a alone
                "%u ldown %d %d\n%u move %d %d\n%u lup %d %d\n"  // a box over a and b
                "%u lclick %d %d\n"                             // move order
                "%u lclick %d %d\n"                             // attack order
                "%u move 320 240\n"
                "%u down LEFT\n%u up LEFT\n"                    // scroll
                "%u down DELETE\n%u up DELETE\n"                // turn
                "%u key ESCAPE\n"
                "%u quit\n",
                f + 3, ax, ay, f + 6, std::min(ax, bx) - 25, std::min(ay, by) - 25, f + 7, std::max(ax, bx) + 25,
                std::max(ay, by) + 25, f + 8, std::max(ax, bx) + 25, std::max(ay, by) + 25, f + 10, gx, gy, f + 12,
                ex, ey, f + 14, f + 15, f + 25, f + 26, f + 36, f + 40, f + 400);
  platSetInputScriptText(script);
  gGameMusicPending = false;
  EXPECT_EQ(RunGameplay(), GUI_MODE_MENU);
  const ViewParams movedView = view;
  // The game stays in progress behind the menu, and coming back will not start its music over.
  EXPECT_EQ(gInGame, 1);
  EXPECT_FALSE(gGameMusicPending);

  // The camera is the one pictured above.
  EXPECT_EQ(movedView.x, expectedView.x);
  EXPECT_EQ(movedView.y, expectedView.y);
  EXPECT_EQ(movedView.z, expectedView.z);
  EXPECT_EQ(movedView.rotation, expectedView.rotation);
  EXPECT_EQ(movedView.tilt, expectedView.tilt);
  // Second part: back in the game, T with A held wins; Return after the result leaves for the level's end.
  view = movedView;
  resetDoor();
  gPendingMode = 0;
  f = platPresentCount();
  std::snprintf(script, sizeof script, "%u down A\n%u key T\n%u up A\n%u key RETURN\n%u quit\n", f + 2, f + 3,
                f + 4, f + 80, f + 600);
  platSetInputScriptText(script);
  const int mode = RunGameplay();
  EXPECT_EQ(mode, GUI_MODE_END_OF_LEVEL);
  // The level's end ends the game; the gameplay mode leaves the flag to it.
  EXPECT_EQ(gInGame, 1);
  EXPECT_FALSE(gGameMusicPending);
  EXPECT_EQ(gFatalCount, 0) << log();

  // The orders, as sent: ACTION_MOVE to cell (2, 15) with a and b, then ACTION_ATTACK on the enemy.
  std::vector<std::vector<uint8_t>> orders;
  for (const auto& m : tap.sent)
    if (!m.empty() && (m[0] == ACTION_MOVE || m[0] == ACTION_ATTACK)) orders.push_back(m);
  ASSERT_EQ(orders.size(), 2u);
  auto word = [](const std::vector<uint8_t>& m, int at) { return static_cast<int16_t>(m[at] | (m[at + 1] << 8)); };
  auto inMask = [](const std::vector<uint8_t>& m, const Robot* r) {
    return (m[6 + r->number / 8] >> (r->number % 8)) & 1;
  };
  EXPECT_EQ(orders[0][0], ACTION_MOVE);
  EXPECT_EQ(word(orders[0], 2), 2);
  EXPECT_EQ(word(orders[0], 4), 15);
  EXPECT_TRUE(inMask(orders[0], a) && inMask(orders[0], b)) << "the box selected both";
  EXPECT_EQ(orders[1][0], ACTION_ATTACK);
  EXPECT_EQ(word(orders[1], 2), 2);
  EXPECT_EQ(word(orders[1], 4), enemy->number);
  EXPECT_TRUE(inMask(orders[1], a) && inMask(orders[1], b));
  EXPECT_TRUE(a->selected && b->selected && enemy->selected);
  // What the logic made of them: our robots were sent at the enemy.
  EXPECT_EQ(a->Target(), enemy);
  // The level was won.
  EXPECT_NE(gGameResult, 0);
  EXPECT_NE(gGameResultText, nullptr);
}

// What the player sees of a selection and an order: the game frame's picture after a box over our two
// robots, and just after a click on the ground sent them there.
TEST_F(ScriptedRun, TheGameFrameShowsTheSelectionAndTheOrderMark) {
  ASSERT_NO_FATAL_FAILURE(startLevel(true));
  LoadLogicGfx();  // the players' mark colours
  InitEffectTextures();  // the click mark's textures
  // The first level's hints come and go on the clock, so none are shown here.
  gRestartCount = 2;
  int ax, ay, bx, by;
  screenOf(a_, &ax, &ay);
  screenOf(b_, &bx, &by);
  Vertex ground{};
  ground.x = 2 * 200 + 100;
  ground.y = 15 * 200 + 100;
  projectVertex(ground);
  auto expectFrameGolden = [](const std::string& name) {
    const std::vector<uint16_t>& f = platLastFrame();
    ASSERT_EQ(f.size(), 640u * 480u);
    const std::vector<uint8_t> rgb = kv_formats::rgbFromPixels16(f.data(), 640, 480, 640, 0xF800, 0x07E0, 0x001F);
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/game/golden/" + name + ".png",
                                             std::string(KV_BUILD_DIR) + "/game_failures", name, 640, 480, rgb);
    EXPECT_NE(g.result, GoldenResult::Mismatch) << g.message;
  };
  // Once the robots have faded in (their fade-in runs on the tick clock: they are made long built): the
  // box, then the mouse off the robots (a resting pointer brings a tooltip on the clock).
  for (Robot* r = gRobots; r; r = r->next) markRobotLongBuilt(r);
  uint32_t f = platPresentCount() + 30;
  char script[512];
  std::snprintf(script, sizeof script, "%u ldown %d %d\n%u move %d %d\n%u lup %d %d\n%u move 600 60\n%u quit\n", f + 3,
                std::min(ax, bx) - 25, std::min(ay, by) - 25, f + 4, std::max(ax, bx) + 25, std::max(ay, by) + 25,
                f + 5, std::max(ax, bx) + 25, std::max(ay, by) + 25, f + 6, f + 10);
  platSetInputScriptText(script);
  EXPECT_EQ(RunGameplay(), GUI_MODE_QUIT);
  EXPECT_TRUE(a_->selected && b_->selected);
  EXPECT_FALSE(enemy_->selected);
  expectFrameGolden("lev_01-box-selection");
  // The ground click: the order goes out and its mark shows where.
  f = platPresentCount();
  std::snprintf(script, sizeof script, "%u lclick %d %d\n%u move 600 60\n%u quit\n", f + 2,
                static_cast<int>(ground.sx), static_cast<int>(ground.sy), f + 3, f + 6);
  platSetInputScriptText(script);
  EXPECT_EQ(RunGameplay(), GUI_MODE_QUIT);
  ASSERT_FALSE(tap_->sent.empty());
  EXPECT_EQ(tap_->sent.back()[0], ACTION_MOVE);
  expectFrameGolden("lev_01-move-order-mark");
  EXPECT_EQ(gFatalCount, 0) << log();
}
// A quit ends every message loop of the game, whatever comes after it (here an Escape that a loop which
// dropped the quit would take as its way out).
TEST_F(ScriptedRun, EveryMessageLoopEndsOnAQuit) {
  ASSERT_NO_FATAL_FAILURE(startLevel(false));
  InitLanguageSystem();
  // The menu's scenes light themselves from loose files beside the pack, as in the game's directory
  // (mounting the pack put them there).
  ASSERT_TRUE(std::filesystem::exists("effect/trumna.lts"));
  // The menu starts its own backdrop level, which ends the game and its transport: the game's own
  // transport goes back in place of the tap first.
  gTransport = single_;
  single_ = nullptr;
  tap_.reset();
  struct Loop {
    const char* name;
    int (*run)();
  };
  const Loop loops[] = {
      {"gameplay", [] { return RunGameplay(); }},
      {"shop", [] { return RunShop(); }},
      {"menu", [] { return RunMenu(); }},
      {"input loop",
       [] {
         InputLoopHooks hooks{[](const InputMessage&, void*) { return true; }, nullptr, nullptr};
         return static_cast<int>(runInputLoop(hooks, 50) < 50 ? GUI_MODE_QUIT : GUI_MODE_MENU);
       }},
  };
  for (const Loop& loop : loops) {
    SCOPED_TRACE(loop.name);
    // What the loop before left unread goes.
    platClearInput();
    const uint32_t f = platPresentCount();
    char script[128];
    std::snprintf(script, sizeof script, "%u quit\n%u key escape\n", f, f);
    platSetInputScriptText(script);
    EXPECT_EQ(loop.run(), GUI_MODE_QUIT);
  }
  EXPECT_EQ(gFatalCount, 0) << log();
}
}  // namespace

namespace {
// The menu's backdrop level ends with the turn length the frame thread proposes set to 2, as for a
// single-player game.
TEST_F(ScriptedRun, TheMenuMapProposesTurnsOfTwo) {
  const int32_t saved = gSyncProposal;
  gSyncProposal = 5;
  loadMenuMap();
  EXPECT_EQ(gSyncProposal, 2);
  EXPECT_GT(map_size_x, 0);
  gSyncProposal = saved;
}
}  // namespace
