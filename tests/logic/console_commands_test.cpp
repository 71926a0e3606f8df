// The console's command table against the generated start level: each command with good and bad
// arguments, the state it changes and the text it prints; listing, completion and remote lines.
#include "tests/engine3d/engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "battlefield/console_commands.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/cosmetic_rand.h"
#include "core/ini.h"
#include "core/lang.h"
#include "platform/files.h"
#include "logic/net_log.h"
#include "engine3d/camera.h"
#include "engine3d/console_commands.h"
#include "engine3d/level_lights.h"
#include "frontend/camera_sequence.h"
#include "frontend/console_commands.h"
#include "frontend/talk_script.h"
#include "logic/console_commands.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "robots/console_commands.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "tools/levelview/levelview.h"
#include "ui/console_commands.h"
#include "logic/logic.h"
#include "ui/main_window.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
// What a line printed: the log lines above the input line (the console starts empty for each line).
// Lines that scrolled stay in order below line 200, and the log below them is empty after the reset.
std::string printedSinceReset() {
  int first = 0;
  while (first < gConsoleLine && !gConsoleLog[first][0]) ++first;
  std::string out;
  for (int i = first; i < gConsoleLine; ++i) out += std::string(gConsoleLog[i]) + "\n";
  return out;
}

std::string run(const std::string& line) {
  resetConsole();
  executeConsoleLine(line.c_str());
  return printedSinceReset();
}

std::string diskCatalogue() { return readWholeFile("tessel.ini"); }

// True when the section of the catalogue on the disk holds the line.
bool diskCatalogueHas(const std::string& section, const std::string& line) {
  const std::string text = diskCatalogue();
  size_t at = text.find("[" + section + "]");
  if (at == std::string::npos) return false;
  size_t end = text.find("\n[", at + 1);
  size_t found = text.find(line, at);
  return found != std::string::npos && (end == std::string::npos || found < end);
}

int selectedCount() {
  int n = 0;
  for (Robot* r = gRobots; r; r = r->next) n += r->selected ? 1 : 0;
  return n;
}

Robot* firstOf(int player) {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player) return r;
  return nullptr;
}

class ConsoleCommands : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Tests link only the objects they use: the registrations run here as they run at start-up.
    registerEngineConsoleCommands();
    registerBattlefieldConsoleCommands();
    registerRobotConsoleCommands();
    registerMapConsoleCommands();
    registerLogicConsoleCommands();
    registerUiConsoleCommands();
    registerFrontendConsoleCommands();
    useGameAdjustables();
    std::error_code ec;
    std::filesystem::copy((std::string(KV_BUILD_DIR) + "/DATA/maps"), "maps", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(mountBuildDataPack());
    // The catalogue as a loose file: the commands write it.
    VfsFile catalogue("tessel.ini", "rb");
    ASSERT_TRUE(catalogue.IsOpen());
    std::string cat(static_cast<size_t>(catalogue.Size()), '\0');
    catalogue.Read(cat.data(), static_cast<int>(cat.size()));
    catalogue.Close();
    write("tessel.ini", cat);
    // The game's start of a level: players, transport and catalogue first, then the level set.
    LoadLevelInfo();
    int side = 0, index = 0;
    ASSERT_TRUE(findCampaignLevel("lev_01", &side, &index));
    abortGame();
    gdata = GameData{};
    gdata.side = side;
    gdata.level = index;
    gNetworkGame = 0;
    InitPlayers();
    createLocalTransport();
    gLoadPartModels = false;
    InitPartDefinitions();
    LevelViewSettings settings;
    settings.level = "lev_01";
    std::string error;
    ASSERT_TRUE(viewer_.Load(settings, &error)) << error;
    ASSERT_GT(robotCount(), 0) << "lev_01 places start robots";
    InitLanguageSystem();
    openDebugLogs();
  }
  void TearDown() override {
    abortGame();
    shutdownLanguageSystem();
    freePartDefinitions();
    gLoadPartModels = true;
    gEditorActive = 0;
    setRemoteConsoleAllowedForTests(-1);
    resetConsole();
    restoreAdjustables();
    clearMainBases();
    clearTestRobots();
    resetCameraSequence();
    gRestartGameRequest = 0;
    clearDialogVariables();
    resetDialogNumber();
    gTalkWindow = TalkWindow{};
    shutdownPackFiles();
    mountNoPacks();
    EngineTest::TearDown();
  }
  LevelView viewer_;
};

// One line, what it must print (each fragment, in order) and what it must leave behind.
struct Case {
  const char* line;
  std::vector<std::string> printed;
  std::function<bool()> state;
};

void expectCase(const Case& c) {
  const std::string out = run(c.line);
  size_t at = 0;
  for (const std::string& p : c.printed) {
    size_t found = out.find(p, at);
    EXPECT_NE(found, std::string::npos) << "'" << c.line << "' should print '" << p << "', printed:\n" << out;
    if (found != std::string::npos) at = found + p.size();
  }
  if (c.printed.empty()) {
    EXPECT_EQ(out, "") << "'" << c.line << "' should print nothing";
  }
  if (c.state) {
    EXPECT_TRUE(c.state()) << "state after '" << c.line << "'";
  }
}
}  // namespace

