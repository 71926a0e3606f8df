// The renderer operations: one interface, implemented once by each of the three renderers.
#pragma once
#include <cstdint>
#include "render/grvertex.h"

struct TextureSlot;

void openDisplay();
void closeDisplay();
void setTextureScale(int slot);
void downloadTexture(int slot, TextureSlot* texture);
void selectTexture(int slot);
struct DxCallSite;
// The place a failed texture selection of the drawing inside the scope reports from (in the
// Direct3D-style build's error report: the drawing module's file, line and call text); the other builds
// select textures with no failure to report. Scopes nest.
extern const DxCallSite* gTextureSelectionSite;
class TextureSelectionSite {
 public:
  explicit TextureSelectionSite(const DxCallSite& site) : saved_(gTextureSelectionSite) {
    gTextureSelectionSite = &site;
  }
  ~TextureSelectionSite() { gTextureSelectionSite = saved_; }
  TextureSelectionSite(const TextureSelectionSite&) = delete;
  TextureSelectionSite& operator=(const TextureSelectionSite&) = delete;

 private:
  const DxCallSite* saved_;
};
// Where a refused draw of the drawing inside the scope reports from in the Direct3D-style build's error
// report: the drawing module's file, the line of a draw made at a change of texture and of any other
// draw, and the call's text. That build draws what it queued when a scope begins or ends, so a batch
// holds one place's triangles; the other builds draw with no failure to report. Scopes nest.
struct DxDrawSite {
  const char* file;
  int changeLine;
  int lastLine;
  const char* text;
};
extern const DxDrawSite* gDrawSite;
// Each build's step when the place of the drawing changes (the Direct3D-style build draws its queue).
void drawSiteChanging();
class DrawSiteScope {
 public:
  explicit DrawSiteScope(const DxDrawSite& site) : saved_(gDrawSite) {
    drawSiteChanging();
    gDrawSite = &site;
  }
  ~DrawSiteScope() {
    drawSiteChanging();
    gDrawSite = saved_;
  }
  DrawSiteScope(const DrawSiteScope&) = delete;
  DrawSiteScope& operator=(const DrawSiteScope&) = delete;

