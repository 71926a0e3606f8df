// analysePixelFormat, the error-name table of the DirectX-style renderers and their display adjustables.
#include "engine3d/pixel_format.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"

float dxZmul = 0.0f, dxZadd = 0.0f;
int32_t ramp_pal = 0, color_key_tolerance = 0, blending_mode = 0, disable_mipmaping = 0;

static FloatAdjustable adj_dxZmul("dxZmul", &dxZmul);
static FloatAdjustable adj_dxZadd("dxZadd", &dxZadd);
static IntAdjustable adj_ramp_pal("ramp_pal", &ramp_pal);
static IntAdjustable adj_color_key_tolerance("color_key_tolerance", &color_key_tolerance);
static IntAdjustable adj_blending_mode("blending_mode", &blending_mode);
static IntAdjustable adj_disable_mipmaping("disable_mipmaping", &disable_mipmaping);

namespace {
bool channel(uint32_t mask, int32_t* shift, int32_t* loss) {
  if (!mask) return false;
  int s = 0;
  while (!(mask & (1u << s))) ++s;
  int w = 0;
  while (s + w < 32 && (mask & (1u << (s + w)))) ++w;
  *shift = s;
  // A channel wider than a byte keeps all eight bits (a negative shift count would be undefined).
  *loss = w >= 8 ? 0 : 8 - w;
  return true;
}

struct ErrorName {
  uint32_t code;
  const char* text;
};

// Result codes of the DirectDraw-style (0x8876xxxx), generic COM and Direct3D-style families.
constexpr uint32_t dd(uint32_t n) { return 0x88760000u + n; }
const ErrorName kErrorNames[] = {
    {0, "No error."},
    {dd(5), "This object is already initialized."},
    {dd(10), "This surface can not be attached to the requested surface."},
    {dd(20), "This surface can not be detached from the requested surface."},
    {dd(40), "Support is currently not available."},
    {dd(55), "An exception was encountered while performing the requested operation."},
    {0x80004005u, "Generic failure."},
    {dd(90), "DDERR_HEIGHTALIGN"},
    {dd(95), "DDERR_INCOMPATIBLEPRIMARY"},
    {dd(100), "DDERR_INVALIDCAPS"},
    {dd(110), "DDERR_INVALIDCLIPLIST"},
    {dd(120), "DDERR_INVALIDMODE"},
    {dd(130), "DDERR_INVALIDOBJECT"},
    {0x80070057u, "One or more of the parameters passed to the function are incorrect."},
    {dd(145), "DDERR_INVALIDPIXELFORMAT"},
    {dd(150), "DDERR_INVALIDRECT"},
    {dd(160), "DDERR_LOCKEDSURFACES"},
    {dd(170), "DDERR_NO3D"},
    {dd(180), "DDERR_NOALPHAHW"},
    {dd(205), "DDERR_NOCLIPLIST"},
    {dd(210), "DDERR_NOCOLORCONVHW"},
    {dd(212), "DDERR_NOCOOPERATIVELEVELSET"},
    {dd(215), "DDERR_NOCOLORKEY"},
    {dd(220), "DDERR_NOCOLORKEYHW"},
    {dd(222), "DDERR_NODIRECTDRAWSUPPORT"},
    {dd(225), "DDERR_NOEXCLUSIVEMODE"},
    {dd(230), "DDERR_NOFLIPHW"},
    {dd(240), "DDERR_NOGDI"},
    {dd(250), "DDERR_NOMIRRORHW"},
    {dd(255), "DDERR_NOTFOUND"},
    {dd(260), "DDERR_NOOVERLAYHW"},
    {dd(280), "DDERR_NORASTEROPHW"},
    {dd(290), "DDERR_NOROTATIONHW"},
    {dd(310), "DDERR_NOSTRETCHHW"},
    {dd(316), "DDERR_NOT4BITCOLOR"},
    {dd(317), "DDERR_NOT4BITCOLORINDEX"},
    {dd(320), "DDERR_NOT8BITCOLOR"},
    {dd(330), "DDERR_NOTEXTUREHW"},
    {dd(335), "DDERR_NOVSYNCHW"},
    {dd(340), "DDERR_NOZBUFFERHW"},
    {dd(350), "DDERR_NOZOVERLAYHW"},
    {dd(360), "DDERR_OUTOFCAPS"},
    {0x8007000Eu, "DDERR_OUTOFMEMORY"},
    {dd(380), "DDERR_OUTOFVIDEOMEMORY"},
    {dd(382), "DDERR_OVERLAYCANTCLIP"},
    {dd(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {dd(387), "DDERR_PALETTEBUSY"},
    {dd(400), "DDERR_COLORKEYNOTSET"},
    {dd(410), "DDERR_SURFACEALREADYATTACHED"},
    {dd(420), "DDERR_SURFACEALREADYDEPENDENT"},
    {dd(430), "DDERR_SURFACEBUSY"},
    {dd(435), "DDERR_CANTLOCKSURFACE"},
    {dd(440), "DDERR_SURFACEISOBSCURED"},
    {dd(450), "DDERR_SURFACELOST"},
    {dd(460), "DDERR_SURFACENOTATTACHED"},
    {dd(470), "DDERR_TOOBIGHEIGHT"},
    {dd(480), "DDERR_TOOBIGSIZE"},
    {dd(490), "DDERR_TOOBIGWIDTH"},
    {0x80004001u, "DDERR_UNSUPPORTED"},
    {dd(510), "DDERR_UNSUPPORTEDFORMAT"},
    {dd(520), "DDERR_UNSUPPORTEDMASK"},
    {dd(537), "DDERR_VERTICALBLANKINPROGRESS"},
    {dd(540), "DDERR_WASSTILLDRAWING"},
    {dd(560), "DDERR_XALIGN"},
    {dd(561), "DDERR_INVALIDDIRECTDRAWGUID"},
    {dd(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {dd(563), "DDERR_NODIRECTDRAWHW"},
    {dd(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {dd(565), "DDERR_NOEMULATION"},
    {dd(566), "DDERR_REGIONTOOSMALL"},
    {dd(567), "DDERR_CLIPPERISUSINGHWND"},
    {dd(568), "DDERR_NOCLIPPERATTACHED"},
    {dd(569), "DDERR_NOHWND"},
    {dd(570), "DDERR_HWNDSUBCLASSED"},
    {dd(571), "DDERR_HWNDALREADYSET"},
    {dd(572), "DDERR_NOPALETTEATTACHED"},
    {dd(573), "DDERR_NOPALETTEHW"},
    {dd(574), "DDERR_BLTFASTCANTCLIP"},
    {dd(575), "DDERR_NOBLTHW"},
    {dd(576), "DDERR_NODDROPSHW"},
    {dd(577), "DDERR_OVERLAYNOTVISIBLE"},
    {dd(578), "DDERR_NOOVERLAYDEST"},
    {dd(579), "DDERR_INVALIDPOSITION"},
    {dd(580), "DDERR_NOTAOVERLAYSURFACE"},
    {dd(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {dd(582), "DDERR_NOTFLIPPABLE"},
    {dd(583), "DDERR_CANTDUPLICATE"},
    {dd(584), "DDERR_NOTLOCKED"},
    {dd(585), "DDERR_CANTCREATEDC"},
    {dd(586), "DDERR_NODC"},
    {dd(587), "DDERR_WRONGMODE"},
    {dd(588), "DDERR_IMPLICITLYCREATED"},
    {dd(589), "DDERR_NOTPALETTIZED"},
    {dd(590), "DDERR_UNSUPPORTEDMODE"},
    {dd(591), "DDERR_NOMIPMAPHW"},
    {dd(592), "DDERR_INVALIDSURFACETYPE"},
    {dd(600), "DDERR_NOOPTIMIZEHW"},
    {dd(601), "DDERR_NOTLOADED"},
    {dd(620), "DDERR_DCALREADYCREATED"},
    {dd(640), "DDERR_CANTPAGELOCK"},
    {dd(660), "DDERR_CANTPAGEUNLOCK"},
    {dd(680), "DDERR_NOTPAGELOCKED"},
    {dd(690), "DDERR_MOREDATA"},
    {dd(695), "DDERR_VIDEONOTACTIVE"},
    {dd(699), "DDERR_DEVICEDOESNTOWNSURFACE"},
    {0x80004002u, "DDERR_NOINTERFACE"},
    {0x80040110u, "DDERR_NOAGGREGATION"},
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
    {dd(727), "D3DERR_TEXTURE_LOCKED"},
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
};
}  // namespace

void analysePixelFormat(const PlatPixelMasks& m) {
  static const char* const kMissing[3] = {"\nRGB surface without R mask\n", "\nRGB surface without G mask\n",
                                         "\nRGB surface without B mask\n"};
  const uint32_t masks[3] = {m.red, m.green, m.blue};
  int32_t* fields[3][2] = {{&gRedShift, &gRedLoss}, {&gGreenShift, &gGreenLoss}, {&gBlueShift, &gBlueLoss}};
  for (int c = 0; c < 3; ++c)
    if (!channel(masks[c], fields[c][0], fields[c][1])) {
      quitOnError("%s", kMissing[c]);
      return;
    }
  debugLog("Format: RGB%d%d%d  (%d,%d) (%d,%d) (%d,%d)\n", 8 - gRedLoss, 8 - gGreenLoss, 8 - gBlueLoss, gRedShift,
           gRedLoss, gGreenShift, gGreenLoss, gBlueShift, gBlueLoss);
}

const char* dxErrorName(int32_t code) {
  uint32_t c = static_cast<uint32_t>(code);
  for (const ErrorName& e : kErrorNames)
    if (e.code == c) return e.text;
  return "Unsupported error code";
}

void checkDxResult(int32_t code, const char* sourceFile, int line, const char* callText) {
  if (code >= 0) return;  // success codes have the top bit clear
  quitOnError("%s (%d) %s Error code %d: %s: ", sourceFile, line, callText, static_cast<int>(code & 0xFFFF),
              dxErrorName(code));
}
