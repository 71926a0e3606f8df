// Triggers: linking, firing (momentary and latching), the .trg reader and writer, the glow, and the
// level .ini keys with their defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_io.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/level_data.h"
#include "battlefield/triggers.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_slots.h"
#include "tests/engine3d/engine_fixture.h"

using namespace enginetest;

namespace {
// An obstacle that records the trigger events it receives.
class Recorder : public Obstacle {
 public:
  void OnTrigger(int release) override { events.push_back(release); }
  std::vector<int> events;
};

class Triggers : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // No level's trigger hook answers these presses (a level another test started left its record).
    savedRecord_ = gdata;
    gdata = GameData{};
    clearTriggers();
    clearSwitchObjects();
    switch_glow_update_speed = 8;
  }
  void TearDown() override {
    clearSwitchObjects();
    clearTriggers();
    switch_glow_update_speed = 0;
    gdata = savedRecord_;
    EngineTest::TearDown();
  }
  Recorder a, b;
  GameData savedRecord_{};
};

TEST_F(Triggers, MomentaryFiresOnPressAndReleaseAndHoldsItsGlow) {
  addTriggerObject(4, 5, &a, 0);
  addTriggerObject(4, 5, &b, 0);
  fireTrigger(4, 5, 0);
  EXPECT_EQ(a.events, std::vector<int>({0}));
  EXPECT_EQ(b.events, std::vector<int>({0}));
  EXPECT_EQ(triggerAt(4, 5)->state, 64);
  ASSERT_EQ(switchGlows().size(), 1u);
  // While the robot stands on the plate the glow rises to phase 64 (the sine's peak) and stays there.
  for (int i = 0; i < 20; ++i) {
    updateFreeObjects();
    deleteFreeObjects();
  }
  ASSERT_EQ(switchGlows().size(), 1u);
  EXPECT_EQ(switchGlows()[0]->phase, 64);
  fireTrigger(4, 5, 1);
  EXPECT_EQ(a.events, std::vector<int>({0, 1}));
  EXPECT_EQ(triggerAt(4, 5)->state, 128);
  EXPECT_EQ(switchGlows().size(), 1u);  // a release makes no new glow
  for (int i = 0; i < 20; ++i) {
    updateFreeObjects();
    deleteFreeObjects();
  }
  EXPECT_TRUE(switchGlows().empty());
}

TEST_F(Triggers, LatchingFiresOnEveryPressAndNeverOnRelease) {
  addTriggerObject(1, 1, &a, 1);
  fireTrigger(1, 1, 0);
  fireTrigger(1, 1, 1);
  fireTrigger(1, 1, 0);
  EXPECT_EQ(a.events, std::vector<int>({0, 0}));
  EXPECT_EQ(triggerAt(1, 1)->state, 128);
}

TEST_F(Triggers, LinksAreUniqueBoundedAndOnTheMapOnly) {
  addTriggerObject(2, 2, &a, 0);
  addTriggerObject(2, 2, &a, 1);  // the same obstacle again: linked once, type kept
  EXPECT_EQ(triggerAt(2, 2)->count, 1);
  EXPECT_EQ(triggerAt(2, 2)->type, 0);
  Recorder many[17];
  for (Recorder& r : many) addTriggerObject(3, 3, &r, 0);
  EXPECT_EQ(triggerAt(3, 3)->count, 16);
  fireTrigger(3, 3, 0);
  EXPECT_TRUE(many[16].events.empty());
  for (const auto& cell : {std::pair{-1, 0}, {0, -1}, {128, 0}, {0, 128}}) {
    addTriggerObject(cell.first, cell.second, &b, 0);
    fireTrigger(cell.first, cell.second, 0);
    removeTrigger(cell.first, cell.second);
    setTriggerType(cell.first, cell.second, 1);
    EXPECT_EQ(triggerAt(cell.first, cell.second), nullptr);
  }
  EXPECT_TRUE(b.events.empty());
}

TEST_F(Triggers, RemovingTheOnlyObstacleFreesTheTrigger) {
  addTriggerObject(6, 7, &a, 0);
  addTriggerObject(6, 7, &b, 0);
  removeTriggerObject(6, 7, &a);
  ASSERT_NE(triggerAt(6, 7), nullptr);
  EXPECT_EQ(triggerAt(6, 7)->obstacles[0], &b);
  removeTriggerObject(6, 7, &b);
  EXPECT_EQ(triggerAt(6, 7), nullptr);
  EXPECT_EQ(TriggerMap[128 * 7 + 6], 0);
}

