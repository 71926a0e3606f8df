// Material lists: rows, two-sided and animated materials, the ice texture, repeats and refused lines.
#include "tests/engine3d/engine_fixture.h"

#include <cstdint>
#include <cstring>
#include <vector>
#include <string>

#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "logic/texture_sprite.h"

using namespace enginetest;

namespace {
class MaterialsTest : public EngineTest {};
}  // namespace

TEST_F(MaterialsTest, CommentsBlankLinesAndTwoSidedRows) {
  write("list.txt", "# comment,with,commas\n\nbark_2,bark\nplain,stone\n");
  EXPECT_TRUE(loadMaterials("list.txt", 0));
  ASSERT_EQ(gMaterialCount, 2);
  EXPECT_STREQ(gMaterialTable[0].name, "bark_2");
  EXPECT_EQ(gMaterialTable[0].twoSided, 1);
  EXPECT_EQ(gMaterialTable[0].texture, 0);
  EXPECT_EQ(gMaterialTable[1].twoSided, 0);
  EXPECT_EQ(gMaterialTable[1].texture, 1);
  EXPECT_EQ(gTextureTwoSided[0], 1);
  EXPECT_EQ(gNextMaterialTextureSlot, 2);
  EXPECT_TRUE(logHas("Adding material names from list.txt"));
  EXPECT_TRUE(logHas("Adding material: 'bark_2' as texture 'txt\\bark.3df' (0) (2-sided)"));
  EXPECT_TRUE(logHas("Adding material: 'plain' as texture 'txt\\stone.3df' (1) \n"));
  // Loading the same list again adds no row and loads no texture.
  EXPECT_TRUE(loadMaterials("list.txt", 1));
  EXPECT_EQ(gMaterialCount, 2);
  EXPECT_EQ(gNextMaterialTextureSlot, 2);
  EXPECT_EQ(findMaterial("plain"), 1);
  write("el.txt", "dash-2,metal\n");
  loadMaterials("el.txt", 1);
  EXPECT_TRUE(logHas("'elemtxt\\metal.3df' (2) (2-sided)"));
}

TEST_F(MaterialsTest, AnimatedAndIceMaterials) {
  gIceTextureSlot = 300;
  write("list.txt", "ANIwater,water\nfrozen,my_ice_texture\nANIlava,lava\n");
  // An animated texture's frames are described by its ini file (here: no frame files).
  write("water.ini", "[water]\n");
  write("lava.ini", "[lava]\n");
  loadMaterials("list.txt", 0);
  ASSERT_EQ(gMaterialCount, 3);
  EXPECT_EQ(static_cast<uint16_t>(gMaterialTable[0].texture), (256 | 0x4000));
  EXPECT_EQ(gMaterialTable[0].animated, 1);
  ASSERT_NE(bmpEffects[256], nullptr);
  EXPECT_EQ(bmpEffects[255], nullptr);
  EXPECT_EQ(gMaterialTable[1].texture, 300);
  EXPECT_EQ(static_cast<uint16_t>(gMaterialTable[2].texture), (257 | 0x4000));
  EXPECT_EQ(gAnimatedTextureCount, 2);
  EXPECT_EQ(gNextMaterialTextureSlot, 0);  // neither loads a texture into the material slots
  // An animated id draws from its sprite's frames, counting down from the first slot.
  TextureSprite* s = bmpEffects[256];
  s->firstSlot = 500;
  s->frameCount = 4;
  EXPECT_EQ(textureSlotOf(256 | 0x4000, 0), 500);
  EXPECT_EQ(textureSlotOf(256 | 0x4000, 6), 498);
  // A phase past 2^31 (negative as a signed clock) still counts down: 0xFFFFFFFF mod 4 is 3.
  EXPECT_EQ(textureSlotOf(256 | 0x4000, -1), 497);
  EXPECT_EQ(textureSlotOf(256 | 0x4000, INT32_MIN), 500);
  s->frameCount = -1;
  EXPECT_EQ(textureSlotOf(256 | 0x4000, 6), 500);
  s->frameCount = 0;  // never a division by zero
  EXPECT_EQ(textureSlotOf(256 | 0x4000, 6), 500);
}

TEST_F(MaterialsTest, MissingListAndUnknownMaterialAreFatal) {
  EXPECT_FALSE(loadMaterials("nothere.txt", 0));
  EXPECT_TRUE(logHas("Unable to open file 'nothere.txt'"));
  rearm();
  EXPECT_EQ(findMaterial("ghost"), 0);
  EXPECT_TRUE(logHas("Texture not found: 'ghost'"));
}

