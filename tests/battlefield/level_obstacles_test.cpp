// The generated test level: its files load and save back byte for byte, and marking its obstacles
// (masked, turned, a tunnel, a raised one, water and acid) gives the flags and heights worked out by hand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/main_bases.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/height_grids.h"
#include "battlefield/level_io.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tests/battlefield/catalogue_fixture.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/support/test_paths.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace level_obstacles_test {

using namespace enginetest;

namespace {
const std::string kLevel = std::string(KV_BUILD_DIR) + "/DATA/maps/lev_01/lev_01";
const std::string kGolden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Level : public bftest::GeneratedCatalogueTest {
 protected:
  void SetUp() override {
    GeneratedCatalogueTest::SetUp();
    ASSERT_EQ(gObstacleCatalogueCount, 11);
    // The dumps are of lev_01 read into a cleared grid (reading the level sets the cells past its map
    // to those of a fresh start, which the depths of the last row and column look at).
    std::memset(GroundMap, 0, sizeof(GroundMap));
  }
  void loadAndMark() {
    loadBattlefield(kLevel.c_str());
    calcGroundLights();
    loadObstacles((kLevel + ".map").c_str());
    markObstacles();
  }
  static uint32_t flags(int layer, int x, int y) { return Battlefield[layer][y][x].flags; }
};

// Both layers' flags of the map in use and the two obstacle height grids over it, as text.
std::string flagsDump() {
  std::string out;
  char buf[32];
  for (int layer = 0; layer < 2; ++layer) {
    out += "layer " + std::to_string(layer) + "\n";
    for (int y = 0; y < map_size_y; ++y) {
      for (int x = 0; x < map_size_x; ++x) {
        std::snprintf(buf, sizeof(buf), "%s%08x", x ? " " : "", Battlefield[layer][y][x].flags);
        out += buf;
      }
      out += "\n";
    }
  }
  return out;
}

std::string heightsDump() {
  std::string out;
  char buf[32];
  const HeightGrid* grids[2] = {&gHeightTop, &gHeightBottom};
  for (int g = 0; g < 2; ++g) {
    out += g ? "bottom\n" : "top\n";
    for (int r = 0; r < map_size_y * 4; ++r) {
      for (int c = 0; c < map_size_x * 4; ++c) {
        const float v = (*grids[g])[r * HEIGHT_GRID_SIZE + c];
        std::snprintf(buf, sizeof(buf), "%s%g", c ? " " : "", v == HEIGHT_BOTTOM_NONE ? 0.0 : static_cast<double>(v));
        out += v == HEIGHT_BOTTOM_NONE ? std::string(c ? " -" : "-") : std::string(buf);
      }
      out += "\n";
    }
  }
  return out;
}

// Compares with the golden file; KV_UPDATE_GOLDEN=1 rewrites it (after looking at it), a mismatch
// leaves the actual dump in the build directory.
void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = kGolden + name;
  if (std::getenv("KV_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  const std::string expected = readFile(path);
  if (expected != actual) {
    std::ofstream(std::string(KV_BUILD_DIR) + "/" + name + ".actual", std::ios::binary) << actual;
    ADD_FAILURE() << name << " differs from the golden dump; actual written to the build directory";
  }
}
}  // namespace

TEST_F(Level, GroundFilesAndMapLoadAndSaveBackByteForByte) {
  loadBattlefield(kLevel.c_str());
  EXPECT_EQ(map_size_x, 24);
  EXPECT_EQ(map_size_y, 20);
  const std::vector<uint8_t> bf = battlefieldBfBytes();
  EXPECT_EQ(std::string(bf.begin(), bf.end()), readFile(kLevel + ".bf"));
  const std::vector<uint8_t> flp = battlefieldFlpBytes();
  EXPECT_EQ(std::string(flp.begin(), flp.end()), readFile(kLevel + ".flp"));
  EXPECT_EQ(battlefieldDctText(), readFile(kLevel + ".dct"));
  loadObstacles((kLevel + ".map").c_str());
  EXPECT_EQ(gObstacleCount, 9);
  // Through the savers: files in the temp directory, then compared whole.
  ASSERT_TRUE(saveBattlefield("copy"));
  ASSERT_TRUE(saveObstacles("copy.map"));
  for (const char* ext : {".bf", ".flp", ".dct", ".map"})
    EXPECT_EQ(dir().read(std::string("copy") + ext), readFile(kLevel + ext)) << ext;
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(Level, DefinitionsTakeTheirSizesMasksAndSettings) {
  struct Row {
    const char* name;
    int xs, ys;
    bool cellMask;
    int freeW, freeH;
    const char* freeRows;
  } rows[] = {
      {"wall", 3, 1, false, 3, 1, "111"},  // from its .bbm file: the mesh's would be 4 x 2
      {"rock", 1, 1, true, 1, 1, "1"},     // likewise: the mesh's would be 2 x 2
      {"house", 3, 2, true, 4, 2, "11101110"},  // computed: the far edge of its floor rounds into a fourth column
      {"tunnel", 1, 3, true, 2, 4, "00000000"},
      {"platform", 2, 2, false, 2, 2, "1001"},  // from its .bbm file, not from the mesh
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ObstacleDef* def = findObstacleDef(r.name);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->xsize, r.xs);
    EXPECT_EQ(def->ysize, r.ys);
    EXPECT_EQ(def->cellMask != nullptr, r.cellMask);
    ASSERT_EQ(def->freeAreaWidth, r.freeW);
    ASSERT_EQ(def->freeAreaHeight, r.freeH);
    ASSERT_NE(def->freeArea, nullptr);
    std::string got;
    for (int i = 0; i < r.freeW * r.freeH; ++i) got += static_cast<char>('0' + def->freeArea[i]);
    EXPECT_EQ(got, r.freeRows);
  }
  ObstacleDef* house = findObstacleDef("HOUSE");  // names match in any case
  ASSERT_NE(house, nullptr);
  EXPECT_STREQ(house->element, "KVHOUSE");
  EXPECT_FLOAT_EQ(house->lightMult, 1.2f);
  EXPECT_EQ(house->sound, -1);
  EXPECT_EQ(house->MaskChar(0, 1, 0), 'x');
  EXPECT_EQ(house->MaskChar(1, 1, 0), 'L');
  // The boulder takes its one cell from its footprint box.
  ObstacleDef* boulder = findObstacleDef("boulder");
  ASSERT_NE(boulder, nullptr);
  EXPECT_EQ(boulder->xsize, 1);
  EXPECT_EQ(boulder->ysize, 1);
  EXPECT_FLOAT_EQ(boulder->lightMult, 0.9f);
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(Level, MarkingGivesTheFlagsWorkedOutByHand) {
  loadAndMark();
  ASSERT_EQ(gFatalCount, 0) << log();
  const uint32_t X = CELL_PERMANENT | CELL_BLOCKED, x = X | CELL_DIAGONAL_PASS;
  const uint32_t H = CELL_LOW | CELL_PERMANENT | CELL_TUNNEL | CELL_BLOCKED;
  // The border, on both layers, replaces what was there.
  for (int layer = 0; layer < 2; ++layer) {
    for (auto [cx, cy] : {std::pair{0, 5}, {23, 5}, {5, 0}, {5, 19}, {0, 0}, {23, 19}}) {
      EXPECT_EQ(flags(layer, cx, cy), 0x2800011u) << layer << " " << cx << "," << cy;
      EXPECT_EQ(Battlefield[layer][cy][cx].routeValue, 0xffff);
    }
  }
  struct Cell {
    const char* what;
    int x, y;
    uint32_t layer0, layer1;
    bool exact0;  // false: layer 0 must hold at least these bits (the heights add more)
  } cells[] = {
      // The wall without a mask, 300 up: both layers blocked; covered from 300 up with matter
      // reaching the ground, so the tunnel and low tests mark it too.
      {"wall", 2, 2, X | CELL_TUNNEL | CELL_LOW, X, true},
      {"wall end", 4, 2, X | CELL_TUNNEL | CELL_LOW, X, true},
      {"past the wall", 5, 2, 0, 0, true},
      {"rock", 10, 2, X | CELL_TUNNEL, 0, false},
      {"turned rock", 21, 3, X | CELL_TUNNEL, 0, false},
      // The house turned a quarter: mask row 1 ("x.H") runs down column 12, row 0 down column 13.
      {"house a quarter turned, x", 12, 8, x, CELL_NOT_LOW, false},
      {"house a quarter turned, floor", 12, 9, 0, 0, true},
      {"house a quarter turned, H", 12, 10, H, 0, false},
      {"house a quarter turned, back", 13, 9, X, X, false},
      // The house turned half: row 1 read backwards along row 6, row 0 along row 7.
      {"house half turned, H", 2, 6, H, 0, false},
      {"house half turned, floor", 3, 6, 0, 0, true},
      {"house half turned, x", 4, 6, x, CELL_NOT_LOW, false},
      {"house half turned, back", 3, 7, X, X, false},
      // The tunnel: its mask and its roof (180 up, 150 underneath) both say tunnel, and it is not low.
      {"tunnel", 20, 11, CELL_TUNNEL, X, true},
      {"tunnel end", 20, 12, CELL_TUNNEL, X, true},
      {"beside the tunnel", 21, 11, 0, 0, true},
      // Platforms without masks: low, so the ground layer only; the raised one lies under the ground.
      {"platform", 8, 16, X, 0, true},
      {"platform corner", 9, 17, X, 0, true},
      {"raised platform", 16, 14, X, 0, true},
      {"raised platform end", 17, 15, X, 0, true},
      // Water: depth from the deepest corner vertex; the pond's edge is 2 deep, its middle 4.
      {"pond edge", 3, 11, CELL_WATER_DEPTH2 | CELL_LOWERED, 0, true},
      {"pond far edge", 7, 15, CELL_WATER_DEPTH2 | CELL_LOWERED, 0, true},
      {"pond middle", 5, 13, CELL_WATER_DEPTH4 | CELL_LOWERED, 0, true},
      {"pond near middle", 4, 12, CELL_WATER_DEPTH4 | CELL_LOWERED, 0, true},
      {"beside the pond", 2, 12, 0, 0, true},
      // Acid: on both layers, and not lowered.
      {"acid", 15, 3, CELL_ACID, CELL_ACID, true},
      {"acid far corner", 17, 5, CELL_ACID, CELL_ACID, true},
      {"beside the acid", 18, 4, 0, 0, true},
      {"open ground", 6, 4, 0, 0, true},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.what);
    if (c.exact0) EXPECT_EQ(flags(0, c.x, c.y), c.layer0) << std::hex << flags(0, c.x, c.y);
    else EXPECT_EQ(flags(0, c.x, c.y) & c.layer0, c.layer0) << std::hex << flags(0, c.x, c.y);
    EXPECT_EQ(flags(1, c.x, c.y), c.layer1) << std::hex << flags(1, c.x, c.y);
  }
  // Free areas: the level-0 floors hide their ground tiles; the raised platform does not.
  for (auto [cx, cy] : {std::pair{12, 8}, {13, 10}, {2, 6}, {4, 7}, {8, 16}, {9, 17}, {2, 2}, {4, 2}})
    EXPECT_EQ(GroundMap[cy][cx].groundTile, TILE_NOT_DRAWN) << cx << "," << cy;
  for (auto [cx, cy] : {std::pair{9, 16}, {8, 17}, {12, 11}, {16, 14}, {5, 2}, {6, 4}})
    EXPECT_NE(GroundMap[cy][cx].groundTile, TILE_NOT_DRAWN) << cx << "," << cy;
  // Heights: the wall's top, the tunnel roof's underside, the raised platform below ground level.
  EXPECT_EQ(gHeightTop[10 * HEIGHT_GRID_SIZE + 13], -300.0f);
  EXPECT_EQ(gHeightBottom[44 * HEIGHT_GRID_SIZE + 82], -150.0f);
  EXPECT_EQ(gHeightTop[44 * HEIGHT_GRID_SIZE + 82], -180.0f);
  EXPECT_EQ(gHeightTop[58 * HEIGHT_GRID_SIZE + 66], 0.0f);
  EXPECT_EQ(gHeightBottom[58 * HEIGHT_GRID_SIZE + 66], 75.0f);
  EXPECT_EQ(gCellDepth[13][5], 4);

  expectGolden("lev_01_flags.txt", flagsDump());
  expectGolden("lev_01_heights.txt", heightsDump());
}

TEST_F(Level, ChecksumOfTheMarkedLevel) {
  loadAndMark();
  // The same sums from the golden dump of layer 0: no search has run, so every stamp and saved flag
  // word is 0 and only the border cells carry a route value (0xffff).
  std::istringstream golden(readFile(kGolden + "lev_01_flags.txt"));
  std::string word;
  golden >> word >> word;  // "layer 0"
  uint32_t xorWord = 0, sumWord = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) {
      golden >> word;
      const uint32_t f = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
      const uint32_t route = (x == 0 || y == 0 || x == 23 || y == 19) ? 0xffffu : 0u;
      xorWord ^= route ^ f;
      sumWord += route + f;
    }
  const BattlefieldChecksum sum = battlefieldChecksum();
  EXPECT_EQ(sum.xorWord, xorWord);
  EXPECT_EQ(sum.sumWord, sumWord);
  // Pinned, so a change to the marked level shows even when the dump is rewritten with it.
  EXPECT_EQ(sum.xorWord, 0x09b38001u);
  EXPECT_EQ(sum.sumWord, 0x73bb8859u);  // the gate frame adds two X cells of 0x08800021
}

