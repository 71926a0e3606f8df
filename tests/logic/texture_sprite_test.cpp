// TextureSprite loading: numbered frame files in either spelling, gaps skipped, each frame's rectangle
// from the ini, slots counting down; a missing ini or missing frames are logged and draw nothing.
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
  write("fx/fire.ini",
        "[other]\nfire0_left=0.9\n[fire]\nfire0_left=0.25\nfire0_top=0.5\nfire0_right=0.75\nfire0_bottom=1\n"
        "fire03_right=0.5\nfire03_bottom=0.5\n");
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

TEST_F(TextureSpriteLoad, MissingFilesAreLoggedAndDrawNothing) {
  struct Case {
    const char* name;
    bool withFrames;
    const char* logged;
    int frames;
  };
  const Case cases[] = {
      {"nothing at all", false, "no frame files found", 0},
      {"frames without their ini", true, "frame rectangles are empty", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetTextureSlotsForTests();
    if (c.withFrames) {
      frame("gone/spark0.3df", 8);
      frame("gone/spark1.3df", 8);
    }
    const int top = gTopTextureSlot;
    TextureSprite sprite("gone/spark", 1.0f);
    EXPECT_EQ(sprite.frameCount, c.frames);
    EXPECT_EQ(gTopTextureSlot, top - c.frames);
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    // No frame, or frames whose rectangles are empty: nothing reaches the renderer, nothing breaks.
    for (int f = -1; f < 3; ++f) EXPECT_FALSE(sprite.Draw(0.0f, 0.0f, 0.0f, 50.0f, f, false));
    EXPECT_EQ(gFatalCount, 0);
  }
}
}  // namespace
