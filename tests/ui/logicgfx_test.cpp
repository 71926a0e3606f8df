// The interface graphics set-up: player colours, the offer tables and the small-map slot.
#include "battlefield/grid.h"
#include "battlefield/grid_types.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "tests/support/mark_scales.h"
#include "tests/support/test_paths.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "ui/overlay_marks.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "engine3d/mesh_stream.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "robots/legs_special.h"
#include "robots/robot_draw.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/player_colours.h"
#include "battlefield/main_bases.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/small_map.h"
#include "ui/view.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

TEST(LogicGfx, ColourTriplesReadMissingNumbersAsZero) {
  const struct {
    const char* text;
    int r, g, b;
  } cases[] = {{"10,200,30", 10, 200, 30}, {"5", 5, 0, 0}, {"", 0, 0, 0}, {"1,2", 1, 2, 0}, {" 7, 8 ,9", 7, 8, 9}};
  for (const auto& c : cases) {
    int rgb[3];
    parseColourTriple(c.text, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.text;
    EXPECT_EQ(rgb[1], c.g) << c.text;
    EXPECT_EQ(rgb[2], c.b) << c.text;
  }
}

TEST(LogicGfx, PlayerColoursGiveTheMapByteAndTheBaseRecordsColour) {
  SavedPlayerColours saved;
  saved.Save();
  analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  setPlayerColours(2, "255,0,0", "10,200,30");
  EXPECT_EQ(gPlayerMapColour[2], 24);
  EXPECT_EQ(gMainBases[2].colour[0], 10.0f);
  EXPECT_EQ(gMainBases[2].colour[1], 200.0f);
  EXPECT_EQ(gMainBases[2].colour[2], 30.0f);
  EXPECT_EQ(gPlayerBoundColour[2], 0xF800);
  EXPECT_EQ(gPlayerFillColour[2], makeScreenPixel(10, 200, 30));
  saved.Restore();
}

// The start-up writes each player's fill colour into its main-base record, where the multiplayer
// statistics read it, and touches nothing else of the record.
TEST(LogicGfx, PlayerColoursReachTheMainBaseRecords) {
  SavedPlayerColours saved;
  saved.Save();
  MainBase before[MAIN_BASE_COUNT];
  std::memcpy(before, gMainBases, sizeof before);
  for (MainBase& b : gMainBases) {
    b.energy = 77;
    for (float& c : b.colour) c = 0.0f;
  }
  const char* fills[4] = {"10,200,30", "255,0,0", "0,0,255", "1,2,3"};
  const float want[4][3] = {{10, 200, 30}, {255, 0, 0}, {0, 0, 255}, {1, 2, 3}};
  for (int p = 0; p < 4; ++p) setPlayerColours(p, "0,0,0", fills[p]);
  setPlayerColours(4, "0,0,0", "9,9,9");  // no such player: nothing written
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gMainBases[p].colour[k], want[p][k]) << p << "," << k;
    EXPECT_EQ(gMainBases[p].energy, 77) << p;
  }
  std::memcpy(gMainBases, before, sizeof before);
  saved.Restore();
}

namespace {
int gBackdropFatals = 0;
void countBackdropFatal(int) { ++gBackdropFatals; }
}  // namespace

// A level backdrop whose binary mesh the reader refuses at its header ends the load with the reason,
// rather than the level going on without its backdrop.
TEST(LogicGfx, ABackdropRefusedAtItsHeaderIsFatal) {
  ScopedTempDir dir;
  openDebugLogs();
  MSHResetForTests();
  setExitFunctionForTests(countBackdropFatal);
  resetQuitStateForTests();
  gBackdropFatals = 0;
  dir.write("lev_kv.txt", "");
  dir.write("lev_kv.msh", std::string("BMSH\x00\x02", 6));
  loadBackground("lev_kv");
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  MSHResetForTests();
  closeDebugLogsForTests();
  EXPECT_EQ(gBackdropFatals, 1);
  const std::string log = dir.read("DEBUG.LOG");
  EXPECT_NE(log.find("Bad mesh file lev_kv.msh: material count 512 outside 0..128"), std::string::npos) << log;
}

