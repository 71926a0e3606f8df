// Obstacle definitions and placed obstacles on small elements written by the test: masks and their
// refusals, footprint counts, .map lines, the paste at the map's edge, the sound cycle.
#include <cstring>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tests/engine3d/engine_fixture.h"
#include "tools/formats/mesh_shapes.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
class Obstacles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mountNoPacks();
    resetTextureSlotsForTests();
    free_area_level = 5.0f;
    obstacle_frame = 0;
    disable_paste_mask = 0;
    tunnel_threshold = -100.0f;
    tunnel_threshold2 = -600.0f;
    deleteAllObstacles();
    removeObstacleDefs();
    std::memset(gObstacleFootprint, 0, sizeof(gObstacleFootprint));
    clearBattlefieldCells();
    std::memset(GroundMap, 0, sizeof(GroundMap));
    for (auto& row : GroundMap)
      for (auto& c : row) c.liquidTile = -1;
    map_size_x = map_size_y = 20;
  }
  void TearDown() override {
    deleteAllObstacles();
    removeObstacleDefs();
    EngineTest::TearDown();
  }
  // An element of one box w x h x height standing at the origin, with a footprint box.
  void element(const std::string& name, float w, float h, float height) {
    MeshBuilder part("part");
    part.box(0, 0, -height, w, h, 0, "metal_plate");
    MeshBuilder foot("footbox");
    foot.box(0, 0, -10, w, h, 0, "metal_plate");
    MeshFileDesc desc;
    desc.sections = {part.section(), foot.section()};
    write("elements/" + name + ".msh", writeTextMesh(desc));
    write("elements/" + name + ".txt", std::string("metal_plate,kvmetal\n"));
  }
  // The catalogue line "name,element,0,0" made into a definition.
  ObstacleDef* define(const std::string& name, const std::string& elem) {
    write("obstcls.dat", name + "," + elem + ",0,0\n");
    loadObstacleCatalogue("obstcls.dat");
    return gObstacleCatalogueCount ? gObstacleCatalogue[gObstacleCatalogueCount - 1] : nullptr;
  }
  static int footprintSum() {
    int n = 0;
    for (auto& row : gObstacleFootprint)
      for (uint8_t c : row) n += c;
    return n;
  }
};
}  // namespace

