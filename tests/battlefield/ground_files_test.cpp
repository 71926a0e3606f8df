// The tile catalogue and the level's ground files: catalogue lines, .dct names, .bf cells, .flp bits, refusals, saving.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/cosmetic_rand.h"
#include "core/memory.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tests/battlefield/battlefield_fixture.h"
#include "tests/support/fatal_capture.h"
#include "platform/files.h"
#include "tools/formats/level_files.h"
#include "tools/formats/pack_writer.h"

using namespace kv_formats;

namespace {
class GroundFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mountNoPacks();
    gTopTextureSlot = 511;
    savedSize_[0] = map_size_x;
    savedSize_[1] = map_size_y;
    std::memset(GroundMap, 0, sizeof(GroundMap));
    std::memset(TileGrid, 0, sizeof(TileGrid));
    map_size_x = map_size_y = 10;
  }
  void TearDown() override {
    // A test that mounted a pack of its own leaves none behind.
    shutdownPackFiles();
    mountNoPacks();
    gTopTextureSlot = 511;
    gWaterTile = gAcidTile = gIceTile = -1;
    gTileCount = 0;
    // The maps these tests load raise the ground under what later tests draw: flat and empty again.
    std::memset(GroundMap, 0, sizeof(GroundMap));
    std::memset(TileGrid, 0, sizeof(TileGrid));
    map_size_x = savedSize_[0];
    map_size_y = savedSize_[1];
  }
  int32_t savedSize_[2] = {};
  std::string name(int t) const { return std::string(gTileCatalogue[t].name, strnlen(gTileCatalogue[t].name, 8)); }
  FatalCapture fc;
};

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A cell as a fresh start has it: every byte 0 but the liquid tile, which is none (-1), not tile 0.
void expectFreshStartCell(int x, int y) {
  GroundCell expected;
  std::memset(&expected, 0, sizeof(expected));
  expected.liquidTile = -1;
  const GroundCell& g = GroundMap[y][x];
  EXPECT_EQ(g.liquidTile, -1) << x << "," << y;
  EXPECT_EQ(std::memcmp(&g, &expected, sizeof(g)), 0) << x << "," << y;
}
}  // namespace

TEST_F(GroundFiles, CatalogueLinesGiveTilesFramesSlotsAndSpecialTiles) {
  bftest::writeCatalogue(fc.dir(),
                         "grass.3df\n\n*water1.3df, water2.3df\nice.3df\n*acid.3df\nacid_old.3df,rock.3df\nLongTileName.3df",
                         {"grass.3df", "water1.3df", "water2.3df", "ice.3df", "acid.3df", "acid_old.3df", "rock.3df",
                          "LongTileName.3df"});
  loadGroundTextureBank("bkg\\cat.txt");
  EXPECT_EQ(fc.exitCount(), 0) << fc.takeLog();
  ASSERT_EQ(gTileCount, 6);  // the empty line is no tile
  EXPECT_EQ(gFirstTileSlot, 511);
  struct Row {
    const char* name;
    int frames, firstSlot, liquid;
  } rows[] = {{"GRASS", 1, 511, 0}, {"WATER1", 2, 510, 1}, {"ICE", 1, 508, 0},
              {"ACID", 1, 507, 1},  {"ACID_OLD", 2, 506, 0}, {"LONGTILE", 1, 504, 0}};
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(name(t), rows[t].name);
    EXPECT_EQ(gTileCatalogue[t].frameCount, rows[t].frames);
    EXPECT_EQ(gTileCatalogue[t].firstSlot, rows[t].firstSlot);
    EXPECT_EQ(gTileCatalogue[t].liquid, rows[t].liquid);
  }
  EXPECT_EQ(gTopTextureSlot, 503);
  EXPECT_EQ(gWaterTile, 1);
  EXPECT_EQ(gIceTile, 2);
  EXPECT_EQ(gAcidTile, 4);  // the later line with ACID in it wins
  // The last line had no line feed: its name kept every character, so the texture was found.
  EXPECT_EQ(fc.takeLog().find("not found"), std::string::npos);
}

