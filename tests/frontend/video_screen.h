// The headless screen the video and intro tests draw on: the generated pack mounted in a temporary
// directory, a 5-6-5 display and the sample fonts.
#pragma once
#include <gtest/gtest.h>

#include "core/vfs.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"

inline void openVideoScreen(const ScopedTempDir& dir) {
  ASSERT_TRUE(mountBuildDataPack(dir));
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  platClearInput();
  openDisplay();
  ASSERT_TRUE(loadSampleFontsForTests());
}

inline void closeVideoScreen() {
  freeSampleFontsForTests();
  closeDisplay();
  platClearInput();
  platShutdown();
  shutdownPackFiles();
  mountNoPacks();
}
