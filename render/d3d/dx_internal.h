// The Direct3D-style renderer's shared state: the device, the capability flags, the vertex and index
// buffers, the constant-colour globals and the texture tables.
#pragma once
#include <cstdint>

#include "engine3d/pixel_format.h"
#include "platform/d3d_device.h"
#include "render/render.h"

struct TextureSlot;

constexpr int DX_MAX_VERTICES = 4096;
constexpr int DX_MAX_INDICES = 6144;  // 2048 triangles
constexpr int DX_TEXTURE_SLOTS = 512;

// The device every drawing function calls (the GL device, or whatever a test installed).
extern PlatD3DDevice* device;
// Tests install a device of their own before openDisplay; null goes back to making the GL device.
void dxUseDevice(PlatD3DDevice* d);
extern PlatDeviceId gDeviceGuid;
extern int gUseDeviceGuid;
extern int dxOpen;

// Capability and mode flags, set at openDisplay.
extern int disable_mipmaps, noBilinear, minTextureWidth, minTextureHeight, modulateAlpha;
extern bool force16BitTexture, squareTexturesOnly, noBlending, stipple, forceModulateAlpha, noStipple, lowCostMode;
extern uint8_t dstBlendSrcAlpha, dstBlendInvSrcAlpha, dstBlendSrcColor, dstBlendInvSrcColor, dstBlendOne,
    srcBlendSrcAlpha;
extern int lowQualityTextures, lowQualityGroundTextures, textureMemoryUsed;
extern int32_t disable_blending;
extern uint8_t gPerspectiveCorrection;
extern uint8_t gAppActive;

// Shared geometry buffers.
extern PlatTLVertex* dxVertices;
extern uint16_t dxIndices[DX_MAX_INDICES];
extern uint32_t dxVertexMap[DX_MAX_VERTICES];
extern uint16_t indices[6];
extern int currIndexNo;
// Puts the two triangles of a quad (0, 1, 2 and 0, 2, 3) in the shared index list: the ground and the
// ribbons leave other triangles there.
void dxUseQuadIndices();

// The constant colour (0xAARRGGBB) is the engine's gConstantColor under this build's name: the shared
// drawing code and this build's drawing set one word, which lit and constant vertices both read. A value
// the shared code stored there counts as set by the set-colour step the first time it is read.
extern uint32_t& dxVertexColor;
// The bits of a lit vertex's colour taken from its own light.
extern uint32_t dxColorMask;
extern uint8_t dxStippledAlpha;
// The constant as vertices get it (half alpha when it was set under the stippled fall-back).
uint32_t dxConstantColour();
// The constant part of a lit colour: the constant without the bits the mask takes from the light, as the
// last colour or mask step left it (the stippled fall-back's start leaves it alone).
uint32_t dxColorBase();
// The constant's alpha, which the lit animated models carry.
uint32_t dxColorAlpha();

// Texture tables.
extern uint32_t dxTextureHandles[DX_TEXTURE_SLOTS];
extern int32_t& lastTextureNo;  // the same variable as gCurrentTexture
// The colour-key switches of the texture being uploaded; a file texture keeps them in its bank record
// (colorKey, noEffectKey) so that a bank switch uploads it the same way.
extern int gColorKeyTexture, gColorKeyFixed;
// The bank bits last made resident (-1: none since the display opened).
extern int32_t gResidentBank;
// Set while the battlefield loads its ground tile bank.
extern bool gDxLoadingGround;

// Blending (render states and fall-backs).
extern bool forceAdditiveBlend;
extern int additiveSrcBlend, multiplicativeDestBlend;
extern uint8_t optimizationMode;
void dxBeginAdditive();
void dxBeginTransparent();
void dxBeginMultiplicative();
void dxBeginPremultiplied();
void dxBeginAlphaBlend();
void dxEndBlend();
void dxSetTextureFilter();
void dxSetFiltering(uint8_t on);
void dxSetMipmapping(uint8_t on);
void dxSetPerspective(int on);
void dxSetOptimizationMode(int preset);
// The constant-colour steps drawing code performs.
void dxSetConstantColor(uint32_t c);
void dxRgbFromConstant();
void dxAlphaFromConstant();
void dxRgbFromVertices();
// A lit vertex's colour: the constant part with the masked bits of its own colour (channels 0..255).
uint32_t dxLitColor(float r, float g, float b);
// The same with the mask and the constant part given.
uint32_t dxLitColor(float r, float g, float b, uint32_t mask, uint32_t base);

