// The OpenGL devices EGL offers, for a chooser (the launcher's device list).
#pragma once
#include "platform/d3d_device.h"

#include <string>
#include <vector>

struct PlatGlDevice {
  std::string description;  // what a person reads in the list
  PlatDeviceId id;          // what the Direct3D-style build is started with
};

// The devices in EGL's order: GPUs by their DRM node, Mesa's software device as such. False (and no
// device) when EGL cannot list devices, which a caller tells apart from a list with no device in it.
bool platListGlDevices(std::vector<PlatGlDevice>* devices);
// The same list, empty also when EGL cannot list devices.
std::vector<PlatGlDevice> platListGlDevices();