 private:
  const DxDrawSite* saved_;
};
void drawTriangle(GrVertex* a, GrVertex* b, GrVertex* c);
// Draws the faces left by the engine's clipper (a list ended by 0xFFFF, projected vertices); textured
// lists take each face's texture, animated ones at textureFrame.
void drawClippedFaces(const uint32_t* list, int textureFrame, bool textured);
// Whether the clipper still projects the vertices of a call that draws nothing (noDraw): the builds that
// draw from the engine's projected vertices do; the Direct3D-style build, which projects while it draws,
// projects nothing then.
bool clipProjectsWithoutDrawing();
// The unit of the float texture coordinates the clipper draws from: it gives a used vertex its texel
// coordinates times this, and a caller that sets them itself (keepTexCoords) gives them in it; a static
// mesh's registered texture-coordinate pairs are kept in it too. The Direct3D-style build takes whole
// textures (1/256 of a 256-texel slot), the others texels (1).
float clipTexCoordUnit();
// The display frame counter slowed by 2^shift, the clock of the animated textures. The Direct3D-style
// build shifts it (a counter wrapped below zero rounds down); the others divide it (rounding toward zero).
int textureFrameClock(int shift);
// Whether the mesh pipeline lights every vertex by its own colour before clipping (the Direct3D-style
// build), or a vertex that stands for a common vertex by the common vertex's colour (the others). The
// clipper interpolates these colours for the vertices it makes along the view's edges.
bool meshFacesLightOwnColours();
// Whether the wholly-inside mesh road places and colours a shared corner from the common-vertex table
// (its position, its colour bytes and light index), not from the vertex that stands for the entry.
bool meshCornersFromTable();
// Whether a clipped drawing keeps, for the rest of the stamp, the projection a group's first member hands
// the vertex that stands for the group (the Direct3D-style build: the group is drawn at one place), or
// projects that vertex at its own place when the clipper reaches it (the others).
bool clipKeepsGroupProjection();
void createDynamicTexture(int slot);
void updateDynamicTexture(int slot, const void* texels);
void clearFrame();
void clearDepth();
// 1 when the scene began; 0 means no 3D drawing this frame.
int beginScene(int unused);
void endScene();
// Set by the menus' backdrop drawing around the game frame it draws inside the menu's scene: the
// Direct3D-style frame then neither begins nor ends a scene of its own (the other builds have none).
extern int gNestedScene;
int lockFrame();
void unlockFrame();
// The frame lock given back to a caller that held it when a screen with a loop of its own took it away
// (the editor's text prompt and file browser), as lockFrame takes it (the Glide-style build only while
// the program is active).
void relockFrameForCaller();
// The editor's file list locks the frame for its 2D drawing: the Direct3D-style build takes the guarded
// write lock, which skips the focus test and ends the program when refused; the others as lockFrame does.
int lockFrameForFileList();
void presentFrame();
// Whether a present made while the program is in the background waits by itself (the Glide-style
// build's half second): a screen loop whose frame lock was refused then needs no pause of its own.
bool presentWaitsInBackground();
int lockVideoFrame();
void unlockVideoFrame();
void flushRenderState();
// Makes the textures of the given banks resident (the software renderer keeps all of them anyway).
void switchTextureBank(int bank);
// A game starts (0) or ends (1): the Glide-style board forgets which bump maps it holds; nothing to do in
// the other builds.
void clearBumpTable(int flag);
// A texture loadTexture has just recorded in the texture bank: the software renderer takes it at once; a
// hardware renderer only when its bank is the one on the device now (no switch would bring it), else the
// switch to its bank does.
void textureJoinedBank(int slot, const char* name);
// loadTexture around the recording of a file: the build's colour-key switch for that file (a hardware
// renderer keys the effect textures unless the caller fixed the switch); the first returns the switch
// as the caller had it, which the second puts back.
int textureLoadColorKey(const char* path);
void textureLoadColorKeyDone(int saved);
// A texture already recorded that a later material lists again has joined further banks: a hardware
// renderer puts it on the device when one of them is the one there now, keyed as it was loaded.
void textureJoinedMoreBanks(int slot, uint32_t addedBanks);
// The banks of the last switchTextureBank; all bits until the first.
extern uint32_t gSelectedTextureBanks;
// Set by a hardware renderer when it has its surfaces again after the application was inactive (their
// contents are gone); screens that repaint only what changes repaint whole and clear it.
extern int32_t gRendererRestored;
class IniFile;
// A ground tile texture has just been loaded into slot from the file name (upper case, without its
// folder): a build with bump maps lower-cases the name and places the tile's bump (bumps: the mapping's
// section, or null). The other builds do nothing.
void tileTextureLoaded(int slot, char* name, IniFile* bumps);
// Around the battlefield's loading of its ground tile bank: a build that may shrink textures on a device
// short of texture memory loads the ground in the battlefield's own quality between the two calls and
// has its own quality back after them. The other builds do nothing.
void groundTextureBankLoading(bool starting);
// The options menu's bump-mapping box: its value, or -1 where the build has no bump maps (the box then
// does nothing), and its change.
int bumpOptionValue();
void setBumpOption(int value);
// The renderer's own command-line switches (the hardware builds' device choice and options). False when
// the build refuses to start with this command line (it has said why); the program then ends at once.
bool parseRendererSwitches(const char* commandLine);
// Draws every queued triangle now; drawing code calls it where the order of passes matters.
void flushSpans();

// The 2D target every 2D routine writes through (set by lockFrame and lockVideoFrame).
extern uint16_t* gScreenPtr;
extern int gScreenPitch;

