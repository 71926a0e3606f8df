// A generated level loaded by the level viewer, the camera at the level's start view.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine3d/camera.h"
#include "tools/levelview/levelview.h"
#include "ui/view.h"

namespace kvtest {

inline void loadLevelAtStartView(LevelView& viewer, const char* level) {
  LevelViewSettings settings;
  settings.level = level;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  view = viewer.InitialView(0);
  setupCamera();
}

}  // namespace kvtest
