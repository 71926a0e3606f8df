// The texture banks of the Direct3D-style build on the recording device: a loaded texture waits for its
// bank, the switch empties the device before the bank's textures go up again, each keyed as when it was
// loaded, and a switch to the resident bank does nothing unless the test mode asks.
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/render_d3d/d3d_model_fixture.h"

#include "core/log.h"
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "tests/support/test_robot.h"
#include "tools/formats/texture_3df.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
using Call = PlatDeviceCall;

class D3dTextureBanks : public D3dRecording {
 protected:
  void SetUp() override {
    openDebugLogs();
    D3dRecording::SetUp();
    const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x1234);
    dir_.write("tex/a.3df", std::string(file.begin(), file.end()));
    // Slot 100 only in bank 2 and loaded keyed, 101 only in bank 4, 102 in both and keyed; slot 103
    // is loaded keyed with the fixed switch on.
    load(100, 2, 1, 0);
    load(101, 4, 0, 0);
    load(102, 6, 1, 0);
    load(103, 2, 1, 1);
    gTextureBankMask = 0xFFFFFFFFu;
    dev().calls.clear();
  }
  void TearDown() override {
    texture_bank_test_mode = 0;
    gColorKeyFixed = 0;
    clearTextureBank();
    gSelectedTextureBanks = 0xFFFFFFFFu;
    D3dRecording::TearDown();
    closeDebugLogsForTests();
  }
  void load(int slot, uint32_t banks, int key, int noEffect) {
    gTextureBankMask = banks;
    gColorKeyTexture = key;
    gColorKeyFixed = noEffect;
    loadTexture(slot, "tex/a.3df");
    gColorKeyTexture = gColorKeyFixed = 0;
  }
  int count(const std::string& text) const {
    const std::string l = dir_.read("DEBUG.LOG");
    int n = 0;
    for (size_t p = l.find(text); p != std::string::npos; p = l.find(text, p + 1)) ++n;
    return n;
  }
  uint32_t alphaOf(int slot) { return dev().texels(dxTextureHandles[slot], 0).at(0) >> 24; }
};

// Loading only records a texture in its bank: nothing reaches the device before its bank is switched in,
// and then each texture of the bank goes up once.
TEST_F(D3dTextureBanks, LoadedTexturesStayOffTheDeviceUntilTheirBankIsSwitchedIn) {
  for (int slot : {100, 101, 102, 103}) EXPECT_EQ(dxTextureHandles[slot], 0u) << slot;
  EXPECT_EQ(count("Loading texture into 3d card"), 0);
  switchTextureBank(2);
  const std::string l = dir_.read("DEBUG.LOG");
  EXPECT_LT(l.find("Switching to bank: 2\n"), l.find("Loading texture into 3d card"));
  for (int slot : {100, 102, 103}) {
    EXPECT_EQ(count("Loading texture into 3d card (" + std::to_string(slot) + ","), 1) << slot;
    EXPECT_NE(dxTextureHandles[slot], 0u) << slot;
  }
  EXPECT_EQ(count("Loading texture into 3d card (101,"), 0);
  // With bank 2 on the device, a texture of bank 2 goes up as it is loaded (no switch would bring it);
  // one of bank 4 waits for bank 4.
  load(104, 2, 0, 0);
  load(105, 4, 0, 0);
  gTextureBankMask = 0xFFFFFFFFu;
  EXPECT_NE(dxTextureHandles[104], 0u);
  EXPECT_EQ(dxTextureHandles[105], 0u);
  EXPECT_EQ(count("Loading texture into 3d card (104,"), 1);
  EXPECT_EQ(count("Loading texture into 3d card (105,"), 0);
  switchTextureBank(4);
  EXPECT_NE(dxTextureHandles[105], 0u);
  EXPECT_EQ(dxTextureHandles[104], 0u);
  EXPECT_EQ(count("Loading texture into 3d card (105,"), 1);
}

