// The one GL board of a test program (Mesa's software GL, headless): making a context per test would be
// slow. Null, with the reason, where no OpenGL 3.3 context can be made.
#pragma once
#include <string>

#include "tests/support/shared_gl_device.h"

inline PlatGlideDevice* sharedGl(std::string* why) { return sharedGlideGlDevice(why); }
