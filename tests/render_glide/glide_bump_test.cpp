// Bump maps of the Glide-style build on the layer's recording fake: the plain bump, bump files and
// their sharing by name, the mapping file, the bank switch that places everything again, and the
// build's own settings.
#include "core/ini.h"
#include "core/modes.h"
#include "game/gameplay_mode.h"
#include "platform/input.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/materials.h"
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "logic/texture_sprite.h"
#include "render/glide/glide_internal.h"
#include "render/soft/ground_internal.h"
#include "tests/engine3d/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using kv_formats::Texture3df;

// A square i8 height texture of `size` texels with every level; texel i of the buffer has height(i).
std::vector<uint8_t> heightFile(int size, uint8_t (*height)(size_t)) {
  Texture3df t;
  t.formatWord = "i8";
  t.smallSize = 1;
  t.largeSize = size;
  size_t count = 0;
  for (int s = size; s >= 1; s /= 2) count += static_cast<size_t>(s) * s;
  for (size_t i = 0; i < count; ++i) t.texels.push_back(height(i));
  return kv_formats::write3df(t);
}
uint8_t ramp(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// 64x64 down to 1x1: the plain bump's texel count.
constexpr uint32_t PLAIN_TEXELS = 4096 + 1024 + 256 + 64 + 16 + 4 + 1;

class GlideBumps : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetBumpsForTests();
    open(2);
  }
  void TearDown() override {
    closeDisplay();
    glideUseDevice(nullptr);
    resetBumpsForTests();
    texture_bank_test_mode = 0;
    EngineTest::TearDown();
  }
  void open(int tmus, uint32_t bytes = 4u << 20) {
    if (dev_) {
      closeDisplay();
      glideUseDevice(nullptr);
    }
    dev_ = std::make_unique<PlatGlideDevice>(tmus, bytes);
    dev_->recording = true;
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->calls.clear();
  }
  int downloads() const { return static_cast<int>(dev_->of("grTexDownloadMipMap").size()); }
  int count(const std::string& text) const {
    const std::string l = log();
    int n = 0;
    for (size_t p = l.find(text); p != std::string::npos; p = l.find(text, p + 1)) ++n;
    return n;
  }
  std::unique_ptr<PlatGlideDevice> dev_;
};

uint8_t plainHeight(size_t i) {
  return static_cast<uint8_t>(128 + static_cast<int>(std::nearbyint(127.0f * gCosTable[(16 * i) & 255])));
}

TEST_F(GlideBumps, PlainBumpIsACosineAlongTheBufferInBothUnits) {
  const uint32_t start0 = gTmu0Next, start1 = gTmu1Next;
  createPlainBump();
  EXPECT_EQ(gPlainBumpTmu0Address, start0);
  EXPECT_EQ(gPlainBumpTmu1Address, start1);
  EXPECT_EQ(gTmu0Next, start0 + ((2 * PLAIN_TEXELS + 7) & ~7u));
  EXPECT_EQ(gTmu1Next, start1 + ((PLAIN_TEXELS + 7) & ~7u));
  const std::vector<PlatGlideCall> d = dev_->of("grTexDownloadMipMap");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].args, (std::vector<int64_t>{PGR_TMU0, start0, PGR_MIPMAPLEVELMASK_BOTH, PGR_TEXFMT_ALPHA_INTENSITY_88}));
  EXPECT_EQ(d[1].args, (std::vector<int64_t>{PGR_TMU1, start1, PGR_MIPMAPLEVELMASK_BOTH, PGR_TEXFMT_INTENSITY_8}));
  const std::vector<uint8_t>& m0 = dev_->TmuMemory(0);
  const std::vector<uint8_t>& m1 = dev_->TmuMemory(1);
  // Period 16: the top at 0 and 16, the bottom at 8, the middle at 4 and 12; all levels one pattern.
  struct Case {
    size_t texel;
    uint8_t height;
  };
  const Case cases[] = {{0, 255}, {4, 128}, {8, 1}, {12, 128}, {16, 255}, {4096, 255}, {PLAIN_TEXELS - 1, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texel);
    EXPECT_EQ(plainHeight(c.texel), c.height);
    EXPECT_EQ(m0[start0 + 2 * c.texel], c.height);
    EXPECT_EQ(m0[start0 + 2 * c.texel + 1], 128);
    EXPECT_EQ(m1[start1 + c.texel], c.height);
  }
  for (uint32_t i = 0; i < PLAIN_TEXELS; ++i) {
    ASSERT_GE(m1[start1 + i], 1) << i;
    ASSERT_EQ(m1[start1 + i], plainHeight(i)) << i;
  }
  EXPECT_TRUE(logHas("Creating plain bump\n"));
  // Level blending is off while the levels go down and on again afterwards.
  const std::vector<PlatGlideCall> mm = dev_->of("grTexMipMapMode");
  ASSERT_EQ(mm.size(), 4u);
  EXPECT_EQ(mm[0].args[2], 0);
  EXPECT_EQ(mm[3].args[2], 1);
}

