// A fixture for engine tests: a fresh temp directory with its own DEBUG.LOG, fatal errors recorded
// instead of ending the process, and the engine's process-wide tables reset.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_stream.h"
#include "engine3d/texture_bank.h"
#include "tests/support/test_support.h"
#include "core/texture_file.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/texture_3df.h"
#include "tests/support/test_paths.h"

namespace enginetest {
inline int gFatalCount = 0;
inline int gLastExitCode = -1;
inline void recordFatal(int code) {
  ++gFatalCount;
  gLastExitCode = code;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    openDebugLogs();
    initLookupTables();
    setExitFunctionForTests(recordFatal);
    resetQuitStateForTests();
    gFatalCount = 0;
    MSHResetForTests();
    // The models go with the material table: their faces name the slots of its rows, which the next
    // rows will take for other textures.
    resetAnimatsForTests();
    resetMaterialsForTests();
    // No texture file registered by a test before: a bank switch would load it again.
    clearTextureBank();
    gTextureBankMask = 0xFFFFFFFFu;
    // The cosmetic generator as at the start of the process: what a level load draws from it (liquid
    // phases) does not depend on the tests that ran before.
    seedCosmeticRand(0);
    // The renderer's colour path as at the start of the process (the level and model viewers choose one
    // and keep it).
    gMmxPresent = 0;
    // Material lists name textures these tests do not write: any such name reads as a small texture.
    standInTexture_ = kv_formats::flatTexture565(8, 0x5A5A);
    setMissingTextureStandInForTests(&standInTexture_);
  }
  void TearDown() override {
    setMissingTextureStandInForTests(nullptr);
    MSHResetForTests();
    clearTextureBank();
    gTextureBankMask = 0xFFFFFFFFu;
    setExitFunctionForTests(nullptr);
    resetQuitStateForTests();
    closeDebugLogsForTests();
    dir_.reset();
  }
  // The full 3D view with the general clipper on every face (set the field-of-view scales first).
  static void useFullViewClipping() {
    gViewSize = 256;
    updateViewport();
    initClipping();
    clipping = 1;
    clipping_first_part_only = 0;
    gClipFaceMask = 0;
    gClipClassifyVertices = 1;
  }
  // The game's values of every adjustable, from the build's generated adjust.ini (read only); the
  // values before come back with restoreAdjustables, so later tests of the program see what they expect.
  void useGameAdjustables() {
    char* text = nullptr;
    size_t size = 0;
    formatAdjustables(&text, &size);
    savedAdjustables_.assign(text, size);
    std::free(text);
    const std::string adjust = readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini"));
    ASSERT_FALSE(adjust.empty());
    write("adjust.ini", adjust);
    loadAdjustables(ADJUST_READ_ONLY);
  }
  void restoreAdjustables() {
    write("adjust.ini", savedAdjustables_);
    loadAdjustables(ADJUST_READ_ONLY);
  }
  // Lets the next fatal error be recorded too.
  void rearm() { resetQuitStateForTests(); }
  std::string log() const { return dir_->read("DEBUG.LOG"); }
  bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
  // How many times the text stands in the log.
  int logCount(const std::string& text) const {
    const std::string l = log();
    int n = 0;
    for (size_t p = l.find(text); p != std::string::npos; p = l.find(text, p + 1)) ++n;
    return n;
  }
  void write(const std::string& path, const std::string& content) const { dir_->write(path, content); }
  void write(const std::string& path, const std::vector<uint8_t>& bytes) const {
    dir_->write(path, std::string(bytes.begin(), bytes.end()));
  }
  ScopedTempDir& dir() { return *dir_; }
  // Mounts the build's generated pack (through a kvpak.lst in the test's directory), as the game would.
  bool mountBuildDataPack() { return ::mountBuildDataPack(*dir_); }

 private:
  std::unique_ptr<ScopedTempDir> dir_;
  std::string savedAdjustables_;
  std::vector<uint8_t> standInTexture_;
};

// Loads the first mesh section of a file into a fresh mesh (nullptr when refused or absent).
std::unique_ptr<MeshObject> loadFirstMesh(const char* path);
// Every mesh section of a file.
std::vector<std::unique_ptr<MeshObject>> loadAllMeshes(const char* path);
}  // namespace enginetest
