// The Glide-style bank switch and the textures made at run time, on the layer's recording fake: after a
// switch the parts' shadows, the small map and the taran's shadow are placed again, each in its own
// slot, at its own board memory and with its own texels; a part whose slot went with an emptied texture
// table takes a new one and leaves the old slot's new texture alone.
#include "tests/render_glide/vertex_recorder.h"
#include "tests/support/test_robot.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/taran.h"
#include "core/adjust.h"
#include "engine3d/texture_bank.h"
#include "robots/parts.h"
#include "tools/formats/texture_3df.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"

using enginetest::cubeModel;
using enginetest::threePartModel;

namespace {
// One texture made at run time: its slot and the board memory it occupies.
struct Placed {
  std::string name;
  int slot;
  uint32_t address, size;
};

class GlideBankSwitch : public glidecalls::BoardCallTest {
 protected:
  void SetUp() override {
    BoardCallTest::SetUp();
    dev_->recording = true;
    savedMap_ = mapTextureNo;
    savedTaran_ = taranShadowTextureNo;
    Adjustable* taranAdj = findAdjustable("taran_shadow_scale");
    ASSERT_NE(taranAdj, nullptr);
    taranScale_ = static_cast<float*>(taranAdj->variable);
    saved_[0] = shadow_scale, saved_[1] = alien_shadow_scale, saved_[2] = *taranScale_;
    // Shadows that fill part of their square, each shape its own.
    shadow_scale = 0.004f;
    alien_shadow_scale = 0.003f;
    *taranScale_ = 0.0035f;
    setMapSize(32, 32);
    cube_ = load(cubeModel(), 1.0f);
    ASSERT_NE(cube_, nullptr) << log();
    kv_formats::AnimatModelDesc three = threePartModel();
    three_ = load(three, 1.0f);
    ASSERT_NE(three_, nullptr) << log();
    // The taran model, where the game looks for it (the cube again, at another scale of shadow).
    kv_formats::AnimatModelDesc taran = cubeModel();
    taran.base = "effect\\taran";
    writeModel(taran);
    ASSERT_TRUE(loadTaranModel()) << log();
    // Two heads with different shapes, a head that casts no shadow and the alien walker's legs.
    testrobot::addCatalogueHead(0, 100, cube_);
    testrobot::addCatalogueHead(1, 101, three_);
    testrobot::addCatalogueHead(2, WHOLE_BODY_HEAD_DESC, cube_);
    testrobot::addAlienWalkerLegs(three_);
    InitMapTexture();
    // A texture of the level's bank, loaded bottom-up by the switch.
    const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x1234);
    write("tex/a.3df", std::string(file.begin(), file.end()));
    gTextureBankMask = 2;
    loadTexture(5, "tex/a.3df");
    gTextureBankMask = 0xFFFFFFFFu;
  }
  void TearDown() override {
    // The models belong to the registry.
    testrobot::freeBorrowedCatalogue();
    clearTextureBank();
    mapTextureNo = savedMap_;
    taranShadowTextureNo = savedTaran_;
    shadow_scale = saved_[0];
    alien_shadow_scale = saved_[1];
    if (taranScale_) *taranScale_ = saved_[2];
    texture_bank_test_mode = 0;
    BoardCallTest::TearDown();
  }
  std::vector<Placed> placed() const {
    std::vector<Placed> all;
    auto add = [&](const std::string& name, int slot) {
      if (slot < 0) return;
      const PlatGrTexInfo info = glideTexInfo(slot, nullptr);
      all.push_back(Placed{name, slot, gTmuResidency[slot].tmu0Address,
                           dev_->TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info)});
    };
    add("head 0", gHeadDefs[0]->shadowTexture);
    add("head 1", gHeadDefs[1]->shadowTexture);
    add("alien legs", gLegsDefs[0]->shadowTexture);
    add("small map", mapTextureNo);
    add("taran", taranShadowTextureNo);
    return all;
  }
  std::vector<uint8_t> texels(const Placed& p) const {
    const std::vector<uint8_t>& memory = dev_->TmuMemory(0);
    if (p.address + p.size > memory.size()) return {};
    return std::vector<uint8_t>(memory.begin() + p.address, memory.begin() + p.address + p.size);
  }
  Animat* cube_ = nullptr;
  Animat* three_ = nullptr;
  int32_t savedMap_ = -1, savedTaran_ = -1;
  float saved_[3] = {};
  float* taranScale_ = nullptr;
};

