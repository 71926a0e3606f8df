// Pixel formats from channel masks, the error-name table and the device-call check.
#include "engine3d/pixel_format.h"
#include "tests/support/fatal_capture.h"

#include <gtest/gtest.h>
#include <string>

TEST(PixelFormat, ShiftsAndLossesFromMasks) {
  struct Case {
    PlatPixelMasks masks;
    int rs, rl, gs, gl, bs, bl;
    const char* line;
  } cases[] = {
      {{0xF800, 0x07E0, 0x001F}, 11, 3, 5, 2, 0, 3, "Format: RGB565  (11,3) (5,2) (0,3)\n"},
      {{0x7C00, 0x03E0, 0x001F}, 10, 3, 5, 3, 0, 3, "Format: RGB555  (10,3) (5,3) (0,3)\n"},
      {{0x001F, 0x07E0, 0xF800}, 0, 3, 5, 2, 11, 3, "Format: RGB565  (0,3) (5,2) (11,3)\n"},
      // wider than a byte: all eight bits kept
      {{0xFFF00000u, 0x000FF000u, 0x00000FFFu}, 20, 0, 12, 0, 0, 0, "Format: RGB888  (20,0) (12,0) (0,0)\n"},
  };
  FatalCapture fatal;
  for (const Case& c : cases) {
    analysePixelFormat(c.masks);
    EXPECT_EQ(gRedShift, c.rs);
    EXPECT_EQ(gRedLoss, c.rl);
    EXPECT_EQ(gGreenShift, c.gs);
    EXPECT_EQ(gGreenLoss, c.gl);
    EXPECT_EQ(gBlueShift, c.bs);
    EXPECT_EQ(gBlueLoss, c.bl);
    EXPECT_NE(fatal.takeLog().find(c.line), std::string::npos) << c.line;
  }
  analysePixelFormat({0x7C00, 0x03E0, 0x001F});
  EXPECT_EQ(makeScreenPixel(255, 0, 0), 0x7C00);
  EXPECT_EQ(makeScreenPixel(0, 255, 0), 0x03E0);
  EXPECT_EQ(makeScreenPixel(8, 8, 8), 0x0421);
  analysePixelFormat({0xF800, 0x07E0, 0x001F});
  EXPECT_EQ(makeScreenPixel(255, 255, 255), 0xFFFF);
  EXPECT_EQ(makeScreenPixel(0, 4, 0), 0x0020);
  EXPECT_EQ(fatal.exitCount(), 0);
}

TEST(PixelFormat, MissingMaskIsFatal) {
  FatalCapture fatal;
  analysePixelFormat({0, 0x07E0, 0x001F});
  EXPECT_EQ(fatal.fatalMessage(), "\nRGB surface without R mask\n");
  analysePixelFormat({0xF800, 0x07E0, 0});
  EXPECT_EQ(fatal.fatalMessage(), "\nRGB surface without B mask\n");
  analysePixelFormat({0xF800, 0x07E0, 0x001F});
}

TEST(PixelFormat, ErrorNames) {
  EXPECT_STREQ(dxErrorName(0), "No error.");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x88760005u)), "This object is already initialized.");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x80004005u)), "Generic failure.");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x80070057u)),
               "One or more of the parameters passed to the function are incorrect.");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x8876000Au)),
               "This surface can not be attached to the requested surface.");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602BCu)), "D3DERR_BADMAJORVERSION");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602D7u)), "D3DERR_TEXTURELOCKED");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602D8u)), "D3DERR_TEXTURE_NOT_LOCKED");
  EXPECT_STREQ(dxErrorName(1), "Unsupported error code");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x88761234u)), "Unsupported error code");
}

TEST(PixelFormat, DeviceCallCheck) {
  FatalCapture fatal;
  checkDxResult(0, "..\\wuc", 10, "ok()");
  checkDxResult(1, "..\\wuc", 11, "ok()");
  EXPECT_EQ(fatal.exitCount(), 0);
  checkDxResult(static_cast<int32_t>(0x88760005u), "..\\wuc", 42, "backBuffer->Unlock(NULL)");
  EXPECT_EQ(fatal.fatalMessage(),
            "..\\wuc (42) backBuffer->Unlock(NULL) Error code 5: This object is already initialized.: ");
}
