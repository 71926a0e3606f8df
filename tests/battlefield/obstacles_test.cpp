// Obstacle definitions and placed obstacles on small elements written by the test: masks and their
// refusals, footprint counts, .map lines, the paste at the map's edge, the sound cycle.
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/taran.h"
#include "core/memory.h"
#include "core/vfs.h"
#include "platform/files.h"
#include "engine3d/camera.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "render/ground_view.h"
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
    // Every definition reads its section of obstcls.ini; the file must be there.
    write("obstcls.ini", std::string("[OTHER]\nsound=-1\n"));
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

// A size refusal logs the sizes as the size line gave them: each number read, -1 for one that did not read.
TEST_F(Obstacles, CellMaskRefusals) {
  element("kvm", 400, 200, 50);
  const struct {
    const char* mask;
    const char* fatal;
    const char* logged;
  } cases[] = {{"3,1\nXXX\n-\n...\n", "BAD\n", "(xs=3 xsize=2 ys=1 ysize=1)"},
               {"2,1\nXX\nXX\n", "No level separator in KVM.m", ""},
               {"two,one\n", "BAD\n", "(xs=-1 xsize=2 ys=-1 ysize=1)"},
               {"200000,1\n", "BAD\n", "(xs=200000 xsize=2 ys=1 ysize=1)"},
               {"-7,300000\n", "BAD\n", "(xs=-7 xsize=2 ys=300000 ysize=1)"},
               {"5\n", "BAD\n", "(xs=5 xsize=2 ys=-1 ysize=1)"},
               {"99999999999,1\n", "BAD\n", "(xs=-1 xsize=2 ys=-1 ysize=1)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    removeObstacleDefs();
    write("elements/kvm.m", std::string(c.mask));
    gFatalCount = 0;
    rearm();
    define("m", "kvm");
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(c.fatal)) << log();
    if (*c.logged) {
      EXPECT_TRUE(logHas(std::string("declared and determined sizes are different ") + c.logged)) << log();
    }
  }
}

// "Blended part present" is logged for each part whose first face is blended.
TEST_F(Obstacles, EachBlendedPartIsLogged) {
  MeshBuilder a("parta"), b("partb"), c("partc");
  a.box(0, 0, -50, 200, 200, 0, "metal_plate");
  b.box(0, 0, -60, 200, 200, 0, "metal_plate");
  c.box(0, 0, -70, 200, 200, 0, "metal_plate");
  MeshFileDesc desc;
  desc.sections = {a.section(), b.section(), c.section()};
  write("elements/kvb.msh", writeTextMesh(desc));
  write("elements/kvb.txt", std::string("metal_plate,kvmetal\n"));
  write("obstcls.dat", std::string("b,kvb,1,1\n"));
  loadObstacleCatalogue("obstcls.dat");
  ASSERT_EQ(gObstacleCatalogueCount, 1);
  ObstacleDef* def = gObstacleCatalogue[0];
  ASSERT_EQ(def->partCount, 3);
  auto count = [&]() {
    const std::string text = log();
    size_t n = 0;
    for (size_t at = text.find("Blended part present"); at != std::string::npos;
         at = text.find("Blended part present", at + 1))
      ++n;
    return n;
  };
  const size_t before = count();
  def->parts[0]->faces[0].texture |= 0x4000;
  def->parts[2]->faces[0].texture |= 0x4000;
  def->parts[1]->faces[1].texture |= 0x4000;  // not its first face: drawn opaque
  def->CheckBlended();
  EXPECT_EQ(def->hasBlendedPart, 1);
  EXPECT_EQ(count() - before, 2u) << log();
}