// Display device.
void dxCheckResult(int32_t res, int position);
void dxInitVertexBuffer();
void dxCheckBlendCaps(const PlatDeviceCaps& caps);
void dxEnumTextureFormats();
// Measures the texture memory into mtotal/mfree; too little free sets low-quality textures.
extern uint32_t mtotal, mfree;
void dxGetVideoMemory();

// Frames.
extern bool frameLocked, videoFrameLocked, noFocus;
// A scene is open on the device (begun by beginScene or a screen's scene, not ended yet).
extern bool dxSceneOpen;
extern int surfaceRecoveryFrames;
int lockFrameMode(int mode);
void lockFrameForRead();
void unlockFrameForRead();
void dxCheckFocus();

// Textures.
void clearTextureMemory();
// Every texture given back, nothing logged (the display's close).
void releaseAllTexturesQuietly();
void dxRestoreTextures();
int dxReloadTexture(int slot);
void dxNccToPalette(const TextureSlot* record, uint16_t out16[256], uint32_t out32[256], int formatIndex);
// Enlarges the record's texels by whole factors into a buffer of its own, reading no more than the
// source bytes hold; answers the bytes written.
size_t scaleTextureSlot(TextureSlot* record, int newWidth, int newHeight, size_t sourceBytes);
void dxApplyColorKeyTolerance(TextureSlot* record);
// True when the file name holds the word EFFECT in any letter case (the name itself is not changed).
bool dxNameWantsColorKey(const char* fileName);
// Makes the slot's texture current unless it already is (lastTextureNo).
void dxSelectTexture(int slot);
// Makes the slot's texture current, a refused selection reporting from the drawing module's place.
void dxSelectTextureAt(int slot, const DxCallSite& site);
// The call text the drawing modules' reports quote for a quad of four transformed vertices drawn
// unclipped (the animated selection's is DX_ANIMATED_SELECTION_TEXT, engine3d/pixel_format.h).
inline constexpr const char* DX_QUAD_DRAW_TEXT =
    "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, v,4,indices,currIndexNo, "
    "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)";
// Colour 0 as the render target's source colour key (the screen sprites key with it).
void dxSetColorKey();

// Drawing: triangles queue in dxVertices/dxIndices and go to the device in one call per run.
void dxFlushTriangles();
// The vertex record of the engine's GrVertex (depth from 1/w and dxZmul, colour, coordinates / 256).
void dxConvertVertex(const GrVertex& g, PlatTLVertex* v);
// Queues ready device vertices and their triangles (indices into v) under the states now set; the
// queue is drawn first when they would not fit. An index past vertexCount is left out.
void dxQueueTriangles(const PlatTLVertex* v, int vertexCount, const uint16_t* idx, int indexCount);
// Turns the engine's render-state word into device states when it changed.
void dxApplyEngineState();
// Set by drawing code that sets the device's blend and depth states itself around engine draws: the
// engine's state word is then not turned into device states.
extern bool dxKeepDeviceStates;
// Set while the game frame's free-object pass runs: the engine's word then never writes depth.
extern bool dxNoDepthWrites;
// The innermost effect look open (a sprite's inside another look is that look's), EffectLook::Count when
// none is: the screen glow (trails, smoke, the freezing cloud, the tornado) turns the word's additive blend
// into the transparent one, a screen that never washes out to white; see draw.cpp for the others.
enum class EffectLook : uint8_t;
EffectLook dxEffectLook();
// Set while effect models take their colour from the constant (gConstantColor) instead of their vertices.
extern bool dxColourFromConstant;
// Set only while the cell markers draw: their lit models too take the constant colour (each flag's own)
// on the wholly visible road, which otherwise always shows the light sums.
extern bool dxLitFromConstant;
// A newly opened device holds none of the engine's states yet.
void dxForgetEngineState();
// Engine draws under states the caller set, coloured by the constant (a lit animated model at its own
// size keeps its light on both roads); afterwards the next engine draw sets its states afresh.
template <typename Draw>
void dxWithOwnStates(Draw draw) {
  dxKeepDeviceStates = true;
  dxColourFromConstant = true;
  draw();
  dxFlushTriangles();
  dxKeepDeviceStates = false;
  dxColourFromConstant = false;
  dxForgetEngineState();
}
// Sends a render state, first drawing what is queued under the old states.
int32_t dxSetRenderState(uint32_t state, uint32_t value);
// A face of an emitted list: three entries of the index map and the texture slot.
struct DxFace {
  uint16_t v[3];
  int slot;
};
// Draws faces over vertices already in dxVertices (vertexCount of them): one state change per change of
// texture (none while the slot is current), one draw per run; longer runs go out in pieces.
void dxEmitFaces(const DxFace* faces, int faceCount, int vertexCount, bool textured);
