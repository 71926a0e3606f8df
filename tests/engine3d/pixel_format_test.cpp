// Pixel formats from channel masks, the error-name table and the device-call check.
#include "engine3d/pixel_format.h"
#include "tests/support/fatal_capture.h"

#include "core/adjust.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <set>
#include <string>

// Each case gives the masks and the shift and loss expected per channel. The shift is the mask's
// lowest set bit, and the loss is 8 minus the mask's bit width, floored at 0. For example, green
// 0x07E0 is six bits starting at bit 5, so the shift is 5 and the loss is 8 - 6 = 2.
TEST(PixelFormat, ShiftsAndLossesFromMasks) {
  struct Case {
    PlatPixelMasks masks;
    int rs, rl, gs, gl, bs, bl;
    const char* line;
  } cases[] = {
      {{0xF800, 0x07E0, 0x001F}, 11, 3, 5, 2, 0, 3, "Format: RGB565  (11,3) (5,2) (0,3)\n"},
      {{0x7C00, 0x03E0, 0x001F}, 10, 3, 5, 3, 0, 3, "Format: RGB555  (10,3) (5,3) (0,3)\n"},
      {{0x001F, 0x07E0, 0xF800}, 0, 3, 5, 2, 11, 3, "Format: RGB565  (0,3) (5,2) (11,3)\n"},
      // wider than a byte: all eight bits kept, the line naming the channels' own widths
      {{0xFFF00000u, 0x000FF000u, 0x00000FFFu}, 20, 0, 12, 0, 0, 0, "Format: RGB12812  (20,0) (12,0) (0,0)\n"},
      {{0x3FF00000u, 0x000FFC00u, 0x000003FFu}, 20, 0, 10, 0, 0, 0, "Format: RGB101010  (20,0) (10,0) (0,0)\n"},
  };
  // The capture keeps fatal exits from ending the test, so their messages and count can be
  // checked. The same capture is used for every case.
  FatalCapture fatal;
  for (const Case& c : cases) {
    // The results land in the shared shift and loss globals, which makeScreenPixel reads later in
    // this test.
    analysePixelFormat(c.masks);
    EXPECT_EQ(gRedShift, c.rs);
    EXPECT_EQ(gRedLoss, c.rl);
    EXPECT_EQ(gGreenShift, c.gs);
    EXPECT_EQ(gGreenLoss, c.gl);
    EXPECT_EQ(gBlueShift, c.bs);
    EXPECT_EQ(gBlueLoss, c.bl);
    // The log taken after each call must contain that case's format line. The line names the bit
    // widths, not the losses, as in "RGB12812" for widths 12, 8 and 12.
    EXPECT_NE(fatal.takeLog().find(c.line), std::string::npos) << c.line;
  }
  // 555 layout: red 0x7C00 has shift 10 and loss 3. A byte value is shifted right by its loss,
  // then left by its shift, so 255 >> 3 = 31, and 31 << 10 = 0x7C00.
  analysePixelFormat({0x7C00, 0x03E0, 0x001F});
  EXPECT_EQ(makeScreenPixel(255, 0, 0), 0x7C00);
  EXPECT_EQ(makeScreenPixel(0, 255, 0), 0x03E0);
  // Each 8 >> 3 = 1, placed at bits 10, 5 and 0, gives 0x400 + 0x20 + 0x1 = 0x0421.
  EXPECT_EQ(makeScreenPixel(8, 8, 8), 0x0421);
  // Switching to 565 changes the green loss to 2. White becomes 31 << 11 | 63 << 5 | 31 = 0xFFFF.
  analysePixelFormat({0xF800, 0x07E0, 0x001F});
  EXPECT_EQ(makeScreenPixel(255, 255, 255), 0xFFFF);
  // A green of 4 loses two bits, giving 1, which lands at bit 5 as 0x0020. A value below 4 would
  // drop to 0.
  EXPECT_EQ(makeScreenPixel(0, 4, 0), 0x0020);
  // None of the valid mask sets above may take the fatal path.
  EXPECT_EQ(fatal.exitCount(), 0);
}

