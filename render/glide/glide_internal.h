// The Glide-style renderer's shared state: the device, the board globals, texture residency, and the
// fixed vocabulary of state changes every drawing function of this build uses.
#pragma once

struct Vertex;
#include <cstdint>

#include "core/texture_slot.h"
#include "engine3d/mesh_types.h"
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "platform/glide_device.h"
#include "platform/settings_store.h"
#include "render/render.h"

// The device every drawing function calls (the GL device, or what a test installed).
extern PlatGlideDevice* gGlide;
// Tests install a device of their own before openDisplay; null goes back to making the GL device.
void glideUseDevice(PlatGlideDevice* d);

// The board's start-up has run: the engine's start-up guard under the board's name (the engine shutdown
// clears it after closing the board).
inline uint8_t& gGlideOpen = gGraphicsStarted;
extern uint8_t gVoodoo2, gAppActive;
extern int32_t gFogEnabled, gFogActive, gLfbLockFailures;
// gSwapInterval (core/startup.h): the argument of every buffer swap.
extern PlatGrLfbInfo gLfbInfo;
// Adjustables of this build's board: probe frame-buffer writes without the pixel pipeline; ignore a
// second texture unit.
extern int32_t glide_disable_pixel_pipeline, disable_voodoo2;

// Where each texture slot lives in the texture units, and the range of its coordinates.
struct TmuResidency {
  uint32_t tmu0Address, tmu1Address;
  float sScale, tScale, sOffset, tOffset;
  // The texture's levels lie whole in each unit rather than split odd/even: a dynamic texture's one
  // level, and on a two-unit board a file texture whose chain has only one level.
  bool whole;
};
extern TmuResidency gTmuResidency[512];
extern uint32_t gTmu0Next, gTmu0Top, gTmu1Next, gTmu1Top;

void glideResetTextureMemory();
void glideSetTextureCombine();
void clearTextureMemory();
void glideSetFogTable(int enable);
void glideSetClipWindow(int x0, int y0, int x1, int y1);
// One of the board driver's three gamma settings (R, G, B) as gamma.cfg hands it over: found, and its
// text (at most 9 characters).
using SavedGamma = PlatBoardGamma;
// In the data directory, the working directory; the launcher writes it.
constexpr const char* GAMMA_CONFIG_NAME = "gamma.cfg";
// Reads the three lines "%d, %s" of gamma.cfg over the records; false when the file does not open.
bool glideReadGammaConfig(const char* path, SavedGamma saved[3]);
// First and last in opening the board: removes the driver's gamma environment variables and its three
// settings (remembering them), then writes back gamma.cfg's values, or the remembered ones without it.
void glideClearGammaSettings();
void glideRestoreGammaSettings();
// The board's texel shape of a slot's header.
PlatGrTexInfo glideTexInfo(int slot, const void* data);

// ---- The state vocabulary ----
void glideFogOn();
void glideFogOff();
void glideOpaqueBlend();
void glideAdditiveBlend();
void glideScreenBlend();
void glideTransparentBlend();
void glideDarkenBlend();
void glideTexturedGouraudCombine();
void glideTintedTextureCombine();
void glideFlatColorCombine();
void glideGouraudColorCombine();
void glideConstantAlphaCombine();
void glideIteratedAlphaCombine();
void glideOpaqueStateSet();
void glideAdditiveStateSet();
void glideChromaKey(bool on);
void glideFrameClear();
void glideDepthClear();
void glideFrameSwap();
// Only while the application is active; false (and counted) when the board refuses.
bool glideBackBufferLock();
void glideBackBufferUnlock();

// The menus show the loaded level behind them; tests without a level set it false to get the flat picture.
extern bool gGlideMenuShowsLevel;

// The depth test, depth writes and constant colour, each sent to the board when there is one.
inline void glideDepthFunction(int f) {
  if (gGlide) gGlide->DepthBufferFunction(f);
}
inline void glideDepthMask(bool on) {
  if (gGlide) gGlide->DepthMask(on);
}
inline void glideConstant(uint32_t argb) {
  if (gGlide) gGlide->ConstantColorValue(argb);
}