TEST_F(Level, PastingDisabledStillFillsTheHeightGrids) {
  disable_paste_mask = 1;
  loadAndMark();
  EXPECT_EQ(flags(0, 2, 2) & CELL_BLOCKED, 0u);
  EXPECT_EQ(flags(0, 2, 2) & (CELL_TUNNEL | CELL_LOW), CELL_TUNNEL | CELL_LOW);
  EXPECT_EQ(flags(0, 20, 11), CELL_TUNNEL);
  EXPECT_NE(GroundMap[16][8].groundTile, TILE_NOT_DRAWN);
}

// The obstacles' own normal passes give what the level's shared-vertex pass gives: a vertex merged with
// others adds its faces into the normal they share and takes that normal back, normalised.
TEST_F(Level, TheObstaclesNormalPassesShareTheNormalsOfMergedVertices) {
  loadAndMark();
  preprocessVertices(gObstacleList);
  ASSERT_LT(gCommonVertexCount, gPreprocessedVertexCount) << "the level has no merged vertices";
  std::vector<Obstacle*> holders;
  for (Obstacle* o = gObstacleList; o; o = o->next) {
    Obstacle* h = o->IsAnimated() ? static_cast<AnimatedObstacle*>(o)->companion : o;
    if (h && h->def && h->parts) holders.push_back(h);
  }
  ASSERT_FALSE(holders.empty());
  std::vector<Vector3D> expected;
  for (Obstacle* h : holders)
    for (int k = 0; k < h->def->partCount; ++k)
      for (int i = 0; i < h->parts[k]->vertexCount; ++i) {
        expected.push_back(h->parts[k]->normals[i]);
        h->parts[k]->normals[i] = Vector3D{0, 0, 0, 0};
      }
  for (int k = 0; k < gCommonVertexCount; ++k) gSharedNormals[k] = Vector3D{0, 0, 0, 0};
  for (Obstacle* h : holders) h->AccumulateNormals();
  for (Obstacle* h : holders) h->NormalizeNormals();
  size_t at = 0;
  for (Obstacle* h : holders)
    for (int k = 0; k < h->def->partCount; ++k)
      for (int i = 0; i < h->parts[k]->vertexCount; ++i, ++at) {
        const Vector3D& n = h->parts[k]->normals[i];
        EXPECT_NEAR(n.x, expected[at].x, 3e-3f) << at;
        EXPECT_NEAR(n.y, expected[at].y, 3e-3f) << at;
        EXPECT_NEAR(n.z, expected[at].z, 3e-3f) << at;
      }
}