// A zero red or blue mask is fatal with a message naming the channel. The capture lets the test go
// on after each fatal call, and fatalMessage gives the latest one.
TEST(PixelFormat, MissingMaskIsFatal) {
  FatalCapture fatal;
  analysePixelFormat({0, 0x07E0, 0x001F});
  EXPECT_EQ(fatal.fatalMessage(), "\nRGB surface without R mask\n");
  analysePixelFormat({0xF800, 0x07E0, 0});
  EXPECT_EQ(fatal.fatalMessage(), "\nRGB surface without B mask\n");
  // A complete mask set is analysed last, so the format globals end on a usable layout rather than
  // on a refused one.
  analysePixelFormat({0xF800, 0x07E0, 0x001F});
}

// Every code the error report can name, with the text it must give: DirectDraw's as a sentence in the
// Direct3D-style build and, in the engine's table, as the SDK's sentence or (where `engine` is set) the
// constant's name; the Direct3D-style codes by their own names.
TEST(PixelFormat, ErrorNames) {
  // One row per code. `text` is the sentence the Direct3D-style table gives. `engine`, where set,
  // is the constant name the engine's own table gives instead.
  struct Row {
    uint32_t code;
    const char* text;
    // A null `engine` means both tables give the same text for the code.
    const char* engine = nullptr;
  };
  // Codes both tables name. Those that are not Direct3D codes are written as unsigned hex and cast
  // to the signed type the lookups take.
  static const Row kRows[] = {
      {0x00000000u, "No error."},
      {0x88760005u, "This object is already initialized."},
      {0x8876023Eu, "A fast blit cannot be done while a clipper is attached to the source surface.", "DDERR_BLTFASTCANTCLIP"},
      {0x8876000Au, "This surface can not be attached to the requested surface."},
      {0x88760014u, "This surface can not be detached from the requested surface.", "DDERR_CANNOTDETACHSURFACE"},
      {0x88760249u, "No device context could be created for this surface.", "DDERR_CANTCREATEDC"},
      {0x88760247u, "Primary surfaces and surfaces attached to others cannot be duplicated.", "DDERR_CANTDUPLICATE"},
      {0x88760237u, "A clip list cannot be set on a clipper that is already watching a window.", "DDERR_CLIPPERISUSINGHWND"},
      {0x88760190u, "No source color key has been set for the operation.", "DDERR_COLORKEYNOTSET"},
      {0x88760028u, "Support is currently not available.", "DDERR_CURRENTLYNOTAVAIL"},
      {0x88760232u, "A DirectDraw object for this device has already been created by this process.", "DDERR_DIRECTDRAWALREADYCREATED"},
      {0x88760037u, "An exception was encountered while performing the requested operation.", "DDERR_EXCEPTION"},
      {0x88760245u, "Another application already holds exclusive mode.", "DDERR_EXCLUSIVEMODEALREADYSET"},
      {0x80004005u, "Generic failure."},
      {0x8876005Au, "The height of the rectangle is not a multiple of the required alignment.", "DDERR_HEIGHTALIGN"},
      {0x8876023Bu, "The cooperative-level window cannot change while surfaces or palettes exist.", "DDERR_HWNDALREADYSET"},
      {0x8876023Au, "The window's state cannot be restored because DirectDraw has subclassed it.", "DDERR_HWNDSUBCLASSED"},
      {0x8876024Cu, "This surface was created implicitly and cannot be restored.", "DDERR_IMPLICITLYCREATED"},
      {0x8876005Fu, "The requested surface does not match the existing primary surface.", "DDERR_INCOMPATIBLEPRIMARY"},
      {0x88760064u, "One or more of the capability bits passed to the function are incorrect.", "DDERR_INVALIDCAPS"},
      {0x8876006Eu, "The clip list passed to the function is not supported.", "DDERR_INVALIDCLIPLIST"},
      {0x88760231u, "The GUID passed to the function is not a valid DirectDraw driver identifier.", "DDERR_INVALIDDIRECTDRAWGUID"},
      {0x88760078u, "The requested display mode is not supported.", "DDERR_INVALIDMODE"},
      {0x88760082u, "The object passed to the function is not a valid DirectDraw object.", "DDERR_INVALIDOBJECT"},
      {0x80070057u, "One or more of the parameters passed to the function are incorrect."},
      {0x88760091u, "The pixel format given for the surface is not valid.", "DDERR_INVALIDPIXELFORMAT"},
      {0x88760243u, "The overlay's position on the destination surface is not valid.", "DDERR_INVALIDPOSITION"},
      {0x88760096u, "The rectangle passed to the function is not valid.", "DDERR_INVALIDRECT"},
      {0x887600A0u, "The operation cannot be done while one or more surfaces are locked.", "DDERR_LOCKEDSURFACES"},
      {0x887600AAu, "There is no 3D hardware present.", "DDERR_NO3D"},
      {0x887600B4u, "There is no alpha blending hardware present.", "DDERR_NOALPHAHW"},
      {0x8876023Fu, "There is no blitting hardware present.", "DDERR_NOBLTHW"},
      {0x887600CDu, "No clip list is available.", "DDERR_NOCLIPLIST"},
      {0x88760238u, "No clipper is attached to this surface.", "DDERR_NOCLIPPERATTACHED"},
      {0x887600D2u, "There is no color conversion hardware present.", "DDERR_NOCOLORCONVHW"},
      {0x887600D7u, "Surface doesn't currently have a color key"},
      {0x887600DCu, "There is no hardware support for the destination color key.", "DDERR_NOCOLORKEYHW"},
      {0x887600D4u, "The function was called before the cooperative level was set.", "DDERR_NOCOOPERATIVELEVELSET"},
      {0x8876024Au, "No device context has ever been created for this surface.", "DDERR_NODC"},
      {0x88760240u, "There is no hardware support for DirectDraw raster operations.", "DDERR_NODDROPSHW"},
      {0x88760233u, "There is no DirectDraw hardware and emulation alone cannot do the operation.", "DDERR_NODIRECTDRAWHW"},
      {0x88760235u, "The software emulation of the operation is not available.", "DDERR_NOEMULATION"},
      {0x887600E1u, "The operation requires exclusive mode, which the application does not hold.", "DDERR_NOEXCLUSIVEMODE"},
      {0x887600E6u, "Flipping visible surfaces is not supported by the hardware.", "DDERR_NOFLIPHW"},
      {0x887600F0u, "There is no GDI present.", "DDERR_NOGDI"},
      {0x88760239u, "No window has been set for the cooperative level.", "DDERR_NOHWND"},
      {0x887600FAu, "There is no hardware support for mirroring.", "DDERR_NOMIRRORHW"},
      {0x88760242u, "The overlay has no destination surface set.", "DDERR_NOOVERLAYDEST"},
      {0x88760104u, "There is no overlay hardware present.", "DDERR_NOOVERLAYHW"},
      {0x8876023Cu, "No palette is attached to this surface.", "DDERR_NOPALETTEATTACHED"},
      {0x8876023Du, "There is no hardware support for 16 or 256 color palettes.", "DDERR_NOPALETTEHW"},
      {0x88760118u, "There is no hardware support for the requested raster operation.", "DDERR_NORASTEROPHW"},
      {0x88760122u, "There is no hardware support for rotation.", "DDERR_NOROTATIONHW"},
      {0x88760136u, "There is no hardware support for stretching.", "DDERR_NOSTRETCHHW"},
      {0x8876013Cu, "The surface does not use a 4-bit color palette where one is required.", "DDERR_NOT4BITCOLOR"},
      {0x8876013Du, "The surface does not use a 4-bit indexed color palette where one is required.", "DDERR_NOT4BITCOLORINDEX"},
      {0x88760140u, "The surface does not use an 8-bit color palette where one is required.", "DDERR_NOT8BITCOLOR"},
      {0x88760244u, "The surface is not an overlay surface.", "DDERR_NOTAOVERLAYSURFACE"},
      {0x8876014Au, "There is no texture mapping hardware present.", "DDERR_NOTEXTUREHW"},
      {0x88760246u, "The surface cannot be flipped.", "DDERR_NOTFLIPPABLE"},
      {0x887600FFu, "The requested item was not found.", "DDERR_NOTFOUND"},
      {0x88760248u, "The surface was not locked, so it cannot be unlocked.", "DDERR_NOTLOCKED"},
      {0x8876024Du, "The surface does not use a palette.", "DDERR_NOTPALETTIZED"},
      {0x8876014Fu, "There is no hardware support for vertical blank synchronized operations.", "DDERR_NOVSYNCHW"},
      {0x88760154u, "There is no hardware support for Z-buffers.", "DDERR_NOZBUFFERHW"},
      {0x8876015Eu, "There is no hardware support for Z-ordering overlays.", "DDERR_NOZOVERLAYHW"},
      {0x88760168u, "The hardware needed for the operation has already been allocated.", "DDERR_OUTOFCAPS"},
      {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation."},
      {0x8876017Cu, "DirectDraw does not have enough memory to perform the operation."},
      {0x8876017Eu, "The hardware cannot clip overlays.", "DDERR_OVERLAYCANTCLIP"},
      {0x88760180u, "Only one color key can be active on an overlay at a time.", "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
      {0x88760241u, "The overlay is hidden, so its position cannot be read.", "DDERR_OVERLAYNOTVISIBLE"},
      {0x88760183u, "The palette is locked by another thread.", "DDERR_PALETTEBUSY"},
      {0x88760234u, "This process has already created a primary surface.", "DDERR_PRIMARYSURFACEALREADYEXISTS"},
      {0x88760236u, "The region passed for the clip list is too small.", "DDERR_REGIONTOOSMALL"},
      {0x8876019Au, "This surface is already attached to the surface it is being attached to.", "DDERR_SURFACEALREADYATTACHED"},
      {0x887601A4u, "This surface already depends on the surface it is being made dependent on.", "DDERR_SURFACEALREADYDEPENDENT"},
      {0x887601AEu, "The surface is locked by another thread and cannot be accessed.", "DDERR_SURFACEBUSY"},
      {0x887601B8u, "Access to the surface is refused because it is obscured.", "DDERR_SURFACEISOBSCURED"},
      {0x887601C2u, "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
      {0x887601CCu, "The requested surface is not attached.", "DDERR_SURFACENOTATTACHED"},
      {0x887601D6u, "The requested height is larger than the hardware allows.", "DDERR_TOOBIGHEIGHT"},
      {0x887601E0u, "The requested size is larger than the hardware allows.", "DDERR_TOOBIGSIZE"},
      {0x887601EAu, "The requested width is larger than the hardware allows.", "DDERR_TOOBIGWIDTH"},
      {0x80004001u, "Action not supported."},
      {0x887601FEu, "The requested pixel format is not supported.", "DDERR_UNSUPPORTEDFORMAT"},
      {0x88760208u, "The bit mask in the pixel format is not supported.", "DDERR_UNSUPPORTEDMASK"},
      {0x88760219u, "A vertical blank is in progress.", "DDERR_VERTICALBLANKINPROGRESS"},
      {0x8876021Cu, "Informs DirectDraw that the previous Blt which is transfering information to or from this Surface is incomplete."},
      {0x8876024Bu, "The surface was created in another display mode and cannot be restored.", "DDERR_WRONGMODE"},
      {0x88760230u, "The rectangle's horizontal position is not aligned as required.", "DDERR_XALIGN"},
      {0x887602BCu, "D3DERR_BADMAJORVERSION"},
      {0x887602BDu, "D3DERR_BADMINORVERSION"},
      {0x887602CAu, "D3DERR_EXECUTE_LOCKED"},
      {0x887602CBu, "D3DERR_EXECUTE_NOT_LOCKED"},
      {0x887602C6u, "D3DERR_EXECUTE_CREATE_FAILED"},
      {0x887602C7u, "D3DERR_EXECUTE_DESTROY_FAILED"},
      {0x887602C8u, "D3DERR_EXECUTE_LOCK_FAILED"},
      {0x887602C9u, "D3DERR_EXECUTE_UNLOCK_FAILED"},
      {0x887602CCu, "D3DERR_EXECUTE_FAILED"},
      {0x887602CDu, "D3DERR_EXECUTE_CLIPPED_FAILED"},
      {0x887602D0u, "D3DERR_TEXTURE_NO_SUPPORT"},
      {0x887602D8u, "D3DERR_TEXTURE_NOT_LOCKED"},
      {0x887602D1u, "D3DERR_TEXTURE_CREATE_FAILED"},
      {0x887602D2u, "D3DERR_TEXTURE_DESTROY_FAILED"},
      {0x887602D3u, "D3DERR_TEXTURE_LOCK_FAILED"},
      {0x887602D4u, "D3DERR_TEXTURE_UNLOCK_FAILED"},
      {0x887602D5u, "D3DERR_TEXTURE_LOAD_FAILED"},
      {0x887602DAu, "D3DERR_MATRIX_CREATE_FAILED"},
      {0x887602DBu, "D3DERR_MATRIX_DESTROY_FAILED"},
      {0x887602DCu, "D3DERR_MATRIX_SETDATA_FAILED"},
      {0x887602DEu, "D3DERR_SETVIEWPORTDATA_FAILED"},
      {0x887602E4u, "D3DERR_MATERIAL_CREATE_FAILED"},
      {0x887602E5u, "D3DERR_MATERIAL_DESTROY_FAILED"},
      {0x887602E6u, "D3DERR_MATERIAL_SETDATA_FAILED"},
      {0x887602EEu, "D3DERR_LIGHT_SET_FAILED"},
  };
  // The codes the Direct3D-style build alone names.
  static const Row kDirect3DRows[] = {
      {0x887602C3u, "D3DERR_DEVICEAGGREGATED"},
      {0x887602C2u, "D3DERR_INITFAILED"},
      {0x88760302u, "D3DERR_INBEGIN"},
      {0x887602C1u, "D3DERR_INVALID_DEVICE"},
      {0x887602DFu, "D3DERR_INVALIDCURRENTVIEWPORT"},
      {0x887602E8u, "D3DERR_INVALIDPALETTE"},
      {0x887602E0u, "D3DERR_INVALIDPRIMITIVETYPE"},
      {0x887602E3u, "D3DERR_INVALIDRAMPTEXTURE"},
      {0x887602E1u, "D3DERR_INVALIDVERTEXTYPE"},
      {0x887602EFu, "D3DERR_LIGHTHASVIEWPORT"},
      {0x887602F0u, "D3DERR_LIGHTNOTINTHISVIEWPORT"},
      {0x887602E7u, "D3DERR_MATERIAL_GETDATA_FAILED"},
      {0x887602DDu, "D3DERR_MATRIX_GETDATA_FAILED"},
      {0x88760307u, "D3DERR_NOCURRENTVIEWPORT"},
      {0x88760303u, "D3DERR_NOTINBEGIN"},
      {0x88760304u, "D3DERR_NOVIEWPORTS"},
      {0x887602FAu, "D3DERR_SCENE_BEGIN_FAILED"},
      {0x887602FBu, "D3DERR_SCENE_END_FAILED"},
      {0x887602F8u, "D3DERR_SCENE_IN_SCENE"},
      {0x887602F9u, "D3DERR_SCENE_NOT_IN_SCENE"},
      {0x887602EBu, "D3DERR_SURFACENOTINVIDMEM"},
      {0x887602E2u, "D3DERR_TEXTURE_BADSIZE"},
      {0x887602D9u, "D3DERR_TEXTURE_GETSURF_FAILED"},
      {0x887602D6u, "D3DERR_TEXTURE_SWAP_FAILED"},
      {0x88760305u, "D3DERR_VIEWPORTDATANOTSET"},
      {0x88760306u, "D3DERR_VIEWPORTHASNODEVICE"},
      {0x887602E9u, "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
      {0x887602EAu, "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
  };
  // Each code's first insertion must succeed, so a code listed twice in either array fails the
  // test.
  std::set<uint32_t> codes;
  for (const Row& r : kRows) {
    // The engine table's answer is the constant name where the row has one, and the sentence
    // otherwise. For example, 0x88760014 must give "DDERR_CANNOTDETACHSURFACE".
    EXPECT_STREQ(dxErrorName(static_cast<int32_t>(r.code)), r.engine ? r.engine : r.text) << std::hex << r.code;
    // The Direct3D-style table always gives the row's own text.
    EXPECT_STREQ(dxErrorNameIn(DxErrorTable::DIRECT3D, static_cast<int32_t>(r.code)), r.text) << std::hex << r.code;
    // insert returns false in `.second` when the code is already in the set.
    EXPECT_TRUE(codes.insert(r.code).second) << "code listed twice: " << std::hex << r.code;
  }
  // 117 rows: code 0, 90 DirectDraw and COM codes, 26 Direct3D codes (the texture-locked one below).
  EXPECT_EQ(codes.size() + 1, 117u);
  // The texture-locked code is kept out of kRows because the two tables spell it differently. It
  // is not in the set, which is why the counts add 1 for it.
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602D7u)), "D3DERR_TEXTURELOCKED");
  EXPECT_STREQ(dxErrorNameIn(DxErrorTable::DIRECT3D, static_cast<int32_t>(0x887602D7u)), "D3DERR_TEXTURE_LOCKED");
  // These codes have names only in the Direct3D-style table. The engine's table must report them
  // as unknown.
  for (const Row& r : kDirect3DRows) {
    EXPECT_STREQ(dxErrorName(static_cast<int32_t>(r.code)), "Unsupported error code") << std::hex << r.code;
    EXPECT_STREQ(dxErrorNameIn(DxErrorTable::DIRECT3D, static_cast<int32_t>(r.code)), r.text) << std::hex << r.code;
    EXPECT_TRUE(codes.insert(r.code).second) << "code listed twice: " << std::hex << r.code;
  }
  // 116 kRows codes, plus 28 Direct3D-only codes, plus the texture-locked one, gives 145.
  EXPECT_EQ(codes.size() + 1, 145u);
  // The two out-of-memory codes share one text.
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x8876017Cu)), dxErrorName(static_cast<int32_t>(0x8007000Eu)));
  // Codes outside the table, success codes other than 0 included, and COM codes DirectDraw does not
  // report.
  for (uint32_t code : {1u, 0x88760001u, 0x80004002u, 0x80040110u, 0x88761234u, 0x887601B3u, 0x887600DEu}) {
    // Both lookups fall back to the same "Unsupported error code" text for anything they do not
    // list. This covers the non-zero success code 1 and codes close to listed ones, such as
    // 0x887601B3.
    EXPECT_STREQ(dxErrorName(static_cast<int32_t>(code)), "Unsupported error code") << std::hex << code;
    EXPECT_STREQ(dxErrorNameIn(DxErrorTable::DIRECT3D, static_cast<int32_t>(code)), "Unsupported error code")
        << std::hex << code;
  }
}