namespace {
// The sample data's packs mounted and a headless display open, as the interface's loaders need them.
struct LogicGfxSampleData : ::testing::Test {
  ScopedTempDir dir;
  std::unique_ptr<SampleMarkScales> scales;
  void SetUp() override {
    ASSERT_TRUE(mountBuildDataPack(dir));
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    openDisplay();
    scales = std::make_unique<SampleMarkScales>();
  }
  void TearDown() override {
    scales.reset();
    resetMaterialsForTests();
    resetTextureSlotsForTests();
    closeDisplay();
    platShutdown();
    shutdownPackFiles();
    mountNoPacks();
  }
};
}  // namespace

// The backdrop's meshes come from the game allocator, so its counters (the exit's "memory:" line) see
// them, and go back to it when the backdrop is freed.
TEST_F(LogicGfxSampleData, BackdropMeshesAreGameBlocks) {
  freeBackground();
  loadBackground("lev_01");
  ASSERT_NE(gBackgroundMeshes, nullptr);
  for (MeshObject* m = gBackgroundMeshes; m; m = m->next) {
    uint32_t guard = 0;
    std::memcpy(&guard, reinterpret_cast<const uint8_t*>(m) - sizeof guard, sizeof guard);
    EXPECT_EQ(guard, MEMORY_GUARD);
  }
  const int32_t loaded = memoryCurrent();
  int meshes = 0;
  for (MeshObject* m = gBackgroundMeshes; m; m = m->next) ++meshes;
  freeBackground();
  EXPECT_EQ(gBackgroundMeshes, nullptr);
  EXPECT_GE(loaded - memoryCurrent(), static_cast<int32_t>(meshes * sizeof(MeshObject)));
}

TEST(LogicGfx, OfferTablesDefaultWithoutASectionAndCutLongMasks) {
  ScopedTempDir dir;
  dir.write("none.ini", "[Other]\nx=1\n");
  {
    IniFile ini("none.ini");
    InitHeadsLegs(ini);
  }
  EXPECT_EQ(gSideHeadCount[0], 0);
  EXPECT_EQ(gSideLegs[15], 0);
  EXPECT_STREQ(gBoostersAvailable, "++++++++");
  EXPECT_TRUE(slotOffered(gBoostersAvailable, 7));
  EXPECT_FALSE(slotOffered(gBoostersAvailable, 8));

  dir.write("parts.ini", "[HeadsLegs]\nNumHeadsA=3\nNumLegsB=2\nHeads=+-+\nHeadB7=12\nLegsA0=4\nBoosters=" +
                             std::string(40, '+') + "\n");
  {
    IniFile ini("parts.ini");
    InitHeadsLegs(ini);
  }
  EXPECT_EQ(gSideHeadCount[0], 3);
  EXPECT_EQ(gSideLegsCount[1], 2);
  EXPECT_EQ(gSideHeads[15], 12);
  EXPECT_EQ(gSideLegs[0], 4);
  EXPECT_TRUE(slotOffered(gHeadsAvailable, 0));
  EXPECT_FALSE(slotOffered(gHeadsAvailable, 1));
  EXPECT_FALSE(slotOffered(gHeadsAvailable, 3));
  EXPECT_EQ(std::string(gBoostersAvailable).size(), 31u);
  EXPECT_TRUE(slotOffered(gBoostersAvailable, 8));
}

TEST(LogicGfx, MapTextureSlotComesFromTheTopAndTheGridsGetTheirBorder) {
  const int32_t top = gTopTextureSlot, previousMapTexture = mapTextureNo;
  Battlefield[1][0][0].flags = 5;
  InitMapTexture();
  EXPECT_EQ(mapTextureNo, top);
  EXPECT_EQ(gTopTextureSlot, top - 1);
  EXPECT_EQ(gTextureSlots[mapTextureNo].width, 128u);
  EXPECT_EQ(gTextureSlots[mapTextureNo].aspect, 3);
  EXPECT_EQ(Battlefield[0][0][64].routeValue, 0xFFFF);
  EXPECT_EQ(Battlefield[0][127][127].flags, 0x11u);
  EXPECT_EQ(Battlefield[0][5][5].flags, 0u);
  EXPECT_EQ(Battlefield[1][0][0].flags, 0u);
  // The slot goes back: a later level load would otherwise upload its small map into it.
  gTopTextureSlot = top;
  mapTextureNo = previousMapTexture;
}