// Blanks before a texture name are skipped; a tab is no blank and stays in the name.
TEST_F(GroundFiles, CatalogueNamesSkipTheirLeadingBlanksOnly) {
  bftest::writeCatalogue(fc.dir(), "  grass.3df,  rock.3df\n\tsand.3df\nice.3df\n*water.3df\n*acid.3df\n",
                         {"grass.3df", "rock.3df", "\tsand.3df", "ice.3df", "water.3df", "acid.3df"});
  loadGroundTextureBank("bkg\\cat.txt");
  EXPECT_EQ(fc.exitCount(), 0) << fc.takeLog();
  ASSERT_EQ(gTileCount, 5);
  EXPECT_EQ(name(0), "GRASS");
  EXPECT_EQ(gTileCatalogue[0].frameCount, 2);
  EXPECT_EQ(name(1), "\tSAND");
}

TEST_F(GroundFiles, CatalogueWithoutARequiredTileIsFatalInOrder) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {{"*water.3df\n*acid.3df\n", "ice.3df - not found\n"},
               {"ice.3df\n*acid.3df\n", "water.3df - not found\n"},
               {"ice.3df\n*water.3df\n", "acid.3df - not found\n"},
               {"grass.3df\n", "ice.3df - not found\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bftest::writeCatalogue(fc.dir(), c.text, {"ice.3df", "water.3df", "acid.3df", "grass.3df"});
    gTopTextureSlot = 511;
    loadGroundTextureBank("bkg\\cat.txt");
    EXPECT_EQ(fc.fatalMessage(), c.message);
  }
}