namespace {
// Stands in the list for a placed obstacle, borrowing its definition and meshes, and notes when the
// shared-vertex pass calls its operations and what the pass had done by then.
class NotingObstacle : public Obstacle {
 public:
  explicit NotingObstacle(Obstacle* original) {
    def = original->def;
    parts = original->parts;
  }
  ~NotingObstacle() override { def = nullptr, parts = nullptr; }
  void ResetCommonVertices() override {
    note("reset", gCommonVertexCount);
    Obstacle::ResetCommonVertices();
  }
  void RegisterCommonVertices() override {
    note("register", gPreprocessedVertexCount);
    Obstacle::RegisterCommonVertices();
  }
  void AccumulateNormals() override {
    note("accumulate", gPreprocessedVertexCount);
    Obstacle::AccumulateNormals();
  }
  void NormalizeNormals() override {
    note("normalize", gPreprocessedVertexCount);
    Obstacle::NormalizeNormals();
  }
  std::vector<std::pair<std::string, int>> calls;

 private:
  void note(const char* what, int count) { calls.emplace_back(what, count); }
};
}  // namespace

// The level's shared-vertex pass runs the obstacles' own operations: every obstacle resets its meshes
// before any vertex is merged, registers them once the merge is done, and sums its normals only after
// every obstacle has registered (so every entry exists); the normals come out of unit length.
TEST_F(Level, TheSharedVertexPassRunsTheObstaclesOwnOperationsInOrder) {
  loadAndMark();
  Obstacle* original = nullptr;
  for (Obstacle* o = gObstacleList; o && !original; o = o->next)
    if (!o->IsAnimated() && o->def && o->parts && o->def->partCount > 0) original = o;
  ASSERT_NE(original, nullptr);
  // A dirty normal and link that the reset must clear.
  original->parts[0]->normals[0] = Vector3D{5, 5, 5, 0};
  original->parts[0]->vertices[0].common = 12345;
  NotingObstacle noting(original);
  // The stand-in takes the original's place at the head of the list, so the pass reaches it first.
  if (original->prev) original->prev->next = original->next;
  if (original->next) original->next->prev = original->prev;
  Obstacle* const savedHead = original == gObstacleList ? original->next : gObstacleList;
  noting.next = savedHead;
  if (savedHead) savedHead->prev = &noting;
  gObstacleList = &noting;
  preprocessVertices(gObstacleList);
  const int total = gPreprocessedVertexCount;
  // Back into the list as it was.
  gObstacleList = savedHead;
  if (savedHead) savedHead->prev = nullptr;
  for (Obstacle* o = gObstacleList; o; o = o->next)
    if (!o->next) {
      o->next = original;
      original->prev = o;
      original->next = nullptr;
      break;
    }
  ASSERT_EQ(noting.calls.size(), 4u);
  EXPECT_EQ(noting.calls[0], std::make_pair(std::string("reset"), 0));
  EXPECT_EQ(noting.calls[1], std::make_pair(std::string("register"), 0));
  EXPECT_EQ(noting.calls[2], std::make_pair(std::string("accumulate"), total));
  EXPECT_EQ(noting.calls[3], std::make_pair(std::string("normalize"), total));
  ASSERT_GT(total, 0);
  EXPECT_NE(original->parts[0]->vertices[0].common, 12345);
  for (int k = 0; k < original->def->partCount; ++k)
    for (int i = 0; i < original->parts[k]->vertexCount; ++i) {
      const Vector3D& n = original->parts[k]->normals[i];
      const float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
      if (len2 > 0.0f) {
        EXPECT_NEAR(len2, 1.0f, 1e-3f) << k << " " << i;
      }
    }
}

