// The OpenGL device list from EGL's device enumeration; nothing is opened, so listing is cheap.
#include "platform/gl_devices.h"

#include <epoxy/egl.h>

// Clears the list first, so a false return always leaves it empty. Both extensions are needed: one
// lists the devices, the other reads each device's extension string and DRM node.
bool platListGlDevices(std::vector<PlatGlDevice>* out) {
  std::vector<PlatGlDevice>& list = *out;
  list.clear();
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_query"))
    return false;
  // The device identifier keeps the index in one byte.
  EGLDeviceEXT devices[256];
  EGLint count = 0;
  // At most 256 devices are asked for; a failed query or a negative count counts as unable to
  // list.
  if (!eglQueryDevicesEXT(256, devices, &count) || count < 0) return false;
  for (EGLint i = 0; i < count; ++i) {
    const char* ext = eglQueryDeviceStringEXT(devices[i], EGL_EXTENSIONS);
    const std::string extensions = ext ? ext : "";
    PlatGlDevice d;
    // Only a device that names Mesa's software extension is the software kind; every other device
    // is listed as a GPU.
    if (extensions.find("EGL_MESA_device_software") != std::string::npos) {
      d.description = "Software OpenGL (Mesa)";
      d.id = platMakeDeviceId(i, PDEV_SOFTWARE);
    } else {
      const char* node = nullptr;
      if (extensions.find("EGL_EXT_device_drm") != std::string::npos)
        node = eglQueryDeviceStringEXT(devices[i], EGL_DRM_DEVICE_FILE_EXT);
      // Without the DRM extension, or when it gives no node, the name falls back to the index,
      // e.g. "OpenGL on GPU 2" for the third device.
      d.description = std::string("OpenGL on ") + (node ? node : "GPU " + std::to_string(i));
      d.id = platMakeDeviceId(i, PDEV_GPU);
    }
    list.push_back(d);
  }
  return true;
}

// The false result is dropped, so a failed listing and a list with no device look the same here.
std::vector<PlatGlDevice> platListGlDevices() {
  std::vector<PlatGlDevice> list;
  platListGlDevices(&list);
  return list;
}