TEST_F(Triggers, AllIndicesTakenLeavesANewCellUnlinked) {
  for (int i = 0; i < 254; ++i) addTriggerObject(i % 128, i / 128, &a, 0);
  addTriggerObject(10, 10, &b, 0);
  EXPECT_EQ(triggerAt(10, 10), nullptr);
  removeTrigger(0, 0);
  addTriggerObject(10, 10, &b, 0);
  EXPECT_NE(triggerAt(10, 10), nullptr);
}

TEST_F(Triggers, MissingFileLeavesNoTriggersAndBadLinesAreSkipped) {
  addTriggerObject(1, 1, &a, 0);
  loadTriggers("no_such.trg");
  EXPECT_EQ(triggerAt(1, 1), nullptr);
  // No placed obstacle is named by any of these lines: nothing is linked, nothing crashes.
  const std::string text = "pos:(1,1)  obst_pos:(2,2)  type: 0  name: wall\n"
                           "pos:(999,1)  obst_pos:(2,2)  type: 0  name: wall\n"
                           "pos:(1,1)  obst_pos:(2,2)  type: 0  name: \n"
                           "garbage\n" + std::string(600, 'x') + "\n";
  readTriggersText(text.data(), text.size());
  for (int i = 1; i < MAX_TRIGGERS; ++i) EXPECT_EQ(gTriggers[i], nullptr);
}

struct NamedDef : ObstacleDef {};

// A placed obstacle named "GATE" at cell (2,2), for the .trg reader to find.
class TriggerFile : public Triggers {
 protected:
  void SetUp() override {
    Triggers::SetUp();
    std::snprintf(def_.name, sizeof(def_.name), "GATE");
    gate_.def = &def_;
    gate_.cellX = 2, gate_.cellY = 2;
    savedList_ = gObstacleList;
    gObstacleList = &gate_;
  }
  void TearDown() override {
    clearTriggers();
    gObstacleList = savedList_;
    gate_.def = nullptr;
    Triggers::TearDown();
  }
  NamedDef def_;
  Recorder gate_;
  Obstacle* savedList_ = nullptr;
};

TEST_F(TriggerFile, AFileOfAnyLengthIsReadToItsLastLine) {
  // Over a megabyte of lines that name nothing, then the one line that links the gate.
  std::string text;
  const std::string filler = "pos:(9,9)  obst_pos:(7,7)  type: 0  name: NOTHING\n";
  while (text.size() <= (std::string::size_type{1} << 20) + 4096) text += filler;
  text += "pos:(5,6)  obst_pos:(2,2)  type: 1  name: GATE";  // the last line needs no line feed
  write("long.trg", text);
  loadTriggers("long.trg");
  ASSERT_NE(triggerAt(5, 6), nullptr);
  EXPECT_EQ(triggerAt(5, 6)->type, 1);
  EXPECT_EQ(triggerAt(5, 6)->obstacles[0], &gate_);
}

// A zero byte ends its line: the words after it on that line are not read, and the next line is whole.
TEST_F(TriggerFile, AZeroByteEndsItsLine) {
  const std::string text = std::string("pos:(5,6)", 9) + std::string(1, '\0') +
                           "  obst_pos:(2,2)  type: 0  name: GATE\n"
                           "pos:(4,4)  obst_pos:(2,2)  type: 0  name: GATE\n";
  write("zero.trg", text);
  loadTriggers("zero.trg");
  EXPECT_EQ(triggerAt(5, 6), nullptr);
  EXPECT_NE(triggerAt(4, 4), nullptr);
}

// The name ends at any white space, a vertical tab or form feed as well as a blank.
TEST_F(TriggerFile, TheNameEndsAtAnyWhiteSpace) {
  const std::string text = "pos:(4,4)  obst_pos:(2,2)  type: 0  name: GATE\f\n"
                           "pos:(5,5)  obst_pos:(2,2)  type: 0  name: GATE\vx\n"
                           "pos:(6,6)  obst_pos:(2,2)  type: 0  name: GATEx\n";
  readTriggersText(text.data(), text.size());
  for (const int c : {4, 5}) EXPECT_NE(triggerAt(c, c), nullptr) << c;
  EXPECT_EQ(triggerAt(6, 6), nullptr) << "GATEx is another name";
}

