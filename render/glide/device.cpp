// The Glide-style display device: opening and closing the board, the probe of frame-buffer access, the
// clip window, the state vocabulary, and the renderer operations of frames and triangles.
#include "render/device_hooks.h"
#include "core/screen_pixel.h"
#include "render/glide/glide_internal.h"
#include "render/activation.h"

#include "core/adjust.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/clip.h"
#include "engine3d/clip_internal.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_types.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "logic/spots.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/viewport.h"
#include "render/render_state.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int32_t glide_disable_pixel_pipeline = 0, disable_voodoo2 = 0;
namespace {
// The board's two adjustables, registered in this order when the program's statics are made.
struct GlideAdjustables {
  IntAdjustable pixelPipeline{"glide_disable_pixel_pipeline", &glide_disable_pixel_pipeline};
  IntAdjustable voodoo2{"disable_voodoo2", &disable_voodoo2};
};
GlideAdjustables registerGlideAdjustables;
}  // namespace

uint16_t* gScreenPtr = nullptr;
int gScreenPitch = 0;
uint32_t gRenderState = 0;
uint32_t gConstantColor = 0;
uint8_t gAlphaIntensity = 0;
float gTextureScale[512][4];
int32_t gCurrentTexture = -1;
uint8_t gHalfResolution = 0;
uint8_t gGroundPass = 0;

PlatGlideDevice* gGlide = nullptr;
uint8_t gVoodoo2 = 0, gAppActive = 1;
int32_t gFogEnabled = 0, gFogActive = 0, gLfbLockFailures = 0;
PlatGrLfbInfo gLfbInfo{};
bool gGlideOwnState = false;
float gGlideOowScale = 1.0f;

namespace {
PlatGlideDevice* gInstalled = nullptr;  // from a test
PlatGlideDevice* gOwned = nullptr;      // the GL device we made
bool gVideoLocked = false;  // the front buffer, for a video frame

// The start-up probe: a write lock of the back buffer, first with the pixel pipeline unless the
// adjustable says otherwise, and once more without it after a failure. The unlock follows whatever the
// lock answered (the board refuses one of a lock it did not give; nothing else is locked at the opening).
void probeLfb(bool pixelPipeline) {
  gLfbInfo.size = 20;
  if (!gGlide->LfbLock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565, PGR_ORIGIN_UPPER_LEFT,
                       pixelPipeline, &gLfbInfo))
    ++gLfbLockFailures;
  gScreenPtr = static_cast<uint16_t*>(gLfbInfo.lfbPtr);
  gScreenPitch = static_cast<int>(gLfbInfo.strideInBytes);
  gGlide->LfbUnlock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER);
  gScreenPtr = nullptr;
}

// A board that fails to open ends the program: the driver's gamma settings go back first.
void boardError() {
  glideRestoreGammaSettings();
  quitOnError("Glide error: %d\n", 0);
}

void openBoard();
}  // namespace

void glideUseDevice(PlatGlideDevice* d) { gInstalled = d; }

void openDisplay() {
  // The driver's own gamma settings stay away from the board while it opens (the game hands the board
  // its own value), and go back for the driver's other users afterwards.
  glideClearGammaSettings();
  openBoard();
  glideRestoreGammaSettings();
}