TEST_F(GroundFiles, MissingCatalogueEndsWithTheFailedOpen) {
  bftest::writeMinimalCatalogue(fc.dir());
  std::filesystem::remove(fc.dir().path() + "/bkg/cat.txt");
  loadGroundTextureBank("bkg\\cat.txt");
  const std::string log = fc.takeLog();
  EXPECT_NE(log.find("Texture path: bkg\\\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("not found"), std::string::npos) << log;
  const size_t closing = log.rfind("closing log file\n");
  ASSERT_NE(closing, std::string::npos) << log;
  EXPECT_EQ(log.substr(closing + 17), "VFS open failed\n");
  EXPECT_EQ(gTileCount, 0);
}

TEST_F(GroundFiles, MissingBumpMappingIsFatal) {
  bftest::writeMinimalCatalogue(fc.dir());
  std::filesystem::remove(fc.dir().path() + "/bkg/bumps/bumps.ini");
  loadGroundTextureBank("bkg\\cat.txt");
  EXPECT_EQ(fc.fatalMessage().rfind("Unable to open INI file: 'bkg\\bumps\\bumps.ini'\n", 0), 0u) << fc.fatalMessage();
}

TEST_F(GroundFiles, MoreThan256TilesIsFatal) {
  std::string text;
  for (int i = 0; i < 257; ++i) text += "ice.3df\n";
  text += "*water.3df\n*acid.3df\n";
  bftest::writeCatalogue(fc.dir(), text, {"ice.3df", "water.3df", "acid.3df"});
  loadGroundTextureBank("bkg\\cat.txt");
  EXPECT_EQ(fc.fatalMessage(), "Too many tiles\n");
  EXPECT_LE(gTileCount, 256);
  EXPECT_GE(gTopTextureSlot, -1);  // never a slot below 0 handed out
}

namespace {
// Catalogue tiles A..E without textures: only the names matter to the .dct reader.
void fakeCatalogue() {
  const char* names[] = {"GRASS1", "DIRT1", "WATER1", "ACID", "LONGNAME"};
  gTileCount = 5;
  for (int t = 0; t < 5; ++t) {
    std::memset(&gTileCatalogue[t], 0, sizeof(TILE_DATA));
    std::memcpy(gTileCatalogue[t].name, names[t], strnlen(names[t], 8));
  }
}
}  // namespace

TEST_F(GroundFiles, LoadMapsDctNamesAndNormalisesCells) {
  fakeCatalogue();
  // .dct line k is what the .bf calls k: here 0 is DIRT1, 1 unknown, 2 GRASS1, 3 a long word.
  fc.dir().write("lv.dct", "DIRT1\nNOSUCH\nGRASS1\nLONGNAMEXYZ\n");
  std::vector<BfCell> cells(3 * 2);
  cells[0] = {0, -1, 1, 2, 0, 3, 4};
  cells[1] = {1, 2, 0, 0, 7, 3, 4};      // unknown name; level 7 loads as 4 with both displacements 7
  cells[2] = {2, 3, 3, 1, 2, 1, 1};      // lowered: displacements become 7
  cells[3] = {300, -5, 0, 0, 0, 0, 0};   // outside 0..255: no tile, no liquid
  cells[4] = {3, 0, 0, 0, 0, 0, 0};
  cells[5] = {-1, 255, 0, 0, 0, 0, 0};   // the table has 256 entries: 255 names nothing here
  fc.dir().write("lv.bf", bytesOf(writeBf(3, 2, cells)));
  fc.dir().write("lv.flp", bytesOf(writeFlp({{1, 0}, {2, 1}, {127, 127}})));
  loadBattlefield("lv");
  EXPECT_EQ(map_size_x, 3);
  EXPECT_EQ(map_size_y, 2);
  const GroundCell& a = GroundMap[0][0];
  EXPECT_EQ(a.groundTile, 1);
  EXPECT_EQ(a.liquidTile, -1);
  EXPECT_EQ(a.groundOrientation, 1);
  EXPECT_EQ(a.liquidOrientation, 2);
  EXPECT_EQ(a.wavePhaseX, 3);
  EXPECT_EQ(a.wavePhaseY, 4);
  EXPECT_EQ(GroundMap[0][1].groundTile, 255);
  EXPECT_EQ(GroundMap[0][1].liquidTile, 0);
  EXPECT_EQ(GroundMap[0][1].level, 4);
  EXPECT_EQ(GroundMap[0][1].wavePhaseX, 7);
  EXPECT_EQ(GroundMap[0][1].wavePhaseY, 7);
  EXPECT_EQ(GroundMap[0][2].groundTile, 0);
  EXPECT_EQ(GroundMap[0][2].liquidTile, 4);  // LONGNAMEXYZ matches LONGNAME by its first 8 letters
  EXPECT_EQ(GroundMap[0][2].wavePhaseX, 7);
  EXPECT_EQ(GroundMap[1][0].groundTile, 255);
  EXPECT_EQ(GroundMap[1][0].liquidTile, -1);
  EXPECT_EQ(GroundMap[1][1].groundTile, 4);
  EXPECT_EQ(GroundMap[1][2].groundTile, 255);
  EXPECT_EQ(GroundMap[1][2].liquidTile, -1);
  EXPECT_EQ(GroundMap[0][1].flipDiagonal, 1);
  EXPECT_EQ(GroundMap[1][2].flipDiagonal, 1);
  EXPECT_EQ(GroundMap[127][127].flipDiagonal, 1);
  EXPECT_EQ(GroundMap[0][0].flipDiagonal, 0);
}

TEST_F(GroundFiles, RefusedOrMissingBfGivesTheEmpty81Map) {
  fakeCatalogue();
  std::vector<uint8_t> truncated = writeBf(4, 4, std::vector<BfCell>(15));
  std::vector<uint8_t> header = writeBf(4, 4, {});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool write;
  } cases[] = {{"missing", {}, false},
               {"short header", {1, 0, 0}, true},
               {"zero size", writeBf(0, 5, {}), true},
               {"negative size", writeBf(-3, 5, {}), true},
               {"larger than the grid", writeBf(127, 2, std::vector<BfCell>(254)), true},
               {"huge size", writeBf(0x40000000, 0x40000000, {}), true},
               {"cells missing", truncated, true},
               {"header only", header, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platRemoveFile("e.bf");
    if (c.write) fc.dir().write("e.bf", bytesOf(c.bytes));
    GroundMap[3][3].groundTile = 9;
    GroundMap[3][3].flipDiagonal = 1;
    // What an earlier, larger level left past the 81 by 81 map, the row and column the edge cells read
    // included.
    const struct {
      int x, y;
    } past[] = {{81, 0}, {0, 81}, {81, 81}, {80, 81}, {100, 100}, {MAX_MAP_SIZE - 1, MAX_MAP_SIZE - 1}};
    for (const auto& p : past) {
      GroundMap[p.y][p.x].groundTile = 9;
      GroundMap[p.y][p.x].level = 3;
      GroundMap[p.y][p.x].flipDiagonal = 1;
    }
    TileGrid[3][3].liquidTile = 0;
    loadBattlefield("e");
    EXPECT_EQ(map_size_x, 81);
    EXPECT_EQ(map_size_y, 81);
    EXPECT_EQ(GroundMap[3][3].groundTile, 0);
    EXPECT_EQ(GroundMap[3][3].flipDiagonal, 0);
    EXPECT_EQ(GroundMap[3][3].liquidTile, -1);
    EXPECT_EQ(TileGrid[3][3].liquidTile, 255);
    // Past the map: the ground of a fresh start, as after a .bf that was read.
    for (const auto& p : past) expectFreshStartCell(p.x, p.y);
  }
  EXPECT_EQ(fc.exitCount(), 0);
  EXPECT_NE(fc.takeLog().find("map size 127 x 2 refused"), std::string::npos);
}

// A flip file of another size gives the flags of its first 2,048 bytes: a trailing byte changes nothing,
// and a short file flips the cells its bytes reach and leaves the rest unflipped.
TEST_F(GroundFiles, FlipFileOfAnotherSizeGivesTheFlagsOfItsFirstBytes) {
  fakeCatalogue();
  fc.dir().write("f.bf", bytesOf(writeBf(2, 2, std::vector<BfCell>(4))));
  const struct {
    int sizeChange;
    int flipOf11, flipOf127;
  } cases[] = {{0, 1, 1}, {1, 1, 1}, {100, 1, 1}, {-1, 1, 0}, {-2031, 1, 0}, {-2032, 0, 0}, {-2048, 0, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> flp = writeFlp({{1, 1}, {127, 127}});
    if (c.sizeChange > 0) flp.insert(flp.end(), static_cast<size_t>(c.sizeChange), 0xFF);
    else flp.erase(flp.end() + c.sizeChange, flp.end());
    fc.dir().write("f.flp", bytesOf(flp));
    GroundMap[1][1].flipDiagonal = static_cast<uint8_t>(1 - c.flipOf11);
    GroundMap[127][127].flipDiagonal = static_cast<uint8_t>(1 - c.flipOf127);
    loadBattlefield("f");
    EXPECT_EQ(GroundMap[1][1].flipDiagonal, c.flipOf11) << c.sizeChange;
    EXPECT_EQ(GroundMap[127][127].flipDiagonal, c.flipOf127) << c.sizeChange;
    EXPECT_EQ(fc.takeLog().find("Flip file:") != std::string::npos, c.sizeChange != 0) << c.sizeChange;
  }
  EXPECT_EQ(fc.exitCount(), 0);
}

TEST_F(GroundFiles, SaveKeepsCutTilesInTheTileGridAndWritesLevelsModuloFive) {
  fakeCatalogue();
  map_size_x = 2;
  map_size_y = 1;
  GroundMap[0][0].groundTile = TILE_CUT_AWAY;
  TileGrid[0][0].tile = 3;
  GroundMap[0][0].liquidTile = -1;
  GroundMap[0][1].groundTile = TILE_NOT_DRAWN;
  TileGrid[0][1].tile = 2;
  GroundMap[0][1].liquidTile = 2;
  GroundMap[0][1].level = 7;  // an ice vertex after the lighting: level + 5
  GroundMap[0][1].flipDiagonal = 1;
  ASSERT_TRUE(saveBattlefield("s"));
  std::vector<BfCell> expected(2);
  expected[0] = {3, -1, 0, 0, 0, 0, 0};
  expected[1] = {2, 2, 0, 0, 2, 0, 0};
  EXPECT_EQ(fc.dir().read("s.bf"), bytesOf(writeBf(2, 1, expected)));
  EXPECT_EQ(fc.dir().read("s.dct"), "GRASS1\nDIRT1\nWATER1\nACID\nLONGNAME\n");
  EXPECT_EQ(fc.dir().read("s.flp"), bytesOf(writeFlp({{1, 0}})));
}

// The flip bits are built in a block of the game allocator, returned after the write; the block is zeroed
// whatever fill pattern the allocator uses.
TEST_F(GroundFiles, SaveBuildsTheFlipFileInAGameAllocatorBlockAndFreesIt) {
  fakeCatalogue();
  GroundMap[0][1].flipDiagonal = 1;
  GroundMap[127][127].flipDiagonal = 1;
  const int32_t savedCurrent = memoryCurrent(), savedPeak = memoryPeak();
  const int savedStress = new_stress;
  for (int stress : {0, 1}) {
    new_stress = stress;
    setMemoryCountersForTests(savedCurrent, savedCurrent);
    ASSERT_TRUE(saveBattlefield("s"));
    EXPECT_GE(memoryPeak() - savedCurrent, FLIP_FILE_SIZE) << stress;
    EXPECT_EQ(memoryCurrent(), savedCurrent) << stress;
    EXPECT_EQ(fc.dir().read("s.flp"), bytesOf(writeFlp({{1, 0}, {127, 127}}))) << stress;
  }
  new_stress = savedStress;
  setMemoryCountersForTests(savedCurrent, savedPeak);
}

TEST_F(GroundFiles, SaveIntoAMissingDirectoryReportsFailure) {
  fakeCatalogue();
  EXPECT_FALSE(saveBattlefield("no_such_dir/sub/level"));
  EXPECT_NE(fc.takeLog().find("Can't write"), std::string::npos);
}

// The editor saves beside the game's data: a ground file that a mounted pack also holds is written to the
// disk, and the log says the game will go on reading the pack's copy.
TEST_F(GroundFiles, SaveNotesTheGroundFilesThatAPackHolds) {
  fakeCatalogue();
  std::vector<uint8_t> pack;
  std::string why;
  ASSERT_TRUE(buildPack({{"s.bf", {1, 2, 3}}}, &pack, &why)) << why;
  fc.dir().write("kvdata.big", std::string(pack.begin(), pack.end()));
  fc.dir().write("kvpak.lst", "kvdata.big\n");
  shutdownPackFiles();
  loadPackList();
  ASSERT_EQ(mountedPackCount(), 1);
  ASSERT_TRUE(saveBattlefield("s"));
  const std::string log = fc.takeLog();
  EXPECT_NE(log.find("a pack holds s.bf"), std::string::npos) << log;
  EXPECT_EQ(log.find("a pack holds s.dct"), std::string::npos) << log;
  EXPECT_EQ(log.find("a pack holds s.flp"), std::string::npos) << log;
  // The disk holds the saved map, not the pack's bytes.
  EXPECT_EQ(fc.dir().read("s.bf"), bytesOf(battlefieldBfBytes()));
}

TEST_F(GroundFiles, ClearEmptiesTheMapInUseOnly) {
  map_size_x = map_size_y = 3;
  GroundMap[2][2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 2, 3, 0, 1, 1};
  GroundMap[3][3].groundTile = 6;
  OilMap[50][50] = 3;
  clearBattlefield();
  const GroundCell& g = GroundMap[2][2];
  EXPECT_EQ(g.wavePhaseX + g.wavePhaseY + g.level + g.groundOrientation + g.groundTile + g.liquidVariant +
                g.liquidOrientation + g.flipDiagonal,
            0);
  EXPECT_EQ(g.liquidTile, -1);
  EXPECT_EQ(g.frost, 4);  // byte 3 is not part of the clear
  EXPECT_EQ(TileGrid[2][2].liquidTile, 255);
  EXPECT_EQ(GroundMap[3][3].groundTile, 6);
  EXPECT_EQ(OilMap[50][50], 0);
}

namespace {
// A .bf file of sx by sy cells, every cell lowered to level 2 on tile 0.
std::vector<uint8_t> loweredBf(int32_t sx, int32_t sy) {
  std::vector<uint8_t> bytes;
  auto le32 = [&bytes](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  le32(sx);
  le32(sy);
  for (int32_t i = 0; i < sx * sy; ++i) {
    const uint8_t cell[9] = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0, 0};
    bytes.insert(bytes.end(), cell, cell + 9);
  }
  return bytes;
}
}  // namespace

// The edge cells look one cell past the map, so what lies there must be the same whatever was loaded
// before: two peers of a network game come to a level from different games.
TEST_F(GroundFiles, CellsPastASmallerMapAreThoseOfAFreshStartAfterALargerOne) {
  int32_t ids[MAX_GROUND_TILES];
  for (int32_t& id : ids) id = 0;
  const std::vector<uint8_t> large = loweredBf(40, 30), small = loweredBf(12, 9);
  ASSERT_TRUE(readBfBytes(large.data(), large.size(), ids));
  ASSERT_EQ(GroundMap[20][30].level, 2);
  ASSERT_TRUE(readBfBytes(small.data(), small.size(), ids));
  EXPECT_EQ(map_size_x, 12);
  EXPECT_EQ(map_size_y, 9);
  const struct { int x, y; } past[] = {{12, 0}, {12, 8}, {0, 9}, {11, 9}, {12, 9}, {39, 29}, {MAX_MAP_SIZE - 1, MAX_MAP_SIZE - 1}};
  for (const auto& p : past) expectFreshStartCell(p.x, p.y);
  EXPECT_EQ(GroundMap[8][11].level, 2);  // the map itself is read as before
  EXPECT_EQ(GroundMap[0][0].level, 2);
}

// The ground lights read the row and column just past the map: they hold no liquid there, so no
// liquid phase is drawn for them and the tile grid records none.
TEST_F(GroundFiles, TheRowAndColumnPastTheMapHoldNoLiquidForTheGroundLights) {
  int32_t ids[MAX_GROUND_TILES];
  for (int32_t& id : ids) id = 0;
  const std::vector<uint8_t> small = loweredBf(12, 9);  // no cell of it has a liquid tile
  ASSERT_TRUE(readBfBytes(small.data(), small.size(), ids));
  const uint32_t cosmetic = cosmeticRandState();
  calcGroundLights();
  EXPECT_EQ(cosmeticRandState(), cosmetic);
  const struct { int x, y; } edge[] = {{12, 0}, {12, 9}, {0, 9}, {5, 9}, {12, 4}};
  for (const auto& e : edge) {
    EXPECT_EQ(TileGrid[e.y][e.x].liquidTile, 255) << e.x << "," << e.y;
    EXPECT_EQ(GroundMap[e.y][e.x].liquidFlag, 0) << e.x << "," << e.y;
  }
  seedCosmeticRand(cosmetic);
  std::memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
  std::memset(LiquidVertexMap, 0, sizeof(LiquidVertexMap));
}
