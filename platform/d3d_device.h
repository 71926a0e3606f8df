// A small Direct3D-style immediate-mode device: transformed-and-lit vertices, render states, texture
// handles, viewport clears, a 2D frame that can be read back and written, page flips. One back end
// draws with OpenGL 3.3 core (a context from EGL's surfaceless platform or from an SDL window); a
// recording back end keeps every call for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One transformed-and-lit vertex: screen x, y in pixels, depth z in [0,1], 1/w, colour 0xAARRGGBB,
// specular (unused), texture coordinates with 0 and 1 at the texture's edges. 32 bytes.
struct PlatTLVertex {
  float sx, sy, sz, rhw;
  uint32_t color, specular;
  float tu, tv;
};
static_assert(sizeof(PlatTLVertex) == 32, "eight 32-bit fields");

// Render states the device understands, with the numbers of the immediate-mode interface it imitates.
enum PlatRenderState : uint32_t {
  PRS_TEXTUREHANDLE = 1,
  PRS_TEXTUREPERSPECTIVE = 4,
  PRS_ZENABLE = 7,
  PRS_FILLMODE = 8,
  PRS_SHADEMODE = 9,
  PRS_ZWRITEENABLE = 14,
  PRS_LASTPIXEL = 16,
  PRS_TEXTUREMAG = 17,
  PRS_TEXTUREMIN = 18,
  PRS_SRCBLEND = 19,
  PRS_DESTBLEND = 20,
  PRS_TEXTUREMAPBLEND = 21,
  PRS_CULLMODE = 22,
  PRS_ZFUNC = 23,
  PRS_ALPHABLENDENABLE = 27,
  PRS_SPECULARENABLE = 29,
  PRS_STIPPLEDALPHA = 33,
  PRS_COLORKEYENABLE = 41,
  PRS_COUNT = 64,
};
// Values of the states above.
enum : uint32_t {
  PBLEND_ZERO = 1, PBLEND_ONE = 2, PBLEND_SRCCOLOR = 3, PBLEND_INVSRCCOLOR = 4, PBLEND_SRCALPHA = 5,
  PBLEND_INVSRCALPHA = 6, PBLEND_DESTALPHA = 7, PBLEND_INVDESTALPHA = 8, PBLEND_DESTCOLOR = 9,
  PBLEND_INVDESTCOLOR = 10,
  PFILTER_NEAREST = 1, PFILTER_LINEAR = 2, PFILTER_MIPNEAREST = 3, PFILTER_MIPLINEAR = 4,
  PFILTER_LINEARMIPNEAREST = 5, PFILTER_LINEARMIPLINEAR = 6,
  PSHADE_FLAT = 1, PSHADE_GOURAUD = 2,
  PTBLEND_MODULATE = 2, PTBLEND_MODULATEALPHA = 4,
  PCULL_NONE = 1,
  PFILL_WIREFRAME = 2, PFILL_SOLID = 3,
  PCMP_NEVER = 1, PCMP_LESS = 2, PCMP_EQUAL = 3, PCMP_LESSEQUAL = 4, PCMP_GREATER = 5, PCMP_NOTEQUAL = 6,
  PCMP_GREATEREQUAL = 7, PCMP_ALWAYS = 8,
};

// Result codes: 0 is success.
enum : int32_t {
  PDD_OK = 0,
  PDDERR_GENERIC = static_cast<int32_t>(0x80004005u),
  PDDERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu),
  PDDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u),
  PDDERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu),
  PDDERR_SURFACELOST = static_cast<int32_t>(0x887601C2u),
  PDDERR_NOTFOUND = static_cast<int32_t>(0x887600FFu),
  PD3DERR_SCENE_IN_SCENE = static_cast<int32_t>(0x887602F8u),
  PD3DERR_SCENE_NOT_IN_SCENE = static_cast<int32_t>(0x887602F9u),
  PD3DERR_SCENE_END_FAILED = static_cast<int32_t>(0x887602FBu),
  PD3DERR_INVALIDPRIMITIVETYPE = static_cast<int32_t>(0x887602E0u),
  PD3DERR_ZBUFF_NEEDS_VIDEOMEMORY = static_cast<int32_t>(0x887602EAu),
};