namespace {
void openBoard() {
  if (gInstalled) {
    gGlide = gInstalled;
  } else if (!gGlide) {
    std::string why;
    // Mesa's software GL unless KV_GL_DEVICE=default asks for whatever GL there is (a GPU).
    const char* kind = std::getenv("KV_GL_DEVICE");
    gOwned = platCreateGlideGlDevice(2, !(kind && std::strcmp(kind, "default") == 0), &why);
    if (!gOwned) {
      debugLog("No OpenGL 3.3 device: %s\n", why.c_str());
      boardError();
      return;
    }
    gGlide = gOwned;
  }
  const char* sstGamma = std::getenv("SST_GAMMA");
  debugLog("Initializing Glide, %s\n", sstGamma ? sstGamma : "(null)");
  int boards = 0;
  if (!gGlide->QueryBoards(&boards)) {
    boardError();
    return;
  }
  if (boards == 0) {
    // The end of the program: the driver's gamma settings go back first, as after any failed opening.
    glideRestoreGammaSettings();
    errorBox("%s", languageText(1004));
    return;
  }
  debugLog("No of Voodoo boards: %d\n", boards);
  gGlide->GlideInit();
  uint32_t revision = 0;
  if (!gGlide->QueryHardware(&revision)) {
    boardError();
    return;
  }
  debugLog("Voodoo rev: %xh\n", revision);
  // A bank placed on an earlier board is gone with its memory: the next switch loads it afresh.
  gResidentBank = -1;
  gVoodoo2 = 0;
  if (!disable_voodoo2) {
    gVoodoo2 = revision >= 0x100 ? 1 : 0;
    if (gVoodoo2) debugLog("Voodoo2 detected !!!\n");
  }
  // The emboss reads per cell the direction toward the light spot over it.
  keepSpotDirections(gVoodoo2 != 0);
  gGlide->SstSelect(0);
  if (!gGlide->SstWinOpen(PGR_RESOLUTION_640x480, PGR_REFRESH_60Hz, PGR_COLORFORMAT_ARGB, PGR_ORIGIN_UPPER_LEFT, 2, 1)) {
    boardError();
    return;
  }
  gGlide->DepthBufferMode(PGR_DEPTHBUFFER_WBUFFER);
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  gGlide->DepthMask(true);
  gGlide->TexClampMode(PGR_TMU0, PGR_TEXTURECLAMP_WRAP, PGR_TEXTURECLAMP_WRAP);
  gGlide->ChromakeyValue(0);
  gGlide->LfbConstantDepth(0xFFFF);
  gGlide->TexNCCTable(PGR_TMU0, PGR_NCCTABLE_NCC0);
  if (gVoodoo2) {
    gGlide->TexClampMode(PGR_TMU1, PGR_TEXTURECLAMP_WRAP, PGR_TEXTURECLAMP_WRAP);
    gGlide->TexNCCTable(PGR_TMU1, PGR_NCCTABLE_NCC0);
  }
  glideTexturedGouraudCombine();
  if (!gVoodoo2)
    gGlide->TexCombine(PGR_TMU0, PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ZERO, PGR_COMBINE_FUNCTION_LOCAL,
                       PGR_COMBINE_FACTOR_ZERO, false, false);
  else
    glideSetTextureCombine();
  gTmu0Next = gGlide->TexMinAddress(PGR_TMU0);
  gTmu0Top = gGlide->TexMaxAddress(PGR_TMU0);
  if (gVoodoo2) {
    gTmu1Next = gGlide->TexMinAddress(PGR_TMU1);
    gTmu1Top = gGlide->TexMaxAddress(PGR_TMU1);
  }
  gCurrentTexture = -1;
  debugLog("Texture memory: %d bytes\n", static_cast<int>(gTmu0Top - gTmu0Next));
  debugLog("Glide initialization successful\n");
  // The board's frame is always RGB565: the channel positions are set, not analysed (and not logged).
  gRedShift = 11, gRedLoss = 3, gGreenShift = 5, gGreenLoss = 2, gBlueShift = 0, gBlueLoss = 3;
  gLfbLockFailures = 0;
  probeLfb(glide_disable_pixel_pipeline == 0);
  if (gLfbLockFailures != 0) {
    debugLog("Probably hardware doesn't support pixel pipeline for lfb writes\n");
    probeLfb(false);
    if (gLfbLockFailures > 1) debugLog("This card has lfb access problems!!\n");
  }
  // The table is loaded; the fog itself stays off until a frame wants it (the fog-on step).
  gFogActive = 0;
  glideSetFogTable(1);
  // No slot has a bump map on the new board, with or without a second unit.
  std::memset(gBumpLoaded, 0, sizeof gBumpLoaded);
}
}  // namespace