TEST_F(GlideBankSwitch, EachRunTimeTextureKeepsItsSlotAndGetsItsOwnMemoryAndTexelsBack) {
  EXPECT_EQ(gHeadDefs[2]->shadowTexture, -1);
  const std::vector<Placed> before = placed();
  ASSERT_EQ(before.size(), 5u);
  std::vector<std::vector<uint8_t>> contents;
  for (const Placed& p : before) contents.push_back(texels(p));
  // The fixture's shapes cast different shadows, and the map starts empty.
  EXPECT_NE(contents[0], contents[1]);
  EXPECT_EQ(contents[3], std::vector<uint8_t>(contents[3].size(), 0));

  for (int bank : {2, 4, 2}) {
    SCOPED_TRACE(bank);
    switchTextureBank(bank);
    const std::vector<Placed> after = placed();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(after[i].name);
      EXPECT_EQ(after[i].slot, before[i].slot);
      ASSERT_GT(after[i].size, 0u);
      EXPECT_EQ(texels(after[i]), contents[i]);
      // No two share board memory, and none lies under the bank's textures loaded from the bottom.
      EXPECT_GE(after[i].address, gTmu0Next);
      for (size_t j = 0; j < i; ++j)
        EXPECT_TRUE(after[i].address + after[i].size <= after[j].address ||
                    after[j].address + after[j].size <= after[i].address)
            << after[j].name;
    }
  }
  // The bank's texture came back in bank 2 and lies below them all.
  EXPECT_TRUE(logHas("Loaded texture no: 1\n")) << log();
}

// The switch places the run-time textures again in a fixed order, the parts' shadows (heads, then legs)
// before the small map and the taran's shadow, whatever order they were first made in (here the taran's
// came first): the board gets their texels in that order.
TEST_F(GlideBankSwitch, RunTimeTexturesReachTheBoardShadowsFirstThenTheMapThenTheTaran) {
  for (int bank : {2, 4}) {
    SCOPED_TRACE(bank);
    dev_->calls.clear();
    switchTextureBank(bank);
    const std::vector<Placed> now = placed();
    std::vector<std::string> order;
    for (const PlatGlideCall& c : dev_->of("grTexDownloadMipMap"))
      for (const Placed& p : now)
        if (c.args[0] == PGR_TMU0 && static_cast<uint32_t>(c.args[1]) == p.address) order.push_back(p.name);
    EXPECT_EQ(order, (std::vector<std::string>{"head 0", "head 1", "alien legs", "small map", "taran"}));
  }
}

// A texture table emptied since the catalogue was read hands the parts' old slots out again (here to a
// ground tile, from the top as the level loader takes them): the switch places the tile, and the part
// casts its shadow into a new slot of its own instead of over the tile.
TEST_F(GlideBankSwitch, APartWhoseSlotWentWithTheTableLeavesTheSlotsNewTextureAlone) {
  const int oldSlot = gHeadDefs[0]->shadowTexture;
  resetTextureSlotsForTests();
  // The slots above the part's went to other textures first.
  gTopTextureSlot = oldSlot;
  const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x4321);
  write("tex/tile.3df", std::string(file.begin(), file.end()));
  gTextureBankMask = 2;
  const int tile = gTopTextureSlot--;
  loadTexture(tile, "tex/tile.3df");
  gTextureBankMask = 0xFFFFFFFFu;
  texture_bank_test_mode = 1;
  switchTextureBank(2);
  const int head = gHeadDefs[0]->shadowTexture;
  EXPECT_GE(head, 0);
  EXPECT_NE(head, tile);
  EXPECT_LT(head, tile) << "taken from the top below the tile";
  EXPECT_EQ(gTextureSlots[head].format, TEXFMT_INTENSITY_8);
  EXPECT_NE(gLegsDefs[0]->shadowTexture, gHeadDefs[0]->shadowTexture);
  EXPECT_NE(gLegsDefs[0]->shadowTexture, tile);
  // The tile's header and texels are its own: a 16-bit texture, not a shadow's 32x32 intensities.
  EXPECT_EQ(gTextureSlots[tile].format, TEXFMT_RGB_565);
  dev_->calls.clear();
  selectTexture(tile);
  int w = 0, h = 0;
  const std::vector<uint32_t> shown = dev_->DecodeSource(0, &w, &h);
  ASSERT_EQ(w, 8);
  ASSERT_FALSE(shown.empty());
  // 0x4321 in RGB565 widened to eight bits a channel.
  const uint32_t r = (0x4321 >> 11) & 31, g = (0x4321 >> 5) & 63, b = 0x4321 & 31;
  const uint32_t expected = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
  for (uint32_t texel : shown) ASSERT_EQ(texel, expected);
}