TEST_F(ConsoleCommands, RobotAndPlayerCommands) {
  const int total = robotCount();
  Robot* mine = firstOf(0);
  ASSERT_NE(mine, nullptr);
  const int energy = mine->energy;
  const Case cases[] = {
      {"selectAll", {}, [&] { return selectedCount() == total; }},
      {"selectNone", {}, [] { return selectedCount() == 0; }},
      {"selectAll 0", {}, [&] { return selectedCount() > 0 && mine->selected && selectedCount() < total; }},
      {"selectNone 0", {}, [] { return selectedCount() == 0; }},
      {"selectall 7", {}, [] { return selectedCount() == 0; }},  // no player 7: nobody selected
      // A number that cannot be read names player 0, not every player.
      {"selectAll x", {}, [&] { return selectedCount() > 0 && mine->selected && selectedCount() < total; }},
      {"selectAll", {}, [&] { return selectedCount() == total; }},
      {"selectNone x", {}, [&] { return !mine->selected && selectedCount() > 0; }},
      {"selectNone", {}, [] { return selectedCount() == 0; }},
      {"showStatistics",
       {"STATISTICS", "Total robots: " + std::to_string(total) + " Selected robots: 0 Free objects: 0"},
       nullptr},
      {"setRange 700", {"Nothing selected. Cannot set range."}, nullptr},
      {"selectAll", {}, nullptr},
      {"setRange 700", {"More than one unit selected. Cannot set range."}, nullptr},
      {"selectNone", {}, nullptr},
      {"player 3", {"You are currently playing as player 3"}, [] { return human_player_nr == 3; }},
      {"player 4", {"Cannot find player: 4"}, [] { return human_player_nr == 3; }},
      {"player -1", {"Cannot find player: -1"}, [] { return human_player_nr == 3; }},
      {"player 0", {"You are currently playing as player 0"}, [] { return human_player_nr == 0; }},
  };
  for (const Case& c : cases) expectCase(c);

  // One robot selected: damage, frames, the walk dump and the range write.
  mine->selected = 1;
  // No number, or 0, deals 1. The energy alone cannot tell (the damage rule makes any hit at least 1
  // point), so the amounts the robot was told are read from the net log.
  std::string damageLog;
  netLogToString(&damageLog);
  expectCase({"doDamage", {}, [&] { return mine->energy == energy - 1; }});
  expectCase({"doDamage 5", {}, [&] { return mine->energy == energy - 6; }});
  expectCase({"doDamage 0", {}, [&] { return mine->energy == energy - 7; }});
  netLogDisable();
  const size_t first = damageLog.find("got damage 1 from -1/-1");
  const size_t second = damageLog.find("got damage 5 from -1/-1", first == std::string::npos ? 0 : first);
  const size_t third = damageLog.find("got damage 1 from -1/-1", second == std::string::npos ? 0 : second);
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos && third != std::string::npos) << damageLog;
  expectCase({"showStatistics", {"Selected robots: 1", "Min energy: "}, nullptr});
  expectCase({"showFrames", {"head = 0 legs = 0"}, nullptr});
  expectCase({"walkDump", {"legs->cur_route = ", "behavior = BEH_IDLE"}, nullptr});
  expectCase({"rlog", {"/0 ", "-----"}, nullptr});
  // The ring shows its lines newest first; past 32 lines the oldest go.
  for (int i = 1; i <= 40; ++i) mine->debug_log.Add("line %d\n", i);
  expectCase({"rlog", {"/0 ", "1. line 40\n", "2. line 39\n", "32. line 9\n", "-----"},
              [&] { return run("rlog").find("line 8\n") == std::string::npos; }});
  // Typed with Enter, the unwritten entries of a short ring print their numbers alone, run together.
  {
    const RobotDebugLog savedLog = mine->debug_log;
    mine->debug_log = RobotDebugLog{};
    mine->debug_log.Add("line 1\n");
    mine->debug_log.Add("line 2\n");
    resetConsole();
    gConsoleDirect = 1;
    executeConsoleLine("rlog");
    gConsoleDirect = 0;
    const std::string out = printedSinceReset();
    EXPECT_NE(out.find("/0 Head"), std::string::npos) << out;
    EXPECT_NE(out.find("1. line 2\n2. line 1\n3. 4. 5. "), std::string::npos) << out;
    EXPECT_NE(out.find("31. 32. -----"), std::string::npos) << out;
    mine->debug_log = savedLog;
  }
  expectCase({"dumpHGT", {" "}, nullptr});
  Robot* other = firstOf(1);
  ASSERT_NE(other, nullptr);
  const Case boosts[] = {
      {"boostSpeed", {}, [&] { return mine->speed_boosted == 1; }},
      {"boostSpeed 0", {}, [&] { return mine->speed_boosted == 0; }},
      {"boostweapon", {}, [&] { return mine->boostered == 1; }},  // small letters reach the first row
      {"boostWeapon 0", {}, [&] { return mine->boostered == 0; }},
      {"boostDefense", {}, [&] { return mine->shield == 300; }},
      {"boostDefense 2", {}, [&] { return mine->shield == 2; }},
      {"boostDefense x", {}, [&] { return mine->shield == 0; }},  // an unreadable value is 0
  };
  for (const Case& c : boosts) expectCase(c);
  expectCase({"boostSpeed 1", {}, [&] { return mine->speed_boosted == 1; }});
  EXPECT_EQ(other->speed_boosted, 0) << "only the selected robots are boosted";
  mine->speed_boosted = 0;
  const int head = mine->head->Def()->catalogueIndex;
  expectCase({"setRange 777", {"Setting shooting range of selected robot to 777"},
              [&] { return mine->head->Def()->ShootRange == 777.0f; }});
  EXPECT_NE(diskCatalogue().find("[Head" + std::to_string(head) + "]"), std::string::npos);
  EXPECT_TRUE(diskCatalogueHas("Head" + std::to_string(head), "ShootRange=777"));
  expectCase({"setRange 50000", {"Setting shooting range of selected robot to 45940"},
              [&] { return mine->head->Def()->ShootRange == 45940.0f; }});
  EXPECT_TRUE(diskCatalogueHas("Head" + std::to_string(head), "ShootRange=45940"));
  expectCase({"setRange 777", {"Setting shooting range of selected robot to 777"}, nullptr});
  // A catalogue that cannot be written is reported; the memory keeps the new range.
  std::filesystem::rename("tessel.ini", "tessel.ini.kept");
  std::filesystem::create_directory("tessel.ini");
  expectCase({"setRange 700", {"Setting shooting range of selected robot to 700", "Cannot write tessel.ini"},
              [&] { return mine->head->Def()->ShootRange == 700.0f; }});
  std::filesystem::remove("tessel.ini");
  std::filesystem::rename("tessel.ini.kept", "tessel.ini");
  expectCase({"setRange 777", {"Setting shooting range of selected robot to 777"}, nullptr});
  mine->selected = 0;

  // makeAlien enqueues the alien parts for the local player.
  const int queued = getQueueLength(0);
  expectCase({"makeAlien", {}, [&] { return getQueueLength(0) == queued + 1; }});
  // A player who cannot afford it gets nothing enqueued, and the console says nothing either.
  const auto funds = gPlayers[0]->funds;
  gPlayers[0]->funds = 0;
  expectCase({"makeAlien", {}, [&] { return getQueueLength(0) == queued + 1; }});
  gPlayers[0]->funds = funds;
}

