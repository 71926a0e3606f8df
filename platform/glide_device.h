// A Glide-2-style device of our own: a board with one or two texture units whose memory is a plain byte
// array, a 640x480 RGB565 screen with two colour buffers and a W-buffer, linear frame-buffer locks, a
// fog table, chroma key, colour/alpha/texture combines and blend pairs. The base class keeps all state
// and texture memory and draws nothing: with `recording` set it is the recording fake that tests read.
// The GL back end (platCreateGlideGlDevice) draws the same calls with OpenGL 3.3 core.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The vertex every draw takes (the engine's GrVertex has the same layout). x and y are screen pixels
// and may carry the snapping bias 786432 (3 * 2^18), which the device removes; depth is tested on oow;
// colour and alpha 0..255; each texture unit takes s/w and t/w in its own range (256 across the long
// side of the texture) and its own 1/w.
struct PlatGrVertex {
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  struct {
    float sow, tow, oow;
  } tmuvtx[2];
};
static_assert(sizeof(PlatGrVertex) == 60, "fifteen 32-bit fields");

constexpr float PLAT_GR_SNAP_BIAS = 786432.0f;

// Numbers of the board interface this device imitates.
enum : int32_t {
  PGR_TMU0 = 0, PGR_TMU1 = 1,
  // level masks
  PGR_MIPMAPLEVELMASK_EVEN = 1, PGR_MIPMAPLEVELMASK_ODD = 2, PGR_MIPMAPLEVELMASK_BOTH = 3,
  // levels: 256 texels on the long side down to 1
  PGR_LOD_256 = 0, PGR_LOD_128 = 1, PGR_LOD_64 = 2, PGR_LOD_32 = 3, PGR_LOD_16 = 4, PGR_LOD_8 = 5,
  PGR_LOD_4 = 6, PGR_LOD_2 = 7, PGR_LOD_1 = 8,
  // aspect ratios, width to height
  PGR_ASPECT_8x1 = 0, PGR_ASPECT_4x1 = 1, PGR_ASPECT_2x1 = 2, PGR_ASPECT_1x1 = 3, PGR_ASPECT_1x2 = 4,
  PGR_ASPECT_1x4 = 5, PGR_ASPECT_1x8 = 6,
  // texel formats
  PGR_TEXFMT_RGB_332 = 0, PGR_TEXFMT_YIQ_422 = 1, PGR_TEXFMT_ALPHA_8 = 2, PGR_TEXFMT_INTENSITY_8 = 3,
  PGR_TEXFMT_ALPHA_INTENSITY_44 = 4, PGR_TEXFMT_P_8 = 5, PGR_TEXFMT_ARGB_8332 = 8, PGR_TEXFMT_AYIQ_8422 = 9,
  PGR_TEXFMT_RGB_565 = 10, PGR_TEXFMT_ARGB_1555 = 11, PGR_TEXFMT_ARGB_4444 = 12,
  PGR_TEXFMT_ALPHA_INTENSITY_88 = 13, PGR_TEXFMT_AP_88 = 14,
  PGR_TEXTABLE_NCC0 = 0, PGR_TEXTABLE_NCC1 = 1, PGR_TEXTABLE_PALETTE = 2,
  // combine functions
  PGR_COMBINE_FUNCTION_ZERO = 0, PGR_COMBINE_FUNCTION_LOCAL = 1, PGR_COMBINE_FUNCTION_LOCAL_ALPHA = 2,
  PGR_COMBINE_FUNCTION_SCALE_OTHER = 3, PGR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 4,
  PGR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA = 5, PGR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL = 6,
  PGR_COMBINE_FUNCTION_BLEND = 7, PGR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA = 8,
  PGR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL = 9,
  PGR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA = 0x10,
  // combine factors
  PGR_COMBINE_FACTOR_ZERO = 0, PGR_COMBINE_FACTOR_NONE = 0, PGR_COMBINE_FACTOR_LOCAL = 1,
  PGR_COMBINE_FACTOR_OTHER_ALPHA = 2, PGR_COMBINE_FACTOR_LOCAL_ALPHA = 3, PGR_COMBINE_FACTOR_TEXTURE_ALPHA = 4,
  PGR_COMBINE_FACTOR_LOD_FRACTION = 5, PGR_COMBINE_FACTOR_ONE = 8, PGR_COMBINE_FACTOR_ONE_MINUS_LOCAL = 9,
  PGR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA = 10, PGR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA = 11,
  PGR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA = 12, PGR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION = 13,
  PGR_COMBINE_LOCAL_ITERATED = 0, PGR_COMBINE_LOCAL_CONSTANT = 1,
  PGR_COMBINE_OTHER_ITERATED = 0, PGR_COMBINE_OTHER_TEXTURE = 1, PGR_COMBINE_OTHER_CONSTANT = 2,
  // blend factors (2 and 6 mean the destination's colour as source factor, the source's as destination)
  PGR_BLEND_ZERO = 0, PGR_BLEND_SRC_ALPHA = 1, PGR_BLEND_SRC_COLOR = 2, PGR_BLEND_DST_COLOR = 2,
  PGR_BLEND_DST_ALPHA = 3, PGR_BLEND_ONE = 4, PGR_BLEND_ONE_MINUS_SRC_ALPHA = 5,
  PGR_BLEND_ONE_MINUS_SRC_COLOR = 6, PGR_BLEND_ONE_MINUS_DST_COLOR = 6, PGR_BLEND_ONE_MINUS_DST_ALPHA = 7,
  // depth
  PGR_DEPTHBUFFER_DISABLE = 0, PGR_DEPTHBUFFER_ZBUFFER = 1, PGR_DEPTHBUFFER_WBUFFER = 2,
  PGR_CMP_NEVER = 0, PGR_CMP_LESS = 1, PGR_CMP_EQUAL = 2, PGR_CMP_LEQUAL = 3, PGR_CMP_GREATER = 4,
  PGR_CMP_NOTEQUAL = 5, PGR_CMP_GEQUAL = 6, PGR_CMP_ALWAYS = 7,
  // frame buffer
  PGR_BUFFER_FRONTBUFFER = 0, PGR_BUFFER_BACKBUFFER = 1, PGR_BUFFER_AUXBUFFER = 2,
  PGR_LFB_READ_ONLY = 0, PGR_LFB_WRITE_ONLY = 1, PGR_LFBWRITEMODE_565 = 0, PGR_LFBWRITEMODE_ANY = 0xFF,
  PGR_ORIGIN_UPPER_LEFT = 0,
  // the rest
  PGR_CHROMAKEY_DISABLE = 0, PGR_CHROMAKEY_ENABLE = 1,
  PGR_FOG_DISABLE = 0, PGR_FOG_WITH_TABLE = 2, PGR_FOG_TABLE_SIZE = 64,
  PGR_TEXTURECLAMP_WRAP = 0, PGR_TEXTURECLAMP_CLAMP = 1,
  PGR_TEXTUREFILTER_POINT_SAMPLED = 0, PGR_TEXTUREFILTER_BILINEAR = 1,
  PGR_MIPMAP_DISABLE = 0, PGR_MIPMAP_NEAREST = 1,
  PGR_NCCTABLE_NCC0 = 0,
  PGR_HINT_STWHINT = 0, PGR_STWHINT_ST_DIFF_TMU1 = 0x10,
  PGR_CONTROL_ACTIVATE = 1, PGR_CONTROL_DEACTIVATE = 2,
  PGR_RESOLUTION_640x480 = 7, PGR_REFRESH_60Hz = 0, PGR_COLORFORMAT_ARGB = 0,
};