// Resetting an obstacle's meshes for the pass clears the links and the normals; clearing its vertex
// links (the editor, when it starts) keeps the normals that the editor relights from.
TEST_F(Level, ResettingAnObstacleClearsItsNormalsClearingItsLinksKeepsThem) {
  loadAndMark();
  preprocessVertices(gObstacleList);
  Obstacle* linked = nullptr;
  for (Obstacle* o = gObstacleList; o && !linked; o = o->next)
    if (!o->IsAnimated() && o->def && o->parts && o->def->partCount > 0)
      for (int i = 0; i < o->parts[0]->vertexCount; ++i)
        if (o->parts[0]->vertices[i].common != 0) linked = o;
  ASSERT_NE(linked, nullptr) << "no obstacle of the level has a merged vertex";
  MeshObject& m = *linked->parts[0];
  std::vector<Vector3D> normals(m.normals, m.normals + m.vertexCount);
  linked->ClearVertexLinks();
  for (int i = 0; i < m.vertexCount; ++i) {
    EXPECT_EQ(m.vertices[i].common, 0) << i;
    EXPECT_EQ(m.normals[i].x, normals[i].x) << i;
    EXPECT_EQ(m.normals[i].z, normals[i].z) << i;
  }
  linked->ResetCommonVertices();
  for (int i = 0; i < m.vertexCount; ++i) {
    EXPECT_EQ(m.vertices[i].common, 0) << i;
    EXPECT_EQ(m.vertices[i].commonIndex, -1) << i;
    EXPECT_EQ(m.normals[i].x, 0.0f) << i;
    EXPECT_EQ(m.normals[i].y, 0.0f) << i;
    EXPECT_EQ(m.normals[i].z, 0.0f) << i;
  }
  // The level's pass gives them back.
  preprocessVertices(gObstacleList);
  for (int i = 0; i < m.vertexCount; ++i) EXPECT_EQ(m.normals[i].x, normals[i].x) << i;
}