TEST_F(ConsoleCommands, CatalogueCommandsCheckTheHeadNumber) {
  const Case cases[] = {
      {"showHeads 0", {"Head0, Class "}, nullptr},
      {"showHeads 99", {"Bad parameters!"}, nullptr},
      {"showHeads x", {"Head0, Class "}, nullptr},  // a number that cannot be read is 0
      {"setShootingRange 25,800", {"Bad parameters!"}, nullptr},
      {"setShootingRange -1,800", {"Bad parameters!"}, nullptr},
      {"setShootingRange 3", {"Usage: setShootingRange nr,range"}, nullptr},
      // The file reader's bound holds: a larger range would overflow its squared integer.
      {"setShootingRange 2,1000000", {}, [] { return gHeadDefs[2]->ShootRange == 45940.0f; }},
      {"setShootingRange 2,-5", {}, [] { return gHeadDefs[2]->ShootRange == 0.0f; }},
      {"setShootingRange 2,650", {}, [] { return gHeadDefs[2]->ShootRange == 650.0f; }},
      // A head number that cannot be read is head 0.
      {"setShootingRange x,640", {}, [] { return gHeadDefs[0]->ShootRange == 640.0f; }},
      {"setReloadTime x,42,18", {},
       [] { return gHeadDefs[0]->ReloadTime == 42 && gHeadDefs[0]->BoosteredReloadTime == 18; }},
      {"setReloadTime 2,40", {"Usage: setReloadTime nr,time1,time2"}, nullptr},
      {"setReloadTime 20,1,2", {"Bad parameters!"}, nullptr},
      {"setReloadTime 2,41,17", {},
       [] { return gHeadDefs[2]->ReloadTime == 41 && gHeadDefs[2]->BoosteredReloadTime == 17; }},
      {"showHeads 2", {"Head2, Class ", "Range 650 ReloadTime 41 BoosteredReloadTime 17"}, nullptr},
      {"setShopLooping 0,1,5", {"Syntax error (c = 3)"}, nullptr},
      {"setShopLooping 0,99,5,9", {"Bad parameters!"}, nullptr},
      {"setShopLooping 1,-2,5,9", {"Bad parameters!"}, nullptr},
      {"setShopLooping 7,1,5,9", {}, nullptr},
      {"setShopLooping 1,3,5,9", {}, [] { return gLegsDefs[3]->ShopLoopBegin == 5 && gLegsDefs[3]->ShopLoopEnd == 9; }},
      {"setINI Extra,Key", {"Usage: setINI section,key,value"}, nullptr},
      // Empty pieces between commas are no values: two values here, so the usage text.
      {"setINI Extra,,Key", {"Usage: setINI section,key,value"}, nullptr},
      {"setShootingRange ,640", {"Usage: setShootingRange nr,range"}, nullptr},
      {"setReloadTime ,2,,41,17,", {}, [] { return gHeadDefs[2]->ReloadTime == 41 && gHeadDefs[2]->BoosteredReloadTime == 17; }},
      {"setINI Extra,Key,forty two", {}, nullptr},
      {"getINI Head0,Class", {"Class="}, nullptr},
      {"getINI Extra,Missing", {"Missing=(unspecified)"}, nullptr},
      {"getINI Extra", {"Usage: getINI section,key"}, nullptr},
      {"setProductionTime 5", {"production time set to 5"}, nullptr},
  };
  const int time = getProductionTime(0, 0, 0, -1);
  for (const Case& c : cases) expectCase(c);
  EXPECT_EQ(run("showHeads x").find("Head1,"), std::string::npos) << "one head only";
  EXPECT_EQ(getProductionTime(0, 0, 0, -1), time);
  // The writes reached the file on the disk.
  EXPECT_TRUE(diskCatalogueHas("Head2", "ShootRange=650"));
  EXPECT_TRUE(diskCatalogueHas("Head2", "ReloadTime=41"));
  EXPECT_TRUE(diskCatalogueHas("Head2", "BoosteredReloadTime=17"));
  EXPECT_TRUE(diskCatalogueHas("Legs3", "ShopLoopBegin=5"));
  EXPECT_TRUE(diskCatalogueHas("Legs3", "ShopLoopEnd=9"));
  EXPECT_TRUE(diskCatalogueHas("Extra", "Key=forty two"));
}

TEST_F(ConsoleCommands, BattlefieldAndCampaignCommands) {
  gdata.money = 1234;
  const int32_t size = map_size_x;
  const int energy = gMainBases[1].energy;
  const int energy0 = gMainBases[0].energy;
  const std::string longDamage = "damageBase 7," + std::string(90, '5');
  const Case cases[] = {
      {"damageBase 7,50", {"argument = '7,50'", "nr = '7' val = '50'", "Bad parameters!"}, nullptr},
      {"damageBase -1", {"nr = '-1' val = '100'", "Bad parameters!"}, nullptr},
      // A comma with nothing after it gives no value: the default stays.
      {"damageBase 9,", {"nr = '9' val = '100'", "Bad parameters!"}, nullptr},
      {"damageBase ,,9", {"nr = '9' val = '100'", "Bad parameters!"}, nullptr},
      {longDamage.c_str(), {"argument = '7," + std::string(90, '5') + "'"}, nullptr},  // repeated whole
      {"damageBase 1,50", {"nr = '1' val = '50'"}, [&] { return gMainBases[1].energy < energy; }},
      {"damageBase 99999999999999999999999,50", {"Bad parameters!"}, nullptr},
      // A base number that cannot be read is base 0.
      {"damageBase x,50", {"nr = 'x' val = '50'"}, [&] { return gMainBases[0].energy < energy0; }},
      {"changeMapSize 200", {}, [&] { return map_size_x == size; }},  // outside the editor: nothing at all
      {"enable_all_parts", {}, [] { return std::string(gHeadsMask) == "++++++++" && std::string(gLegsMask) == "++++++++"; }},
      {"dgd", {"Side: A Level: 0 Money: 1234", "Speed Booster not available not owned", "Maximum Defense Booster not available not owned", "upgrade 1: not available not owned",
               "secret 3: not available not owned"}, nullptr},
      {"setSideB", {"You're now playing side B"}, [] { return playerAt(human_player_nr)->side == 1; }},
      {"setSideA", {"You're now playing side A"}, [] { return playerAt(human_player_nr)->side == 0; }},
      {"setLightSource 1,2", {"Usage: setLightSource x,y,z"}, nullptr},
      {"setLightSource 100,-200,300", {"Computing shadows - please wait", "Ready n' waiting"},
       [] { return gSunPosition[0] == 100.0f && gSunPosition[1] == -200.0f && gSunPosition[2] == 300.0f; }},
      {"calcSight", {}, nullptr},
  };
  for (const Case& c : cases) expectCase(c);
  IniFile light((std::string(gLevelPath) + ".ini").c_str());
  light.SelectSection("shadow");
  EXPECT_EQ(light.GetFloat("lightY", 0), -200.0f);
  // A level ini that cannot be written is reported; the light still moves.
  const std::string levelIni = std::string(gLevelPath) + ".ini";
  // The level's path is the game's (backslashes, any case); the file moves aside under its real name.
  const std::string levelIniFile = platResolvePath(levelIni.c_str());
  std::filesystem::rename(levelIniFile, levelIniFile + ".kept");
  std::filesystem::create_directory(levelIniFile);
  expectCase({"setLightSource 50,-60,70", {"Cannot write " + levelIni, "Computing shadows - please wait"},
              [] { return gSunPosition[0] == 50.0f; }});
  std::filesystem::remove(levelIniFile);
  std::filesystem::rename(levelIniFile + ".kept", levelIniFile);

  // The map grows only in the editor, never past what the grids hold.
  gEditorActive = 1;
  expectCase({"changeMapSize 3", {"New size must be greater than " + std::to_string(size + 1)},
              [&] { return map_size_x == size; }});
  expectCase({"changeMapSize 500", {}, [] { return map_size_x == MAX_MAP_SIDE && map_size_y == MAX_MAP_SIDE; }});
  expectCase({"changeMapSize 500", {"New size must be greater than " + std::to_string(MAX_MAP_SIDE + 1)}, nullptr});
}