// Slot 0 is the last the counter hands out. Past it the small map gets no texture (it is not drawn) and
// nothing is written before the texture table; the route grids are set up all the same.
TEST(LogicGfx, MapTextureTakesSlotZeroLastAndNoSlotPastIt) {
  const int32_t top = gTopTextureSlot, previousMapTexture = mapTextureNo;
  const TextureSlot slotZero = gTextureSlots[0];
  const struct {
    int32_t counter;
    int32_t mapTexture;
    bool refused;
  } cases[] = {{0, 0, false}, {-1, -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    FatalCapture capture;
    gTextureSlots[0].width = 77;
    Battlefield[0][127][127].flags = 0;
    gTopTextureSlot = c.counter;
    InitMapTexture();
    EXPECT_EQ(mapTextureNo, c.mapTexture);
    EXPECT_EQ(gTopTextureSlot, -1);
    EXPECT_EQ(gTextureSlots[0].width, c.refused ? 77u : 128u);
    EXPECT_EQ(Battlefield[0][127][127].flags, 0x11u);
    const std::string log = capture.takeLog();
    EXPECT_EQ(log.find("Map texture: no texture slot left\n") != std::string::npos, c.refused) << log;
    GrVertex quad[4];
    if (c.refused) {
      EXPECT_FALSE(smallMapQuad(quad, 1.0f));
    }
    EXPECT_EQ(capture.exitCount(), 0);
  }
  gTextureSlots[0] = slotZero;
  gTopTextureSlot = top;
  mapTextureNo = previousMapTexture;
}

// Every adjustable of the interface graphics is registered, those that no code reads too, and the sample
// adjust.ini gives each its value: none is missing from the console or from adjust.ini.
TEST(LogicGfx, AllFortySixAdjustablesAreRegisteredAndInTheSampleData) {
  static const char* const kNames[46] = {
      "beserk_color", "map_scale", "map_frame_scale", "map_disp_x", "map_disp_y", "map_disp_scale",
      "anti_aliased_map", "map_frame", "map_color", "on_map_color", "on_map_base_size", "bases_blink", "map_oow",
      "map_alpha", "all_visible", "scanner_volume", "show_reload_counter", "show_coords", "show_findpaths",
      "pointed_timeout", "mine_ind_x", "mine_ind_y", "booster_load_scale", "shop_booster_load_scale", "hide_sliders",
      "slider_fg", "slider_bg", "base_status_left", "base_status_right", "base_status_top", "base_status_increase",
      "base_status_height", "energy_display_speed", "hide_ramkas", "base_status_alpha",
      "base_status_koniczykas_alpha", "draw_koniczynkas", "koniczynka_offset_x", "koniczynkas_rotating",
      "click_mark_timeout", "click_mark_level", "click_mark_scale", "click_mark_start", "click_mark_blend_start",
      "click_mark_blend_speed", "dawn_speed"};
  const std::string sample = readWholeFile(std::string(KV_BUILD_DIR) + "/DATA/adjust.ini");
  ASSERT_FALSE(sample.empty());
  for (const char* name : kNames) {
    EXPECT_NE(findAdjustable(name), nullptr) << name;
    EXPECT_NE(sample.find("\n" + std::string(name) + "="), std::string::npos) << name;
  }
  // One block in this order: the order adjust.ini is written in and gains missing rows in.
  std::vector<const Adjustable*> all;
  for (const Adjustable* a = gAdjustables; a; a = a->next) all.insert(all.begin(), a);  // registration order
  size_t first = all.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(all[i]->name, kNames[0]) == 0) first = i;
  ASSERT_LE(first + 46, all.size());
  for (size_t k = 0; k < 46; ++k) EXPECT_STREQ(all[first + k]->name, kNames[k]) << "place " << k;
}

// The interface's models from the sample data: the cell marker without a material list and with its
// faces' normals kept (its animation named "effect\metal.vue", read as the .msa), and all four booster
// pick-up models.
TEST_F(LogicGfxSampleData, TheMarkerKeepsItsNormalsAndAllFourPickUpsLoad) {
  resetAnimatsForTests();
  gMetalModel = nullptr;
  for (Animat*& m : gBoostPickupModels) m = nullptr;
  loadMarkModels();
  ASSERT_NE(gMetalModel, nullptr);
  ASSERT_NE(gMetalModel->mesh, nullptr);
  int turned = 0;
  for (int j = 0; j < gMetalModel->mesh->faceCount; ++j) {
    const Face& f = gMetalModel->mesh->faces[j];
    turned += f.nx != 0.0f || f.ny != 0.0f || f.nz != 0.0f;
  }
  EXPECT_EQ(turned, gMetalModel->mesh->faceCount) << "every face keeps its normal";
  for (int i = 0; i < 4; ++i) EXPECT_NE(gBoostPickupModels[i], nullptr) << "boost_" << i + 1;
  resetAnimatsForTests();
  gMetalModel = nullptr;
  for (Animat*& m : gBoostPickupModels) m = nullptr;
  for (Animat*& m : gBoosterModels) m = nullptr;
  gCubeModel = nullptr;
}

