// The catalogue's parts with their model files: every sample part gets its model, a part whose files
// are missing keeps none (logged) while the others load, and the catalogue's centre offset reaches the
// model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/texture_bank.h"
#include "robots/parts.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/part_model_files.h"
#include "tools/formats/part_catalogue.h"

namespace {
std::string withKey(std::string text, const std::string& section, const std::string& line) {
  const size_t at = text.find("[" + section + "]\n");
  if (at == std::string::npos) return text;
  return text.insert(at + section.size() + 3, line + "\n");
}

std::string partFileOf(const std::string& text, const std::string& section) {
  const size_t at = text.find("[" + section + "]\n");
  const size_t key = text.find("\nPartFile=", at);
  if (at == std::string::npos || key == std::string::npos) return {};
  const size_t from = key + 10;
  return text.substr(from, text.find('\n', from) - from);
}

class PartModels : public ::testing::Test {
 protected:
  void SetUp() override {
    mountNoPacks();
    resetMaterialsForTests();
    resetAnimatsForTests();
    writeSamplePartModelFiles(capture_.dir());
    freePartDefinitions();
    gLoadPartModels = true;
  }
  void TearDown() override {
    freePartDefinitions();
    gLoadPartModels = false;
  }
  FatalCapture capture_;
};

TEST_F(PartModels, EverySamplePartGetsItsModel) {
  capture_.dir().write("tessel.ini", kv_formats::sampleTesselIni());
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  ASSERT_GT(gHeadDefCount, 0);
  ASSERT_GT(gLegsDefCount, 0);
  for (int i = 0; i < gHeadDefCount; ++i) {
    SCOPED_TRACE("Head" + std::to_string(i));
    ASSERT_NE(gHeadDefs[i], nullptr);
    EXPECT_NE(gHeadDefs[i]->model, nullptr);
  }
  for (int i = 0; i < gLegsDefCount; ++i) {
    SCOPED_TRACE("Legs" + std::to_string(i));
    ASSERT_NE(gLegsDefs[i], nullptr);
    EXPECT_NE(gLegsDefs[i]->model, nullptr);
  }
  EXPECT_EQ(capture_.takeLog().find("no model files"), std::string::npos);
  EXPECT_EQ(capture_.exitCount(), 0);
}

// A part whose mesh or animation file is gone ends the program with the model loader's message.
TEST_F(PartModels, AMissingModelFileEndsTheProgramWithTheLoadersMessage) {
  const std::string text = kv_formats::sampleTesselIni();
  const std::string file = partFileOf(text, "Head1");
  ASSERT_FALSE(file.empty());
  for (const char* ext : {".msh", ".msa"}) {
    SCOPED_TRACE(ext);
    writeSamplePartModelFiles(capture_.dir());
    freePartDefinitions();
    resetAnimatsForTests();
    ASSERT_TRUE(std::filesystem::remove(capture_.dir().path() + "/robots/" + file + ext));
    capture_.dir().write("tessel.ini", text);
    const int exits = capture_.exitCount();
    loadPartDefinitions("tessel.ini");
    EXPECT_GT(capture_.exitCount(), exits);
    EXPECT_EQ(capture_.fatalMessage().rfind("VFS open failed\n", 0), 0u) << capture_.fatalMessage();
    const std::string log = capture_.takeLog();
    EXPECT_EQ(log.find("no model files"), std::string::npos) << log;
  }
}

TEST_F(PartModels, TheCentreOffsetReachesTheModel) {
  std::string text = kv_formats::sampleTesselIni();
  text = withKey(text, "Head0", "CenterX=12.5");
  text = withKey(text, "Head0", "CenterY=-7");
  capture_.dir().write("tessel.ini", text);
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  ASSERT_NE(gHeadDefs[0]->model, nullptr);
  EXPECT_FLOAT_EQ(gHeadDefs[0]->model->pivotX, 12.5f);
  EXPECT_FLOAT_EQ(gHeadDefs[0]->model->pivotY, -7.0f);
  // Without the keys the model stands on its placement point.
  ASSERT_NE(gHeadDefs[1]->model, nullptr);
  EXPECT_FLOAT_EQ(gHeadDefs[1]->model->pivotX, 0.0f);
  EXPECT_FLOAT_EQ(gHeadDefs[1]->model->pivotY, 0.0f);
}

// Each key is read just before the step that uses it: the price before the material list, the load
// scale after the list and just before the mesh. A bad value's log line shows where it was read.
TEST_F(PartModels, TheKeysAreReadBetweenTheModelsFiles) {
  std::string text = kv_formats::sampleTesselIni();
  text = withKey(text, "Head0", "MetalCost=2147483647");
  // No number at all: logged, and the model loads at the default scale.
  text = withKey(text, "Head0", "LoadScale=nan");
  const std::string file = partFileOf(text, "Head0");
  ASSERT_FALSE(file.empty());
  capture_.dir().write("tessel.ini", text);
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  ASSERT_NE(gHeadDefs[0]->model, nullptr);
  const std::string log = capture_.takeLog();
  const size_t cost = log.find("[Head0] MetalCost = 2147483647 is outside");
  const size_t materials = log.find("Adding material names from robots\\" + file + ".txt");
  const size_t scale = log.find("LoadScale = nan is not a usable number");
  const size_t mesh = log.find("Loading animated object mesh from 'robots\\" + file + ".msh'");
  ASSERT_NE(cost, std::string::npos) << log;
  ASSERT_NE(materials, std::string::npos) << log;
  ASSERT_NE(scale, std::string::npos) << log;
  ASSERT_NE(mesh, std::string::npos) << log;
  EXPECT_LT(cost, materials);
  EXPECT_LT(materials, scale);
  EXPECT_LT(scale, mesh);
  EXPECT_EQ(gTextureBankMask, 0xFFFFFFFFu);
}

// ConstantHeightFrame goes into the model: the frame its height is measured at whatever frame it shows.
TEST_F(PartModels, TheConstantHeightFrameReachesTheModel) {
  std::string text = kv_formats::sampleTesselIni();
  text = withKey(text, "Head0", "ConstantHeightFrame=4");
  text = withKey(text, "Legs1", "ConstantHeightFrame=2");
  capture_.dir().write("tessel.ini", text);
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  ASSERT_NE(gHeadDefs[0]->model, nullptr);
  ASSERT_NE(gLegsDefs[1]->model, nullptr);
  ASSERT_NE(gHeadDefs[1]->model, nullptr);
  EXPECT_EQ(gHeadDefs[0]->model->baseFrame, 4);
  EXPECT_EQ(gLegsDefs[1]->model->baseFrame, 2);
  EXPECT_EQ(gHeadDefs[1]->model->baseFrame, -1);
  // The part's textures are registered in their banks; the mask is all bits again afterwards.
  EXPECT_EQ(gTextureBankMask, 0xFFFFFFFFu);
}
}  // namespace