// A texture's shape and format and, for downloads, its texels (every level of the chain, largest first).
struct PlatGrTexInfo {
  int32_t smallLod, largeLod, aspectRatio, format;
  const void* data;
};

// The narrow-channel compressed format's table: 16 intensities, four I and four Q triples (signed,
// 9 bits), and the packed words the board reads (see platPackNcc).
struct PlatGrNccTable {
  uint8_t yRGB[16];
  int16_t iRGB[4][3];
  int16_t qRGB[4][3];
  uint32_t packed[12];
};
// Words 0..3: the intensities four to a word, little-endian; 4..7 and 8..11: I and Q triples as
// ((r & 0x1FF) << 18) | ((g & 0x1FF) << 9) | (b & 0x1FF).
void platPackNcc(PlatGrNccTable* table);

// The caller sets size to 20 (the record's size with 32-bit pointers) before each lock.
struct PlatGrLfbInfo {
  int32_t size;
  void* lfbPtr;
  uint32_t strideInBytes;
  int32_t writeMode, origin;
};

// The W-buffer's 16-bit value of w (= 1 / oow): 4 bits of binary exponent and the 12 leading bits of
// the mantissa, so that it grows with w; below 1 is 0 and from 65536 on 0xFFFF (the farthest).
uint16_t platEncodeWDepth(float w);
// The fog table: entry i stands for w = 2^(i / 4); guFogGenerateExp2's counterpart fills each entry with
// 255 * (1 - exp(-(density * w)^2)), rounded.
float platFogTableIndexToW(int index);
void platFogGenerateExp2(uint8_t table[PGR_FOG_TABLE_SIZE], float density);
// The board's gamma on what it shows (its buffers keep their values): each 5-6-5 channel c of n levels
// becomes round(max * (c / max)^(1 / gamma)). False, and `out` untouched, when gamma is 1 (nothing
// changes) and when it is 0 or below (a missing setting: the frame is shown as drawn, not black).
bool platGammaFrame565(const uint16_t* in, int width, int height, int pitchBytes, float gamma,
                       std::vector<uint16_t>* out);