// A texture a later material lists again joins the bank loading now: with that bank on the device it goes
// up at once, keyed as it was loaded (no switch would bring it); joining a bank not on the device waits.
TEST_F(D3dTextureBanks, ATextureThatJoinsTheBankOnTheDeviceGoesUp) {
  switchTextureBank(2);
  ASSERT_EQ(dxTextureHandles[101], 0u);  // bank 4 only
  ASSERT_NE(dxTextureHandles[103], 0u);
  gTextureBankMask = 8;
  markTextureInBank(101);
  EXPECT_EQ(dxTextureHandles[101], 0u);
  gTextureBankMask = 2;
  markTextureInBank(101);
  EXPECT_NE(dxTextureHandles[101], 0u);
  EXPECT_EQ(count("Loading texture into 3d card (101,"), 1);
  // Already in the bank on the device: not sent again.
  markTextureInBank(103);
  EXPECT_EQ(count("Loading texture into 3d card (103,"), 1);
  gTextureBankMask = 0xFFFFFFFFu;
}

TEST_F(D3dTextureBanks, ASwitchEmptiesTheDeviceThenUploadsTheBankKeyedAsLoaded) {
  // Bank 4 first, so that the device holds textures for the switch to release.
  switchTextureBank(4);
  const uint32_t old[2] = {dxTextureHandles[101], dxTextureHandles[102]};
  for (uint32_t h : old) ASSERT_NE(h, 0u);
  dev().calls.clear();
  switchTextureBank(2);
  EXPECT_EQ(gResidentBank, 2);
  EXPECT_EQ(gSelectedTextureBanks, 2u);
  EXPECT_EQ(count("Switching to bank: 2\n"), 1);
  // The fixture's start-up bank, bank 4, then bank 2.
  EXPECT_EQ(count("Clearing texture memory\n"), 3);
  EXPECT_EQ(count("Loaded texture no: 3\n"), 1);
  EXPECT_EQ(count("topTexture = "), 3);
  // Every old texture is released before the first new one is created.
  size_t lastRelease = 0, firstCreate = dev().calls.size();
  std::vector<uint32_t> released;
  for (size_t i = 0; i < dev().calls.size(); ++i) {
    const Call& c = dev().calls[i];
    if (c.kind == Call::ReleaseTexture) {
      lastRelease = i;
      released.push_back(c.a);
    }
    if (c.kind == Call::CreateTexture && i < firstCreate) firstCreate = i;
  }
  for (uint32_t h : old) EXPECT_NE(std::find(released.begin(), released.end(), h), released.end()) << h;
  EXPECT_LT(lastRelease, firstCreate);
  // Exactly the bank's slots are back; the other bank's slot has no handle.
  EXPECT_EQ(dxTextureHandles[101], 0u);
  ASSERT_NE(dxTextureHandles[100], 0u);
  ASSERT_NE(dxTextureHandles[102], 0u);
  ASSERT_NE(dxTextureHandles[103], 0u);
  // A flat texture loaded keyed is all key colour: alpha 0.
  EXPECT_EQ(alphaOf(100), 0u);
  EXPECT_EQ(alphaOf(102), 0u);
  EXPECT_EQ(alphaOf(103), 0u);
  EXPECT_EQ(gTextureBank[103].colorKey, 1);
  EXPECT_EQ(gTextureBank[103].noEffectKey, 1);
  // The last reloaded texture's switches do not outlive the switch.
  EXPECT_EQ(gColorKeyTexture, 0);
  EXPECT_EQ(gColorKeyFixed, 0);

  // A slot marked into bank 4 that was never loaded counts, but nothing is read for it.
  gTextureBankMask = 4;
  markTextureInBank(300);
  gTextureBankMask = 0xFFFFFFFFu;
  switchTextureBank(4);
  EXPECT_EQ(count("Loaded texture no: 2\n"), 1);
  EXPECT_EQ(count("Loaded texture no: 3\n"), 2);
  EXPECT_EQ(count("Loading texture into 3d card (300,"), 0);
  EXPECT_EQ(dxTextureHandles[300], 0u);
  EXPECT_EQ(dxTextureHandles[100], 0u);
  EXPECT_EQ(dxTextureHandles[103], 0u);
  ASSERT_NE(dxTextureHandles[101], 0u);
  EXPECT_EQ(alphaOf(101), 0xFFu);
  EXPECT_EQ(alphaOf(102), 0u);
}