// checkDxResult takes a device call's result with the source file, line and call text to report.
// Only 0 passes without a fatal exit.
TEST(PixelFormat, DeviceCallCheck) {
  FatalCapture fatal;
  // Result 0 must pass silently, with no exit counted.
  checkDxResult(0, "..\\wuc", 10, "ok()");
  EXPECT_EQ(fatal.exitCount(), 0);
  // Every answer but 0 is reported, a positive one too (it names no error of the table).
  const struct {
    // The report prints only the code's low 16 bits as a number. For example, 0x7FFF0000 prints 0,
    // 0x7FFFFFFF and 0xFFFFFFFF both print 65535, and 0x80004005 prints 0x4005 = 16389.
    int32_t code;
    const char* report;
  } failures[] = {{1, "..\\wuc (11) odd() Error code 1: Unsupported error code: \n"},
                  {0x00000100, "..\\wuc (11) odd() Error code 256: Unsupported error code: \n"},
                  {0x7FFF0000, "..\\wuc (11) odd() Error code 0: Unsupported error code: \n"},
                  {0x7FFFFFFF, "..\\wuc (11) odd() Error code 65535: Unsupported error code: \n"},
                  {static_cast<int32_t>(0xFFFFFFFFu), "..\\wuc (11) odd() Error code 65535: Unsupported error code: \n"},
                  {static_cast<int32_t>(0x80004005u), "..\\wuc (11) odd() Error code 16389: Generic failure.: \n"}};
  // Each failure must add exactly one exit, and its message must match the whole expected report.
  for (const auto& a : failures) {
    SCOPED_TRACE(a.code);
    // The count before this call is taken so that each case checks its own exit, not the running
    // total.
    const int before = fatal.exitCount();
    // The text after the number is the engine table's entry for the full code. It is not looked up
    // from the 16 bits printed.
    checkDxResult(a.code, "..\\wuc", 11, "odd()");
    EXPECT_EQ(fatal.exitCount(), before + 1);
    EXPECT_EQ(fatal.fatalMessage(), a.report);
  }
  // 0x80000000 has zero low bits and no table entry, so its report reads "Error code 0:
  // Unsupported error code".
  checkDxResult(static_cast<int32_t>(0x80000000u), "..\\wuc", 12, "top()");
  EXPECT_EQ(fatal.fatalMessage(), "..\\wuc (12) top() Error code 0: Unsupported error code: \n");
  // A known DirectDraw code reports the engine table's sentence, and the call text is copied into
  // the report verbatim.
  checkDxResult(static_cast<int32_t>(0x88760005u), "..\\wuc", 42, "backBuffer->Unlock(NULL)");
  EXPECT_EQ(fatal.fatalMessage(),
            "..\\wuc (42) backBuffer->Unlock(NULL) Error code 5: This object is already initialized.: \n");
}