// Texture memory sizes: texel bytes of one level and of the levels of a chain a mask selects.
int platTexBytesPerTexel(int32_t format);
void platTexLevelSize(int32_t lod, int32_t aspect, int* width, int* height);
uint32_t platTexMemRequired(int32_t levelMask, const PlatGrTexInfo& info);
// Decodes one level's texels (from `src`, its bytes) into 0xAARRGGBB with the tables given (the NCC
// table's packed words, the palette 0x00RRGGBB). False for an unknown format.
bool platDecodeTexels(int32_t format, const uint8_t* src, int count, const uint32_t ncc[12],
                      const uint32_t palette[256], uint32_t* out);

// One recorded call: its name and up to eight integer arguments (floats as their bits).
struct PlatGlideCall {
  std::string name;
  std::vector<int64_t> args;
};

// What the board's pixel pipeline is set to, as the calls left it.
struct PlatGlideState {
  int32_t depthMode = PGR_DEPTHBUFFER_DISABLE, depthFunc = PGR_CMP_LESS;
  bool depthMask = true, rgbMask = true, alphaMask = false;
  int32_t colorComb[5] = {PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                          PGR_COMBINE_OTHER_ITERATED, 0};  // function, factor, local, other, invert
  int32_t alphaComb[5] = {PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                          PGR_COMBINE_OTHER_ITERATED, 0};
  int32_t texComb[2][6] = {{PGR_COMBINE_FUNCTION_LOCAL, 0, PGR_COMBINE_FUNCTION_LOCAL, 0, 0, 0},
                           {PGR_COMBINE_FUNCTION_LOCAL, 0, PGR_COMBINE_FUNCTION_LOCAL, 0, 0, 0}};
  int32_t blend[4] = {PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO};
  uint32_t constant = 0;  // 0xAARRGGBB
  bool chromaKey = false;
  uint32_t chromaValue = 0;
  int32_t fogMode = PGR_FOG_DISABLE;
  uint8_t fogTable[PGR_FOG_TABLE_SIZE] = {};
  uint32_t fogColor = 0;
  float gamma = 1.0f;
  int32_t clamp[2][2] = {};
  int32_t filter[2][2] = {};
  int32_t mipmap[2] = {};
  bool lodBlend[2] = {};
  int32_t clip[4] = {0, 0, 640, 480};
  uint32_t hints = 0;
  uint16_t lfbDepth = 0;
  // The texture source of each unit: where, which levels, and the info (no data).
  bool sourceSet[2] = {};
  uint32_t sourceAddress[2] = {};
  int32_t sourceMask[2] = {};
  PlatGrTexInfo sourceInfo[2] = {};
  uint32_t ncc[2][12] = {};
  uint32_t palette[2][256] = {};
  uint32_t tableGeneration[2] = {};
};