TEST_F(GlideBumps, PlainBumpThatDoesNotFitIsFatalForEachUnit) {
  // Exactly enough for the copy: an allocation ending at the top fails too.
  for (int unit = 0; unit < 2; ++unit) {
    SCOPED_TRACE(unit);
    createPlainBump();
    const uint32_t need = unit == 0 ? 2 * PLAIN_TEXELS : PLAIN_TEXELS;
    if (unit == 0) gTmu0Top = gTmu0Next + need;
    else gTmu1Top = gTmu1Next + need;
    const int before = enginetest::gFatalCount;
    createPlainBump();
    EXPECT_EQ(enginetest::gFatalCount, before + 1);
    EXPECT_TRUE(logHas(unit == 0 ? "Out of 3DFX memory\n" : "Out of 3DFX memory (TMU1)\n")) << log();
    rearm();
    clearTextureMemory();
  }
}

TEST_F(GlideBumps, MissingFileTakesThePlainBump) {
  createPlainBump();
  const int before = downloads();
  loadBump(7, "GRASS.3DF");
  EXPECT_EQ(downloads(), before);
  EXPECT_EQ(gBumpLoaded[7], 1);
  EXPECT_EQ(gBumpTmu0Address[7], gPlainBumpTmu0Address);
  EXPECT_EQ(gBumpTmu1Address[7], gPlainBumpTmu1Address);
  EXPECT_TRUE(logHas("Loading bump from: BKG\\BUMPS\\GRASS.3DF, stat: 0\n")) << log();
}

TEST_F(GlideBumps, FileIsPlacedInBothUnitsAndSharedByName) {
  write("bkg/bumps/rock.i8", heightFile(16, ramp));
  createPlainBump();
  const uint32_t at0 = gTmu0Next, at1 = gTmu1Next;
  loadBump(10, "rock.i8");
  EXPECT_TRUE(logHas("Loading bump from: BKG\\BUMPS\\rock.i8, stat: 1\n")) << log();
  EXPECT_EQ(gBumpTmu0Address[10], at0);
  EXPECT_EQ(gBumpTmu1Address[10], at1);
  const uint32_t texels = 256 + 64 + 16 + 4 + 1;
  for (uint32_t i = 0; i < texels; ++i) {
    ASSERT_EQ(dev_->TmuMemory(1)[at1 + i], ramp(i)) << i;
    ASSERT_EQ(dev_->TmuMemory(0)[at0 + 2 * i], ramp(i)) << i;
    ASSERT_EQ(dev_->TmuMemory(0)[at0 + 2 * i + 1], 0x80) << i;
  }
  const int placed = downloads();
  loadBump(11, "rock.i8");
  EXPECT_EQ(downloads(), placed);
  EXPECT_TRUE(logHas("Bump already present:      rock.i8\n")) << log();
  EXPECT_EQ(gBumpTmu0Address[11], at0);
  EXPECT_EQ(gBumpTmu1Address[11], at1);
  EXPECT_EQ(gBumpLoaded[11], 1);
  // After the table is cleared the first reload downloads again and the next one shares that copy.
  clearTextureMemory();
  createPlainBump();
  clearBumpTable();
  const uint32_t again0 = gTmu0Next;
  for (int s = 0; s < 512; ++s) reloadBump(s);
  EXPECT_EQ(gBumpTmu0Address[10], again0);
  EXPECT_EQ(gBumpTmu0Address[11], again0);
  EXPECT_EQ(count("Loading bump from: BKG\\BUMPS\\rock.i8, stat: 1\n"), 2);
}

