// The generated level sets: every file of each set saves back byte for byte after a load, a second load
// leaves the same state as the first, and the level lists name them all.
#include <fstream>
#include <sstream>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/taran.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/triggers.h"
#include "core/vfs.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "tests/battlefield/catalogue_fixture.h"
#include "tests/engine3d/engine_fixture.h"
#include "core/modes.h"
#include "tools/formats/level_set.h"
#include "ui/camera_control.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace level_sets_test {

using namespace enginetest;

namespace {
const std::string kData = std::string(KV_BUILD_DIR) + "/DATA/";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LevelSets : public bftest::GeneratedCatalogueTest {
 protected:
  void SetUp() override {
    GeneratedCatalogueTest::SetUp();
    initial_base_energy = kv_formats::kGeneratedBaseEnergy;
  }

  // Loads a generated level set by its absolute path (no extension).
  void load(const std::string& name) {
    char path[260];
    std::snprintf(path, sizeof(path), "%smaps/%s/%s", kData.c_str(), name.c_str(), name.c_str());
    loadLevel(path);
    loadLevelData(path);
  }
};

const char* const kLevels[] = {"lev_01", "lev_a2", "lev_b1", "lev_b2", "dm1", "menumap",
                               "lev_b3", "lev_b4", "lev_b7", "lev_b8", "lev_b10", "lev_b11",
                               "lev_b13", "lev_b14", "lev_b15", "lev_02", "lev_03", "lev_04",
                               "lev_06", "lev_07", "lev_08"};

TEST_F(LevelSets, EveryFileOfEachSetSavesBackByteForByte) {
  for (const char* name : kLevels) {
    SCOPED_TRACE(name);
    load(name);
    EXPECT_GT(gObstacleCount, 0);
    const std::string copy = std::string("copy_") + name;
    ASSERT_TRUE(saveLevel(copy.c_str()));
    ASSERT_TRUE(saveLevelData(copy.c_str()));
    const std::string original = kData + "maps/" + name + "/" + name;
    for (const char* ext : {".ini", ".map", ".dct", ".bf", ".flp", ".lts", ".trg", ".lgd"}) {
      const std::string expected = readFile(original + ext);
      EXPECT_FALSE(expected.empty()) << ext;
      EXPECT_EQ(dir().read(copy + ext), expected) << ext;
    }
  }
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(LevelSets, EveryLevelLinksTheTriggersItsFileNames) {
  for (const char* name : kLevels) {
    SCOPED_TRACE(name);
    load(name);
    const std::string trg = readFile(kData + "maps/" + name + "/" + name + ".trg");
    int lines = 0;
    for (char c : trg) lines += c == '\n';
    int linked = 0;
    for (int i = 1; i < MAX_TRIGGERS; ++i)
      if (gTriggers[i]) linked += gTriggers[i]->count;
    // Every line of the generated files names a placed obstacle: none may be skipped.
    EXPECT_EQ(linked, lines);
    EXPECT_GT(linked, 0);
  }
}

TEST_F(LevelSets, LoadingTwiceLeavesTheStateOfOneLoad) {
  for (const char* name : {"lev_01", "dm1"}) {
    SCOPED_TRACE(name);
    load(name);
    markObstacles();
    const int count = gObstacleCount;
    const std::string map = obstaclesMapText(), trg = triggersText(), ini = levelIniText();
    const BattlefieldChecksum sum = battlefieldChecksum();
    load(name);
    markObstacles();
    EXPECT_EQ(gObstacleCount, count);
    EXPECT_EQ(obstaclesMapText(), map);
    EXPECT_EQ(triggersText(), trg);
    EXPECT_EQ(levelIniText(), ini);
    EXPECT_EQ(battlefieldChecksum(), sum);
  }
}

TEST_F(LevelSets, ListsSixteenPlacesPerSideTheFirstTwoBuiltAndTheArenas) {
  const std::string levels = readFile(kData + "maps/levels.txt");
  ASSERT_TRUE(parseLevelList(levels.data(), levels.size()));
  for (int side = 0; side < 2; ++side) {
    ASSERT_EQ(gCampaignLevelCount[side], 16);
    for (int i = 0; i < gCampaignLevelCount[side]; ++i) {
      std::string path;
      // A place whose level is not built yet is a blank line, which no start accepts; the first two places
      // of each side are built.
      if (gCampaignLevels[side][static_cast<size_t>(i)].directory == "***") {
        EXPECT_GE(i, 2);
        EXPECT_FALSE(campaignLevelPath(side, i, &path));
        continue;
      }
      ASSERT_TRUE(campaignLevelPath(side, i, &path));
      // Each listed level is a whole set on disk.
      const std::string name = gCampaignLevels[side][static_cast<size_t>(i)].name;
      EXPECT_FALSE(readFile(kData + "maps/" + gCampaignLevels[side][static_cast<size_t>(i)].directory + "/" + name +
                            ".bf")
                       .empty());
    }
  }
  const std::string mp = readFile(kData + "mpmaps.dat");
  parseMpMaps(mp.data(), mp.size());
  ASSERT_EQ(gMpMapCount, 2);
  EXPECT_EQ(gMpMaps[0].name, "dm1");
  EXPECT_EQ(gMpMaps[0].maxPlayers, 4);
  EXPECT_EQ(gMpMaps[1].name, "dm2");
  EXPECT_EQ(gMpMaps[1].maxPlayers, 2);
  std::string path;
  EXPECT_TRUE(mpLevelPath("dm1", &path));
  EXPECT_EQ(path, "maps\\dm1\\dm1");
  EXPECT_TRUE(mpLevelPath("dm2", &path));
  EXPECT_EQ(path, "maps\\dm2\\dm2");
}
}  // namespace

namespace {
TEST_F(LevelSets, SavingAFileThatAPackHoldsSaysSoInTheLog) {
  // obstcls.dat ships in the pack: a copy written to the disk is shadowed by it, and the log says so.
  ASSERT_TRUE(writeLevelFile("obstcls.dat", "x", 1));
  EXPECT_TRUE(logHas("a pack holds obstcls.dat"));
  EXPECT_EQ(dir().read("obstcls.dat"), "x");
  ASSERT_TRUE(writeLevelFile("fresh.trg", "", 0));
  EXPECT_FALSE(logHas("a pack holds fresh.trg"));
}
}  // namespace

namespace {
TEST_F(LevelSets, CampaignStartLoadsTheListedSetAndPlacesItsParts) {
  for (const char* ext : {".ini", ".map", ".dct", ".bf", ".flp", ".lts", ".trg", ".lgd", ".bst"})
    write(std::string("maps/lev_a2/lev_a2") + ext, readFile(kData + "maps/lev_a2/lev_a2" + ext));
  const std::string list = "1\nlev_a2\n0\n";
  ASSERT_TRUE(parseLevelList(list.data(), list.size()));
  gdata.side = 0;
  gdata.level = 0;
  gMpBoosters = 2;  // left by a network game played before in this run
  // The level stands loaded behind the briefing room, whose "play_level" starts it.
  ASSERT_EQ(RunLoadLevel(), GUI_MODE_BRIEFING);
  EXPECT_EQ(gLevelStartedDirectly, 1);
  EXPECT_EQ(gInGame, 0);
  EXPECT_EQ(gMpBoosters, 0);
  EXPECT_EQ(map_size_x, 16);
  EXPECT_EQ(gObstacleCount, 11);  // six, the gate in the wall line, the rock beside it and three rail pieces
  EXPECT_STREQ(gLevelPath, "MAPS\\LEV_A2\\LEV_A2");
  // Bases from the .lgd (player 0 at cell (7, 14)), energy from initial_base_energy.
  EXPECT_EQ(gMainBases[0].state, 3);
  EXPECT_EQ(gMainBases[0].cellX, 7);
  EXPECT_EQ(gMainBases[0].cellY, 14);
  EXPECT_EQ(gMainBases[0].energy, kv_formats::kGeneratedBaseEnergy);
  // The booster spot "8,8,s" of the level's .bst lies only in network games; the camera flies from above
  // the local base (1500, 2900) to above the map's centre.
  EXPECT_EQ((Battlefield[0][8][8].flags & CELL_BOOSTER) >> 7, 0u);
  EXPECT_EQ(gCameraFlight.active, 1);
  EXPECT_EQ(gCameraFlight.start.x, 1500.0f);
  EXPECT_EQ(gCameraFlight.start.y, 2900.0f);
  EXPECT_EQ(gCameraFlight.start.z, -1750.0f);
  EXPECT_EQ(gCameraFlight.target.x, 1600.0f);
  resetCameraControl();
  EXPECT_NE(triggerAt(4, 7), nullptr);
  // The rail line: three pieces along row 8, linked west to east, and a ram made on it runs along it.
  ASSERT_EQ(gTaranTrackCount, 3);
  EXPECT_EQ(gTaranTracks[0].end1CellX, 1);
  EXPECT_EQ(gTaranTracks[0].end1CellY, 8);
  EXPECT_EQ(gTaranTracks[2].end2CellX, 12);
  EXPECT_EQ(gTaranTracks[0].next, 1);
  EXPECT_EQ(gTaranTracks[1].prev, 0);
  EXPECT_EQ(gTaranTracks[1].next, 2);
  EXPECT_EQ(gTaranTracks[2].prev, 1);
  Taran* ram = createTaran(3, 8);
  ASSERT_NE(ram, nullptr);
  ram->SetSpeed(0.05f);
  for (int i = 0; i < 40; ++i) ram->UpdatePos();
  EXPECT_EQ(ram->segment, 2);  // from the middle of the first piece over the second onto the third
  EXPECT_FLOAT_EQ(ram->y, 1700.0f);
  // The rail line's linking and the ram's creation are told in the debug log.
  for (const char* line : {"adding line1 ", "Looking for neighbour tarans 1,8 ", "looking for taran object for 3,8\n",
                           "found taran object 0 "})
    EXPECT_TRUE(logHas(line)) << line;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  gMpBoosters = 0;
  EXPECT_EQ(gFatalCount, 0) << log();
}

// The level's first track set-up makes the taran model and its shadow picture, on a map without rails
// too; a later one keeps them.
TEST_F(LevelSets, TheFirstTrackSetUpMakesTheTaranModelOnce) {
  ASSERT_FALSE(taranModelLoaded());
  load("lev_01");
  markObstacles();
  EXPECT_EQ(gTaranTrackCount, 0) << "a map without rails";
  ASSERT_TRUE(taranModelLoaded());
  EXPECT_NE(taranShadowTextureNo, -1);
  const Animat* model = gTaranModel;
  initTaranTracks();
  EXPECT_EQ(gTaranModel, model);
  const std::string text = log();
  size_t count = 0;
  for (size_t at = text.find("Preparing taran texture\n"); at != std::string::npos;
       at = text.find("Preparing taran texture\n", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(gFatalCount, 0) << log();
}
}  // namespace

}  // namespace level_sets_test