void closeDisplay() {
  debugLog("Closing Glide\n");
  // A board that could not be made (no OpenGL 3.3) has nothing to shut down.
  if (gGlide) gGlide->GlideShutdown();
  debugLog("Glide successfully closed. Failed locks: %d\n", gLfbLockFailures);
  if (gOwned) {
    delete gOwned;
    gOwned = nullptr;
  }
  gGlide = nullptr;
  keepSpotDirections(false);
  gVideoLocked = false;
}

// A change of activation tells the board first (it gives up or takes back the screen), as the window
// procedure then shows or minimises the window. The board loses none of its buffers meanwhile, so
// nothing is marked for repainting.
void setAppActive(int active) {
  const uint8_t now = active ? 1 : 0;
  if (now != gAppActive && gGlide) gGlide->SstControl(now ? PGR_CONTROL_ACTIVATE : PGR_CONTROL_DEACTIVATE);
  gAppActive = now;
}

// The viewport steers only the engine's own projection and 2D clipping; the board clips to the screen.
void glideSetClipWindow(int x0, int y0, int x1, int y1) {
  setViewport(x0, y0, x1, y1);
  if (gGlide) gGlide->ClipWindow(0, 0, 640, 480);
}

// In place of the shared viewport and slot-table steps.
void startDeviceState() {
  glideSetClipWindow(1, 1, 638, 478);
  glideResetTextureMemory();
  // The options' filtering and mipmapping from the first frame, not only after a menu sets them.
  flushRenderState();
}

// The board applies it to what it shows; the images stay as loaded (their table is the identity here).
void setDisplayGamma(float gamma) {
  if (gGlide) gGlide->GammaCorrectionValue(gamma);
}

void suspendDevice(bool suspend) {
  if (gGlide) gGlide->SstControl(suspend ? PGR_CONTROL_DEACTIVATE : PGR_CONTROL_ACTIVATE);
}

void levelFogRead() { glideSetFogTable(1); }

// ---- The state vocabulary ----