// Which GL the device was made on. An all-zero identifier asks for the default.
struct PlatDeviceId {
  uint8_t bytes[16];
};
enum PlatDeviceKind : uint8_t { PDEV_DEFAULT = 0, PDEV_GPU = 1, PDEV_SOFTWARE = 2 };
PlatDeviceId platMakeDeviceId(int displayIndex, PlatDeviceKind kind);
PlatDeviceKind platDeviceIdKind(const PlatDeviceId& id);

// What the device can do, read once after creation.
struct PlatDeviceCaps {
  bool mipNearest = true, linear = true, squareOnly = false, stippledAlpha = false;
  bool flatStippledAlpha = false;  // stippled alpha under flat shading (stippledAlpha: under Gouraud)
  // Destination blend factors the device offers.
  bool blendSrcAlpha = true, blendInvSrcAlpha = true, blendSrcColor = true, blendInvSrcColor = true;
  bool blendOne = true, modulateAlpha = true, nonLocalVidMem = false;
  // The source blend factor SRCALPHA, a capability of its own.
  bool srcBlendSrcAlpha = true;
  int minTextureWidth = 0, minTextureHeight = 0;
};

class PlatD3DDevice {
 public:
  virtual ~PlatD3DDevice() = default;
  // The renderer the device draws with ("llvmpipe (LLVM ...)", or "recording device").
  virtual std::string Renderer() const = 0;
  virtual PlatDeviceCaps Caps() const = 0;
  virtual int32_t BeginScene() = 0;
  virtual int32_t EndScene() = 0;
  virtual int32_t SetRenderState(uint32_t state, uint32_t value) = 0;
  // Indexed triangle list of transformed-and-lit vertices; every index must be below vertexCount.
  virtual int32_t DrawIndexedPrimitive(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                                       int indexCount) = 0;
  // Line list of transformed-and-lit vertices, one line per pair of indices (null indices: the vertices
  // in pairs, in order). With PRS_LASTPIXEL 0 each line's last pixel is drawn too.
  virtual int32_t DrawLineList(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                               int indexCount) = 0;
  // Clears the depth buffer to 1 and, when asked, the colour to black, within x0,y0 - x1,y1 (exclusive).
  virtual int32_t Clear(int x0, int y0, int x1, int y1, bool colour, bool depth) = 0;
  // A texture of width x height with `levels` mip levels (1 = none); returns a handle, 0 on failure.
  virtual uint32_t CreateTexture(int width, int height, int levels) = 0;
  // Texels 0xAARRGGBB of one level, tightly packed.
  virtual int32_t LoadTextureLevel(uint32_t handle, int level, const uint32_t* texels) = 0;
  virtual void ReleaseTexture(uint32_t handle) = 0;
  // The 640x480 render target as 16-bit pixels of the given channel masks (red, green, blue).
  virtual int32_t ReadFrame(uint16_t* pixels, int pitchBytes, uint32_t redMask, uint32_t greenMask,
                            uint32_t blueMask) = 0;
  // Writes 16-bit pixels over the render target's colour; depth is kept.
  virtual int32_t WriteFrame(const uint16_t* pixels, int pitchBytes, uint32_t redMask, uint32_t greenMask,
                             uint32_t blueMask) = 0;
  // The frame is finished: shown (through the window) and the next frame begins.
  virtual int32_t Flip() = 0;
  // The render target's source colour key (0xRRGGBB): what a copy out of the target would leave out.
  // Nothing copies out of the target here, so a device only keeps it.
  virtual int32_t SetTargetColorKey(uint32_t colour) {
    targetColorKey_ = colour;
    return 0;
  }
  // The texture memory in bytes; a failure code leaves both figures alone.
  virtual int32_t AvailableTextureMemory(uint32_t* total, uint32_t* free) = 0;
  // A count that moves on whenever the render target's colour may change (draws, colour clears, frame
  // writes), so a caller can tell that nothing was drawn since. 0: the device keeps no count.
  virtual uint64_t ColourSerial() const { return 0; }
  // Whole frames carried between the CPU and the render target so far: ReadFrame and WriteFrame calls.
  virtual uint64_t FramesRead() const { return 0; }
  virtual uint64_t FramesWritten() const { return 0; }
  // Draw calls the back end has made of its target so far, and the triangles they carried (0: no count).
  virtual uint64_t DrawCalls() const { return 0; }
  virtual uint64_t TrianglesDrawn() const { return 0; }
  uint32_t TargetColorKey() const { return targetColorKey_; }