// ---- Emission ----
// The emitters (drawTriangle, the clipped-face lists, the animat runs, sprites with their caller's state,
// the scene meshes) send no board state: every drawing path sets what it needs before it draws.
// Set while a drawing pass holds the board in its own state (the passes' tests read it).
extern bool gGlideOwnState;
// Multiplies oow of converted vertices (the lake bed's depth factor while its clipped cells go out).
extern float gGlideOowScale;
// An engine vertex as the board takes it: snapping bias on x and y, s and t premultiplied by oow.
void glideConvert(const GrVertex& in, PlatGrVertex* out);
// Engine vertices converted so far (statistics; the tests read it).
extern uint32_t gGlideVertexConversions;
// The board records of one drawing call's mesh vertices: each vertex is converted (s/w and t/w made)
// once per call, at its first triangle, after the engine projected it in that call. A new call begins
// with glideBeginVertexRun.
void glideBeginVertexRun();
const PlatGrVertex& glideRunVertex(const Vertex* vertices, int32_t index);
// A face of a drawing's own quads: corners a, b, c, the texture id, flagged for the clipper's flagged mode.
inline Face glideFlaggedFace(int32_t a, int32_t b, int32_t c, int texture) {
  Face f{};
  f.a = a;
  f.b = b;
  f.c = c;
  f.texture = static_cast<uint16_t>(texture);
  f.flags = 0x40;
  return f;
}
// A face's texture (an animated id shows its frame at `phase`), selected only when its slot is not the
// current one.
void glideSelectFaceTexture(uint16_t id, int phase);
// One triangle, filled or (with `wireframe`) as its three edges; counts it once.
void glideEmit(const PlatGrVertex* a, const PlatGrVertex* b, const PlatGrVertex* c);
// Set (with gGlideOwnState) while drawing code lets the engine's constant colour, which shared drawing
// changes between models (a base's rings), reach the board: each emission sends it when it changed.
extern bool gGlideFollowConstant;
void glideFollowConstant();
// Runs shared drawing under the board state the caller set, the engine's constant following to the
// board when asked.
template <class Draw>
void glideWithOwnState(Draw&& draw, bool followConstant = false) {
  const bool saved = gGlideOwnState, savedFollow = gGlideFollowConstant;
  gGlideOwnState = true;
  gGlideFollowConstant = followConstant;
  draw();
  gGlideOwnState = saved;
  gGlideFollowConstant = savedFollow;
}

// ---- Bump maps (boards with two texture units) ----
constexpr int BUMP_NAME_SIZE = 12;
// Per texture slot: the bump file name (not terminated when it fills the field), whether it was placed
// since the last clearBumpTable, and where its two copies live.
extern char gBumpName[512][BUMP_NAME_SIZE];
extern uint8_t gBumpLoaded[512];
extern uint32_t gBumpTmu0Address[512], gBumpTmu1Address[512];
extern uint32_t gPlainBumpTmu0Address, gPlainBumpTmu1Address;
// The bank bit last switched in (-1 before the first switch).
extern int32_t gResidentBank;
// korvane.ini [config]: DisableBump and DisableTrilinearFiltering (the latter only read and written).
extern uint8_t gDisableBump, gDisableTrilinear;
void createPlainBump();
void clearBumpTable();
void loadBump(int slot, const char* name);
void reloadBump(int slot);
void resetBumpsForTests();
// The emboss passes run: two texture units and bump mapping not disabled.
bool glideBumpPassesOn();
void setBumpBlendState();
void drawBumpBottom();
void drawBumpGround();
// Set while the bump passes hand their clipped cells to the clipper: its output goes out in both passes.
bool glideBumpClipActive();
void glideEmitBumpFaces(const uint32_t* list, int textureFrame);
void glidePackNccTable(NccTable* table);