TEST_F(ConsoleCommands, MoveMapMovesCellsBasesAndLights) {
  expectCase({"moveMap 1,2,3", {"Usage: moveMap x1,y1, x2,y2, deltaX,deltaY"}, nullptr});
  const MainBase base = gMainBases[0];
  const int bx = base.cellX, by = base.cellY;
  const uint8_t tile = GroundMap[by][bx].groundTile;
  const int obstacles = gObstacleCount;
  // The rectangle around base 0, one cell to the right (the offset is limited by the map's edge).
  const std::string line = "moveMap " + std::to_string(bx) + "," + std::to_string(by) + "," + std::to_string(bx) + "," +
                           std::to_string(by) + ",1,0";
  run(line);
  EXPECT_EQ(gMainBases[0].cellX, bx + 1);
  EXPECT_EQ(gMainBases[0].position[0], 200.0f * (bx + 1) + 100.0f);
  EXPECT_EQ(GroundMap[by][bx + 1].groundTile, tile);
  EXPECT_EQ(gObstacleCount, obstacles);
  EXPECT_TRUE(logHas("Moving bases\n"));
  // Far outside: clamped to the map, moved back inside by the offset limit, nothing written outside.
  run("moveMap 1000,1000,2000,2000,50,50");
  EXPECT_EQ(gMainBases[0].cellX, bx + 1);
}

// A base of no player lies at its cell in the level file too: it moves with the map like the others.
TEST_F(ConsoleCommands, MoveMapMovesABaseOfNoPlayer) {
  const MainBase saved = gMainBases[3];
  gMainBases[3].state = BASE_NONE;
  gMainBases[3].cellX = 10;
  gMainBases[3].cellY = 10;
  run("moveMap 9,9,11,11,1,2");
  EXPECT_EQ(gMainBases[3].cellX, 11);
  EXPECT_EQ(gMainBases[3].cellY, 12);
  EXPECT_EQ(gMainBases[3].position[0], 200.0f * 11 + 100.0f);
  EXPECT_EQ(gMainBases[3].position[1], 200.0f * 12 + 100.0f);
  // Outside the rectangle it stays.
  run("moveMap 20,20,22,22,1,0");
  EXPECT_EQ(gMainBases[3].cellX, 11);
  gMainBases[3] = saved;
}

// The moved obstacles leave their slots before the new ones are made: a moved obstacle takes its own
// slot again, and a full table still moves them.
TEST_F(ConsoleCommands, MoveMapRemakesObstaclesInTheirFreedSlots) {
  ASSERT_NE(gObstacles[0], nullptr);
  const int x = gObstacles[0]->cellX, y = gObstacles[0]->cellY;
  const ObstacleDef* def = gObstacles[0]->def;
  const int dx = x + 1 <= map_size_x ? 1 : -1;
  const std::string cell = std::to_string(x) + "," + std::to_string(y) + ",";
  const int count = gObstacleCount;
  // Every free slot taken by a stand-in the command must not touch (its cell lies outside any map).
  Obstacle standIn;
  standIn.cellX = standIn.cellY = -100;
  std::vector<int> filled;
  for (int s = 0; s < MAX_OBSTACLES; ++s)
    if (!gObstacles[s]) {
      gObstacles[s] = &standIn;
      filled.push_back(s);
    }
  gObstacleCount = MAX_OBSTACLES;
  const uint8_t countdown = gViewChangeCountdown;
  gViewChangeCountdown = 0;
  run("moveMap " + cell + cell + std::to_string(dx) + ",0");
  EXPECT_EQ(gViewChangeCountdown, 1) << "the moved obstacle's meshes are tested again";
  gViewChangeCountdown = countdown;
  for (int s : filled) gObstacles[s] = nullptr;
  gObstacleCount -= static_cast<int>(filled.size());
  EXPECT_EQ(gObstacleCount, count);
  EXPECT_EQ(enginetest::gFatalCount, 0);
  ASSERT_NE(gObstacles[0], nullptr);
  EXPECT_EQ(gObstacles[0]->cellX, x + dx);
  EXPECT_EQ(gObstacles[0]->cellY, y);
  EXPECT_EQ(gObstacles[0]->def, def);
  EXPECT_FALSE(logHas("obstacle table full"));
}

TEST_F(ConsoleCommands, EngineDisplayAndLogicCommands) {
  const float fovX = gFovScaleX;
  const uint8_t countdown = gViewChangeCountdown;
  gViewChangeCountdown = 0;
  // A changed field of view has the meshes tested again (a refused one does not); the check takes the
  // retest back for the next case.
  auto retested = [] {
    const bool set = gViewChangeCountdown == 1;
    gViewChangeCountdown = 0;
    return set;
  };
  const Case cases[] = {
      {"setFOV 200", {}, [&] { return gFovScaleX == fovX && !retested(); }},
      {"setFOV 0.2", {}, [&] { return gFovScaleX == fovX && !retested(); }},
      {"setFOV 2", {}, [&] { return gFovScaleX == 2.0f && gFovScaleY == 1.5f && gHalfFovX == std::atan(1.0f) && retested(); }},
      {"setAlpha1 10", {}, [&] { return gHalfFovX == std::atan(1.0f) && !retested(); }},
      {"setAlpha1 30", {}, [&] { return gHalfFovX == 30.0f * 3.14159263f / 180.0f && retested(); }},
      {"setDisplaySize", {"displaySize=" + std::to_string(gViewSize)}, nullptr},
      {"setDisplaySize 128", {}, [] { return gViewSize == 128; }},
      {"setDisplaySize 5000", {}, [] { return gViewSize == 256; }},  // the viewport keeps it in range
      {"setGammaCorrection x", {"Syntax error"}, nullptr},
      {"pause", {}, [] { return gPaused; }},
      {"pause", {}, [] { return !gPaused; }},
      {"doEarthquake 12", {}, [] { return gEarthquakeFrames == 12; }},
      {"dumpMouse", {"("}, nullptr},
      {"doremote tcon_none", {"remote command sent"}, nullptr},
      {"dummy", {"humans"}, nullptr},
      {"robot", {"Robot specific functions:", "shootRange range"}, nullptr},
      {"fogScale 3", {}, nullptr},
      {"restartGame", {}, [] { return gRestartGameRequest == 1; }},
  };
  for (const Case& c : cases) expectCase(c);
  gEarthquakeFrames = 0;
  gViewChangeCountdown = countdown;

  // While keys.log records or plays, the mouse is the recorded one, not the system cursor.
  for (const int mode : {1, 2}) {
    gInputMode = mode;
    setMousePosition(123, 45);
    EXPECT_NE(run("dumpMouse").find("(123,45)"), std::string::npos) << "input mode " << mode;
  }
  gInputMode = 0;
  resetInputStateForTests();

  view = ViewParams{12, -20, 300.0f, 400.0f, -900.0f};
  run("saveCamera");
  EXPECT_EQ(camera_rot_angle, 12);
  EXPECT_EQ(camera_x, 300.0f);
  EXPECT_NE(readWholeFile("camera.pos").find("ViewParams view = {12,-20,300.000000,400.000000,-900.000000};"),
            std::string::npos);
  // A camera.pos that cannot be opened is reported; the adjustables still take the view.
  std::filesystem::remove("camera.pos");
  std::filesystem::create_directory("camera.pos");
  view.x = 55.0f;
  EXPECT_NE(run("saveCamera").find("Cannot open camera.pos"), std::string::npos);
  EXPECT_EQ(camera_x, 55.0f);
  // One whose line cannot be written (a full disk) is reported too, not taken for saved.
  std::filesystem::remove_all("camera.pos");
  if (std::filesystem::exists("/dev/full")) {
    std::filesystem::create_symlink("/dev/full", "camera.pos");
    view.x = 66.0f;
    const std::string full = run("saveCamera");
    EXPECT_NE(full.find("Cannot write camera.pos"), std::string::npos) << full;
    EXPECT_EQ(full.find("Cannot open camera.pos"), std::string::npos) << full;
    EXPECT_EQ(camera_x, 66.0f);
    std::filesystem::remove("camera.pos");
  }
}