 protected:
  uint32_t targetColorKey_ = 0xFFFFFFFFu;  // none set yet
};

// The GL device: null when no GL 3.3 core context can be made. `why` receives the reason.
PlatD3DDevice* platCreateGlDevice(const PlatDeviceId& id, std::string* why);

// The recording device: draws nothing, answers success, keeps every call.
struct PlatDeviceCall {
  enum Kind { BeginScene, EndScene, SetRenderState, Draw, Clear, CreateTexture, LoadTexture, ReleaseTexture,
              ReadFrame, WriteFrame, Flip, TargetColorKey, Lines } kind;
  uint32_t a = 0, b = 0;  // state and value; vertex and index counts; handle and level ...
  std::vector<PlatTLVertex> vertices;
  std::vector<uint16_t> indices;
};
class PlatRecordingDevice : public PlatD3DDevice {
 public:
  std::vector<PlatDeviceCall> calls;
  PlatDeviceCaps caps;
  bool failBeginScene = false;
  bool failCreateTexture = false;
  // Non-zero: the result every texture selection (SetRenderState of PRS_TEXTUREHANDLE) answers.
  int32_t textureHandleResult = 0;
  // Non-zero: the result every DrawIndexedPrimitive answers (it is still recorded).
  int32_t drawResult = 0;
  // Non-zero: the result SetRenderState answers for the state failingState (it is still recorded).
  int32_t stateResult = 0;
  uint32_t failingState = 0;
  // Non-zero: what ReadFrame and WriteFrame answer (nothing is carried then).
  int32_t readFrameResult = 0;
  int32_t writeFrameResult = 0;
  uint32_t freeTextureMemory = 64u << 20;  // what AvailableTextureMemory reports free
  int32_t textureMemoryResult = 0;         // non-zero: what AvailableTextureMemory answers instead
  std::string Renderer() const override { return "recording device"; }
  PlatDeviceCaps Caps() const override { return caps; }
  int32_t BeginScene() override;
  int32_t EndScene() override;
  int32_t SetRenderState(uint32_t state, uint32_t value) override;
  int32_t DrawIndexedPrimitive(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                               int indexCount) override;
  // Recorded as a Lines call; the indices are the pairs drawn (0, 1, 2, 3 ... when none were given).
  int32_t DrawLineList(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                       int indexCount) override;
  int32_t Clear(int x0, int y0, int x1, int y1, bool colour, bool depth) override;
  uint32_t CreateTexture(int width, int height, int levels) override;
  int32_t LoadTextureLevel(uint32_t handle, int level, const uint32_t* texels) override;
  void ReleaseTexture(uint32_t handle) override;
  int32_t ReadFrame(uint16_t* pixels, int pitchBytes, uint32_t, uint32_t, uint32_t) override;
  int32_t WriteFrame(const uint16_t* pixels, int pitchBytes, uint32_t, uint32_t, uint32_t) override;
  int32_t Flip() override;
  int32_t SetTargetColorKey(uint32_t colour) override;
  int32_t AvailableTextureMemory(uint32_t* total, uint32_t* free) override;
  uint64_t ColourSerial() const override { return colourSerial_; }
  uint64_t FramesRead() const override { return framesRead_; }
  uint64_t FramesWritten() const override { return framesWritten_; }
  // Calls of one kind, in order.
  std::vector<PlatDeviceCall> of(PlatDeviceCall::Kind kind) const;
  // Texels of a loaded texture level (empty when none).
  std::vector<uint32_t> texels(uint32_t handle, int level) const;

 private:
  bool inScene_ = false;
  uint32_t nextHandle_ = 1;
  uint64_t colourSerial_ = 1;
  uint64_t framesRead_ = 0, framesWritten_ = 0;
  struct Tex {
    uint32_t handle;
    int w, h, levels;
    std::vector<std::vector<uint32_t>> data;
  };
  std::vector<Tex> textures_;
  std::vector<uint16_t> frame_ = std::vector<uint16_t>(640 * 480, 0);
};