// The six display adjustables every build has are registered one after the other in this order (the list
// holds the last registered first); the Direct3D-style device's own switch is not among them, and this
// build, which has no such device, does not register it at all.
TEST(PixelFormat, TheDisplayAdjustablesAreRegisteredInOrder) {
  // Registration order, first to last. The list is walked from its head, so these are expected in
  // reverse.
  const char* const order[] = {"dxZmul", "dxZadd", "ramp_pal", "color_key_tolerance", "blending_mode",
                               "disable_mipmaping"};
  std::vector<std::string> listed;
  // gAdjustables is the head of a singly linked list chained through `next`, ending at null.
  for (Adjustable* a = gAdjustables; a; a = a->next) listed.push_back(a->name);
  // "disable_mipmaping" is registered last of the six, so it is the first of them met from the
  // head.
  auto it = std::find(listed.begin(), listed.end(), std::string("disable_mipmaping"));
  ASSERT_NE(it, listed.end());
  // From that entry, the next five must follow without a gap, matching order[5] down to order[0].
  // Another adjustable between them would fail the test.
  for (int i = 5; i >= 0; --i, ++it) {
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(*it, order[i]);
  }
  // The name must be absent from the whole list, not just from the six-entry run.
  EXPECT_EQ(std::find(listed.begin(), listed.end(), std::string("disable_blending")), listed.end());
}