// A remote command with no connection to send it on says it was not sent.
TEST_F(ConsoleCommands, RemoteCommandWithoutAConnectionIsNotSent) {
  Transport* const saved = gTransport;
  gTransport = nullptr;
  const std::string out = run("doremote tcon_none");
  gTransport = saved;
  EXPECT_NE(out.find("remote command not sent"), std::string::npos) << out;
  EXPECT_EQ(out.find("remote command sent"), std::string::npos) << out;
}

TEST_F(ConsoleCommands, LinesFromOtherPlayersRunOnlyWhereAllowedAndNeverTheLocalOnlyOnes) {
  setRemoteConsoleAllowedForTests(0);
  resetConsole();
  executeRemoteCommand("pause", true);
  EXPECT_FALSE(gPaused);
  setRemoteConsoleAllowedForTests(1);
  resetConsole();
  executeRemoteCommand("pause", true);
  EXPECT_TRUE(gPaused);
  gPaused = false;
  // The stress loop would hold this machine until its Escape key: a remote line never starts it.
  resetConsole();
  executeRemoteCommand("memTest", true);
  const std::string out = printedSinceReset();
  EXPECT_NE(out.find("memTest is not run when it comes from another player"), std::string::npos) << out;
  EXPECT_FALSE(logHas("bb abort"));
  EXPECT_FALSE(consoleLineIsRemote());
  // Typed, it loops until Escape is held: held already, it stops before its first pass.
  platClearInput();
  InputMessage escape{};
  escape.message = MSG_KEYDOWN;
  escape.param = KEY_ESCAPE;
  platPostMessage(escape);
  InputMessage taken{};
  ASSERT_TRUE(platPeekMessage(&taken, true));
  ASSERT_TRUE(platKeyDown(KEY_ESCAPE));
  run("memTest");
  EXPECT_TRUE(logHas("oops\n"));
  EXPECT_FALSE(logHas("bb abort"));
  platClearInput();
}

TEST_F(ConsoleCommands, HelpListsAndTabCompletesEveryCommand) {
  std::set<std::string> names;
  for (int i = 0; i < gConsoleCommandCount; ++i) {
    names.insert(gConsoleCommands[i].name);
    EXPECT_NE(gConsoleCommands[i].handler, nullptr) << gConsoleCommands[i].name << " has no handler";
  }
  EXPECT_EQ(gConsoleCommandCount, CONSOLE_COMMAND_COUNT);
  for (const std::string& name : names) {
    const std::string out = run("list " + name);
    EXPECT_NE(out.find("List of commands mathing pattern '" + name + "'"), std::string::npos);
    EXPECT_NE(out.find(". " + name + "\n"), std::string::npos) << name;
  }
  // The full list ends with the last rows and the hint.
  const std::string all = run("help");
  EXPECT_NE(all.find(". makeAlien\nYou can narrow down your query by typing: list (substring of command)"),
            std::string::npos);
  // TAB runs through every name that begins with the typed text; each command is reached.
  int32_t savedLock = qy_lock;
  qy_lock = qyAccessCode();
  for (const std::string& name : names) {
    resetConsole();
    InputMessage open{};
    open.message = MSG_KEYDOWN;
    open.param = KEY_F1 + 10;
    consoleHandleMessage(&open);
    for (char c : name.substr(0, 3)) {
      InputMessage m{};
      m.message = MSG_CHAR;
      m.param = static_cast<unsigned char>(c);
      consoleHandleMessage(&m);
    }
    bool reached = false;
    for (int i = 0; i < 80 && !reached; ++i) {
      InputMessage tab{};
      tab.message = MSG_KEYDOWN;
      tab.param = KEY_TAB;
      consoleHandleMessage(&tab);
      reached = std::string(gConsoleLog[gConsoleLine]) == "#" + name + "_";
    }
    EXPECT_TRUE(reached) << name;
  }
  qy_lock = savedLock;
}

TEST_F(ConsoleCommands, CoreDoorAndSightCommands) {
  const Case cases[] = {
      {"close_door", {}, [] { return gDoor.active == 1 && door_dx == 1 && door_advance == 0; }},
      {"open_door", {}, [] { return gDoor.active == 1 && door_dx == -1; }},
      {"showVals camera_z", {"camera_z"}, nullptr},
      {"ddump", {"Debugger log dumped"}, nullptr},
      {"nosuchword 3", {"Keyword not found: 'nosuchword'"}, nullptr},
      {"recalcShadow", {}, nullptr},
      {"recalcSpot", {}, nullptr},
      {"reload_map_texture", {}, nullptr},
  };
  for (const Case& c : cases) expectCase(c);
  gDoor.active = 0;

  // quit ends the program through the fatal exit with its text; asked for, it is no failure: code 0.
  gLastExitCode = -1;
  run("quit");
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Quit on debugger request"));
  EXPECT_EQ(gLastExitCode, 0);
  rearm();
  gFatalCount = 0;

  // calcSight marks what the selected robot sees, and with show_paths shows the marker tile there.
  Robot* mine = firstOf(0);
  ASSERT_NE(mine, nullptr);
  mine->selected = 1;
  const int32_t savedShow = show_paths, savedTile = show_path_tile_nr;
  show_paths = 1;
  show_path_tile_nr = 7;
  run("calcSight 3");
  const int cx = mine->legs->cell.x, cy = mine->legs->cell.y;
  EXPECT_TRUE(Battlefield[0][cy][cx].flags & SEARCH_VISITED);
  EXPECT_EQ(GroundMap[cy][cx].groundTile, 7);
  int marked = 0;
  for (int y = 0; y < map_size_y; ++y)
    for (int x = 0; x < map_size_x; ++x) {
      if (!(Battlefield[0][y][x].flags & SEARCH_VISITED)) continue;
      ++marked;
      EXPECT_LE(std::max(std::abs(x - cx), std::abs(y - cy)), 3 + 1) << x << "," << y;  // near the robot only
    }
  EXPECT_GT(marked, 1);
  show_paths = savedShow;
  show_path_tile_nr = savedTile;

  // Without the catalogue on the disk or in the packs, getINI ends the program as every ini reader does.
  shutdownPackFiles();
  mountNoPacks();
  std::filesystem::remove("tessel.ini");
  run("getINI Head0,Class");
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Unable to open INI file: 'tessel.ini'"));
  rearm();
  gFatalCount = 0;
}