TEST_F(TriggerFile, TheRestOfAnOverlongLineIsDroppedAndLogged) {
  // The line's first 254 characters link (1,1); a whole trigger line hidden past them is no line of its own.
  std::string longLine = "pos:(1,1)  obst_pos:(2,2)  type: 0  name: GATE ";
  longLine += std::string(254 - longLine.size(), '.');
  longLine += "pos:(3,3)  obst_pos:(2,2)  type: 0  name: GATE";
  const std::string text = "pos:(4,4)  obst_pos:(2,2)  type: 0  name: GATE\n" + longLine +
                           "\npos:(5,5)  obst_pos:(2,2)  type: 0  name: GATE\n";
  write("cut.trg", text);
  loadTriggers("cut.trg");
  EXPECT_NE(triggerAt(1, 1), nullptr);
  EXPECT_EQ(triggerAt(3, 3), nullptr);
  EXPECT_NE(triggerAt(4, 4), nullptr);
  EXPECT_NE(triggerAt(5, 5), nullptr);
  EXPECT_NE(log().find("cut.trg: line 2 is longer than 254 characters; the rest of it is ignored"),
            std::string::npos)
      << log();
  // A line of exactly 254 characters is whole: nothing is logged for it.
  clearTriggers();
  write("fits.trg", longLine.substr(0, 254) + "\n");
  loadTriggers("fits.trg");
  EXPECT_NE(triggerAt(1, 1), nullptr);
  EXPECT_EQ(log().find("fits.trg"), std::string::npos);
}

TEST_F(Triggers, LevelIniWithoutKeysTakesTheDefaults) {
  write("plain.ini", "[shadow]\n");
  loadLevelIni("plain.ini");
  EXPECT_EQ(gSunPosition[0], 0.0f);
  EXPECT_EQ(gSunPosition[1], 0.0f);
  EXPECT_EQ(gSunPosition[2], -20000.0f);
  EXPECT_EQ(shadow_level, 20);
  EXPECT_EQ(battlefieldAmbient, 40.0f);
  EXPECT_EQ(obstacle_ambient, 40.0f);
  EXPECT_EQ(fog_table_scale, 0.0f);
  EXPECT_EQ(fog_color[0] | fog_color[1] | fog_color[2], 0);
}

TEST_F(Triggers, FogColourUnpacksAndSavesBack) {
  write("fog.ini", "[shadow]\nfogColor=16711680\nfogScale=0.5\n");
  loadLevelIni("fog.ini");
  EXPECT_EQ(fog_color[0], 255);
  EXPECT_EQ(fog_color[1], 0);
  EXPECT_EQ(fog_color[2], 0);
  EXPECT_NE(levelIniText().find("fogColor=16711680\n"), std::string::npos);
  EXPECT_NE(levelIniText().find("fogScale=0.500000\n"), std::string::npos);
}

TEST_F(Triggers, LowerCaseCutMapNameIsRecognised) {
  char path[] = "maps\\a-16\\a-16";
  loadLevel(path);
  EXPECT_STREQ(path, "MAPS\\A-16\\A-16");
  EXPECT_EQ(gCutMap, 1);
  EXPECT_STREQ(gLevelPath, "MAPS\\A-16\\A-16");
  // The missing level .ini is fatal in the ini reader.
  EXPECT_GE(gFatalCount, 1);
  gCutMap = 0;
}

TEST_F(Triggers, SaveReportsAFileThatCannotBeWritten) {
  // The directory does not exist: every file fails, each is logged, and the save says so.
  EXPECT_FALSE(saveLevel("no_dir/sub/level"));
  EXPECT_TRUE(logHas("Can't open no_dir/sub/level.map file"));
  EXPECT_TRUE(logHas("Can't write no_dir/sub/level.map"));
  EXPECT_TRUE(logHas("Can't open no_dir/sub/level.lts file"));
  EXPECT_TRUE(logHas("Can't write no_dir/sub/level.lts"));
  EXPECT_TRUE(logHas("Can't write no_dir/sub/level.ini"));
  EXPECT_TRUE(logHas("saving level - 5..\n"));
}
}  // namespace
