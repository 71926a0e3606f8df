// TextureSprite loading: numbered frame files in either spelling, gaps skipped, each frame's rectangle
// from the ini under the frame file's name, slots counting down; a missing ini is fatal, missing frames
// are logged and draw nothing.
#include "tests/engine3d/engine_fixture.h"

#include <string>
#include <vector>

#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/texture_sprite.h"
#include "tools/formats/texture_3df.h"

namespace {
using namespace enginetest;

class TextureSpriteLoad : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetTextureSlotsForTests();
  }
  void TearDown() override {
    resetTextureSlotsForTests();
    EngineTest::TearDown();
  }
  // A frame texture of size x size texels, so a test can tell which file went into which slot.
  void frame(const std::string& path, int size) {
    const std::vector<uint8_t> bytes = kv_formats::flatTexture565(size, 0xF800);
    write(path, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(TextureSpriteLoad, FramesInBothSpellingsGapsSkippedRectanglesFromTheIni) {
  frame("fx/fire0.3df", 8);
  frame("fx/fire1.3df", 16);
  frame("fx/fire03.3df", 32);  // no frame 2: skipped; frame 3 in the two-digit spelling
  // The keys are the frame file names as formed from the base path; the name without its directory or
  // extension is no key.
  write("fx/fire.ini",
        "[other]\nfx/fire0.3df_left=0.9\n[fire]\nfx/fire0.3df_left=0.25\nfx/fire0.3df_top=0.5\n"
        "fx/fire0.3df_right=0.75\nfx/fire0.3df_bottom=1\nfire1_right=0.5\n"
        "fx/fire03.3df_right=0.5\nfx/fire03.3df_bottom=0.5\n");
  const int top = gTopTextureSlot;
  TextureSprite sprite("fx/fire", 2.0f);
  ASSERT_EQ(sprite.frameCount, 3);
  EXPECT_EQ(sprite.firstSlot, top);
  EXPECT_EQ(sprite.textureNo, top);
  EXPECT_EQ(gTopTextureSlot, top - 3);
  EXPECT_EQ(sprite.scale, 2.0f);
  const int sizes[3] = {8, 16, 32};
  for (int f = 0; f < 3; ++f) EXPECT_EQ(gTextureSlots[top - f].width, sizes[f]) << f;
  const float expected[3][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0.5f, 0.5f}};
  for (int f = 0; f < 3; ++f)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(sprite.frameRect[f][k], expected[f][k]) << f << " " << k;
  // The corners' texture coordinates follow the rectangle in the units of each frame's own texture.
  for (int f : {0, 2}) {
    float s = 0.0f, t = 0.0f;
    bitmapTextureScale(top - f, &s, &t);
    EXPECT_NEAR(sprite.frameUV[f][1][0], expected[f][2] * s, 0.01f * s) << f;  // right edge
    EXPECT_NEAR(sprite.frameUV[f][2][1], expected[f][3] * t, 0.01f * t) << f;  // bottom edge
  }
  EXPECT_NE(log().find("textureNo = " + std::to_string(top)), std::string::npos) << log();
  EXPECT_EQ(gFatalCount, 0);
}

TEST_F(TextureSpriteLoad, AMissingIniIsFatal) {
  frame("gone/spark0.3df", 8);
  TextureSprite sprite("gone/spark", 1.0f);
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_NE(log().find("Unable to open INI file: 'gone/spark.ini'"), std::string::npos) << log();
}

TEST_F(TextureSpriteLoad, NoFrameFilesIsLoggedAndDrawsNothing) {
  write("gone/spark.ini", "[spark]\n");
  const int top = gTopTextureSlot;
  TextureSprite sprite("gone/spark", 1.0f);
  EXPECT_EQ(sprite.frameCount, 0);
  EXPECT_EQ(gTopTextureSlot, top);
  EXPECT_NE(log().find("no frame files found"), std::string::npos) << log();
  for (int f = -1; f < 3; ++f) EXPECT_FALSE(sprite.Draw(0.0f, 0.0f, 0.0f, 50.0f, f, false));
  EXPECT_EQ(gFatalCount, 0);
}

// Frames whose file has no keys in the ini get empty rectangles: nothing reaches the renderer.
TEST_F(TextureSpriteLoad, FramesWithoutKeysHaveEmptyRectanglesAndDrawNothing) {
  frame("gone/spark0.3df", 8);
  frame("gone/spark1.3df", 8);
  write("gone/spark.ini", "[spark]\nspark0_right=1\nspark0_bottom=1\n");
  const int top = gTopTextureSlot;
  TextureSprite sprite("gone/spark", 1.0f);
  ASSERT_EQ(sprite.frameCount, 2);
  EXPECT_EQ(gTopTextureSlot, top - 2);
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sprite.frameRect[f][k], 0.0f) << f << " " << k;
  for (int f = -1; f < 3; ++f) EXPECT_FALSE(sprite.Draw(0.0f, 0.0f, 0.0f, 50.0f, f, false));
  EXPECT_EQ(gFatalCount, 0);
}