// A reload of slots whose 12-character names fill their fields logs each shared name alone, not run on
// into the next slot's name.
TEST_F(GlideBumps, AReloadOfFullLengthNamesReadsNoFurtherThanTheName) {
  createPlainBump();
  for (int slot = 1; slot <= 3; ++slot) loadBump(slot, "ABCDEFGH.3DF");
  clearBumpTable();
  for (int s = 0; s < 512; ++s) reloadBump(s);
  EXPECT_TRUE(logHas("Bump already present: ABCDEFGH.3DF\n")) << log();
  EXPECT_FALSE(logHas("ABCDEFGH.3DFABCDEFGH")) << log();
}

TEST_F(GlideBumps, NamesAreKeptToTwelveCharacters) {
  createPlainBump();
  loadBump(1, "ABCDEFGH.3DF");  // exactly 12: no terminator in the field
  EXPECT_EQ(std::memcmp(gBumpName[1], "ABCDEFGH.3DF", 12), 0);
  loadBump(2, "ABCDEFGH.3DFXYZ");  // cut to the same 12; the log line keeps the name as asked for
  EXPECT_TRUE(logHas("Bump already present: ABCDEFGH.3DFXYZ\n")) << log();
  EXPECT_EQ(std::memcmp(gBumpName[2], "ABCDEFGH.3DF", 12), 0);
  EXPECT_TRUE(logHas("Loading bump from: BKG\\BUMPS\\ABCDEFGH.3DF, stat: 0\n")) << log();
}

TEST_F(GlideBumps, OversizedFileKeepsThePlainBumpAndWritesNothing) {
  write("bkg/bumps/big.i8", heightFile(64, ramp));
  createPlainBump();
  gTmu1Top = gTmu1Next + 100;
  const int before = downloads();
  loadBump(3, "big.i8");
  EXPECT_EQ(downloads(), before);
  EXPECT_EQ(gBumpTmu1Address[3], gPlainBumpTmu1Address);
  EXPECT_TRUE(logHas("Bump for slot 3 does not fit texture memory\n")) << log();
}

// A game forgets the bump maps the board held when it starts and again when it ends: a slot marked loaded
// before the gameplay mode is not shared by name afterwards.
TEST_F(GlideBumps, TheGameplayModeForgetsTheBumpsAtItsStartAndEnd) {
  std::memset(gBumpLoaded, 1, sizeof gBumpLoaded);
  const bool savedMusic = gGameMusicPending;
  const uint8_t savedInGame = gInGame;
  gGameMusicPending = false;
  // Space leaves for the shop at once, before any frame is drawn.
  platClearInput();
  InputMessage space{};
  space.message = MSG_KEYDOWN;
  space.param = KEY_SPACE;
  platPostMessage(space);
  EXPECT_EQ(RunGameplay(), GUI_MODE_SHOP);
  for (int s = 0; s < 512; ++s) ASSERT_EQ(gBumpLoaded[s], 0) << s;
  platClearInput();
  gGameMusicPending = savedMusic;
  gInGame = savedInGame;
  resetDoor();
}

TEST_F(GlideBumps, OneUnitKeepsNoBumps) {
  open(1);
  createPlainBump();
  loadBump(5, "rock.i8");
  clearBumpTable();
  reloadBump(5);
  EXPECT_EQ(downloads(), 0);
  EXPECT_EQ(gBumpName[5][0], 0);
  EXPECT_EQ(gBumpLoaded[5], 0);
}

TEST_F(GlideBumps, TileTexturesFindTheirBumpThroughTheMapping) {
  write("bkg/bumps/bumps.ini", "[bumps]\nsand.3df=dune.i8\n");
  write("bkg/bumps/dune.i8", heightFile(8, ramp));
  write("bkg/bumps/rock.3df", heightFile(8, ramp));
  createPlainBump();
  IniFile bumps("bkg\\bumps\\bumps.ini");
  bumps.SelectSection("bumps");
  char sand[] = "SAND.3DF";
  char rock[] = "ROCK.3DF";
  tileTextureLoaded(20, sand, &bumps);
  tileTextureLoaded(21, rock, &bumps);
  tileTextureLoaded(22, rock, nullptr);
  EXPECT_STREQ(sand, "sand.3df");
  EXPECT_EQ(std::string(gBumpName[20], 7), "dune.i8");
  EXPECT_EQ(std::string(gBumpName[21], 8), "rock.3df");
  EXPECT_TRUE(logHas("-> Loading bump from: BKG\\BUMPS\\dune.i8, stat: 1\n")) << log();
  EXPECT_TRUE(logHas("Loading bump from: BKG\\BUMPS\\rock.3df, stat: 1\n")) << log();
  EXPECT_EQ(count("-> "), 1);
  EXPECT_EQ(gBumpTmu0Address[22], gBumpTmu0Address[21]);
  EXPECT_NE(gBumpTmu0Address[20], gPlainBumpTmu0Address);
}