TEST_F(ConsoleCommands, MoveMapMovesPlacedRobotsLightsAndObstacles) {
  ASSERT_GT(gRobotPlacementCount, 0);
  const RobotPlacement placed = gRobotPlacements[0];
  // A light and an obstacle inside a rectangle around the first placed robot.
  const int x1 = placed.x - 1, y1 = placed.y - 1, x2 = placed.x + 1, y2 = placed.y + 1;
  const int lights = gLevelLightCount;
  ASSERT_LT(lights, LEVEL_LIGHT_MAX);
  gLevelLights[lights] = LightSource{};
  gLevelLights[lights].x = 200.0f * placed.x + 50.0f;
  gLevelLights[lights].y = 200.0f * placed.y + 50.0f;
  gLevelLightCount = lights + 1;
  int obstacleSlot = -1;
  for (int s = 0; s < MAX_OBSTACLES && obstacleSlot < 0; ++s)
    if (gObstacles[s]) obstacleSlot = s;
  ASSERT_GE(obstacleSlot, 0);
  ObstacleDef* def = gObstacles[obstacleSlot]->def;
  const int ox = gObstacles[obstacleSlot]->cellX, oy = gObstacles[obstacleSlot]->cellY;
  const int obstacles = gObstacleCount;
  run("moveMap " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," + std::to_string(y2) +
      ",0,2");
  EXPECT_EQ(gRobotPlacements[0].x, placed.x);
  EXPECT_EQ(gRobotPlacements[0].y, placed.y + 2);
  EXPECT_EQ(gLevelLights[lights].y, 200.0f * placed.y + 50.0f + 400.0f);
  EXPECT_TRUE(logHas("Moving robots\n"));
  EXPECT_TRUE(logHas("Moving lights\n"));
  // Then a rectangle around the obstacle's anchor: the same kind stands two cells further on.
  run("moveMap " + std::to_string(ox) + "," + std::to_string(oy) + "," + std::to_string(ox) + "," + std::to_string(oy) +
      ",2,0");
  EXPECT_EQ(gObstacleCount, obstacles);
  bool moved = false;
  for (int s = 0; s < MAX_OBSTACLES; ++s)
    if (gObstacles[s] && gObstacles[s]->def == def && gObstacles[s]->cellX == ox + 2 && gObstacles[s]->cellY == oy)
      moved = true;
  EXPECT_TRUE(moved || ox + 2 > map_size_x);
  EXPECT_TRUE(logHas("Moving obstacle\n"));
  gLevelLightCount = lights;
}

// shoot fires the head of every selected robot, whatever weapon it carries; the others hold fire.
TEST_F(ConsoleCommands, ShootFiresTheSelectedRobotsHeads) {
  expectCase({"shoot 1,2", {"Usage: shoot x,y,z"}, nullptr});
  expectCase({"shoot", {"Usage: shoot x,y,z"}, nullptr});
  Robot* gun = nullptr;
  Robot* launcher = nullptr;
  for (Robot* r = gRobots; r; r = r->next) {
    const std::string cls = r->head ? r->head->GetClassName() : "";
    if (!gun && cls == "Head_UltraChainGun") gun = r;
    if (!launcher && cls == "Head_RocketLauncher") launcher = r;
  }
  ASSERT_TRUE(gun && launcher) << "lev_01 starts robots with chain guns and rocket launchers";
  // Nothing selected: nothing fires.
  expectCase({"shoot 1000,1000,0", {}, [&] { return !gun->chaingun_firing && freeObjectCount() == 0; }});
  gun->selected = 1;
  launcher->selected = 1;
  const float x = launcher->pos[0] + 800.0f, y = launcher->pos[1];
  const std::string line = "shoot " + std::to_string(x) + "," + std::to_string(y) + ",0";
  expectCase({line.c_str(), {}, [&] { return gun->chaingun_firing == 1 && freeObjectCount() > 0; }});
}

// testWeapons fills its empty slots with test robots, and on the next run each of them fires.
TEST_F(ConsoleCommands, TestWeaponsPlacesTestRobotsThenFiresThem) {
  seedCosmeticRand(7);
  const int before = robotCount();
  run("testWeapons");
  EXPECT_GT(testRobotCount(), 0);
  const int placed = testRobotCount();
  EXPECT_EQ(robotCount(), before + placed);
  for (Robot* r = gRobots; r; r = r->next) r->chaingun_firing = 0;
  const int objects = freeObjectCount();
  run("testWeapons");
  int firing = 0;
  for (Robot* r = gRobots; r; r = r->next) firing += r->chaingun_firing;
  EXPECT_TRUE(firing > 0 || freeObjectCount() > objects) << "the test robots' weapons fired";
  // A live test robot keeps its slot: the second run places robots only in the slots the first left
  // empty (their cells were taken), so there are never more test robots than slots.
  EXPECT_LE(testRobotCount(), TEST_ROBOT_SLOTS);
  EXPECT_LE(robotCount(), before + TEST_ROBOT_SLOTS);
  // It draws from this machine's cosmetic generator: a line from another player never runs it.
  setRemoteConsoleAllowedForTests(1);
  resetConsole();
  executeRemoteCommand("testWeapons", true);
  EXPECT_NE(printedSinceReset().find("testWeapons is not run when it comes from another player"), std::string::npos);
}

// A test robot turns its head to each target before it fires, whatever way its body faces: the head's
// turn is taken relative to the body, so the body's heading plus the turn points at the last target,
// the world point (400, 400).
TEST_F(ConsoleCommands, TestWeaponsTurnsTheHeadToTheTargetWhateverTheBodysHeading) {
  seedCosmeticRand(11);
  std::set<uint32_t> before;
  for (Robot* r = gRobots; r; r = r->next) before.insert(r->id);
  run("testWeapons");
  std::vector<Robot*> test;
  for (Robot* r = gRobots; r; r = r->next)
    if (!before.count(r->id) && r->head) test.push_back(r);
  ASSERT_GT(test.size(), 2u);
  for (size_t i = 0; i < test.size(); ++i) test[i]->heading = static_cast<uint8_t>(37 * (i + 1));
  std::vector<uint32_t> ids;
  for (const Robot* r : test) ids.push_back(r->id);
  run("testWeapons");
  int checked = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    const Robot* r = findRobotById(ids[i]);  // one shot by another test robot may be gone
    if (!r) continue;
    ++checked;
    const long aim = std::lrint(std::atan2(400.0 - r->pos[1], 400.0 - r->pos[0]) * 128.0 / M_PI);
    EXPECT_EQ((r->heading + r->head->head_turn) & 255, aim & 255) << "robot " << i << " heading " << int(r->heading);
  }
  EXPECT_GT(checked, 2);
}