TEST_F(MaterialsTest, OverlongNamesAndFullTableAreRefused) {
  std::string name(64, 'n');
  write("long.txt", name + ",tex\nshort,tex\n" + std::string(200, 'x') + ",tex\nafter,tex\n");
  EXPECT_FALSE(loadMaterials("long.txt", 0));
  ASSERT_EQ(gMaterialCount, 2);
  EXPECT_STREQ(gMaterialTable[0].name, "short");
  EXPECT_STREQ(gMaterialTable[1].name, "after");  // the overlong line was read whole, not split
  EXPECT_TRUE(logHas("longer than 63 characters refused"));

  std::string many;
  for (int i = 0; i < 520; ++i) many += "m" + std::to_string(i) + ",ice_texture\n";
  write("many.txt", many);
  resetMaterialsForTests();
  EXPECT_FALSE(loadMaterials("many.txt", 0));
  EXPECT_EQ(gMaterialCount, MATERIAL_TABLE_SIZE);
  EXPECT_TRUE(logHas("Material table full"));
  EXPECT_TRUE(logHas("MATERIAL_TABLE_SIZE - za malo"));
}

// A line holds at most 127 characters: one of exactly 127 (line feed not counted) is a row, one of 128
// is refused whole and the next line is read as it stands.
TEST_F(MaterialsTest, LinesOfUpTo127CharactersAreRows) {
  const std::string name127(63, 'm'), texture127(63, 't');
  const std::string name128(63, 'n'), texture128(64, 'u');
  ASSERT_EQ((name127 + "," + texture127).size(), 127u);
  write("edge.txt", name127 + "," + texture127 + "\n" + name128 + "," + texture128 + "\nnext,tex\n");
  EXPECT_FALSE(loadMaterials("edge.txt", 0));
  ASSERT_EQ(gMaterialCount, 2);
  EXPECT_EQ(std::string(gMaterialTable[0].name), name127);
  EXPECT_TRUE(logHas("'txt\\" + texture127 + ".3df' (0)"));
  EXPECT_STREQ(gMaterialTable[1].name, "next");
  EXPECT_TRUE(logHas("line longer than 127 characters skipped"));
  // The same 127 characters as the list's last line, without a line feed.
  resetMaterialsForTests();
  write("last.txt", name127 + "," + texture127);
  EXPECT_TRUE(loadMaterials("last.txt", 0));
  EXPECT_EQ(gMaterialCount, 1);
}

TEST_F(MaterialsTest, SlotsStopBelowTheTopSlots) {
  int top = gTopTextureSlot;
  gTopTextureSlot = 3;
  write("list.txt", "a,t\nb,t\nc,t\nd,t\n");
  EXPECT_FALSE(loadMaterials("list.txt", 0));
  EXPECT_EQ(gNextMaterialTextureSlot, 3);
  EXPECT_TRUE(logHas("MAX_TEXTURES - za malo"));
  gTopTextureSlot = top;
}

TEST_F(MaterialsTest, FacesSortByUnsignedTextureId) {
  Face a{}, b{};
  a.texture = 5;
  b.texture = 0x4100;
  EXPECT_EQ(compareFacesByTexture(&a, &b), -1);
  EXPECT_EQ(compareFacesByTexture(&b, &a), 1);
  EXPECT_EQ(compareFacesByTexture(&a, &a), 0);
}

// A list loaded again under another bank: a plain row's slot joins the bank, an animated row (whose id is
// no slot number) changes no bank record at all.
TEST_F(MaterialsTest, AnAnimatedRowListedAgainMarksNoBank) {
  write("list.txt", "ANIwater,water\nplain,stone\n");
  write("water.ini", "[water]\n");
  const uint32_t savedMask = gTextureBankMask;
  gTextureBankMask = 1;
  loadMaterials("list.txt", 0);
  ASSERT_EQ(gMaterialCount, 2);
  const int plainSlot = gMaterialTable[1].texture;
  std::vector<TextureBankEntry> before(gTextureBank, gTextureBank + 512);
  gTextureBankMask = 8;
  loadMaterials("list.txt", 0);
  EXPECT_EQ(gMaterialCount, 2);
  for (int slot = 0; slot < 512; ++slot) {
    const uint32_t want = before[slot].bankMask | (slot == plainSlot ? 8u : 0u);
    EXPECT_EQ(gTextureBank[slot].bankMask, want) << slot;
  }
  gTextureBankMask = savedMask;
}
