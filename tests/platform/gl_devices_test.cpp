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

// Two devices on one thread, used in turn: each operation reaches its own device's context, also right
// after the other device was made or used.
TEST(GlDevices, TwoDevicesUsedInTurnEachDrawIntoTheirOwnFrame) {
  std::string why;
  std::unique_ptr<PlatD3DDevice> a(platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &why));
  if (!a) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
  a->Clear(0, 0, 640, 480, true, true);
  std::unique_ptr<PlatD3DDevice> b(platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &why));
  ASSERT_NE(b, nullptr) << why;
  b->Clear(0, 0, 640, 480, true, true);
  auto fill = [](PlatD3DDevice& device, uint32_t colour) {
    const PlatTLVertex v[4] = {{-1, -1, 0.5f, 1, colour, 0, 0, 0}, {641, -1, 0.5f, 1, colour, 0, 0, 0},
                               {-1, 481, 0.5f, 1, colour, 0, 0, 0}, {641, 481, 0.5f, 1, colour, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(device.DrawIndexedPrimitive(v, 4, idx, 6), PDD_OK);
  };
  std::vector<uint16_t> frame(640 * 480);
  auto centre = [&](PlatD3DDevice& device) {
    device.ReadFrame(frame.data(), 1280, 0xF800, 0x07E0, 0x001F);
    return frame[240 * 640 + 320];
  };
  fill(*a, 0xFFFF0000u);
  fill(*b, 0xFF00FF00u);
  EXPECT_EQ(centre(*a), 0xF800);
  EXPECT_EQ(centre(*b), 0x07E0);
  b->Clear(0, 0, 640, 480, true, true);
  fill(*a, 0xFF0000FFu);
  EXPECT_EQ(centre(*b), 0x0000);
  EXPECT_EQ(centre(*a), 0x001F);
}

// The contexts share EGL's one surfaceless display: a device released before another leaves the other
// drawing, and a device made after both went draws again.
TEST(GlDevices, ADeviceKeepsDrawingAfterAnotherIsReleased) {
  std::string why;
  std::unique_ptr<PlatD3DDevice> kept(platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &why));
  if (!kept) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
  std::unique_ptr<PlatD3DDevice> released(platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &why));
  ASSERT_NE(released, nullptr) << why;
  released->Clear(0, 0, 640, 480, true, true);
  released.reset();
  auto fillAndRead = [](PlatD3DDevice& device, uint32_t colour) {
    device.Clear(0, 0, 640, 480, true, true);
    const PlatTLVertex v[4] = {{-1, -1, 0.5f, 1, colour, 0, 0, 0}, {641, -1, 0.5f, 1, colour, 0, 0, 0},
                               {-1, 481, 0.5f, 1, colour, 0, 0, 0}, {641, 481, 0.5f, 1, colour, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(device.DrawIndexedPrimitive(v, 4, idx, 6), PDD_OK);
    std::vector<uint16_t> frame(640 * 480);
    device.ReadFrame(frame.data(), 1280, 0xF800, 0x07E0, 0x001F);
    return frame[240 * 640 + 320];
  };
  EXPECT_EQ(fillAndRead(*kept, 0xFFFF0000u), 0xF800);
  kept.reset();
  std::unique_ptr<PlatD3DDevice> again(platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &why));
  ASSERT_NE(again, nullptr) << why;
  EXPECT_EQ(fillAndRead(*again, 0xFF00FF00u), 0x07E0);
}