class PlatGlideDevice {
 public:
  // A board with `tmuCount` texture units of `tmuBytes` each (4 MB by default); the
  // hardware revision says 0x100 and above when there are two units.
  explicit PlatGlideDevice(int tmuCount = 2, uint32_t tmuBytes = 4u << 20);
  virtual ~PlatGlideDevice() = default;
  virtual std::string Renderer() const { return "recording Glide device"; }

  // Set to keep every call in `calls`.
  bool recording = false;
  std::vector<PlatGlideCall> calls;
  std::vector<PlatGlideCall> of(const std::string& name) const;
  // Test hooks: make the next query or lock fail.
  bool failQueryBoards = false, failWinOpen = false;
  // Test hook: the number of boards a successful query finds.
  int boardCount = 1;
  int failLfbLocks = 0;

  // Board
  int QueryBoards(int* boards);
  // Fills the FBI revision of board 0 (0x100 and above: a second texture unit).
  int QueryHardware(uint32_t* fbiRevision);
  void GlideInit();
  void SstSelect(int board);
  int SstWinOpen(int resolution, int refresh, int colorFormat, int origin, int colourBuffers, int auxBuffers);
  void SstControl(int code);
  void GlideShutdown();
  void ClipWindow(int x0, int y0, int x1, int y1);
  // Depth and colour buffers
  void DepthBufferMode(int mode);
  void DepthBufferFunction(int func);
  void DepthMask(bool on);
  void ColorMask(bool rgb, bool alpha);
  void BufferClear(uint32_t color, uint8_t alpha, uint16_t depth);
  void BufferSwap(int interval);
  bool LfbLock(int type, int buffer, int writeMode, int origin, bool pixelPipeline, PlatGrLfbInfo* info);
  bool LfbUnlock(int type, int buffer);
  void LfbConstantDepth(uint16_t depth);
  // Texture units
  void TexClampMode(int tmu, int s, int t);
  void TexNCCTable(int tmu, int table);
  void TexCombine(int tmu, int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor, bool rgbInvert,
                  bool alphaInvert);
  void TexFilterMode(int tmu, int minFilter, int magFilter);
  void TexMipMapMode(int tmu, int mode, bool lodBlend);
  uint32_t TexMinAddress(int tmu) const;
  uint32_t TexMaxAddress(int tmu) const;
  uint32_t TexTextureMemRequired(int levelMask, const PlatGrTexInfo* info) const;
  // Copies the selected levels into the unit's memory at `address`; a download that would end past the
  // unit's memory (or an unknown unit or shape) is refused: nothing is written, a line is logged, false.
  bool TexDownloadMipMap(int tmu, uint32_t address, int levelMask, const PlatGrTexInfo* info);
  // An NCC table (PlatGrNccTable, its packed words are read) or a palette of 256 0x00RRGGBB words.
  void TexDownloadTable(int tmu, int type, const void* table);
  void TexSource(int tmu, uint32_t address, int levelMask, const PlatGrTexInfo* info);
  // Colour path
  void ColorCombine(int function, int factor, int local, int other, bool invert);
  void AlphaCombine(int function, int factor, int local, int other, bool invert);
  void AlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst);
  void ConstantColorValue(uint32_t argb);
  void ChromakeyMode(int mode);
  void ChromakeyValue(uint32_t rgb);
  void FogMode(int mode);
  void FogTable(const uint8_t table[PGR_FOG_TABLE_SIZE]);
  void FogColorValue(uint32_t rgb);
  void GammaCorrectionValue(float gamma);
  void Hints(int type, uint32_t mask);
  // Drawing
  void DrawTriangle(const PlatGrVertex* a, const PlatGrVertex* b, const PlatGrVertex* c);
  void DrawLine(const PlatGrVertex* a, const PlatGrVertex* b);
  // The utility clipper: a triangle in plain screen coordinates (no snapping bias) cut to the clip window;
  // what is left goes out as a fan of triangles with the bias added. Nothing goes out for a triangle
  // wholly outside the window.
  void DrawTriangleWithClip(const PlatGrVertex* a, const PlatGrVertex* b, const PlatGrVertex* c);

  const PlatGlideState& State() const { return state_; }
  int TmuCount() const { return tmuCount_; }
  // The unit's memory as downloads left it (tests).
  const std::vector<uint8_t>& TmuMemory(int tmu) const { return tmu_[tmu == 1 ? 1 : 0]; }
  // The texels of the unit's current source, largest selected level, decoded (0xAARRGGBB); width and
  // height receive its size. Empty without a source or when it lies outside the memory.
  std::vector<uint32_t> DecodeSource(int tmu, int* width, int* height) const;
  // The level chain of the unit's source (largest first) as the back ends sample it: the levels the
  // mask selects decoded from memory, the missing ones halved from the nearest larger one.
  std::vector<std::vector<uint32_t>> SourceLevels(int tmu, int* width, int* height) const;
  // The recording back end's buffers: colour buffers 0 (front) and 1 (back), and the W-buffer.
  const std::vector<uint16_t>& MemoryBuffer(int buffer) const;

  static constexpr int WIDTH = 640, HEIGHT = 480;
  static constexpr uint32_t LFB_STRIDE = 2048;  // bytes per row of a locked buffer
  // Whole colour buffers the back end has read into memory and carried from memory into its target so far
  // (0 for the memory device, whose buffers are memory).
  virtual uint64_t FramesRead() const { return 0; }
  virtual uint64_t FramesWritten() const { return 0; }
  // Draw calls the back end has made so far and the triangles (or lines) they carried (0: no count).
  virtual uint64_t DrawCalls() const { return 0; }
  virtual uint64_t TrianglesDrawn() const { return 0; }

 protected:
  // Back-end hooks; the base draws nothing and keeps its buffers in memory.
  virtual void StateChanged() {}
  virtual void SourceChanged(int) {}
  // A download changed the unit's memory.
  virtual void MemoryChanged(int) {}
  virtual void DrawTriangles(const PlatGrVertex*, int, bool /*lines*/) {}
  virtual void Clear(bool colour, bool depth, uint32_t rgb, uint16_t depthValue);
  virtual void Swap();
  // Reads a buffer into 16-bit pixels (RGB565, or W values for the aux buffer): WIDTH pixels a row, rows
  // `stride` pixels apart (what lies between rows is left alone).
  virtual void ReadBuffer(int buffer, uint16_t* out, size_t stride);
  // Writes 16-bit RGB565 pixels (rows `stride` pixels apart) over a colour buffer.
  virtual void WriteBuffer(int buffer, const uint16_t* in, size_t stride);

  PlatGlideState state_;
  int tmuCount_;
  std::vector<uint8_t> tmu_[2];

 private:
  void Note(const char* name, std::initializer_list<int64_t> args);
  std::vector<uint16_t> memory_[3];
  int front_ = 0;
  std::vector<uint16_t> lfb_;
  int lockType_ = -1, lockBuffer_ = -1;
};