namespace {
std::string withKeyValue(std::string text, const std::string& section, const std::string& key, const std::string& value) {
  const size_t at = text.find("[" + section + "]\n");
  const size_t line = at == std::string::npos ? at : text.find("\n" + key + "=", at);
  if (line == std::string::npos) return text;
  const size_t from = line + key.size() + 2, to = text.find('\n', from);
  return text.replace(from, to - from, value);
}

// A part whose material list is gone ends the program with the material reader's message; so does a
// part naming no files, whose list cannot be there either.
TEST_F(PartModels, AMissingMaterialListOrAPartWithoutFilesIsFatal) {
  const std::string text = kv_formats::sampleTesselIni();
  const std::string file = partFileOf(text, "Head2");
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(std::filesystem::remove(capture_.dir().path() + "/robots/" + file + ".txt"));
  capture_.dir().write("tessel.ini", text);
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  EXPECT_GE(capture_.exitCount(), 1);
  EXPECT_NE(capture_.fatalMessage().find("Unable to open file 'robots\\" + file + ".txt'"), std::string::npos);

  writeSamplePartModelFiles(capture_.dir());
  const int exits = capture_.exitCount();
  capture_.dir().write("tessel.ini", withKeyValue(text, "Legs1", "PartFile", ""));
  loadPartDefinitions("tessel.ini");
  EXPECT_GT(capture_.exitCount(), exits);
  EXPECT_NE(capture_.fatalMessage().find("Unable to open file 'robots\\.txt'"), std::string::npos)
      << capture_.fatalMessage();
}

// The start-up reads the catalogue through the ini reader, whose message a missing file ends with.
TEST(PartCatalogue, AMissingCatalogueEndsTheStartUpWithTheIniReadersMessage) {
  FatalCapture capture;
  mountNoPacks();
  gLoadPartModels = false;
  InitPartDefinitions();
  EXPECT_GE(capture.exitCount(), 1);
  const std::string log = capture.takeLog();
  EXPECT_NE(log.find("Opening INI File tessel.ini\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to open INI file: 'tessel.ini'\n"), std::string::npos) << log;
  freePartDefinitions();
}
}  // namespace
