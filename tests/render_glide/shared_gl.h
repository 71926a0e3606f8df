// The one GL board of a test program (Mesa's software GL, headless): making a context per test would be
// slow. Null, with the reason, where no OpenGL 3.3 context can be made.
#pragma once
#include <memory>
#include <string>

#include "platform/glide_device.h"

inline PlatGlideDevice* sharedGl(std::string* why) {
  static std::unique_ptr<PlatGlideDevice> device;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    device.reset(platCreateGlideGlDevice(2, true, &reason));
  }
  *why = reason;
  return device.get();
}