// Deleting or moving an obstacle frees its part meshes: no vertex of another obstacle may still take its
// position and colour from them.
TEST_F(Level, DeletedOrMovedObstaclesLeaveNoSeamLinksBehind) {
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved" : "deleted");
    auto holderOf = [](Obstacle* o) -> Obstacle* {
      Obstacle* h = o->IsAnimated() ? static_cast<AnimatedObstacle*>(o)->companion : o;
      return h && h->def && h->parts ? h : nullptr;
    };
    auto owns = [](const Obstacle* h, const Vertex* c) {
      for (int k = 0; k < h->def->partCount; ++k)
        if (c >= h->parts[k]->vertices && c < h->parts[k]->vertices + h->parts[k]->vertexCount) return true;
      return false;
    };
    // A plain obstacle whose vertices stand for vertices of another obstacle, on the first sample level
    // that has one.
    int slot = -1;
    for (const char* name : {"lev_01", "lev_02", "lev_07"}) {
      if (slot >= 0) break;
      const std::string level = std::string(KV_BUILD_DIR) + "/DATA/maps/" + name + "/" + name;
      deleteAllObstacles();
      std::memset(GroundMap, 0, sizeof(GroundMap));
      loadBattlefield(level.c_str());
      calcGroundLights();
      loadObstacles((level + ".map").c_str());
      markObstacles();
      preprocessVertices(gObstacleList);
    for (int s = 0; s < MAX_OBSTACLES && slot < 0; ++s) {
      Obstacle* o = gObstacles[s];
      if (!o || o->IsAnimated() || !holderOf(o)) continue;
      for (Obstacle* other = gObstacleList; other && slot < 0; other = other->next) {
        Obstacle* h = holderOf(other);
        if (!h || h == o) continue;
        for (int k = 0; k < h->def->partCount && slot < 0; ++k)
          for (int i = 0; i < h->parts[k]->vertexCount; ++i)
            if (const Vertex* c = commonVertexOf(h->parts[k]->vertices[i]); c && owns(o, c)) {
              slot = s;
              break;
            }
      }
    }
    }
    ASSERT_GE(slot, 0) << "no obstacle of the level shares a seam with another";
    Obstacle* o = gObstacles[slot];
    if (move) o->Place(slot, o->cellX + 1, o->cellY, o->level, o->rotation, 0);
    else deleteObstacle(slot);
    int links = 0;
    for (Obstacle* other = gObstacleList; other; other = other->next) {
      Obstacle* h = holderOf(other);
      if (!h) continue;
      for (int k = 0; k < h->def->partCount; ++k)
        for (int i = 0; i < h->parts[k]->vertexCount; ++i) {
          const Vertex* c = commonVertexOf(h->parts[k]->vertices[i]);
          if (!c) continue;
          bool live = false;
          for (Obstacle* p = gObstacleList; p && !live; p = p->next)
            if (Obstacle* ph = holderOf(p)) live = owns(ph, c);
          EXPECT_TRUE(live) << "a vertex of slot " << (h->parts[k]->ownerTag) << " links into a freed mesh";
          ++links;
        }
    }
    EXPECT_GT(links, 0) << "the links among the other obstacles go too";
  }
}

}  // namespace level_obstacles_test
