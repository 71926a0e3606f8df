// The set-up dialog of the Direct3D-style build: the display driver, the GL devices EGL offers on it,
// the display modes each can draw in, four options, and the applied choice written to korvane.ini.
#include "render/d3d/setap.h"

#include <cstdio>

#include "core/ini.h"
#include "core/log.h"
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

void setapMessage(const char* text) {
  debugLog("Setup: %s", text);
  platMessageBox(text, "Setup", BOX_OK, BOX_ICON_INFORMATION);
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

void setapInitDialog(SetapDialog& dialog) {
  dialog = SetapDialog{};
  gSetap = SetapSelection{};
  const std::vector<PlatGlDevice> devices = listDevices();
  if (devices.empty()) setapMessage("Unable to enumerate DirectDraw drivers\n");
  setapEnumDriver(dialog, devices);
  setapSelectDriver(dialog, static_cast<int>(dialog.drivers.size()) - 1);
  dialog.checked[0] = 1;
  gSetap.options[0] = 1;
}

void setapSelectDriver(SetapDialog& dialog, int index) {
  // The devices of the driver chosen before are forgotten, whichever dialog listed them.
  gDevices.clear();
  dialog.driverSelection = index;
  if (index < 0 || index >= static_cast<int>(dialog.drivers.size())) return;
  gSetap.driver = index;
  dialog.devices.clear();
  int defaultIndex = 0;
  for (const PlatGlDevice& d : listDevices()) setapEnumDevice(dialog, d, &defaultIndex);
  setapSelectDevice(dialog, dialog.devices.empty() ? -1 : defaultIndex);
}

void setapSelectDevice(SetapDialog& dialog, int index) {
  dialog.deviceSelection = index;
  dialog.modes.clear();
  dialog.modeSelection = -1;
  gModes.clear();
  if (index < 0 || index >= static_cast<int>(gDevices.size())) {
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

bool setapApply(const SetapDialog& dialog, const char* iniFile) {
  if (gSetap.device < 0) {
    setapMessage("No device is chosen\n");
    return false;
  }
  for (int k = 0; k < 4; ++k) gSetap.options[k] = dialog.checked[k];
  char guid[40] = "guid:";
  for (int i = 0; i < 16; ++i)
    std::snprintf(guid + 5 + 2 * i, sizeof guid - 5 - 2 * static_cast<size_t>(i), "%02X", gSetap.deviceId.bytes[i]);
  // The launcher's device number and build (the Direct3D-style one) go with it, so the next start
  // through the launcher takes the same device.
  const IniValue display[] = {{"RenderingMode", iniIntText(1)}, {"DeviceNo", iniIntText(gSetap.device)}};
  const IniValue setup[] = {{"Device", guid},
                            {"DeviceName", dialog.devices[static_cast<size_t>(gSetap.device)]},
                            {"Width", iniIntText(gSetap.mode.width)},
                            {"Height", iniIntText(gSetap.mode.height)},
                            {"BitsPerPixel", iniIntText(gSetap.mode.bitsPerPixel)},
                            {"Hardware", iniIntText(gSetap.mode.hardware)},
                            {"Option1", iniIntText(gSetap.options[0])},
                            {"Option2", iniIntText(gSetap.options[1])},
                            {"Option3", iniIntText(gSetap.options[2])},
                            {"Option4", iniIntText(gSetap.options[3])}};
  const bool ok = WriteIniValues(iniFile, "display", display, 2) && WriteIniValues(iniFile, "setup", setup, 10);
  if (!ok) {
    setapMessage("Unable to write the settings\n");
    return false;
  }
  gSetap.applied = true;
  return true;
}

void setapClose(SetapDialog& dialog) {
  setapSelectDriver(dialog, -1);
  dialog.devices.clear();
  dialog.modes.clear();
}