// A texture whose path fills the record's 64 characters comes back at a switch under its whole name.
TEST_F(D3dTextureBanks, APathOfSixtyFourCharactersIsReloadedWhole) {
  const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x1234);
  const std::string path = "tex/" + std::string(56, 'p') + ".3df";
  ASSERT_EQ(path.size(), 64u);
  dir_.write(path, std::string(file.begin(), file.end()));
  gTextureBankMask = 2;
  loadTexture(104, path.c_str());
  gTextureBankMask = 0xFFFFFFFFu;
  switchTextureBank(4);
  EXPECT_EQ(dxTextureHandles[104], 0u);
  switchTextureBank(2);
  EXPECT_NE(dxTextureHandles[104], 0u) << dir_.read("DEBUG.LOG");
}

TEST_F(D3dTextureBanks, TheResidentBankReloadsOnlyInTestMode) {
  switchTextureBank(2);
  dev().calls.clear();
  switchTextureBank(2);
  EXPECT_TRUE(dev().calls.empty());
  EXPECT_EQ(count("Switching to bank: 2\n"), 1);
  texture_bank_test_mode = 1;
  switchTextureBank(2);
  EXPECT_EQ(count("Switching to bank: 2\n"), 2);
  EXPECT_EQ(count("Loaded texture no: 3\n"), 2);
  // A display opened again holds nothing: the same bank is switched in again.
  texture_bank_test_mode = 0;
  open(PlatDeviceCaps{});
  switchTextureBank(2);
  EXPECT_EQ(count("Switching to bank: 2\n"), 3);
}

// A file with "EFFECT" in its name (any case) loads colour-keyed unless the caller fixed the switch; the
// caller's switch is as it was afterwards, and the bank records the keying for the next reload.
TEST_F(D3dTextureBanks, EffectFilesLoadKeyedUnlessTheSwitchIsFixed) {
  const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x1234);
  dir_.write("effect/b.3df", std::string(file.begin(), file.end()));
  dir_.write("tex/SoftEffects.3df", std::string(file.begin(), file.end()));
  struct Case {
    const char* name;
    int key, noEffect;
    uint32_t alpha;
  } const cases[] = {
      {"effect/b.3df", 0, 0, 0u},        {"tex/SoftEffects.3df", 0, 0, 0u}, {"effect/b.3df", 0, 1, 0xFFu},
      {"tex/a.3df", 0, 0, 0xFFu},        {"tex/a.3df", 1, 0, 0u},
  };
  // Bank 8 on the device: each file goes up as it is loaded.
  switchTextureBank(8);
  for (const Case& c : cases) {
    gTextureBankMask = 8;
    gColorKeyTexture = c.key;
    gColorKeyFixed = c.noEffect;
    loadTexture(110, c.name);
    EXPECT_EQ(gColorKeyTexture, c.key) << c.name;
    EXPECT_EQ(gColorKeyFixed, c.noEffect) << c.name;
    gColorKeyTexture = gColorKeyFixed = 0;
    ASSERT_NE(dxTextureHandles[110], 0u) << c.name;
    EXPECT_EQ(alphaOf(110), c.alpha) << c.name << " key " << c.key << " no-effect " << c.noEffect;
    EXPECT_EQ(gTextureBank[110].colorKey != 0, c.alpha == 0u) << c.name;
    // Reloaded by a bank switch, it comes back as it was loaded.
    texture_bank_test_mode = 1;
    switchTextureBank(8);
    ASSERT_NE(dxTextureHandles[110], 0u) << c.name;
    EXPECT_EQ(alphaOf(110), c.alpha) << c.name << " after the switch";
    texture_bank_test_mode = 0;
  }
}

// A switch counts no texture as current: the slot that was current before sends its new handle at its
// next selection instead of leaving the released one on the device.
TEST_F(D3dTextureBanks, ASwitchForgetsTheCurrentTexture) {
  switchTextureBank(6);
  dxSelectTexture(102);
  ASSERT_EQ(lastTextureNo, 102);
  switchTextureBank(2);
  EXPECT_EQ(lastTextureNo, -1);
  ASSERT_NE(dxTextureHandles[102], 0u);
  dev().calls.clear();
  dxSelectTexture(102);
  ASSERT_FALSE(dev().calls.empty());
  EXPECT_EQ(dev().calls.back().kind, Call::SetRenderState);
  EXPECT_EQ(dev().calls.back().a, uint32_t{PRS_TEXTUREHANDLE});
  EXPECT_EQ(dev().calls.back().b, dxTextureHandles[102]);
}