TEST_F(GlideBumps, BankSwitchReloadsTheBankThenTheBumps) {
  write("tex/a.3df", kv_formats::flatTexture565(8, 0x1234));
  write("tex/b.3df", kv_formats::flatTexture565(8, 0x4321));
  gTextureBankMask = 2;
  loadTexture(100, "tex/a.3df");
  gTextureBankMask = 4;
  loadTexture(101, "tex/b.3df");
  gTextureBankMask = 0xFFFFFFFFu;
  loadBump(100, "none.i8");
  dev_->calls.clear();
  switchTextureBank(2);
  EXPECT_TRUE(logHas("Switching to bank: 2\n"));
  EXPECT_TRUE(logHas("Loaded texture no: 1\n")) << log();
  EXPECT_TRUE(logHas("topTexture = "));
  // The bank's texture first (two units: odd and even levels), then the plain bump, then the bumps.
  const std::vector<PlatGlideCall> d = dev_->of("grTexDownloadMipMap");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].args[3], TEXFMT_RGB_565);
  EXPECT_EQ(d[2].args[3], PGR_TEXFMT_ALPHA_INTENSITY_88);
  EXPECT_EQ(gBumpLoaded[100], 1);
  EXPECT_EQ(gBumpTmu0Address[100], gPlainBumpTmu0Address);
  // The same bank again: nothing, unless the test mode asks for every switch.
  switchTextureBank(2);
  EXPECT_EQ(count("Switching to bank: 2\n"), 1);
  texture_bank_test_mode = 1;
  switchTextureBank(2);
  EXPECT_EQ(count("Switching to bank: 2\n"), 2);
  switchTextureBank(4);
  EXPECT_EQ(gResidentBank, 4);
  EXPECT_EQ(count("Loaded texture no: 1\n"), 3);
}

TEST(GlideSettings, BumpKeysAreReadAndWrittenAfterFiltering) {
  ScopedTempDir dir;
  // A file of the launcher's with no settings of ours: every key is new and written in the game's order.
  dir.write("korvane.ini", "[config]\n");
  resetStartupStateForTests();
  gDisableBump = gDisableTrilinear = 7;
  loadConfig();
  gMipmapping = 0;
  EXPECT_EQ(gDisableBump, 0);
  EXPECT_EQ(gDisableTrilinear, 0);
  EXPECT_EQ(bumpOptionValue(), 1);
  setBumpOption(0);  // the options menu's box turned off
  EXPECT_EQ(gDisableBump, 1);
  EXPECT_EQ(bumpOptionValue(), 0);
  saveConfig();
  const std::string text = dir.read("korvane.ini");
  const size_t filtering = text.find("Filtering=1"), bump = text.find("DisableBump=1"),
               trilinear = text.find("DisableTrilinearFiltering=0"), mip = text.find("Mipmapping=0");
  ASSERT_NE(bump, std::string::npos) << text;
  ASSERT_NE(trilinear, std::string::npos) << text;
  EXPECT_LT(filtering, bump);
  EXPECT_LT(bump, trilinear);
  EXPECT_LT(trilinear, mip);
  dir.write("korvane.ini", "[config]\nDisableBump=1\nDisableTrilinearFiltering=1\n");
  loadConfig();
  EXPECT_EQ(gDisableBump, 1);
  EXPECT_EQ(gDisableTrilinear, 1);
  setBumpOption(1);
  EXPECT_EQ(gDisableBump, 0);
  resetStartupStateForTests();
  EXPECT_EQ(gDisableBump, 0);
}
// The build's keys are read where its settings table puts them, between Mipmapping and Shadows: the
// refusal lines of a file with every one of them out of range come in that order.
class GlideSettingsLog : public enginetest::EngineTest {};
TEST_F(GlideSettingsLog, TheBumpKeysAreReadBetweenMipmappingAndShadows) {
  const char* keys[] = {"Filtering", "Mipmapping", "DisableBump", "DisableTrilinearFiltering", "Shadows",
                        "LowQuality"};
  std::string ini = "[config]\n";
  // Written in another order than they are read.
  for (int i = 5; i >= 0; --i) ini += std::string(keys[i]) + "=99999999999\n";
  write("korvane.ini", ini);
  resetStartupStateForTests();
  loadConfig();
  const std::string l = log();
  size_t last = 0;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const size_t at = l.find(std::string(": ") + key + " = 99999999999 is out of range");
    ASSERT_NE(at, std::string::npos) << l;
    EXPECT_GT(at, last);
    last = at;
  }
  EXPECT_EQ(gDisableBump, 0);
  EXPECT_EQ(gDisableTrilinear, 0);
  resetStartupStateForTests();
}