// The interface models are read by the model loaders, which end the program on a file that is missing;
// a pick-up's scale of 0 (its row missing from adjust.ini) ends it naming the adjustable, before the
// flattened model could.
TEST_F(LogicGfxSampleData, AMissingModelOrAZeroScaleEndsTheProgram) {
  const struct {
    const char* what;
    bool data;
    float pickUpScale;
    const char* message;
  } cases[] = {  // the data let go last
      {"pick-ups at scale 0", true, 0.0f, "adjust.ini: booster_load_scale is 0"},
      {"no data", false, 1.0f, "VFS open failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FatalCapture fatal;
    if (!c.data) {
      shutdownPackFiles();
      mountNoPacks();
    }
    booster_load_scale = c.pickUpScale;
    resetAnimatsForTests();
    gMetalModel = nullptr;
    for (Animat*& m : gBoostPickupModels) m = nullptr;
    loadCellMarkModels();
    EXPECT_GT(fatal.exitCount(), 0);
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
  booster_load_scale = 1.0f;
  resetAnimatsForTests();
  gMetalModel = nullptr;
  for (Animat*& m : gBoostPickupModels) m = nullptr;
}

// [BoosterCosts] Cost0 .. Cost7 of tessel.ini, 40 for a key or a file that is missing; the section is
// selected, so a Cost key of another section is not taken.
TEST(LogicGfx, BoosterCostsComeFromTheirSectionWithFortyForAMissingKey) {
  ScopedTempDir dir;
  dir.write("costs.ini", "[Players]\nCost1=5\n[BoosterCosts]\nCost0=12\nCost3=0\nCost7=250\nCost8=9\n");
  for (int32_t& c : gBoosterCostTable) c = -1;
  {
    IniFile ini("costs.ini");
    ini.SelectSection("Players");
    readBoosterCosts(&ini);
  }
  const int32_t expected[8] = {12, 40, 40, 0, 40, 40, 40, 250};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gBoosterCostTable[i], expected[i]) << "Cost" << i;
  for (int32_t& c : gBoosterCostTable) c = -1;
  readBoosterCosts(nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gBoosterCostTable[i], 40) << "Cost" << i;
}

// The start-up's models in their order: the nine boosters, the cube, the jet flame, the metal marker and
// the four pick-ups, each made after the one before it; the cost table is read with them.
TEST_F(LogicGfxSampleData, TheInterfaceModelsLoadInTheirOrder) {
  resetAnimatsForTests();
  gMetalModel = nullptr;
  gCubeModel = nullptr;
  for (Animat*& m : gBoostPickupModels) m = nullptr;
  for (Animat*& m : gBoosterModels) m = nullptr;
  for (int32_t& c : gBoosterCostTable) c = -1;
  LoadLogicGfx();
  std::vector<const Animat*> order;
  for (const Animat* m : gBoosterModels) order.push_back(m);
  order.push_back(gCubeModel);
  order.push_back(jetflameModel());
  order.push_back(gMetalModel);
  for (const Animat* m : gBoostPickupModels) order.push_back(m);
  for (size_t i = 0; i < order.size(); ++i) ASSERT_NE(order[i], nullptr) << i;
  for (size_t i = 1; i < order.size(); ++i) EXPECT_GT(order[i]->registryIndex, order[i - 1]->registryIndex) << i;
  for (int i = 0; i < 8; ++i) EXPECT_NE(gBoosterCostTable[i], -1) << "Cost" << i;
  EXPECT_NE(gBaseStatusBar.pixels, nullptr);
  resetAnimatsForTests();
  gMetalModel = nullptr;
  gCubeModel = nullptr;
  for (Animat*& m : gBoostPickupModels) m = nullptr;
  for (Animat*& m : gBoosterModels) m = nullptr;
}
