// TextureSprite loading: numbered frame files in either spelling, gaps skipped, each frame's rectangle
// from the ini under the frame file's name, slots counting down; a missing ini is fatal, missing frames
// are logged and draw nothing.
#include "tests/engine3d/engine_fixture.h"

#include <string>
#include <vector>

#include "engine3d/texture_slots.h"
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
}  // namespace