void glideFogOn() {
  if (gFogEnabled && !gFogActive && gGlide) {
    gGlide->FogMode(PGR_FOG_WITH_TABLE);
    gFogActive = 1;
  }
}
void glideFogOff() {
  if (gFogActive && gGlide) {
    gGlide->FogMode(PGR_FOG_DISABLE);
    gFogActive = 0;
  }
}
namespace {
void blend(bool fogOn, int src, int dst) {
  if (fogOn) glideFogOn();
  else glideFogOff();
  if (gGlide) gGlide->AlphaBlendFunction(src, dst, PGR_BLEND_ONE, PGR_BLEND_ZERO);
}
void colorCombine(int fn, int factor, int local, int other) {
  if (gGlide) gGlide->ColorCombine(fn, factor, local, other, false);
}
void alphaCombine(int local) {
  if (gGlide)
    gGlide->AlphaCombine(PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, local, PGR_COMBINE_OTHER_CONSTANT, false);
}
}  // namespace
void glideOpaqueBlend() { blend(true, PGR_BLEND_ONE, PGR_BLEND_ZERO); }
void glideAdditiveBlend() { blend(false, PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE); }
void glideScreenBlend() { blend(false, PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR); }
void glideTransparentBlend() { blend(false, PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE_MINUS_SRC_ALPHA); }
void glideDarkenBlend() { blend(false, PGR_BLEND_ZERO, PGR_BLEND_ONE_MINUS_SRC_COLOR); }
void glideTexturedGouraudCombine() {
  colorCombine(PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL, PGR_COMBINE_LOCAL_ITERATED,
               PGR_COMBINE_OTHER_TEXTURE);
}
void glideTintedTextureCombine() {
  colorCombine(PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL, PGR_COMBINE_LOCAL_CONSTANT,
               PGR_COMBINE_OTHER_TEXTURE);
}
void glideFlatColorCombine() {
  colorCombine(PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_CONSTANT,
               PGR_COMBINE_OTHER_CONSTANT);
}
void glideGouraudColorCombine() {
  colorCombine(PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
               PGR_COMBINE_OTHER_CONSTANT);
}
void glideConstantAlphaCombine() { alphaCombine(PGR_COMBINE_LOCAL_CONSTANT); }
void glideIteratedAlphaCombine() { alphaCombine(PGR_COMBINE_LOCAL_ITERATED); }
void glideOpaqueStateSet() {
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  if (!gGlide) return;
  gGlide->ConstantColorValue(0xFFFFFFFFu);
  gGlide->DepthMask(true);
}
void glideAdditiveStateSet() {
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  glideAdditiveBlend();
  if (gGlide) gGlide->DepthMask(false);
}
void glideChromaKey(bool on) {
  if (gGlide) gGlide->ChromakeyMode(on ? PGR_CHROMAKEY_ENABLE : PGR_CHROMAKEY_DISABLE);
}
namespace {
// The board clears depth only where depth writes are on, and a frame's last pass (translucent effects,
// the water, a screen's overlay) may leave them off: the clear turns them on and puts back the mask the
// caller's state holds, else the new frame's ground and models fail the depth test against the old
// frame's depths and stay black.
void clearWithDepthWrites() {
  const bool mask = gGlide->State().depthMask;
  if (!mask) gGlide->DepthMask(true);
  gGlide->BufferClear(0, 0, 0xFFFF);
  if (!mask) gGlide->DepthMask(false);
}
}  // namespace
void glideFrameClear() {
  if (gGlide) clearWithDepthWrites();
}
void glideDepthClear() {
  if (!gGlide) return;
  gGlide->ColorMask(false, false);
  clearWithDepthWrites();
  gGlide->ColorMask(true, false);
}
void glideFrameSwap() {
  if (gGlide) gGlide->BufferSwap(gSwapInterval);
}
namespace {
// The back-buffer lock itself, whatever the program's active state.
bool takeBackBuffer() {
  gLfbInfo.size = 20;
  if (!gGlide->LfbLock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565, PGR_ORIGIN_UPPER_LEFT, false,
                       &gLfbInfo)) {
    ++gLfbLockFailures;
    // No valid pointer: the 2D drawing of this frame is skipped.
    gScreenPtr = nullptr;
    return false;
  }
  gScreenPtr = static_cast<uint16_t*>(gLfbInfo.lfbPtr);
  gScreenPitch = static_cast<int>(gLfbInfo.strideInBytes);
  return true;
}
}  // namespace
bool glideBackBufferLock() {
  if (!gAppActive || !gGlide) return false;
  return takeBackBuffer();
}
void glideBackBufferUnlock() {
  if (gGlide) gGlide->LfbUnlock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER);
  gScreenPtr = nullptr;
}

// ---- The renderer operations of frames ----

void clearFrame() { glideFrameClear(); }
void clearDepth() { glideDepthClear(); }
int beginScene(int) { return gGlide ? 1 : 0; }
void endScene() {}
// Every lock and unlock goes to the board as it is asked for: a lock asked for while one is held is the
// board's to refuse (counted, no pointer), and an unlock without a lock is the board's to ignore.
int lockFrame() { return glideBackBufferLock() ? 1 : 0; }
// As any back-buffer lock: only while the program is active; in the background the caller's 2D drawing
// that follows finds no frame and draws nothing.
void relockFrameForCaller() { lockFrame(); }
int lockFrameForFileList() { return lockFrame(); }
void unlockFrame() { glideBackBufferUnlock(); }
namespace {
// The board's front buffer is its screen: here the window shows what it holds.
void showFrontBuffer() {
  PlatGrLfbInfo info{};
  info.size = 20;
  if (gGlide->LfbLock(PGR_LFB_READ_ONLY, PGR_BUFFER_FRONTBUFFER, PGR_LFBWRITEMODE_ANY, PGR_ORIGIN_UPPER_LEFT, false,
                      &info)) {
    // The board's gamma reaches the screen only, as a video DAC's ramp would.
    static std::vector<uint16_t> shown;
    const uint16_t* pixels = static_cast<const uint16_t*>(info.lfbPtr);
    if (platGammaFrame565(pixels, 640, 480, static_cast<int>(info.strideInBytes), gGlide->State().gamma, &shown))
      platPresentFrame(shown.data(), 640, 480, 640 * 2);
    else
      platPresentFrame(pixels, 640, 480, static_cast<int>(info.strideInBytes));
    gGlide->LfbUnlock(PGR_LFB_READ_ONLY, PGR_BUFFER_FRONTBUFFER);
  }
}
}  // namespace

