// The GL device list the launcher offers: every entry names a device the GL back end can tell apart.
#include "platform/gl_devices.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GlDevices, EveryListedDeviceCarriesItsPlaceAndKind) {
  const std::vector<PlatGlDevice> devices = platListGlDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    const PlatGlDevice& d = devices[i];
    EXPECT_FALSE(d.description.empty()) << i;
    EXPECT_NE(platDeviceIdKind(d.id), PDEV_DEFAULT) << d.description;
    EXPECT_EQ(d.id.bytes[2], static_cast<uint8_t>(i)) << d.description;
  }
}

// Mesa lists its software device wherever it runs; opened by its identifier it is llvmpipe.
TEST(GlDevices, TheSoftwareDeviceOpensAsMesasSoftwareGl) {
  for (const PlatGlDevice& d : platListGlDevices()) {
    if (platDeviceIdKind(d.id) != PDEV_SOFTWARE) continue;
    std::string why;
    std::unique_ptr<PlatD3DDevice> device(platCreateGlDevice(d.id, &why));
    ASSERT_NE(device, nullptr) << why;
    EXPECT_NE(device->Renderer().find("llvmpipe"), std::string::npos) << device->Renderer();
    return;
  }
  GTEST_SKIP() << "EGL lists no software device here";
}