// The name rule belongs to loading a file: a texture uploaded without loadTexture takes the caller's key
// switch as it stands, whatever its file is called; its bank record keeps the keying it was loaded with,
// so a later switch brings it back as it was loaded.
TEST_F(D3dTextureBanks, AnUploadOutsideTheLoaderFollowsTheCallersSwitchOnly) {
  const std::vector<uint8_t> file = kv_formats::flatTexture565(8, 0x1234);
  dir_.write("effect/b.3df", std::string(file.begin(), file.end()));
  switchTextureBank(8);
  gTextureBankMask = 8;
  gColorKeyTexture = 0;
  gColorKeyFixed = 1;
  loadTexture(111, "effect/b.3df");  // recorded unkeyed: the caller fixed the switch
  gColorKeyFixed = 0;
  const struct {
    int key;
    uint32_t alpha;
  } cases[] = {{0, 0xFFu}, {1, 0u}};
  for (const auto& c : cases) {
    gColorKeyTexture = c.key;
    uploadTexture(111, "effect/b.3df");
    gColorKeyTexture = 0;
    ASSERT_NE(dxTextureHandles[111], 0u);
    EXPECT_EQ(alphaOf(111), c.alpha) << "switch " << c.key;
    EXPECT_EQ(gTextureBank[111].colorKey, 0) << "switch " << c.key;
    EXPECT_EQ(gTextureBank[111].noEffectKey, 1) << "switch " << c.key;
  }
  texture_bank_test_mode = 1;
  switchTextureBank(8);
  texture_bank_test_mode = 0;
  EXPECT_EQ(alphaOf(111), 0xFFu);
}

// The switch empties the device, the parts' shadow textures with the rest: it renders them again into
// the slots they keep, a head's and the alien walker's, and leaves the whole-body turner without one.
class D3dPartShadowBanks : public D3dModel {
 protected:
  void SetUp() override {
    openDebugLogs();
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadWalker());
    testrobot::addCatalogueHead(0, 100, model_);
    testrobot::addCatalogueHead(1, WHOLE_BODY_HEAD_DESC, model_);
    testrobot::addAlienWalkerLegs(model_);
  }
  void TearDown() override {
    // The fixture owns the model.
    testrobot::freeBorrowedCatalogue();
    texture_bank_test_mode = 0;
    clearTextureBank();
    gSelectedTextureBanks = 0xFFFFFFFFu;
    D3dModel::TearDown();
    closeDebugLogsForTests();
  }
};

TEST_F(D3dPartShadowBanks, TheSwitchRendersThePartsShadowsAgainIntoTheirSlots) {
  const int slots[] = {gHeadDefs[0]->shadowTexture, gLegsDefs[0]->shadowTexture};
  std::vector<std::vector<uint32_t>> before;
  for (int slot : slots) {
    ASSERT_GE(slot, 0);
    ASSERT_NE(dxTextureHandles[slot], 0u) << slot;
    before.push_back(dev().texels(dxTextureHandles[slot], 0));
  }
  EXPECT_NE(slots[0], slots[1]);
  EXPECT_EQ(gHeadDefs[1]->shadowTexture, -1);
  for (int bank : {2, 4}) {
    SCOPED_TRACE(bank);
    switchTextureBank(bank);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ((i == 0 ? gHeadDefs[0]->shadowTexture : gLegsDefs[0]->shadowTexture), slots[i]);
      ASSERT_NE(dxTextureHandles[slots[i]], 0u) << slots[i];
      EXPECT_EQ(dev().texels(dxTextureHandles[slots[i]], 0), before[i]) << slots[i];
    }
  }
  EXPECT_EQ(gHeadDefs[1]->shadowTexture, -1);
}

}  // namespace

// Closing the display gives every texture back and logs only its own line, not the clearing's.
TEST_F(D3dTextureBanks, ClosingTheDisplayReleasesTexturesWithoutTheClearingsLines) {
  switchTextureBank(4);
  ASSERT_NE(dxTextureHandles[101], 0u);
  const int clearing = count("Clearing texture memory\n"), releasing = count("Releasing texture: "),
            memory = count("Texture memory: ");
  closeDisplay();
  EXPECT_EQ(dxTextureHandles[101], 0u);
  EXPECT_EQ(count("dxOpen = 1\n"), 1);
  EXPECT_EQ(count("Clearing texture memory\n"), clearing);
  EXPECT_EQ(count("Releasing texture: "), releasing);
  EXPECT_EQ(count("Texture memory: "), memory);
}
