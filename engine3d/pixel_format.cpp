// analysePixelFormat, the error-name table of the DirectX-style renderers and their display adjustables.
#include "engine3d/pixel_format.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"

// Globals that start at zero; the adjustables below are each given a name and the address of one
// of them.
float dxZmul = 0.0f, dxZadd = 0.0f;
int32_t ramp_pal = 0, color_key_tolerance = 0, blending_mode = 0, disable_mipmaping = 0;

static FloatAdjustable adj_dxZmul("dxZmul", &dxZmul);
static FloatAdjustable adj_dxZadd("dxZadd", &dxZadd);
static IntAdjustable adj_ramp_pal("ramp_pal", &ramp_pal);
static IntAdjustable adj_color_key_tolerance("color_key_tolerance", &color_key_tolerance);
static IntAdjustable adj_blending_mode("blending_mode", &blending_mode);
static IntAdjustable adj_disable_mipmaping("disable_mipmaping", &disable_mipmaping);

namespace {
// Takes one colour mask and finds its lowest set bit (shift), the length of the run of set bits
// from there (width) and how many bits short of eight that run is (loss). Only the lowest
// contiguous run is counted. Example for 0xF800: shift 11, width 5, loss 3. For 0x07E0: shift 5,
// width 6, loss 2. An empty mask returns false and writes nothing.
bool channel(uint32_t mask, int32_t* shift, int32_t* loss, int* width) {
  if (!mask) return false;
  // The mask is non-zero here, so this scan stops within 32 steps.
  int s = 0;
  while (!(mask & (1u << s))) ++s;
  // The bound s + w < 32 stops the run at bit 31. For 0xFF000000 the width is 8, reached with
  // shift 24.
  int w = 0;
  while (s + w < 32 && (mask & (1u << (s + w)))) ++w;
  *shift = s;
  *width = w;
  // A channel wider than a byte keeps all eight bits (a negative shift count would be undefined).
  *loss = w >= 8 ? 0 : 8 - w;
  // When this returns true, all three outputs have been written.
  return true;
}

// Which tables a row belongs to: the engine's (software and Glide-style builds) and the Direct3D-style
// build's, which spells the texture-locked code otherwise and names 28 further Direct3D codes.
constexpr uint8_t IN_ENGINE = 1, IN_DIRECT3D = 2, IN_BOTH = IN_ENGINE | IN_DIRECT3D;
// One row of the error-name table. The tables bits say which lookups may match the row. Text is
// returned by every lookup the row matches, except that an engine-table lookup returns engineText
// instead when that is set.
struct ErrorName {
  uint32_t code;
  const char* text;
  // Defaults to both tables. Most rows leave it there, so only the rows marked otherwise differ
  // between the lookups.
  uint8_t tables = IN_BOTH;
  // Set where the engine's table reports the code by its constant's name: the software and Glide-style
  // builds keep the DirectX 5 SDK's descriptions only where those are known word for word, while the
  // Direct3D-style build always gives a sentence.
  const char* engineText = nullptr;
};

// Result codes of the DirectDraw-style (0x8876xxxx) and Direct3D-style families and the four generic
// COM codes DirectDraw reports. Every code once; any other code is unsupported.
constexpr uint32_t dd(uint32_t n) { return 0x88760000u + n; }
// A linear table searched in order, with the first matching row winning. Code 727 appears twice,
// once per table, so each lookup still sees one spelling. The four generic COM codes are written
// out in full instead of through dd(). For example, dd(5) is 0x88760005.
const ErrorName kErrorNames[] = {
    // DirectDraw: one sentence on what the result means (in the engine's table the SDK's own text or the
    // constant's name).
    {0, "No error."},  // DD_OK
    {dd(5), "This object is already initialized."},  // DDERR_ALREADYINITIALIZED
    {dd(574), "A fast blit cannot be done while a clipper is attached to the source surface.",
     IN_BOTH, "DDERR_BLTFASTCANTCLIP"},
    {dd(10), "This surface can not be attached to the requested surface."},  // DDERR_CANNOTATTACHSURFACE
    {dd(20), "This surface can not be detached from the requested surface.", IN_BOTH, "DDERR_CANNOTDETACHSURFACE"},
    {dd(585), "No device context could be created for this surface.", IN_BOTH, "DDERR_CANTCREATEDC"},
    {dd(583), "Primary surfaces and surfaces attached to others cannot be duplicated.", IN_BOTH, "DDERR_CANTDUPLICATE"},
    {dd(567), "A clip list cannot be set on a clipper that is already watching a window.",
     IN_BOTH, "DDERR_CLIPPERISUSINGHWND"},
    {dd(400), "No source color key has been set for the operation.", IN_BOTH, "DDERR_COLORKEYNOTSET"},
    {dd(40), "Support is currently not available.", IN_BOTH, "DDERR_CURRENTLYNOTAVAIL"},
    {dd(562), "A DirectDraw object for this device has already been created by this process.",
     IN_BOTH, "DDERR_DIRECTDRAWALREADYCREATED"},
    {dd(55), "An exception was encountered while performing the requested operation.", IN_BOTH, "DDERR_EXCEPTION"},
    {dd(581), "Another application already holds exclusive mode.", IN_BOTH, "DDERR_EXCLUSIVEMODEALREADYSET"},
    {0x80004005u, "Generic failure."},  // DDERR_GENERIC
    {dd(90), "The height of the rectangle is not a multiple of the required alignment.", IN_BOTH, "DDERR_HEIGHTALIGN"},
    {dd(571), "The cooperative-level window cannot change while surfaces or palettes exist.",
     IN_BOTH, "DDERR_HWNDALREADYSET"},
    {dd(570), "The window's state cannot be restored because DirectDraw has subclassed it.",
     IN_BOTH, "DDERR_HWNDSUBCLASSED"},
    {dd(588), "This surface was created implicitly and cannot be restored.", IN_BOTH, "DDERR_IMPLICITLYCREATED"},
    {dd(95), "The requested surface does not match the existing primary surface.",
     IN_BOTH, "DDERR_INCOMPATIBLEPRIMARY"},
    {dd(100), "One or more of the capability bits passed to the function are incorrect.", IN_BOTH, "DDERR_INVALIDCAPS"},
    {dd(110), "The clip list passed to the function is not supported.", IN_BOTH, "DDERR_INVALIDCLIPLIST"},
    {dd(561), "The GUID passed to the function is not a valid DirectDraw driver identifier.",
     IN_BOTH, "DDERR_INVALIDDIRECTDRAWGUID"},
    {dd(120), "The requested display mode is not supported.", IN_BOTH, "DDERR_INVALIDMODE"},
    {dd(130), "The object passed to the function is not a valid DirectDraw object.", IN_BOTH, "DDERR_INVALIDOBJECT"},
    {0x80070057u, "One or more of the parameters passed to the function are incorrect."},  // DDERR_INVALIDPARAMS
    {dd(145), "The pixel format given for the surface is not valid.", IN_BOTH, "DDERR_INVALIDPIXELFORMAT"},
    {dd(579), "The overlay's position on the destination surface is not valid.", IN_BOTH, "DDERR_INVALIDPOSITION"},
    {dd(150), "The rectangle passed to the function is not valid.", IN_BOTH, "DDERR_INVALIDRECT"},
    {dd(160), "The operation cannot be done while one or more surfaces are locked.", IN_BOTH, "DDERR_LOCKEDSURFACES"},
    {dd(170), "There is no 3D hardware present.", IN_BOTH, "DDERR_NO3D"},
    {dd(180), "There is no alpha blending hardware present.", IN_BOTH, "DDERR_NOALPHAHW"},
    {dd(575), "There is no blitting hardware present.", IN_BOTH, "DDERR_NOBLTHW"},
    {dd(205), "No clip list is available.", IN_BOTH, "DDERR_NOCLIPLIST"},
    {dd(568), "No clipper is attached to this surface.", IN_BOTH, "DDERR_NOCLIPPERATTACHED"},
    {dd(210), "There is no color conversion hardware present.", IN_BOTH, "DDERR_NOCOLORCONVHW"},
    {dd(215), "Surface doesn't currently have a color key"},  // DDERR_NOCOLORKEY
    {dd(220), "There is no hardware support for the destination color key.", IN_BOTH, "DDERR_NOCOLORKEYHW"},
    {dd(212), "The function was called before the cooperative level was set.", IN_BOTH, "DDERR_NOCOOPERATIVELEVELSET"},
    {dd(586), "No device context has ever been created for this surface.", IN_BOTH, "DDERR_NODC"},
    {dd(576), "There is no hardware support for DirectDraw raster operations.", IN_BOTH, "DDERR_NODDROPSHW"},
    {dd(563), "There is no DirectDraw hardware and emulation alone cannot do the operation.",
     IN_BOTH, "DDERR_NODIRECTDRAWHW"},
    {dd(565), "The software emulation of the operation is not available.", IN_BOTH, "DDERR_NOEMULATION"},
    {dd(225), "The operation requires exclusive mode, which the application does not hold.",
     IN_BOTH, "DDERR_NOEXCLUSIVEMODE"},
    {dd(230), "Flipping visible surfaces is not supported by the hardware.", IN_BOTH, "DDERR_NOFLIPHW"},
    {dd(240), "There is no GDI present.", IN_BOTH, "DDERR_NOGDI"},
    {dd(569), "No window has been set for the cooperative level.", IN_BOTH, "DDERR_NOHWND"},
    {dd(250), "There is no hardware support for mirroring.", IN_BOTH, "DDERR_NOMIRRORHW"},
    {dd(578), "The overlay has no destination surface set.", IN_BOTH, "DDERR_NOOVERLAYDEST"},
    {dd(260), "There is no overlay hardware present.", IN_BOTH, "DDERR_NOOVERLAYHW"},
    {dd(572), "No palette is attached to this surface.", IN_BOTH, "DDERR_NOPALETTEATTACHED"},
    {dd(573), "There is no hardware support for 16 or 256 color palettes.", IN_BOTH, "DDERR_NOPALETTEHW"},
    {dd(280), "There is no hardware support for the requested raster operation.", IN_BOTH, "DDERR_NORASTEROPHW"},
    {dd(290), "There is no hardware support for rotation.", IN_BOTH, "DDERR_NOROTATIONHW"},
    {dd(310), "There is no hardware support for stretching.", IN_BOTH, "DDERR_NOSTRETCHHW"},
    {dd(316), "The surface does not use a 4-bit color palette where one is required.", IN_BOTH, "DDERR_NOT4BITCOLOR"},
    {dd(317), "The surface does not use a 4-bit indexed color palette where one is required.",
     IN_BOTH, "DDERR_NOT4BITCOLORINDEX"},
    {dd(320), "The surface does not use an 8-bit color palette where one is required.", IN_BOTH, "DDERR_NOT8BITCOLOR"},
    {dd(580), "The surface is not an overlay surface.", IN_BOTH, "DDERR_NOTAOVERLAYSURFACE"},
    {dd(330), "There is no texture mapping hardware present.", IN_BOTH, "DDERR_NOTEXTUREHW"},
    {dd(582), "The surface cannot be flipped.", IN_BOTH, "DDERR_NOTFLIPPABLE"},
    {dd(255), "The requested item was not found.", IN_BOTH, "DDERR_NOTFOUND"},
    {dd(584), "The surface was not locked, so it cannot be unlocked.", IN_BOTH, "DDERR_NOTLOCKED"},
    {dd(589), "The surface does not use a palette.", IN_BOTH, "DDERR_NOTPALETTIZED"},
    {dd(335), "There is no hardware support for vertical blank synchronized operations.", IN_BOTH, "DDERR_NOVSYNCHW"},
    {dd(340), "There is no hardware support for Z-buffers.", IN_BOTH, "DDERR_NOZBUFFERHW"},
    {dd(350), "There is no hardware support for Z-ordering overlays.", IN_BOTH, "DDERR_NOZOVERLAYHW"},
    {dd(360), "The hardware needed for the operation has already been allocated.", IN_BOTH, "DDERR_OUTOFCAPS"},
    {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation."},  // DDERR_OUTOFMEMORY
    {dd(380), "DirectDraw does not have enough memory to perform the operation."},  // DDERR_OUTOFVIDEOMEMORY
    {dd(382), "The hardware cannot clip overlays.", IN_BOTH, "DDERR_OVERLAYCANTCLIP"},
    {dd(384), "Only one color key can be active on an overlay at a time.",
     IN_BOTH, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {dd(577), "The overlay is hidden, so its position cannot be read.", IN_BOTH, "DDERR_OVERLAYNOTVISIBLE"},
    {dd(387), "The palette is locked by another thread.", IN_BOTH, "DDERR_PALETTEBUSY"},
    {dd(564), "This process has already created a primary surface.", IN_BOTH, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {dd(566), "The region passed for the clip list is too small.", IN_BOTH, "DDERR_REGIONTOOSMALL"},
    {dd(410), "This surface is already attached to the surface it is being attached to.",
     IN_BOTH, "DDERR_SURFACEALREADYATTACHED"},
    {dd(420), "This surface already depends on the surface it is being made dependent on.",
     IN_BOTH, "DDERR_SURFACEALREADYDEPENDENT"},
    {dd(430), "The surface is locked by another thread and cannot be accessed.", IN_BOTH, "DDERR_SURFACEBUSY"},
    {dd(440), "Access to the surface is refused because it is obscured.", IN_BOTH, "DDERR_SURFACEISOBSCURED"},
    // DDERR_SURFACELOST
    {dd(450), "Access to this surface is being refused because the surface memory is "
          "gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
    {dd(460), "The requested surface is not attached.", IN_BOTH, "DDERR_SURFACENOTATTACHED"},
    {dd(470), "The requested height is larger than the hardware allows.", IN_BOTH, "DDERR_TOOBIGHEIGHT"},
    {dd(480), "The requested size is larger than the hardware allows.", IN_BOTH, "DDERR_TOOBIGSIZE"},
    {dd(490), "The requested width is larger than the hardware allows.", IN_BOTH, "DDERR_TOOBIGWIDTH"},
    {0x80004001u, "Action not supported."},  // DDERR_UNSUPPORTED
    {dd(510), "The requested pixel format is not supported.", IN_BOTH, "DDERR_UNSUPPORTEDFORMAT"},
    {dd(520), "The bit mask in the pixel format is not supported.", IN_BOTH, "DDERR_UNSUPPORTEDMASK"},
    {dd(537), "A vertical blank is in progress.", IN_BOTH, "DDERR_VERTICALBLANKINPROGRESS"},
    // DDERR_WASSTILLDRAWING
    {dd(540), "Informs DirectDraw that the previous Blt which is transfering "
          "information to or from this Surface is incomplete."},
    {dd(587), "The surface was created in another display mode and cannot be restored.", IN_BOTH, "DDERR_WRONGMODE"},
    {dd(560), "The rectangle's horizontal position is not aligned as required.", IN_BOTH, "DDERR_XALIGN"},
    // Direct3D: the code's own name.
    {dd(700), "D3DERR_BADMAJORVERSION"},
    {dd(701), "D3DERR_BADMINORVERSION"},
    {dd(714), "D3DERR_EXECUTE_LOCKED"},
    {dd(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {dd(710), "D3DERR_EXECUTE_CREATE_FAILED"},
    {dd(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {dd(712), "D3DERR_EXECUTE_LOCK_FAILED"},
    {dd(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {dd(716), "D3DERR_EXECUTE_FAILED"},
    {dd(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {dd(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {dd(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {dd(727), "D3DERR_TEXTURELOCKED", IN_ENGINE},
    {dd(727), "D3DERR_TEXTURE_LOCKED", IN_DIRECT3D},
    {dd(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {dd(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {dd(723), "D3DERR_TEXTURE_LOCK_FAILED"},
    {dd(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {dd(725), "D3DERR_TEXTURE_LOAD_FAILED"},
    {dd(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {dd(731), "D3DERR_MATRIX_DESTROY_FAILED"},
    {dd(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {dd(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {dd(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {dd(741), "D3DERR_MATERIAL_DESTROY_FAILED"},
    {dd(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {dd(750), "D3DERR_LIGHT_SET_FAILED"},
    // The Direct3D-style build's own further codes.
    {dd(707), "D3DERR_DEVICEAGGREGATED", IN_DIRECT3D},
    {dd(706), "D3DERR_INITFAILED", IN_DIRECT3D},
    {dd(770), "D3DERR_INBEGIN", IN_DIRECT3D},
    {dd(705), "D3DERR_INVALID_DEVICE", IN_DIRECT3D},
    {dd(735), "D3DERR_INVALIDCURRENTVIEWPORT", IN_DIRECT3D},
    {dd(744), "D3DERR_INVALIDPALETTE", IN_DIRECT3D},
    {dd(736), "D3DERR_INVALIDPRIMITIVETYPE", IN_DIRECT3D},
    {dd(739), "D3DERR_INVALIDRAMPTEXTURE", IN_DIRECT3D},
    {dd(737), "D3DERR_INVALIDVERTEXTYPE", IN_DIRECT3D},
    {dd(751), "D3DERR_LIGHTHASVIEWPORT", IN_DIRECT3D},
    {dd(752), "D3DERR_LIGHTNOTINTHISVIEWPORT", IN_DIRECT3D},
    {dd(743), "D3DERR_MATERIAL_GETDATA_FAILED", IN_DIRECT3D},
    {dd(733), "D3DERR_MATRIX_GETDATA_FAILED", IN_DIRECT3D},
    {dd(775), "D3DERR_NOCURRENTVIEWPORT", IN_DIRECT3D},
    {dd(771), "D3DERR_NOTINBEGIN", IN_DIRECT3D},
    {dd(772), "D3DERR_NOVIEWPORTS", IN_DIRECT3D},
    {dd(762), "D3DERR_SCENE_BEGIN_FAILED", IN_DIRECT3D},
    {dd(763), "D3DERR_SCENE_END_FAILED", IN_DIRECT3D},
    {dd(760), "D3DERR_SCENE_IN_SCENE", IN_DIRECT3D},
    {dd(761), "D3DERR_SCENE_NOT_IN_SCENE", IN_DIRECT3D},
    {dd(747), "D3DERR_SURFACENOTINVIDMEM", IN_DIRECT3D},
    {dd(738), "D3DERR_TEXTURE_BADSIZE", IN_DIRECT3D},
    {dd(729), "D3DERR_TEXTURE_GETSURF_FAILED", IN_DIRECT3D},
    {dd(726), "D3DERR_TEXTURE_SWAP_FAILED", IN_DIRECT3D},
    {dd(773), "D3DERR_VIEWPORTDATANOTSET", IN_DIRECT3D},
    {dd(774), "D3DERR_VIEWPORTHASNODEVICE", IN_DIRECT3D},
    {dd(745), "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY", IN_DIRECT3D},
    {dd(746), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY", IN_DIRECT3D},
};
}  // namespace

// Fills the global shift and loss pairs for red, green and blue from the surface's masks, in that
// order, then logs the format. For 565 masks (0xF800, 0x07E0, 0x001F) it logs "RGB565  (11,3)
// (5,2) (0,3)".
void analysePixelFormat(const PlatPixelMasks& m) {
  // One message per channel, indexed like masks and fields below. Each message is passed as a "%s"
  // argument, so its text is not treated as a format.
  static const char* const kMissing[3] = {"\nRGB surface without R mask\n", "\nRGB surface without G mask\n",
                                         "\nRGB surface without B mask\n"};
  const uint32_t masks[3] = {m.red, m.green, m.blue};
  // For each channel, the addresses that channel() writes: shift first, loss second.
  int32_t* fields[3][2] = {{&gRedShift, &gRedLoss}, {&gGreenShift, &gGreenLoss}, {&gBlueShift, &gBlueLoss}};
  // Widths are only used for the log line, so they stay local.
  int widths[3] = {0, 0, 0};
  // Channels before a missing one have already had their globals written when the error is raised.
  for (int c = 0; c < 3; ++c)
    if (!channel(masks[c], fields[c][0], fields[c][1], &widths[c])) {
      // A missing mask reports that channel's message. The return after it skips the log line if
      // quitOnError comes back.
      quitOnError("%s", kMissing[c]);
      return;
    }
  // The RGB digits are the widths run together, so a width of 10 or more would print two digits.
  debugLog("Format: RGB%d%d%d  (%d,%d) (%d,%d) (%d,%d)\n", widths[0], widths[1], widths[2], gRedShift, gRedLoss,
           gGreenShift, gGreenLoss, gBlueShift, gBlueLoss);
}

// Finds the name for a result code in one of the two tables. DIRECT3D searches the rows marked for
// Direct3D, and any other table value searches the engine's rows. Example: dd(574) gives
// "DDERR_BLTFASTCANTCLIP" from the engine table and the sentence from the Direct3D table. dd(707)
// is only in the Direct3D rows, so the engine table answers "Unsupported error code".
const char* dxErrorNameIn(DxErrorTable table, int32_t code) {
  const uint8_t wanted = table == DxErrorTable::DIRECT3D ? IN_DIRECT3D : IN_ENGINE;
  // Failure codes arrive as negative int32 values. The unsigned view lets them compare equal to
  // rows such as 0x88760005.
  uint32_t c = static_cast<uint32_t>(code);
  // Rows are checked in table order, and the first row with the code and the wanted table bit is
  // used. An engine lookup prefers engineText when the row has one.
  for (const ErrorName& e : kErrorNames)
    if (e.code == c && (e.tables & wanted)) return wanted == IN_ENGINE && e.engineText ? e.engineText : e.text;
  // Any code no row matches for this table gets this fixed text, which is a string literal the
  // caller must not free.
  return "Unsupported error code";
}

// Quits with the source file, line and call text when a device call returns non-zero. A zero
// result returns at once with no other effect.
void checkDxResult(int32_t code, const char* sourceFile, int line, const char* callText) {
  // The device answers 0 for a call that went through; any other answer, a positive one too, is reported.
  if (code == 0) return;
  // Only the low 16 bits are printed, in decimal. For dd(n) codes this is n itself: dd(574) is
  // 0x8876023E, whose low half 0x023E is 574. For 0x80004005 it prints 16389. The name comes from
  // dxErrorName on the full code.
  quitOnError("%s (%d) %s Error code %d: %s: \n", sourceFile, line, callText, static_cast<int>(code & 0xFFFF),
              dxErrorName(code));
}