// The swap, then the new front buffer to the window. In the background every present waits half a
// second first, so a screen's loop keeps its keys and timing at a slow pace without drawing. A frame
// lock is the screen's to end before it presents.
void presentFrame() {
  if (!gGlide) return;
  if (!gAppActive) platSleep(500);
  glideFrameSwap();
  showFrontBuffer();
}
bool presentWaitsInBackground() { return true; }
// Video frames go straight into the front buffer (the visible screen), as the software build writes
// them into its primary surface; nothing is locked while the application is in the background, and a
// refused lock is counted and leaves the frame undrawn. A lock asked for while one is held goes to the
// board like any other, for it to refuse.
int lockVideoFrame() {
  if (!gAppActive || !gGlide) return 0;
  gLfbInfo.size = 20;
  if (!gGlide->LfbLock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_FRONTBUFFER, PGR_LFBWRITEMODE_565, PGR_ORIGIN_UPPER_LEFT, false,
                       &gLfbInfo)) {
    ++gLfbLockFailures;
    gScreenPtr = nullptr;
    return 0;
  }
  gVideoLocked = true;
  gScreenPtr = static_cast<uint16_t*>(gLfbInfo.lfbPtr);
  gScreenPitch = static_cast<int>(gLfbInfo.strideInBytes);
  return 1;
}
void unlockVideoFrame() {
  if (!gVideoLocked) return;
  gVideoLocked = false;
  gGlide->LfbUnlock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_FRONTBUFFER);
  gScreenPtr = nullptr;
  // Shown at once, without a swap.
  showFrontBuffer();
}
void flushSpans() {}
void drawSiteChanging() {}
void logRendererAlignments() {}
// The shared start-up reads "noretrace" and "test" (gSwapInterval); the other builds' switches are ignored.
bool parseRendererSwitches(const char*) { return true; }

// ---- Triangles ----

uint32_t gGlideVertexConversions = 0;

void glideConvert(const GrVertex& in, PlatGrVertex* out) {
  static_assert(sizeof(GrVertex) == sizeof(PlatGrVertex), "the engine's vertex is the board's");
  ++gGlideVertexConversions;
  std::memcpy(static_cast<void*>(out), &in, sizeof in);
  const float oow = in.oow * gGlideOowScale;
  out->oow = oow;
  out->x = in.x + PLAT_GR_SNAP_BIAS;
  out->y = in.y + PLAT_GR_SNAP_BIAS;
  out->tmuvtx[0].sow = in.tmuvtx[0].sow * oow;
  out->tmuvtx[0].tow = in.tmuvtx[0].tow * oow;
  out->tmuvtx[1].sow = out->tmuvtx[0].sow;
  out->tmuvtx[1].tow = out->tmuvtx[0].tow;
  // The units' own oow words are handed over as the engine vertex holds them: the board reads oow.
}

namespace {
uint32_t gVertexRun = 0;
// Each mesh vertex's board record and the run in which it was made (grown to the largest index seen).
std::vector<PlatGrVertex> gRunVertex;
std::vector<uint32_t> gRunOf;
}  // namespace

void glideBeginVertexRun() {
  // After 2^32 runs the entries could match again by chance: start them afresh.
  if (++gVertexRun == 0) {
    for (uint32_t& r : gRunOf) r = 0;
    gVertexRun = 1;
  }
}

