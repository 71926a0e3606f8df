// The set-up dialog of the Direct3D-style build: a display driver, a GL device of that driver, a display
// mode and four options, chosen from the lists of this machine and kept as the module's selection (applying
// sets only the flag; nothing is written). The dialog's controls are plain lists here (no window of its own).
#pragma once
#include <string>
#include <vector>

#include "platform/gl_devices.h"

enum : int {
  SETAP_DRIVERS = 101,  // combo box: display drivers
  SETAP_DEVICES = 102,  // combo box: the chosen driver's devices
  SETAP_MODES = 103,    // list box: display modes the chosen device can draw in
  SETAP_OPTION1 = 104,  // check boxes 104..107
};
constexpr int SETAP_TABLE_MAX = 100;

struct SetapMode {
  int width, height, bitsPerPixel;
  int hardware;  // 1 drawn by the device's hardware, 0 by emulation
};

// The controls' contents and selections as a person sees them.
struct SetapDialog {
  std::vector<std::string> drivers, devices, modes;
  int driverSelection = -1, deviceSelection = -1, modeSelection = -1;
  int checked[4] = {0, 0, 0, 0};
};

// The module's selection (zero at start; option 1 starts ticked once the dialog opens).
struct SetapSelection {
  int driver = -1;
  int device = -1;
  PlatDeviceId deviceId{};
  bool deviceIsHardware = false;
  SetapMode mode{0, 0, 0, 0};
  int options[4] = {0, 0, 0, 0};
  bool applied = false;
};
extern SetapSelection gSetap;

// The devices the dialog lists; tests put a list of their own (an empty optional: EGL's list).
void setapUseDevices(const std::vector<PlatGlDevice>* devices);

// The dialog's messages: opening (which also shows the driver it selects), a choice in one of the lists
// (the person's own choice shows in the list as made), a check box, apply (sets the applied flag, nothing
// else) and close (forgets the driver's devices; the dialog's lists and selections are left as they
// stand).
void setapInitDialog(SetapDialog& dialog);
void setapSelectDriver(SetapDialog& dialog, int index);
void setapSelectDevice(SetapDialog& dialog, int index);
void setapSelectMode(SetapDialog& dialog, int index);
void setapCheck(SetapDialog& dialog, int control, bool on);
void setapApply();
void setapClose(SetapDialog& dialog);