// The shared slot counter hands out slot 0 last. A bitmap past it is refused (nothing is loaded over the
// texture in slot 0) with a line in the log, as a missing file is; the loaders of sprites stop there too.
TEST_F(TextureSpriteLoad, BitmapsPastTheLastSlotAreRefusedNotLoadedOverSlotZero) {
  const int sizes[3] = {8, 16, 32};
  const char* names[3] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    frame(std::string("fx/") + names[i] + ".3df", sizes[i]);
    write(std::string("fx/") + names[i] + ".bmd", "width=" + std::to_string(sizes[i]) + "  height=" +
                                                   std::to_string(sizes[i]) + "  frameNo=1  xSize=" +
                                                   std::to_string(sizes[i]) + "  ySize=" + std::to_string(sizes[i]) +
                                                   "  scale=1  file=" + names[i] + ".3df\n");
  }
  gTopTextureSlot = 1;
  Bitmap* a = loadBitmapSprite("fx/a.bmd");
  Bitmap* b = loadBitmapSprite("fx/b.bmd");
  Bitmap* c = loadBitmapSprite("fx/c.bmd");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->textureSlot, 1);
  EXPECT_EQ(b->textureSlot, 0);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(gTextureSlots[0].width, 16u) << "slot 0 keeps the second bitmap's picture";
  EXPECT_NE(log().find("Bitmap fx/c.bmd: no texture slot left"), std::string::npos) << log();
  // A texture sprite finds no slot either and stops loading its frames.
  write("fx/spark.ini", "[spark]\n");
  frame("fx/spark0.3df", 8);
  TextureSprite sprite("fx/spark", 1.0f);
  EXPECT_EQ(sprite.frameCount, 0);
  EXPECT_EQ(gTextureSlots[0].width, 16u);
  EXPECT_EQ(gFatalCount, 0);
  delete a;
  delete b;
  delete c;
}

// The effect textures have no stand-in: with no slot left for the next of them the program ends naming
// it, instead of loading it over the texture in slot 0.
TEST_F(TextureSpriteLoad, EffectTexturesPastTheLastSlotEndTheProgram) {
  const int32_t savedEraser = eraserTextureNo, savedBuzzer = buzzerTextureNo;
  frame("effect/eraser.3df", 8);
  frame("effect/buzzer.3df", 16);
  gTopTextureSlot = 0;
  InitEffectTextures();
  EXPECT_EQ(eraserTextureNo, 0);
  EXPECT_EQ(gTextureSlots[0].width, 8u) << "slot 0 keeps the eraser's picture";
  EXPECT_EQ(gFatalCount, 1) << log();
  EXPECT_NE(log().find("Too many effect textures (effect\\buzzer.3df)"), std::string::npos) << log();
  eraserTextureNo = savedEraser;
  buzzerTextureNo = savedBuzzer;
}
}  // namespace