// Loading only records a texture in its bank: the board gets it when the bank is switched in, once; a
// texture loaded while its bank is on the board goes up at once, one of another bank waits for it.
TEST_F(GlideBankSwitch, ALoadedTextureReachesTheBoardOnlyWithItsBankAndOnce) {
  EXPECT_EQ(logCount("Loading texture into 3d card"), 0);
  // The shadows and the map went to the board; the bank's 16-bit texture did not.
  for (const PlatGlideCall& c : dev_->of("grTexDownloadMipMap")) EXPECT_NE(c.args[3], TEXFMT_RGB_565);
  switchTextureBank(2);
  const std::string l = log();
  EXPECT_LT(l.find("Switching to bank: 2\n"), l.find("Loading texture into 3d card"));
  EXPECT_EQ(logCount("Loading texture into 3d card (5,"), 1);
  const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x0F0F);
  write("tex/b.3df", std::string(file.begin(), file.end()));
  dev_->calls.clear();
  gTextureBankMask = 2;
  loadTexture(6, "tex/b.3df");
  gTextureBankMask = 4;
  loadTexture(7, "tex/b.3df");
  gTextureBankMask = 0xFFFFFFFFu;
  EXPECT_EQ(logCount("Loading texture into 3d card (6,"), 1);
  EXPECT_EQ(logCount("Loading texture into 3d card (7,"), 0);
  EXPECT_EQ(dev_->of("grTexDownloadMipMap").size(), 1u);
  switchTextureBank(4);
  EXPECT_EQ(logCount("Loading texture into 3d card (7,"), 1);
  EXPECT_EQ(logCount("Loading texture into 3d card (6,"), 1);
  EXPECT_EQ(logCount("Loading texture into 3d card (5,"), 1);
}
}  // namespace

namespace {
// The switch counts every slot of the bank, also one a material list marked into it that no texture was
// loaded into (nothing is read for it).
TEST_F(GlideBankSwitch, TheSwitchCountsEverySlotOfTheBank) {
  // The count of the bank as loaded, then with one slot more marked into it.
  auto countOfSwitch = [this] {
    texture_bank_test_mode = 1;
    const int before = logCount("Loaded texture no: ");
    switchTextureBank(2);
    EXPECT_EQ(logCount("Loaded texture no: "), before + 1);
    const std::string l = log();
    const size_t at = l.rfind("Loaded texture no: ");
    return at == std::string::npos ? -1 : std::atoi(l.c_str() + at + 19);
  };
  const int loaded = countOfSwitch();
  ASSERT_GE(loaded, 1);
  gTextureBankMask = 2;
  markTextureInBank(300);
  gTextureBankMask = 0xFFFFFFFFu;
  EXPECT_EQ(countOfSwitch(), loaded + 1) << log();
  EXPECT_EQ(logCount("Loading texture into 3d card (300,"), 0);
}

// After a switch the slot that was current is selected again by the drawing's own test: it came back at
// another place of the board's memory, and the board's texture source must follow it there.
TEST_F(GlideBankSwitch, TheCurrentSlotIsSelectedAgainAtItsNewPlace) {
  const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x0F0F);
  write("tex/b.3df", std::string(file.begin(), file.end()));
  gTextureBankMask = 2 | 4;
  loadTexture(6, "tex/b.3df");
  gTextureBankMask = 0xFFFFFFFFu;
  switchTextureBank(2);
  const uint32_t before = gTmuResidency[6].tmu0Address;
  selectTexture(6);
  switchTextureBank(4);
  const uint32_t after = gTmuResidency[6].tmu0Address;
  ASSERT_NE(after, before) << "slot 5 of bank 2 lay below it";
  dev_->calls.clear();
  // As every drawing path selects.
  if (gCurrentTexture != 6) selectTexture(6);
  const std::vector<PlatGlideCall> sources = dev_->of("grTexSource");
  ASSERT_FALSE(sources.empty()) << "the selection was skipped";
  EXPECT_EQ(static_cast<uint32_t>(sources.front().args.at(1)), after);
}
}  // namespace