// A computed free-area mask of no columns is refused ("Zla maska") and still logged one line per row: the
// part stands left of the footprint box, so its floor lies at negative x.
TEST_F(Obstacles, AMaskOfNoColumnsLogsItsRowsEmpty) {
  MeshBuilder part("part");
  part.box(0, 0, -50, 200, 200, 0, "metal_plate");
  MeshBuilder foot("footbox");
  foot.box(1000, 0, -10, 1200, 200, 0, "metal_plate");
  MeshFileDesc desc;
  desc.sections = {part.section(), foot.section()};
  write("elements/kvz.msh", writeTextMesh(desc));
  write("elements/kvz.txt", std::string("metal_plate,kvmetal\n"));
  ObstacleDef* def = define("z", "kvz");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->freeArea, nullptr);
  ASSERT_EQ(def->freeAreaWidth, 0);
  ASSERT_GE(def->freeAreaHeight, 1);
  const std::string size = "mask size: 0," + std::to_string(def->freeAreaHeight) + "\n";
  EXPECT_TRUE(logHas("Zla maska: 0," + std::to_string(def->freeAreaHeight))) << log();
  EXPECT_TRUE(logHas(size + std::string(static_cast<size_t>(def->freeAreaHeight), '\n'))) << log();
}

// Fields may be parted by several commas (a hand-written catalogue lines its columns up so): the run is
// one separator, and the element is the second word, not an empty field. A carriage return ends a field.
TEST_F(Obstacles, RunsOfCommasPartOneField) {
  element("kvw", 400, 200, 50);
  // CRLF line ends: the element in the last column (sizes from the footprint box) names no carriage return.
  for (const char* line :
       {"Wall,,kvw,,2,,1\n", "Wall,kvw,2,1\n", "Wall,,,kvw,2,,,1,,\n", "Wall,kvw,2,1\r\n", "Wall,kvw\r\n"}) {
    SCOPED_TRACE(line);
    removeObstacleDefs();
    write("obstcls.dat", std::string(line));
    gFatalCount = 0;
    rearm();
    loadObstacleCatalogue("obstcls.dat");
    EXPECT_EQ(gFatalCount, 0) << log();
    ASSERT_EQ(gObstacleCatalogueCount, 1);
    EXPECT_STREQ(gObstacleCatalogue[0]->name, "Wall");
    EXPECT_STREQ(gObstacleCatalogue[0]->element, "KVW");
    EXPECT_EQ(gObstacleCatalogue[0]->xsize, 2);
    EXPECT_EQ(gObstacleCatalogue[0]->ysize, 1);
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

// The catalogue holds 256 definitions: a 257th line is fatal, as a full table is; 256 lines load.
TEST_F(Obstacles, ACatalogueLongerThanItsTableIsFatal) {
  element("kvt", 200, 200, 50);
  for (const int lines : {256, 257}) {
    SCOPED_TRACE(lines);
    removeObstacleDefs();
    std::string text;
    for (int i = 0; i < lines; ++i) text += "t" + std::to_string(i) + ",kvt,1,1\n";
    write("obstcls.dat", text);
    gFatalCount = 0;
    rearm();
    loadObstacleCatalogue("obstcls.dat");
    EXPECT_EQ(gFatalCount, lines > 256 ? 1 : 0);
    EXPECT_EQ(logHas("MAX_OBSTACLE_DEFS - za malo"), lines > 256) << log();
    if (lines == 256) {
      EXPECT_EQ(gObstacleCatalogueCount, 256);
    }
  }
  removeObstacleDefs();
}

// An element whose binary mesh the reader refuses at its header would give a definition of no parts,
// invisible and blocking nothing: the load ends with the reader's reason instead.
TEST_F(Obstacles, AnElementMeshRefusedAtItsHeaderIsFatal) {
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {{"material count above 128", std::string("BMSH\xc8\x00", 6), "material count 200 outside 0..128"},
               {"a material name past its field", std::string("BMSH\x01\x00\x3c", 7) + std::string(60, 'm'),
                "name of 60 characters does not fit its field of 59"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    removeObstacleDefs();
    write("elements/kvr.msh", c.bytes);
    write("elements/kvr.txt", std::string("metal_plate,kvmetal\n"));
    gFatalCount = 0;
    rearm();
    define("r", "kvr");
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(std::string("Bad obstacle mesh elements\\KVR.msh: ") + c.reason)) << log();
  }
}

// An element whose mesh file is missing ends the program as the mesh stream's first read of an unopened
// file does; the loading line before it names the file.
TEST_F(Obstacles, AnElementWithoutItsMeshFileIsFatal) {
  write("elements/kvn.txt", std::string("metal_plate,kvmetal\n"));
  gFatalCount = 0;
  rearm();
  define("n", "kvn");
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Loading obstacle from file: elements\\KVN.msh\n")) << log();
  EXPECT_TRUE(logHas("VFS open failed\n")) << log();
  EXPECT_FALSE(logHas("Can't open")) << log();
}

// The first track set-up makes the taran model: in the game a missing model ends the program in the
// mesh reader, as any missing model does; the tests that let it pass get a logged line and no model.
TEST_F(Obstacles, AMissingTaranModelIsFatalInTheGame) {
  const bool allowedBefore = missingTaranModelAllowed();
  useTaranModelForTests(nullptr, -1);
  // The material list is read first, so without it that reader ends the program.
  const struct {
    bool allowed, materials;
    int fatals;
    const char* line;
  } cases[] = {{false, false, 1, "Unable to open file 'effect\\taran.txt'\n"},
               {false, true, 1, "VFS open failed\n"},
               {true, true, 0, "Taran model: effect\\taran.msh not found, tarans are not drawn\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.materials) write("effect/taran.txt", std::string("metal_plate,kvmetal\n"));
    allowMissingTaranModelForTests(c.allowed);
    gFatalCount = 0;
    rearm();
    markObstacles();
    EXPECT_EQ(gFatalCount, c.fatals) << log();
    EXPECT_TRUE(logHas(c.line)) << log();
    EXPECT_FALSE(taranModelLoaded());
    EXPECT_EQ(taranShadowTextureNo, -1);
  }
  allowMissingTaranModelForTests(allowedBefore);
  rearm();
}

// A placed obstacle is level data from the game allocator: its record counts in the allocator's
// current bytes while it stands and is given back when it goes.
TEST_F(Obstacles, PlacedObstaclesComeFromTheGameAllocator) {
  MeshBuilder foot("footbox");
  foot.box(0, 0, -10, 200, 200, 0, "metal_plate");
  MeshFileDesc desc;
  desc.sections = {foot.section()};
  write("elements/kvz.msh", writeTextMesh(desc));
  write("elements/kvz.txt", std::string("metal_plate,kvmetal\n"));
  ObstacleDef* def = define("z", "kvz");
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->partCount, 0);  // no part: the record is all the obstacle allocates
  const int32_t before = memoryCurrent();
  const int slot = def->CreateObstacle(3, 3, 0, 0, 0);
  ASSERT_GE(slot, 0);
  EXPECT_GE(memoryCurrent() - before, static_cast<int32_t>(sizeof(Obstacle)));
  deleteObstacle(slot);
  EXPECT_EQ(memoryCurrent(), before);
  EXPECT_EQ(gFatalCount, 0) << log();
}

// Without obstcls.ini no definition is made: the ini reader ends the program.
TEST_F(Obstacles, AMissingSettingsFileIsFatal) {
  element("kvt", 400, 200, 50);
  platRemoveFile("obstcls.ini");
  gFatalCount = 0;
  rearm();
  define("t", "kvt");
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Unable to open INI file: 'obstcls.ini'")) << log();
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

// Rows missing at the end of a mask file mark nothing: not the last row read again, nor the size line
// (whose "1" would cover a free-area cell); the shortfall is logged.
TEST_F(Obstacles, MaskRowsMissingAtTheEndMarkNothing) {
  element("kvr", 600, 400, 50);
  write("elements/kvr.m", std::string("3,2\nXXX\nHHH\n-\nLLL\n"));
  write("elements/kvr.bbm", std::string("3,2\n"));
  ObstacleDef* def = define("r", "kvr");
  ASSERT_NE(def, nullptr);
  ASSERT_NE(def->cellMask, nullptr);
  ASSERT_EQ(def->xsize, 3);
  ASSERT_EQ(def->ysize, 2);
  std::string layers;
  for (int layer = 0; layer < 2; ++layer)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) layers += def->MaskChar(layer, j, i);
  EXPECT_EQ(layers, "XXXHHHLLL...");
  ASSERT_EQ(def->freeAreaWidth, 3);
  ASSERT_EQ(def->freeAreaHeight, 2);
  ASSERT_NE(def->freeArea, nullptr);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(def->freeArea[k], 0) << k;
  EXPECT_TRUE(logHas("Mask elements\\KVR.m: 1 rows missing at the end of the file")) << log();
  EXPECT_TRUE(logHas("Mask elements\\KVR.bbm: 2 rows missing at the end of the file")) << log();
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

// The unlisted choice keeps a new obstacle off the list only until it is moved into place: the move
// lists it at the head whatever the caller chose, after every obstacle made before it.
TEST_F(Obstacles, ANewObstacleEndsAtTheHeadOfTheListListedOrNot) {
  element("kvu", 200, 200, 50);
  ObstacleDef* def = define("u", "kvu");
  ASSERT_NE(def, nullptr);
  for (int unlisted : {0, 1}) {
    const int first = def->CreateObstacle(2, 2, 0, 0, 0);
    const int second = def->CreateObstacle(5, 5, 0, 0, unlisted);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(gObstacleList, gObstacles[second]) << "unlisted " << unlisted;
    EXPECT_EQ(gObstacles[second]->next, gObstacles[first]) << "unlisted " << unlisted;
    EXPECT_EQ(gObstacles[first]->prev, gObstacles[second]) << "unlisted " << unlisted;
    EXPECT_EQ(gObstacles[first]->next, nullptr) << "unlisted " << unlisted;
    deleteObstacle(second);
    deleteObstacle(first);
    EXPECT_EQ(gObstacleList, nullptr);
    EXPECT_EQ(footprintSum(), 0);
  }
  EXPECT_EQ(gFatalCount, 0) << log();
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

// A .map line is cut at commas and line feeds with a run of them one separator, and a line longer than
// 255 characters (its line feed included) goes on as the next line; the same through the file and the text.
TEST_F(Obstacles, MapLinesAreCutAtRunsOfCommasAndLongOnesGoOnAsTheNext) {
  element("kvl", 200, 200, 50);
  define("Lamp", "kvl");
  std::string longLine = "lamp,1,1,0,0";
  longLine += std::string(255 - longLine.size(), ',');
  longLine += "lamp,9,9,2,1\n";
  struct Case {
    const char* what;
    std::string text, placed;
  };
  const Case cases[] = {
      {"a run of commas", "lamp,,5,3,0\nlamp,6,,,7,,1,,2\n", "Lamp,5,3,0,0\nLamp,6,7,1,2\n"},
      {"leading and trailing commas", ",,lamp,4,4,3,,\n", "Lamp,4,4,3,0\n"},
      {"a field is its leading sign and digits", "lamp, 5,+3,\t2,1\nlamp,4x,-0,1, 2\n",
       "Lamp,0,3,0,1\nLamp,4,0,1,0\n"},
      {"a line of 256 characters", longLine, "Lamp,1,1,0,0\nLamp,9,9,2,1\n"},
      {"a line of 255 characters", std::string("lamp,2,2,0,0") + std::string(242, ',') + "\n", "Lamp,2,2,0,0\n"},
  };
  for (const bool fromFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (fromFile ? " (file)" : " (text)"));
      if (fromFile) {
        write("x.map", c.text);
        loadObstacles("x.map");
      } else {
        readObstaclesText(c.text.data(), c.text.size());
      }
      EXPECT_EQ(gFatalCount, 0) << log();
      EXPECT_EQ(obstaclesMapText(), c.placed);
      deleteAllObstacles();
    }
  }
}

// An empty line names no obstacle, and there is none of that name.
TEST_F(Obstacles, EmptyMapLineIsAnUnknownObstacle) {
  element("kvl", 200, 200, 50);
  define("lamp", "kvl");
  const std::string blank = "lamp,1,1,0,0\n\nlamp,8,8,0,0\n";
  readObstaclesText(blank.data(), blank.size());
  EXPECT_EQ(gFatalCount, 1) << log();
  EXPECT_TRUE(logHas("Obstacle '' not found!"));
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

TEST_F(Obstacles, SoundCycleStartsAtMultiplesAndOnlyAZeroLengthStaysSilent) {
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
  // A negative length divides as any other: the quotient rises as the frame falls past a multiple.
  def->soundFrameCnt = -5;
  EXPECT_FALSE(o->SoundCycleDue()) << "frame 1000 after 150: -200 is not above -30";
  o->lastSoundFrame = 1000;
  o->frame = 995;
  EXPECT_TRUE(o->SoundCycleDue()) << "-199 is above -200";
  EXPECT_EQ(o->lastSoundFrame, 995);
}

// Which obstacles the draw passes keep, in a view straight down the columns and in one turned by an
// eighth (its ground area a diamond). The rectangle is the obstacle's visibility rectangle in cells.
TEST_F(Obstacles, VisibilityByTheViewsCornersAndRows) {
  map_size_x = map_size_y = 64;
  const int32_t straight[4][2] = {{10, 5}, {20, 5}, {20, 15}, {10, 15}};
  const int32_t turned[4][2] = {{20, 10}, {30, 20}, {20, 30}, {10, 20}};
  const struct {
    const char* what;
    int x0, y0, x1, y1;
    bool inStraight, inTurned;
  } cases[] = {
      {"inside both", 18, 12, 22, 14, true, true},
      {"far outside", 40, 40, 42, 42, false, false},
      {"beside both on the left", 0, 12, 4, 14, false, false},
      // Spans every visible row of the diamond and holds only its left corner.
      {"left corner only", 8, 5, 12, 35, true, true},
      {"top row on the straight view's last row", 14, 16, 16, 20, true, true},
      {"over the diamond's lower right edge", 26, 24, 30, 30, false, true},
      {"just past the diamond's lower right edge", 29, 25, 33, 30, false, false},
      // Wider than the view and lower and higher than it: no corner, no end of a row in it.
      {"crossing the straight view", 0, 8, 40, 10, true, true},
      {"crossing the diamond top to bottom", 14, 0, 16, 40, true, true},
  };
  for (int turn = 0; turn < 2; ++turn) {
    std::memcpy(VisibleGround.corners, turn ? turned : straight, sizeof straight);
    computeVisibleGround();
    // The rows as the frame's visible-area step leaves them too.
    gFirstVisibleRow = VisibleGround.firstRow;
    gLastVisibleRow = VisibleGround.lastRow;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (turn ? "turned: " : "straight: ") << c.what);
      Obstacle o;
      o.visMinX = c.x0, o.visMinY = c.y0, o.visMaxX = c.x1, o.visMaxY = c.y1;
      EXPECT_EQ(o.IsVisible(), turn ? c.inTurned : c.inStraight);
    }
  }
}

// The picking ray from the eye: the nearest face it meets, judged from above; -1 when it meets none.
TEST_F(Obstacles, HitDistanceIsTheNearestFaceAlongTheRay) {
  element("kvh", 400, 400, 50);  // a box over x 0..400, y 0..400, z -50..0, and its 10-high footprint
  ObstacleDef* def = define("h", "kvh");
  ASSERT_NE(def, nullptr);
  Obstacle* o = gObstacles[def->CreateObstacle(5, 5, 0, 0, 0)];  // now over x and y 1000..1400
  const struct {
    const char* what;
    float eye[3], dir[3];
    float t;
  } cases[] = {
      {"straight down onto the top", {1200, 1200, -1000}, {0, 0, 1}, 950},
      {"down at twice the speed", {1200, 1200, -1000}, {0, 0, 2}, 475},
      {"slanting onto the top", {700, 1200, -1000}, {0.5f, 0, 1}, 950},
      {"down beside the box", {1600, 1200, -1000}, {0, 0, 1}, -1},
      {"up, away from the box", {1200, 1200, -1000}, {0, 0, -1}, -1},
      // Side faces are seen edge-on from above and never hit; the top and bottom run along the ray.
      {"level through its side", {500, 1200, -25}, {1, 0, 0}, -1},
      {"from inside upwards", {1200, 1200, -30}, {0, 0, -1}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(gCamEye, c.eye, sizeof gCamEye);
    EXPECT_NEAR(o->HitDistance(c.dir[0], c.dir[1], c.dir[2]), c.t, 1e-3);
  }
}

// The drift codes of the two still-water elements around their first cell, for every turn; cells off
// the map are left out.
TEST_F(Obstacles, DriftCodesOfTheStillWaterElements) {
  element("kvd", 400, 400, 50);
  struct Band {
    int x0, x1, y0, y1, code;  // relative to the obstacle's first covered cell
  };
  const struct {
    const char* name;
    int rotation;
    std::vector<Band> bands;
  } cases[] = {
      {"19still", 0, {{-2, -1, 0, 1, 2}, {3, 4, 0, 1, 1}}},
      {"19still", 1, {{0, 1, -2, -1, 3}, {0, 1, 3, 4, 4}}},
      {"19still", 2, {{-4, -3, 0, 1, 2}, {1, 2, 0, 1, 1}}},
      {"19still", 3, {{0, 1, -4, -3, 3}, {0, 1, 1, 2, 4}}},
      {"18still", 0, {{0, 1, 0, 1, 5}}},
      {"18still", 1, {{0, 1, 0, 1, 5}}},
      {"18still", 2, {{-1, 0, 0, 1, 5}}},
      {"18still", 3, {{0, 1, -1, 0, 5}}},
      {"17still", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " turned " << c.rotation);
    deleteAllObstacles();
    removeObstacleDefs();
    ObstacleDef* def = define(c.name, "kvd");
    ASSERT_NE(def, nullptr);
    const Obstacle* o = gObstacles[def->CreateObstacle(8, 8, 0, c.rotation, 0)];
    markObstacles();
    uint8_t expected[MAX_MAP_SIZE][MAX_MAP_SIZE] = {};
    for (const Band& b : c.bands)
      for (int y = o->visMinY + b.y0; y <= o->visMinY + b.y1; ++y)
        for (int x = o->visMinX + b.x0; x <= o->visMinX + b.x1; ++x) expected[y][x] = static_cast<uint8_t>(b.code);
    EXPECT_EQ(std::memcmp(expected, gDriftMap, sizeof expected), 0);
  }
  // At the map's corner only the cells on the map are written.
  deleteAllObstacles();
  removeObstacleDefs();
  ObstacleDef* def = define("19still", "kvd");
  ASSERT_NE(def, nullptr);
  def->CreateObstacle(0, 0, 0, 0, 0);
  markObstacles();
  int written = 0;
  for (auto& row : gDriftMap)
    for (uint8_t code : row) written += code != 0;
  EXPECT_EQ(written, 4);
  EXPECT_EQ(gDriftMap[0][3], 1);
  EXPECT_EQ(gDriftMap[1][4], 1);
}

// The level lighting of a 64-cell map: the shadow of a box at the centre falls on the centre of the
// shade map, and the ground there takes the shadow's shade.
TEST_F(Obstacles, ShadowsOfTheLevelsMapDarkenTheGroundUnderThem) {
  map_size_x = map_size_y = 64;
  initBattlefieldGrids();
  element("kvs", 400, 400, 400);
  ObstacleDef* def = define("s", "kvs");
  ASSERT_NE(def, nullptr);
  def->CreateObstacle(31, 31, 0, 0, 0);  // the box spans 6200..6600 each way
  const float sun[3] = {gSunPosition[0], gSunPosition[1], gSunPosition[2]};
  gSunPosition[0] = gSunPosition[1] = 6400.0f;
  gSunPosition[2] = -1e6f;
  const int32_t level = shadow_level;
  shadow_level = 64;
  battlefieldAmbient = 200.0f;
  battle_field_max_light = 255.0f;
  gLevelLightCount = 0;
  computeLevelLighting();
  // x * 128 / (63 * 200): texels 63..67 are in shadow, the corner texels are lit.
  EXPECT_EQ(gShadeMap[65][65], 64);
  EXPECT_EQ(gShadeMap[32][32], 255);
  EXPECT_EQ(gShadeMap[10][10], 255);
  const struct {
    int x, y;
    uint8_t colour;
  } ground[] = {{32, 32, 200 * 64 >> 8}, {5, 5, 200 * 255 >> 8}, {64, 64, 200 * 255 >> 8}};
  for (const auto& g : ground) {
    SCOPED_TRACE(std::to_string(g.x) + "," + std::to_string(g.y));
    EXPECT_EQ(GroundMap[g.y][g.x].lightR, g.colour);
    EXPECT_EQ(GroundMap[g.y][g.x].lightB, g.colour);
  }
  shadow_level = level;
  gSunPosition[0] = sun[0], gSunPosition[1] = sun[1], gSunPosition[2] = sun[2];
}