// A refused stored value gives the default and keeps its line as it stands while the default is in use,
// as the shared settings do; a value chosen in the game replaces it.
TEST(GlideSettings, ARefusedBumpValueKeepsItsLineUntilAValueIsChosen) {
  ScopedTempDir dir;
  const std::string stored =
      "[config]\nFiltering=1\nDisableBump=99999999999\nDisableTrilinearFiltering=4294967296\nMipmapping=1\n";
  dir.write("korvane.ini", stored);
  resetStartupStateForTests();
  loadConfig();
  EXPECT_EQ(gDisableBump, 0);
  EXPECT_EQ(gDisableTrilinear, 0);
  saveConfig();
  std::string text = dir.read("korvane.ini");
  EXPECT_NE(text.find("DisableBump=99999999999\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DisableTrilinearFiltering=4294967296\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("DisableBump=0"), std::string::npos) << text;
  setBumpOption(0);  // the options menu's box turned off: a value of the player's own
  gDisableTrilinear = 1;
  saveConfig();
  text = dir.read("korvane.ini");
  EXPECT_NE(text.find("DisableBump=1"), std::string::npos) << text;
  EXPECT_NE(text.find("DisableTrilinearFiltering=1"), std::string::npos) << text;
  EXPECT_EQ(text.find("99999999999"), std::string::npos) << text;
  // Only the trilinear line refused, with no bump line at all: the bump key is new and comes after
  // Filtering, the trilinear line stays.
  dir.write("korvane.ini", "[config]\nFiltering=1\nDisableTrilinearFiltering=-5000000000\n");
  loadConfig();
  setBumpOption(0);
  saveConfig();
  text = dir.read("korvane.ini");
  EXPECT_NE(text.find("DisableTrilinearFiltering=-5000000000\n"), std::string::npos) << text;
  EXPECT_LT(text.find("Filtering=1"), text.find("DisableBump=1")) << text;
  resetStartupStateForTests();
}
}  // namespace

namespace {
// The emboss's tile pass selects the tile's first texture slot; an animated tile's first id is its
// animation's (bit 0x4000), past the 512 slots, and takes the slot its frame shows, as the ground does.
TEST(GlideBumpTileSlot, APlainTileTakesItsFirstSlotAnAnimatedOneItsFramesSlot) {
  constexpr int ENTRY = 9;
  TextureSprite* const savedSprite = bmpEffects[ENTRY];
  const int savedFrame = gFrameCounter;
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 3;
  sprite.firstSlot = 40;
  bmpEffects[ENTRY] = &sprite;
  const struct {
    int frame, animated;
  } cases[] = {{0, 40}, {2, 39}, {4, 38}, {6, 40}, {9, 39}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    gFrameCounter = c.frame;
    for (int32_t plain : {0, 17, 511}) EXPECT_EQ(groundTextureSlot(plain), plain);
    const int slot = groundTextureSlot(ANIMATED_TEXTURE_BIT | ENTRY);
    EXPECT_EQ(slot, c.animated);
    EXPECT_LT(slot, 512);
  }
  gFrameCounter = savedFrame;
  bmpEffects[ENTRY] = savedSprite;
}
}  // namespace