TEST_F(Obstacles, FootprintBoxGivesTheSizeInWholeCells) {
  const struct {
    float w;
    int cells;
  } cases[] = {{390, 2}, {290, 1}, {600, 3}, {200, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    removeObstacleDefs();
    element("kvt", c.w, 200, 50);
    ObstacleDef* def = define("t", "kvt");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->xsize, c.cells);
    EXPECT_EQ(def->ysize, 1);
  }
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(Obstacles, CellMaskRefusals) {
  element("kvm", 400, 200, 50);
  const struct {
    const char* mask;
    const char* fatal;
  } cases[] = {{"3,1\nXXX\n-\n...\n", "BAD\n"},
               {"2,1\nXX\nXX\n", "No level separator in KVM.m"},
               {"two,one\n", "BAD\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    removeObstacleDefs();
    write("elements/kvm.m", std::string(c.mask));
    gFatalCount = 0;
    rearm();
    define("m", "kvm");
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(c.fatal)) << log();
  }
}

// A catalogue size is checked before the parts are fitted to it: a size past any map is refused as it
// stands, not after a scale so large that the faces lose their normals (whose fatal error would come in
// the middle of the fitting, with the parts already destroyed by the exit path).
TEST_F(Obstacles, CatalogueSizesAreCheckedBeforeThePartsAreScaled) {
  element("kvf", 400, 400, 300);
  const struct {
    const char* line;
    int fatals;
    int xsize;
  } cases[] = {{"f,kvf,05555555555vf,2,2\nh,nos\x7fuc\n", 1, 0},
               {"f,kvf,129,2\n", 1, 0},
               {"f,kvf,2,-7\n", 1, 0},
               {"f,kvf,2,3\n", 0, 2},
               {"f,kvf,128,1\n", 0, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    removeObstacleDefs();
    write("obstcls.dat", std::string(c.line));
    gFatalCount = 0;
    rearm();
    loadObstacleCatalogue("obstcls.dat");
    EXPECT_EQ(gFatalCount, c.fatals);
    EXPECT_FALSE(logHas("calcFaceNormals")) << log();
    if (c.fatals) {
      EXPECT_TRUE(logHas("BUBU")) << log();
    } else {
      ASSERT_EQ(gObstacleCatalogueCount, 1);
      EXPECT_EQ(gObstacleCatalogue[0]->xsize, c.xsize);
    }
  }
}

TEST_F(Obstacles, ShortMaskRowsReadAsNothingMarked) {
  element("kvs", 600, 200, 50);
  write("elements/kvs.m", std::string("3,1\nX\n-\nXXXXXX\n"));
  ObstacleDef* def = define("s", "kvs");
  ASSERT_NE(def, nullptr);
  ASSERT_NE(def->cellMask, nullptr);
  EXPECT_EQ(def->MaskChar(0, 0, 0), 'X');
  EXPECT_EQ(def->MaskChar(0, 0, 1), '.');
  EXPECT_EQ(def->MaskChar(0, 0, 2), '.');
  EXPECT_EQ(def->MaskChar(1, 0, 2), 'X');
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(Obstacles, FootprintCountsFollowCreateMoveAndDelete) {
  element("kvf", 600, 200, 50);
  ObstacleDef* def = define("f", "kvf");
  ASSERT_NE(def, nullptr);
  // 3 x 1 turned half round at column 10: the meshes cover columns 8..10, the anchor rectangle 10..12.
  const int slot = def->CreateObstacle(10, 5, 0, 2, 0);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(footprintSum(), 3);
  EXPECT_EQ(gObstacleFootprint[5][12], 1);
  EXPECT_EQ(gObstacleFootprint[5][8], 0);
  EXPECT_EQ(canPlaceObstacle(def, 12, 5, 0), 0);
  EXPECT_EQ(canPlaceObstacle(def, 7, 5, 0), 1);
  markObstacles();
  for (int x = 8; x <= 10; ++x) EXPECT_EQ(Battlefield[0][5][x].flags & CELL_BLOCKED, CELL_BLOCKED) << x;
  EXPECT_EQ(Battlefield[0][5][11].flags, 0u);
  // A quarter turn: the anchor rectangle stands on end.
  gObstacles[slot]->Place(slot, 3, 3, 0, 1, 0);
  EXPECT_EQ(footprintSum(), 3);
  EXPECT_EQ(gObstacleFootprint[5][3], 1);
  EXPECT_EQ(gObstacleFootprint[5][10], 0);
  deleteObstacle(slot);
  EXPECT_EQ(footprintSum(), 0);
  EXPECT_EQ(gObstacleCount, 0);
  EXPECT_EQ(gObstacleList, nullptr);
  deleteObstacle(slot);
  EXPECT_TRUE(logHas("Attempt to delete non-existing obstacle"));
}

TEST_F(Obstacles, MapLinesOffTheGridAreSkippedAndNamesMatchInAnyCase) {
  element("kvl", 200, 200, 50);
  define("Lamp", "kvl");
  const std::string text =
      "lamp,1,2,3\n"          // no level: 0
      "LAMP,4,5,0,7\n"        // a level outside 0..4: 0
      "lamp,-1,2,0,0\n"       // off the grid
      "lamp,2,128,0,0\n"      // off the grid
      "lamp,2,2,4,0\n"        // no such turn
      "lamp,99999999999,2,0\n"
      "\n"
      "lamp,6,7,1,2,extra\n";
  readObstaclesText(text.data(), text.size());
  EXPECT_EQ(gFatalCount, 0) << log();
  ASSERT_EQ(gObstacleCount, 3);
  EXPECT_EQ(obstaclesMapText(), "Lamp,1,2,3,0\nLamp,4,5,0,0\nLamp,6,7,1,2\n");
  EXPECT_TRUE(logHas("skipped"));
  const std::string unknown = "nosuch,1,1,0,0\n";
  readObstaclesText(unknown.data(), unknown.size());
  EXPECT_TRUE(logHas("Obstacle 'nosuch' not found!"));
}

TEST_F(Obstacles, MapSaveIntoAMissingDirectoryReportsFailure) {
  element("kvl", 200, 200, 50);
  define("lamp", "kvl")->CreateObstacle(1, 1, 0, 0, 0);
  EXPECT_FALSE(saveObstacles("no_such_dir/x.map"));
  EXPECT_TRUE(logHas("Can't open no_such_dir/x.map file"));
  EXPECT_TRUE(saveObstacles("x.map"));
  EXPECT_EQ(dir().read("x.map"), "lamp,1,1,0,0\n");
}

TEST_F(Obstacles, MaskPasteNearTheEdgeIsClippedToTheMap) {
  element("kve", 600, 400, 50);
  write("elements/kve.m", std::string("3,2\nXXX\nXXX\n-\nXXX\nXXX\n"));
  ObstacleDef* def = define("e", "kve");
  ASSERT_NE(def, nullptr);
  // Anchored in the last column and row of a 20 x 20 map: only its first cell lies on the map.
  def->CreateObstacle(19, 19, 0, 0, 0);
  // Turned half round at the first column: the meshes reach two columns off the map.
  def->CreateObstacle(0, 5, 0, 2, 0);
  markObstacles();
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_EQ(Battlefield[0][19][19].flags, 0x2800011u);  // the border replaces the paste there
  EXPECT_EQ(Battlefield[0][20][20].flags, 0u);
  EXPECT_EQ(Battlefield[1][20][19].flags, 0u);
  EXPECT_EQ(Battlefield[0][5][0].flags, 0x2800011u);
  EXPECT_EQ(Battlefield[0][6][0].flags, 0x2800011u);
  // Its meshes start at x -400: round(-350) / 200 truncates to column -1, so the mask's three
  // columns land on -1 (dropped), 0 (the border) and 1.
  EXPECT_EQ(Battlefield[0][5][1].flags, 0x800001u);
  EXPECT_EQ(Battlefield[0][5][2].flags, 0u);
}

TEST_F(Obstacles, WithoutAMaskMeshesOffTheMapBlockNothing) {
  element("kvb", 200, 400, 300);
  ObstacleDef* def = define("b", "kvb");
  def->CreateObstacle(5, 19, 0, 0, 0);
  def->CreateObstacle(8, 8, 0, 0, 0);
  markObstacles();
  EXPECT_TRUE(logHas("BAD MASK PLACEMENT"));
  EXPECT_EQ(Battlefield[0][18][5].flags & CELL_BLOCKED, 0u);
  // The tall one on the map blocks both layers (it reaches 300 up).
  EXPECT_EQ(Battlefield[0][9][8].flags & 0x800001u, 0x800001u);
  EXPECT_EQ(Battlefield[1][9][8].flags, 0x800001u);
}

TEST_F(Obstacles, SwitchesStayOutOfTheHeightGrids) {
  element("kvw", 200, 200, 300);
  for (const char* name : {"switch1", "big_SWITCH", "wall"}) {
    SCOPED_TRACE(name);
    deleteAllObstacles();
    removeObstacleDefs();
    define(name, "kvw")->CreateObstacle(4, 4, 0, 0, 0);
    markObstacles();
    const bool counted = std::strcmp(name, "wall") == 0;
    EXPECT_EQ(gHeightTop[18 * HEIGHT_GRID_SIZE + 18] == -300.0f, counted);
  }
}

TEST_F(Obstacles, SoundCycleStartsAtMultiplesAndAZeroLengthStaysSilent) {
  element("kvn", 200, 200, 50);
  write("obstcls.ini", std::string("[KVN]\nsound=3\nsoundFrameCnt=50\n"));
  ObstacleDef* def = define("n", "kvn");
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->sound, 3);
  Obstacle* o = gObstacles[def->CreateObstacle(1, 1, 0, 0, 0)];
  std::string starts;
  for (int f = 0; f <= 150; ++f) {
    o->frame = f;
    if (o->SoundCycleDue()) starts += std::to_string(f) + " ";
  }
  EXPECT_EQ(starts, "50 100 150 ");
  def->soundFrameCnt = 0;
  o->frame = 1000;
  EXPECT_FALSE(o->SoundCycleDue());
  def->soundFrameCnt = -5;
  EXPECT_FALSE(o->SoundCycleDue());
}
