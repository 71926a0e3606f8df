// A generated level (lev_01, its start view) loaded by the level viewer onto a recording board of the
// Glide-style build, the program active: the frame and interface tests read what the board was sent.
#pragma once
#include "tests/support/level_data_fixture.h"
#include "tests/support/level_view_start.h"

#include <memory>
#include <string>

#include "engine3d/camera.h"
#include "render/glide/glide_internal.h"
#include "tools/levelview/levelview.h"
#include "ui/view.h"

namespace glidetest {

template <class Device>
class RecordedGlideLevel : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    dev_ = std::make_unique<Device>();
    glideUseDevice(dev_.get());
    kvtest::loadLevelAtStartView(viewer_, "lev_01");
    if (HasFatalFailure()) return;
    gAppActive = 1;
  }
  void TearDown() override {
    gAppActive = 1;
    if (gGlide) closeDisplay();
    glideUseDevice(nullptr);
    GeneratedLevelTest::TearDown();
  }
  std::unique_ptr<Device> dev_;
  LevelView viewer_;
};

}  // namespace glidetest
