// A fixture for tests that start the generated campaign levels: the game's adjustables from the
// generated adjust.ini (the values before are put back afterwards), the level sets copied beside the
// test's directory as the game's directory holds them, the generated pack mounted.
#pragma once
#include "tests/engine3d/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "engine3d/texture_slots.h"
#include "tests/support/test_paths.h"

class GeneratedLevelTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The pictures must show the generated textures, not the fixture's stand-in for missing ones.
    setMissingTextureStandInForTests(nullptr);
    char* text = nullptr;
    size_t size = 0;
    formatAdjustables(&text, &size);
    saved_.assign(text, size);
    std::free(text);
    std::ifstream in((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini"), std::ios::binary);
    std::stringstream adjust;
    adjust << in.rdbuf();
    ASSERT_FALSE(adjust.str().empty());
    write("adjust.ini", adjust.str());
    loadAdjustables(ADJUST_READ_ONLY);
    std::error_code ec;
    std::filesystem::copy((std::string(KV_BUILD_DIR) + "/DATA/maps"), "maps", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(mountBuildDataPack());
  }
  void TearDown() override {
    if (!saved_.empty()) {
      write("adjust.ini", saved_);
      loadAdjustables(ADJUST_READ_ONLY);
    }
    clearMainBases();
    shutdownPackFiles();
    mountNoPacks();
    resetTextureSlotsForTests();
    EngineTest::TearDown();
  }

 private:
  std::string saved_;
};