// On a map narrower than the spread (fewer than 31 columns) the column draw is C's remainder by a
// negative divisor, 0..|n|-1, so the test robots stand in several columns, not all in one.
TEST_F(ConsoleCommands, TestWeaponsDrawsColumnsByTheRemainderOfANegativeDivisor) {
  const int32_t savedWidth = map_size_x;
  map_size_x = 20;  // divisor 20 - 31 = -11: columns 11 + (0..10), those off the map refused
  std::set<uint32_t> before;
  for (Robot* r = gRobots; r; r = r->next) before.insert(r->id);
  // The command's draws per empty slot: the column, the row, the head and the legs.
  seedCosmeticRand(29);
  std::set<std::pair<int, int>> drawn;
  for (int s = 0; s < TEST_ROBOT_SLOTS; ++s) {
    const int a = cosmeticRand() % -11, b = cosmeticRand() % (map_size_y - 1);
    cosmeticRand();
    cosmeticRand();
    drawn.insert({a + 11, b + 1});
  }
  seedCosmeticRand(29);
  run("testWeapons");
  std::set<int> columns;
  for (Robot* r = gRobots; r; r = r->next) {
    if (before.count(r->id)) continue;
    ASSERT_NE(r->legs, nullptr);
    EXPECT_TRUE(drawn.count({r->legs->cell.x, r->legs->cell.y})) << r->legs->cell.x << "," << r->legs->cell.y;
    columns.insert(r->legs->cell.x);
  }
  EXPECT_GT(testRobotCount(), 0);
  EXPECT_GT(columns.size(), 1u) << "every robot in column 11 is the draw of a divisor taken as 0";
  for (const int x : columns) EXPECT_TRUE(x >= 11 && x < 20) << x << ": test robots stand on the map";
  map_size_x = savedWidth;
}

TEST_F(ConsoleCommands, CameraSequenceRecordSaveLoadAndClear) {
  EXPECT_EQ(gCameraSequence.count, 4);
  view = ViewParams{12, -20, 300.0f, 400.0f, -900.0f};
  const Case cases[] = {
      {"clearCameraSequence", {"camera sequence cleared"}, [] { return gCameraSequence.count == 0; }},
      {"recordCamera 0.5", {"camera position 1 recorded (timeout = 3.00 seconds)"},
       [] { return gCameraSequence.count == 1 && gCameraSequence.entries[0].timeout == 90; }},
      {"recordCamera 2.5", {"camera position 2 recorded (timeout = 2.50 seconds)"},
       [] {
         const CameraSequenceEntry& e = gCameraSequence.entries[1];
         return gCameraSequence.count == 2 && e.timeout == 75 && e.view.rotation == 12 && e.view.tilt == -20 &&
                e.view.x == 300.0f && e.view.z == -900.0f;
       }},
      {"saveCameraSequence", {"Usage saveCameraSequence file_name"}, nullptr},
      {"saveCameraSequence fly.seq", {"camera sequence saved to file 'fly.seq'"}, nullptr},
      {"clearCameraSequence", {"camera sequence cleared"}, nullptr},
      {"loadCameraSequence", {"Usage loadCameraSequence file_name"}, [] { return gCameraSequence.count == 0; }},
      {"loadCameraSequence nowhere.seq", {"Unable to open file 'nowhere.seq' for loading."},
       [] { return gCameraSequence.count == 0; }},
      {"loadCameraSequence fly.seq", {"camera sequence loaded from file 'fly.seq'", "number of segments: 2"},
       [] {
         return gCameraSequence.count == 2 && gCameraSequence.entries[0].timeout == 90 &&
                gCameraSequence.entries[1].view.tilt == -20 && gCameraSequence.entries[1].view.y == 400.0f;
       }},
  };
  for (const Case& c : cases) expectCase(c);
  EXPECT_EQ(readWholeFile("fly.seq"),
            "2\n12 -20 300.000000 400.000000 -900.000000 90\n12 -20 300.000000 400.000000 -900.000000 75\n");

  // A file longer than the table gives its first 64 positions.
  std::string longFile = "70\n";
  for (int i = 0; i < 70; ++i) longFile += std::to_string(i) + " -10 1.0 2.0 3.0 " + std::to_string(i) + "\n";
  write("long.seq", longFile);
  expectCase({"loadCameraSequence long.seq", {"number of segments: 64"}, [] {
                return gCameraSequence.count == CAMERA_SEQUENCE_MAX && gCameraSequence.entries[63].timeout == 63;
              }});
  // A shorter sequence replaces only its own entries: those past its count keep what they held, and a
  // sequence of none still leaves the first entry for the menu camera.
  write("one.seq", "1\n5 -10 1.0 2.0 3.0 77\n");
  write("none.seq", "0\n");
  expectCase({"loadCameraSequence one.seq", {"number of segments: 1"}, [] {
                return gCameraSequence.count == 1 && gCameraSequence.entries[0].timeout == 77 &&
                       gCameraSequence.entries[1].timeout == 1 && gCameraSequence.entries[63].timeout == 63 &&
                       gCameraSequence.entries[63].view.rotation == 63;
              }});
  expectCase({"loadCameraSequence none.seq", {"number of segments: 0"}, [] {
                return gCameraSequence.count == 0 && gCameraSequence.entries[0].timeout == 77 &&
                       gCameraSequence.entries[0].view.z == 3.0f && gCameraSequence.entries[2].timeout == 2;
              }});
  run("loadCameraSequence fly.seq");
  // Files that claim more than they hold, or end early, leave the sequence as it was.
  write("big.seq", "65\n1 2 3 4 5 6\n");
  write("short.seq", "3\n1 2 3.0 4.0 5.0 6\n7 8 9.0\n");
  // So do a negative count and one that is not a number.
  write("negative.seq", "-3\n1 2 3.0 4.0 5.0 6\n");
  write("word.seq", "two\n1 2 3.0 4.0 5.0 6\n");
  for (const char* bad : {"big.seq", "short.seq", "negative.seq", "word.seq"}) {
    const std::string line = std::string("loadCameraSequence ") + bad;
    expectCase({line.c_str(), {"Unable to read camera sequence"},
                [] { return gCameraSequence.count == 2 && gCameraSequence.entries[1].timeout == 75; }});
  }
  // The count is read as a number and the blanks after it: blank lines may follow it, or the first entry
  // may stand on its line; a line short of fields keeps 0 for the rest.
  write("blank.seq", "2\n\n22 -35 100 200 -1800 5\n150 0 1 2 3 7\n");
  write("sameline.seq", "2 22 -35 100 200 -1800 5\n150 0 1\n");
  expectCase({"loadCameraSequence blank.seq", {"number of segments: 2"}, [] {
                const CameraSequenceEntry& e = gCameraSequence.entries[0];
                return gCameraSequence.count == 2 && e.view.rotation == 22 && e.view.tilt == -35 &&
                       e.view.z == -1800.0f && e.timeout == 5 && gCameraSequence.entries[1].timeout == 7;
              }});
  expectCase({"loadCameraSequence sameline.seq", {"number of segments: 2"}, [] {
                const CameraSequenceEntry& e = gCameraSequence.entries[1];
                return gCameraSequence.count == 2 && gCameraSequence.entries[0].timeout == 5 &&
                       e.view.rotation == 150 && e.view.x == 1.0f && e.view.y == 0.0f && e.timeout == 0;
              }});
  // The name is a game path: saved and loaded back under a name written with '\' and another case.
  std::filesystem::create_directory("Seqs");
  expectCase({"saveCameraSequence seqs\\fly2.seq", {"camera sequence saved to file 'seqs\\fly2.seq'"}, nullptr});
  EXPECT_TRUE(std::filesystem::exists("Seqs/fly2.seq"));
  run("clearCameraSequence");
  expectCase({"loadCameraSequence SEQS\\fly2.seq", {"camera sequence loaded from file 'SEQS\\fly2.seq'"},
              [] { return gCameraSequence.count > 0; }});
  // A file that cannot be created is reported.
  std::filesystem::create_directory("taken.seq");
  expectCase({"saveCameraSequence taken.seq", {"Unable to open file 'taken.seq' for saving"}, nullptr});
  // A file opened but not written (the device is full) is not reported as saved.
  if (std::filesystem::exists("/dev/full")) {
    expectCase({"saveCameraSequence /dev/full", {"Unable to write camera sequence file '/dev/full'"}, nullptr});
  }
  // The table is full at 64: a further position is refused.
  while (gCameraSequence.count < CAMERA_SEQUENCE_MAX) run("recordCamera 1");
  expectCase({"recordCamera 1", {"camera sequence is full"}, [] { return gCameraSequence.count == CAMERA_SEQUENCE_MAX; }});
}