// Render-state word of the software renderer: low byte the mode, 0x100 translucent, 0x20000 additive.
enum : uint32_t {
  RS_TEXTURED = 0,        // textured, depth tested and written
  RS_GROUND = 1,          // textured, no depth test or write
  RS_LIQUID = 5,          // liquid colour ramp, depth tested, not written
  RS_LUMINANCE = 0x80,    // textured, intensity from luminance (or alpha while gAlphaIntensity is set)
  RS_TRANSLUCENT = 0x100,
  RS_ADDITIVE = 0x20000,  // only together with RS_TRANSLUCENT
};
extern uint32_t gRenderState;
extern uint32_t gConstantColor;  // 0xAARRGGBB; the software renderer reads only the alpha
// The rasterizer's mode byte beside the constant colour: while set, translucent 0x80 triangles take their
// intensity from vertex alpha. The effects set it before they draw: 1 for the smoke ribbon and a robot
// explosion's flying parts, 0 for sprites, beams, bands and models.
extern uint8_t gAlphaIntensity;

// Per texture slot: u scale, v scale and two further values that drawing code applies to coordinates.
extern float gTextureScale[512][4];
// The slot last passed to selectTexture (-1 none). The software build's presentFrame resets it; the
// Direct3D-style device keeps its texture across a flip, and so does the slot.
extern int32_t gCurrentTexture;
// The current frame's 3D passes run at 320x240 in the top-left of the frame (set by the frame driver).
extern uint8_t gHalfResolution;
// Set by the game frame around its ground passes; the software renderer draws the same either way.
extern uint8_t gGroundPass;

// The screens outside the battle (menus, editor, credits, talk window).
// A translucent flat rectangle in screen pixels (colour 0xAARRGGBB): the hardware builds draw it
// through their device and answer true; false leaves it to the caller, who blends it into the frame.
bool drawScreenRect(float left, float top, float right, float bottom, uint32_t argb);
// True where the menus show the loaded level's live scene behind them (the Direct3D-style build);
// the others show the flat backdrop picture.
bool menuBackdropShowsScene();
// Brackets a screen's 3D pass: a hardware build opens its device scene (0: nothing 3D this frame); the
// Glide-style build also sets the pass's states, the Direct3D-style build leaves them to the screen's
// own steps; the software build has no scene and answers 1.
int beginScreenScene();
void endScreenScene();
// A screen pass drawn inside another's scene (a menu frame drawn from within a menu frame): no scene is
// opened or closed; begin false sets the 2D pass's states in the Glide-style build. No build sets 3D
// states here: the menu frame sets them before its backdrop (menuBackdropStates).
void nestedScreenScene(bool begin);
// The same bracket for a pass whose own steps set every board state it draws in (the menu frame, the
// tile chooser): the Glide-style build only tests the program's focus and sets nothing; the others open
// and close it as beginScreenScene and endScreenScene do.
int beginScreenSceneBare();
void endScreenSceneBare();
// The menu frame's ends: endMenu3dPass after its 3D pass, before the frame lock, sets the 2D pass's
// states; endMenuScene after the 2D pass closes the scene the outermost frame opened (the Direct3D-style
// build), nothing in the others.
void endMenu3dPass(bool outermost);
void endMenuScene(bool outermost);
// Right before the menu's backdrop, after the camera has moved, in every menu frame (a nested one too):
// the hardware builds' 3D-pass states (the Glide-style build's vertex-coloured textures, depth written and
// tested less-than, opaque; the Direct3D-style build's colours from the vertices, Gouraud shading, depth
// written and tested, no blend); nothing in the software build.
void menuBackdropStates();
// After each menu object (drawMenuTrumna) of the menu frame: the Direct3D-style build turns the depth test
// on and ends the blend; nothing in the others.
void menuObjectDrawn();
// The finished frame locked for reading only (screenshots, the intro's saved screen).
void lockFrameForRead();
void unlockFrameForRead();
// Key B of the game screen (console unlocked, Shift held): the Direct3D-style build steps its blending
// fall-back (`blending_mode`) round 0..3; the other builds have none and do nothing.
void blendingModeKey();
// Before the intro's blackouts: the constant colour white and the render state plain again (the
// Glide-style build sets the board's combine, constant and blend there).
void resetBlackoutState();
// Each frame of the file-list screen, after clearFrame: the state its 2D drawing needs (white constant,
// no blending, no depth test, which stays off after the screen); 0 where this frame draws no 2D.
int beginFileListFrame();
