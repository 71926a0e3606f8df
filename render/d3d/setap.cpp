// The set-up dialog of the Direct3D-style build: the display driver, the GL devices EGL offers on it,
// the display modes each can draw in, four options, and the applied flag; the choice stays in the module.
#include "render/d3d/setap.h"

#include <cstdio>

#include "platform/system.h"

SetapSelection gSetap;

namespace {
const std::vector<PlatGlDevice>* gTestDevices = nullptr;
// The current driver's devices, indexed like the device list.
std::vector<PlatGlDevice> gDevices;
// Per list index of the mode list, the mode.
std::vector<SetapMode> gModes;

// The modes our display can show: the window scales whatever size to the screen.
constexpr SetapMode DISPLAY_MODES[] = {{640, 480, 16, 0}, {640, 480, 32, 0}, {800, 600, 16, 0},
                                       {800, 600, 32, 0}, {1024, 768, 16, 0}, {1024, 768, 32, 0}};

// A plain box: the caption, the text and OK, no icon.
void setapMessage(const char* text) {
  platMessageBox(text, "Setup", BOX_OK, BOX_ICON_NONE);
}

std::vector<PlatGlDevice> listDevices() { return gTestDevices ? *gTestDevices : platListGlDevices(); }

bool isHardware(const PlatGlDevice& d) { return platDeviceIdKind(d.id) == PDEV_GPU; }

// One driver: the primary display, whose devices are the GL devices; it has hardware support when one
// of them is a GPU.
void setapEnumDriver(SetapDialog& dialog, const std::vector<PlatGlDevice>& devices) {
  bool hardware = false;
  for (const PlatGlDevice& d : devices) hardware = hardware || isHardware(d);
  dialog.drivers.push_back(std::string("Primary Display Driver") +
                           (hardware ? " (3D Hardware Support)" : " (3D Software Support)"));
}

// A device of the driver; the last hardware device becomes the default one.
void setapEnumDevice(SetapDialog& dialog, const PlatGlDevice& device, int* defaultIndex) {
  if (static_cast<int>(dialog.devices.size()) >= SETAP_TABLE_MAX) return;
  const int index = static_cast<int>(dialog.devices.size());
  dialog.devices.push_back(device.description);
  gDevices.push_back(device);
  if (isHardware(device)) *defaultIndex = index;
}

// A mode of the chosen device: 16 bits or more and at least 640 x 480; a GPU draws it in hardware (HAL),
// the software device by emulation (HEL). 640 x 480 at 16 bits is the one chosen at first.
void setapEnumMode(SetapDialog& dialog, const SetapMode& m, bool hardware) {
  if (m.bitsPerPixel < 16 || m.width < 640 || m.height < 480) return;
  if (static_cast<int>(gModes.size()) >= SETAP_TABLE_MAX) return;
  char text[64];
  std::snprintf(text, sizeof text, "%dx%dx%d bpp%s", m.width, m.height, m.bitsPerPixel,
                hardware ? " (HAL)" : " (HEL)");
  const int index = static_cast<int>(dialog.modes.size());
  dialog.modes.push_back(text);
  gModes.push_back(SetapMode{m.width, m.height, m.bitsPerPixel, hardware ? 1 : 0});
  if (index == 0 || (m.width == 640 && m.height == 480 && m.bitsPerPixel <= 16)) {
    dialog.modeSelection = index;
    gSetap.mode = gModes.back();
  }
}
}  // namespace

void setapUseDevices(const std::vector<PlatGlDevice>* devices) { gTestDevices = devices; }

// Opening fills the new dialog's lists and ticks option 1; the rest of the module's selection (options 2
// to 4, the applied flag) stays as an earlier dialog left it.
void setapInitDialog(SetapDialog& dialog) {
  dialog = SetapDialog{};
  const std::vector<PlatGlDevice> devices = listDevices();
  if (devices.empty()) setapMessage("Unable to enumerate DirectDraw drivers\n");
  setapEnumDriver(dialog, devices);
  const int highest = static_cast<int>(dialog.drivers.size()) - 1;
  setapSelectDriver(dialog, highest);
  dialog.driverSelection = highest;
  dialog.checked[0] = 1;
  gSetap.options[0] = 1;
}

void setapSelectDriver(SetapDialog& dialog, int index) {
  // The devices of the driver chosen before are forgotten, whichever dialog listed them.
  gDevices.clear();
  if (index < 0 || index >= static_cast<int>(dialog.drivers.size())) return;
  gSetap.driver = index;
  dialog.devices.clear();
  int defaultIndex = 0;
  for (const PlatGlDevice& d : listDevices()) setapEnumDevice(dialog, d, &defaultIndex);
  setapSelectDevice(dialog, defaultIndex);
}

// A negative index only clears the device list's selection. An index past the devices listed (a driver
// without devices) selects no device and empties the mode list, as an entry without render depths would.
void setapSelectDevice(SetapDialog& dialog, int index) {
  const bool listed = index >= 0 && index < static_cast<int>(gDevices.size());
  dialog.deviceSelection = listed ? index : -1;
  if (index < 0) return;
  dialog.modes.clear();
  dialog.modeSelection = -1;
  gModes.clear();
  if (!listed) {
    gSetap.device = -1;
    return;
  }
  gSetap.device = index;
  gSetap.deviceId = gDevices[static_cast<size_t>(index)].id;
  gSetap.deviceIsHardware = isHardware(gDevices[static_cast<size_t>(index)]);
  for (const SetapMode& m : DISPLAY_MODES) setapEnumMode(dialog, m, gSetap.deviceIsHardware);
}

void setapSelectMode(SetapDialog& dialog, int index) {
  if (index < 0 || index >= static_cast<int>(gModes.size())) return;
  dialog.modeSelection = index;
  gSetap.mode = gModes[static_cast<size_t>(index)];
}

void setapCheck(SetapDialog& dialog, int control, bool on) {
  const int k = control - SETAP_OPTION1;
  if (k < 0 || k > 3) return;
  dialog.checked[k] = on ? 1 : 0;
  gSetap.options[k] = dialog.checked[k];
}

// Apply marks the choice as taken; the choice itself is the module's selection as it stands, kept by
// the selections and check boxes as they happen.
void setapApply() { gSetap.applied = true; }

void setapClose(SetapDialog& dialog) { setapSelectDriver(dialog, -1); }