// showDialog counts sections over the side's talk files; sd runs a choice, here a section by label.
TEST_F(ConsoleCommands, ShowDialogAndSdRunTalkSections) {
  // The sample data ships talk scripts of the same names; this test's own files are read from the disk.
  shutdownPackFiles();
  mountNoPacks();
  gdata.side = 0;
  write("a-presid.dlg",
        "before the first header\n"
        ":first\nTALKER\n  >>second\n    Hello there\n    commander\n\n"
        ":second\nYOU\nQUESTION lost\n  >>alpha\n    Go alpha\n  IF LEVEL >= 3 THEN >>beta\n    Go beta\n"
        "  >>gamma\n    Go gamma\nQUESTION tail\n\n"
        ":jump\nTALKER\nSETVARIABLE LEVEL 5\nADD LEVEL 2\nSUBTRACT LEVEL 0\nGOTO second\n\n"
        ":loop\nTALKER\nGOTO loop2\n\n"
        ":bad\nTALKER\n  IF LEVEL\n");
  write("common.dlg", ":closing\nTALKER\nCLOSEWINDOW\n\n:loop2\nTALKER\nGOTO loop\n");
  const TalkWindow& w = gTalkWindow;
  expectCase({"showDialog 1", {"loading dialog 1"}, [&] {
                return std::string(w.label) == "first" && w.speaker == TALK_TALKER && w.choiceCount == 0 &&
                       std::string(w.pendingTarget) == "second" && std::string(w.speech) == "Hello there\ncommander\n" &&
                       w.state == 0;
              }});
  // The next section: a false conditional choice is left out with its text; a QUESTION before the
  // first choice is lost, one after the choices is added to the speech (the blank after the word with it).
  expectCase({"showDialog", {"loading dialog 2"}, [&] {
                return std::string(w.label) == "second" && w.speaker == TALK_YOU && w.choiceCount == 2 &&
                       std::string(w.choices[0].target) == "alpha" && std::string(w.choices[0].text) == "Go alpha\n" &&
                       std::string(w.choices[1].target) == "gamma" && std::string(w.choices[1].text) == "Go gamma\n" &&
                       std::string(w.speech) == " tail" && w.pendingTarget[0] == 0;
              }});
  // sd runs a choice: the section's commands set the variable and jump to a section that now offers three.
  expectCase({"sd jump", {}, [&] {
                return getDialogVariable("LEVEL") == 7 && std::string(w.label) == "second" && w.choiceCount == 3 &&
                       std::string(w.choices[1].target) == "beta";
              }});
  EXPECT_TRUE(logHas("Executing choice: 'jump'"));
  // Counted past the first file's five sections (the missing files in between are skipped).
  expectCase({"showDialog 6", {"loading dialog 6", "closing window"}, [&] { return w.state == -1 && w.openFactor == -1.0f; }});
  expectCase({"sd nosuchlabel", {}, [&] { return std::string(w.label) == "closing"; }});
  // Two sections that jump to each other stop at the nesting limit instead of running out of stack (a
  // section that names itself is the one on show, which closes the window instead).
  run("sd loop");
  EXPECT_TRUE(logHas("jumps nest deeper than"));
  // A malformed conditional stops the program with the file and the label.
  run("sd bad");
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("IF error a-presid.dlg bad"));
  rearm();
  gFatalCount = 0;
}

TEST_F(ConsoleCommands, DialogVariablesHoldAHundredNames) {
  EXPECT_EQ(getDialogVariable("MISSING"), 0);
  EXPECT_EQ(dialogVariableCount(), 1) << "a read creates the variable";
  for (int i = 1; i < DIALOG_VARIABLES; ++i) setDialogVariable(("V" + std::to_string(i)).c_str(), i);
  EXPECT_EQ(getDialogVariable("V42"), 42);
  EXPECT_EQ(gFatalCount, 0);
  setDialogVariable("ONE_TOO_MANY", 1);
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Too much variables!"));
  EXPECT_EQ(dialogVariableCount(), DIALOG_VARIABLES);
  rearm();
  gFatalCount = 0;
}

// The narrowing hint follows a listing of 16 names or more, never a shorter one.
TEST_F(ConsoleCommands, ListHintFollowsSixteenNamesOrMore) {
  std::vector<std::string> names;
  for (Adjustable* a = gAdjustables; a; a = a->next) names.push_back(a->name);
  for (int i = 0; i < gConsoleCommandCount; ++i) names.push_back(gConsoleCommands[i].name);
  auto matches = [&](const std::string& pattern) {
    int n = 0;
    for (const std::string& name : names) n += name.find(pattern) != std::string::npos;
    return n;
  };
  // Patterns that match exactly 15 and exactly 16 names, taken from the names themselves.
  std::string fifteen, sixteen;
  for (const std::string& name : names)
    for (size_t length = 2; length <= 4; ++length)
      for (size_t at = 0; at + length <= name.size(); ++at) {
        const std::string fragment = name.substr(at, length);
        if (fragment.find(' ') != std::string::npos) continue;
        const int n = matches(fragment);
        if (n == 15 && fifteen.empty()) fifteen = fragment;
        if (n == 16 && sixteen.empty()) sixteen = fragment;
      }
  ASSERT_FALSE(fifteen.empty());
  ASSERT_FALSE(sixteen.empty());
  const std::string hint = "You can narrow down your query by typing: list (substring of command)";
  EXPECT_EQ(run("list " + fifteen).find(hint), std::string::npos) << fifteen;
  EXPECT_NE(run("list " + sixteen).find(hint), std::string::npos) << sixteen;
}

// Adjustables that no rule reads are still the designers': the console lists and sets them, and the
// adjust.ini written back carries them with their values.
TEST_F(ConsoleCommands, AdjustablesNoRuleReadsAreListedSetAndWrittenBack) {
  for (const std::string name : {"booster_fire_range_increase", "far_distance", "heat_guided_tile_range"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(findAdjustable(name.c_str()), nullptr);
    EXPECT_NE(run("list " + name).find(". " + name + "\n"), std::string::npos);
    run(name + " 7");
    char* text = nullptr;
    size_t size = 0;
    formatAdjustables(&text, &size);
    const std::string written(text, size);
    std::free(text);
    EXPECT_NE(written.find("\n" + name + "=7"), std::string::npos);
  }
}