namespace {
// The run's board record of a vertex under its key (its index in the mesh, or its clip-list word).
const PlatGrVertex& runVertex(const Vertex& v, size_t key) {
  if (key >= gRunVertex.size()) {
    gRunVertex.resize(key + 1);
    gRunOf.resize(key + 1, 0);
  }
  if (gRunOf[key] != gVertexRun) {
    glideConvert(*reinterpret_cast<const GrVertex*>(&v.sx), &gRunVertex[key]);
    gRunOf[key] = gVertexRun;
  }
  return gRunVertex[key];
}
}  // namespace

const PlatGrVertex& glideRunVertex(const Vertex* vertices, int32_t index) {
  return runVertex(vertices[index], static_cast<size_t>(index));
}

void glideSelectFaceTexture(uint16_t id, int phase) {
  const int slot = textureSlotOf(id, phase);
  if (slot != gCurrentTexture) selectTexture(slot);
}

void glideEmit(const PlatGrVertex* a, const PlatGrVertex* b, const PlatGrVertex* c) {
  if (!gGlide) return;
  if (wireframe) {
    gGlide->DrawLine(a, b);
    gGlide->DrawLine(b, c);
    gGlide->DrawLine(c, a);
  } else {
    gGlide->DrawTriangle(a, b, c);
  }
  ++gTrianglesPerFrame;
}

bool gGlideFollowConstant = false;
void glideFollowConstant() {
  // The board keeps what it was last sent: only a change goes out.
  if (gGlideFollowConstant && gGlide && gGlide->State().constant != gConstantColor)
    gGlide->ConstantColorValue(gConstantColor);
}

void drawTriangle(GrVertex* a, GrVertex* b, GrVertex* c) {
  if (!gGlide) return;
  glideFollowConstant();
  PlatGrVertex v[3];
  glideConvert(*a, &v[0]);
  glideConvert(*b, &v[1]);
  glideConvert(*c, &v[2]);
  // The engine's paths count their own triangles.
  if (wireframe) {
    gGlide->DrawLine(&v[0], &v[1]);
    gGlide->DrawLine(&v[1], &v[2]);
    gGlide->DrawLine(&v[2], &v[0]);
  } else {
    gGlide->DrawTriangle(&v[0], &v[1], &v[2]);
  }
}

bool clipProjectsWithoutDrawing() { return true; }
float clipTexCoordUnit() { return 1.0f; }
int textureFrameClock(int shift) { return gFrameCounter / (1 << shift); }
bool meshFacesLightOwnColours() { return false; }
bool meshCornersFromTable() { return false; }
bool clipKeepsGroupProjection() { return false; }

void drawClippedFaces(const uint32_t* list, int textureFrame, bool textured) {
  if (!gGlide || !list) return;
  if (glideBumpClipActive()) {
    glideEmitBumpFaces(list, textureFrame);
    return;
  }
  glideFollowConstant();
  // The list's vertices (the caller's and the clip pool's) get their s/w and t/w once in this call.
  glideBeginVertexRun();
  for (const uint32_t* e = list; *e != CLIP_LIST_END; ++e) {
    const Face& f = clipdetail::faceAt(*e);
    if (textured) glideSelectFaceTexture(f.texture, textureFrame);
    Vertex& a = clipdetail::vertexAt(static_cast<uint32_t>(f.a));
    Vertex& b = clipdetail::vertexAt(static_cast<uint32_t>(f.b));
    Vertex& c = clipdetail::vertexAt(static_cast<uint32_t>(f.c));
    if (gTriangleObserver) gTriangleObserver(a, b, c);
    // Three copies: the records may grow between the look-ups.
    const PlatGrVertex va = runVertex(a, static_cast<uint32_t>(f.a));
    const PlatGrVertex vb = runVertex(b, static_cast<uint32_t>(f.b));
    const PlatGrVertex vc = runVertex(c, static_cast<uint32_t>(f.c));
    glideEmit(&va, &vb, &vc);
    ++gClippedTriangles;
  }
}

// The Glide-style build reports device failures with the engine's error names.
const char* dxErrorName(int32_t code) { return dxErrorNameIn(DxErrorTable::ENGINE, code); }