// The GL back end on an OpenGL 3.3 core context (software kind: Mesa's llvmpipe). Null with the reason
// when no context can be made. It draws with a fragment program specialised on each distinct set of
// pipeline switches; `generalProgram` draws everything with one program that reads them as uniforms
// instead (the same arithmetic: tests compare the two).
PlatGlideDevice* platCreateGlideGlDevice(int tmuCount, bool software, std::string* why,
                                         bool generalProgram = false);
// Test hooks of the GL back end (false / 0 for any other device): a colour buffer at eight bits a channel
// (RGBA, rows of WIDTH from the bottom) and the depth buffer as GL keeps it; and how many specialised
// programs the device has built so far.
bool platGlideGlReadBack(PlatGlideDevice* device, int buffer, std::vector<uint8_t>* rgba, std::vector<float>* depth);
int platGlideGlProgramCount(PlatGlideDevice* device);
// Test hook: with `lazy` off the GL back end reads every locked colour buffer from GL and uploads every
// write at once, as a device without a memory copy of its buffers would (on by default; turning it off
// first uploads what is waiting).
void platGlideGlSetLazyFrames(PlatGlideDevice* device, bool lazy);
// Test hook: with `on` off the GL back end draws every triangle as it comes instead of gathering the
// triangles of one state into one draw (on by default).
void platGlideGlSetBatching(PlatGlideDevice* device, bool on);
