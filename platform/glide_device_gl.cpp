// The Glide-style device drawn with OpenGL 3.3 core: two colour buffers and a W-buffer as framebuffer
// objects, one fragment shader text that carries out the texture, colour and alpha combines, chroma key
// and table fog (compiled once per distinct set of switches), and GL blending for the blend pairs.
// Texture memory stays the base class's byte arrays; a unit's source is decoded from them into a GL
// texture when it changes.
#include "platform/gl_context.h"
#include "platform/gl_pixels.h"
#include "platform/glide_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr int W = PlatGlideDevice::WIDTH, H = PlatGlideDevice::HEIGHT;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;     // x, y (bias removed), oow
layout(location = 1) in vec4 aColor;   // 0..255
layout(location = 2) in vec3 aTmu0;    // s/w, t/w, oow
layout(location = 3) in vec3 aTmu1;
uniform vec2 uTexRange0;  // s and t range of each unit's source (256 across the long side)
uniform vec2 uTexRange1;
uniform vec4 uConstant;
uniform vec3 uChromaValue;
uniform vec3 uFogColor;
noperspective out vec4 vColor;
// The state's colours, passed on unchanged: a fragment reads a flat input far cheaper than a uniform.
flat out vec4 vConstant;
flat out vec3 vChromaValue;
flat out vec3 vFogColor;
noperspective out float vOow;
noperspective out vec3 vTmu0;
noperspective out vec3 vTmu1;
void main() {
  // Pixel centres lie on whole screen coordinates; row 0 is the first row of the framebuffer.
  gl_Position = vec4((aPos.x + 0.5) / 320.0 - 1.0, (aPos.y + 0.5) / 240.0 - 1.0, 0.0, 1.0);
  vColor = aColor / 255.0;
  vOow = aPos.z;
  // The ranges are powers of two: scaling before the interpolation gives the very bits scaling after it
  // would, and the fragment program reads no uniform for it (a software rasteriser loads a uniform
  // lane by lane).
  vTmu0 = vec3(aTmu0.xy / uTexRange0, aTmu0.z);
  vTmu1 = vec3(aTmu1.xy / uTexRange1, aTmu1.z);
  vConstant = uConstant;
  vChromaValue = uChromaValue;
  vFogColor = uFogColor;
}
)";

// The switches of the pixel pipeline. The general program reads them as uniforms; each specialised
// program has them as constants, so the compiler drops the paths a state never takes (a software
// rasteriser otherwise runs every path for every fragment under execution masks).
const char* kSwitchUniforms = R"(
uniform ivec2 uTexOn;
uniform ivec4 uTexComb0;   // rgb function, rgb factor, alpha function, alpha factor
uniform ivec2 uTexInv0;
uniform ivec4 uTexComb1;
uniform ivec2 uTexInv1;
uniform ivec4 uColorComb;  // function, factor, local, other
uniform int uColorInv;
uniform ivec4 uAlphaComb;
uniform int uAlphaInv;
uniform int uChroma;
uniform int uFog;
uniform int uDepthMode;
#define DEPTH_OUT 1
#define SHARED_ST 0
)";

// Combine arithmetic of the board: the function picks the terms, the factor scales "other". The
// specialised programs share this text word for word, so every expression keeps its form and rounding.
const char* kFragmentBody = R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uFogTable[64];
flat in vec4 vConstant;
flat in vec3 vChromaValue;
flat in vec3 vFogColor;
noperspective in vec4 vColor;
noperspective in float vOow;
noperspective in vec3 vTmu0;
noperspective in vec3 vTmu1;
out vec4 oColor;

float factorOf(int f, float local, float localA, float otherA, float texA, float lodFrac) {
  if (f == 0) return 0.0;
  if (f == 1) return local;
  if (f == 2) return otherA;
  if (f == 3) return localA;
  if (f == 4) return texA;
  if (f == 5) return lodFrac;
  if (f == 8) return 1.0;
  if (f == 9) return 1.0 - local;
  if (f == 10) return 1.0 - otherA;
  if (f == 11) return 1.0 - localA;
  if (f == 12) return 1.0 - texA;
  if (f == 13) return 1.0 - lodFrac;
  return 0.0;
}

float combine(int fn, float factor, float local, float localA, float other) {
  if (fn == 0) return 0.0;
  if (fn == 1) return local;
  if (fn == 2) return localA;
  if (fn == 3) return factor * other;
  if (fn == 4) return factor * other + local;
  if (fn == 5) return factor * other + localA;
  if (fn == 6) return factor * (other - local);
  if (fn == 7) return factor * (other - local) + local;
  if (fn == 8) return factor * (other - local) + localA;
  if (fn == 9) return -factor * local + local;
  if (fn == 16) return -factor * local + localA;
  return 0.0;
}

vec4 combine4(ivec4 c, ivec2 inv, vec4 local, vec4 other, float texA, float lodFrac) {
  vec4 r;
  for (int k = 0; k < 3; ++k)
    r[k] = combine(c.x, factorOf(c.y, local[k], local.a, other.a, texA, lodFrac), local[k], local.a, other[k]);
  r.a = combine(c.z, factorOf(c.w, local.a, local.a, other.a, texA, lodFrac), local.a, local.a, other.a);
  // A unit that passes its texel on unchanged needs no clamp: texels lie in 0..1 already.
  if (c.x != 1 || c.z != 1) r = clamp(r, 0.0, 1.0);
  if (inv.x != 0) r.rgb = 1.0 - r.rgb;
  if (inv.y != 0) r.a = 1.0 - r.a;
  return r;
}

float lodFraction(vec2 uv, vec2 size) {
  vec2 dx = dFdx(uv * size), dy = dFdy(uv * size);
  float rho = max(length(dx), length(dy));
  return rho > 1.0 ? fract(log2(rho)) : 0.0;
}

void main() {
  vec4 tex1 = vec4(0.0);
  // Unit 1's coordinates are unit 0's unless it has its own: the vertices carry them either way.
#if SHARED_ST
  // Unit 1 reads unit 0's coordinates at unit 0's range: the same bits, computed once.
  vec3 st1 = vTmu0;
#else
  vec3 st1 = vTmu1;
#endif
  if (uTexOn.y != 0 && st1.z != 0.0) {
    vec2 uv = st1.xy / st1.z;
    vec4 t = texture(uTex1, uv);
    tex1 = combine4(uTexComb1, uTexInv1, t, vec4(0.0), t.a, lodFraction(uv, vec2(textureSize(uTex1, 0))));
  }
  vec4 tex0 = tex1;
  if (uTexOn.x != 0 && vTmu0.z != 0.0) {
    vec2 uv = vTmu0.xy / vTmu0.z;
    vec4 t = texture(uTex0, uv);
    tex0 = combine4(uTexComb0, uTexInv0, t, tex1, t.a, lodFraction(uv, vec2(textureSize(uTex0, 0))));
  }
  vec4 localC = uColorComb.z == 1 ? vConstant : vColor;
  vec4 otherC = uColorComb.w == 1 ? tex0 : (uColorComb.w == 2 ? vConstant : vColor);
  vec4 localA = uAlphaComb.z == 1 ? vConstant : vColor;
  vec4 otherA = uAlphaComb.w == 1 ? tex0 : (uAlphaComb.w == 2 ? vConstant : vColor);
  vec4 c = combine4(ivec4(uColorComb.x, uColorComb.y, 0, 0), ivec2(uColorInv, 0), localC, otherC, tex0.a, 0.0);
  vec4 a = combine4(ivec4(0, 0, uAlphaComb.x, uAlphaComb.y), ivec2(0, uAlphaInv), localA, otherA, tex0.a, 0.0);
  vec4 outc = vec4(c.rgb, a.a);
  // The key is compared with the combined colour at eight bits a channel.
  if (uChroma != 0 && all(equal(round(outc.rgb * 255.0), vChromaValue))) discard;
  float w = vOow > 0.0 ? 1.0 / vOow : 65536.0;
  if (uFog != 0) {
    float fi = clamp(4.0 * log2(max(w, 1.0)), 0.0, 63.0);
    int i0 = int(floor(fi));
    int i1 = min(i0 + 1, 63);
    float f = mix(uFogTable[i0], uFogTable[i1], fi - float(i0)) / 255.0;
    outc.rgb = mix(outc.rgb, vFogColor, f);
  }
  oColor = outc;
#if DEPTH_OUT
  // W-buffer: the 16-bit value of w (exponent and 12 mantissa bits), exactly as the device encodes it.
  uint d;
  if (uDepthMode == 1) {
    d = uint(clamp(gl_FragCoord.z, 0.0, 1.0) * 65535.0);
  } else if (w < 1.0) {
    d = 0u;
  } else if (w >= 65536.0) {
    d = 65535u;
  } else {
    uint bits = floatBitsToUint(w);
    d = (((bits >> 23) & 255u) - 127u) << 12 | ((bits >> 11) & 4095u);
  }
  gl_FragDepth = float(d) / 65535.0;
#endif
}
)";

// RGB565 to opaque RGBA bytes, each channel widened by repeating its top bits, so that packing the bytes
// read back gives exactly the value it started from.
void expandRgb565(const uint16_t* __restrict in, uint8_t* __restrict rgba, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = in[i];
    const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    const uint32_t word = (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16 | 0xFF000000u;
    std::memcpy(rgba + i * 4, &word, 4);
  }
}

GLuint link(const char* vs, const char* fs, std::string* why) {
  std::string log;
  GLuint v = platGlCompileShader(GL_VERTEX_SHADER, vs, &log);
  GLuint f = v ? platGlCompileShader(GL_FRAGMENT_SHADER, fs, &log) : 0;
  if (!v || !f) {
    *why = "shader: " + log;
    if (v) glDeleteShader(v);
    return 0;
  }
  const GLuint p = platGlLinkProgram(v, f);
  glDeleteShader(v);
  glDeleteShader(f);
  if (!p) *why = "a shader program does not link";
  return p;
}

GLenum blendFactor(int v, bool source) {
  switch (v) {
    case PGR_BLEND_ZERO: return GL_ZERO;
    case PGR_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case 2: return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case PGR_BLEND_DST_ALPHA: return GL_DST_ALPHA;
    case PGR_BLEND_ONE: return GL_ONE;
    case PGR_BLEND_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case 6: return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case PGR_BLEND_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case 0xF: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// The switches a program is specialised on, with the ones the state makes irrelevant set to 0 so that
// states that draw alike share a program. Order as in kSwitchUniforms.
using ProgramKey = std::array<int32_t, 28>;

ProgramKey programKeyOf(const PlatGlideState& s, int tmuCount, const float (&texRange)[2][2]) {
  ProgramKey k{};
  const bool tex0 = s.sourceSet[0], tex1 = tmuCount > 1 && s.sourceSet[1];
  k[0] = tex0 ? 1 : 0;
  k[1] = tex1 ? 1 : 0;
  for (int i = 0; i < 6 && tex0; ++i) k[2 + i] = s.texComb[0][i];
  for (int i = 0; i < 6 && tex1; ++i) k[8 + i] = s.texComb[1][i];
  // Unit 1 without coordinates of its own, at unit 0's range (the two halves of one texture), gets the
  // very coordinates unit 0 does.
  k[14] = tex0 && tex1 && !(s.hints & PGR_STWHINT_ST_DIFF_TMU1) && texRange[0][0] == texRange[1][0] &&
                  texRange[0][1] == texRange[1][1]
              ? 1
              : 0;
  // Local sources are read only as "constant or not", other sources as texture, constant or iterated.
  auto other = [](int32_t v) { return v == 1 || v == 2 ? v : 0; };
  k[15] = s.colorComb[0];
  k[16] = s.colorComb[1];
  k[17] = s.colorComb[2] == 1 ? 1 : 0;
  k[18] = other(s.colorComb[3]);
  k[19] = s.colorComb[4];
  k[20] = s.alphaComb[0];
  k[21] = s.alphaComb[1];
  k[22] = s.alphaComb[2] == 1 ? 1 : 0;
  k[23] = other(s.alphaComb[3]);
  k[24] = s.alphaComb[4];
  k[25] = s.chromaKey ? 1 : 0;
  k[26] = s.fogMode == PGR_FOG_WITH_TABLE ? 1 : 0;
  // Without the depth test nothing reaches the W-buffer, so the program writes no depth at all.
  k[27] = s.depthMode == PGR_DEPTHBUFFER_DISABLE ? 0 : (s.depthMode == PGR_DEPTHBUFFER_ZBUFFER ? 1 : 2);
  return k;
}

// The switches as constants, ahead of the shared body: type, name and where their values lie in the key.
struct Switch {
  const char* type;
  const char* name;
  int first, count;
};
constexpr Switch kSwitches[] = {
    {"ivec2", "uTexOn", 0, 2},      {"ivec4", "uTexComb0", 2, 4},   {"ivec2", "uTexInv0", 6, 2},
    {"ivec4", "uTexComb1", 8, 4},   {"ivec2", "uTexInv1", 12, 2},
    {"ivec4", "uColorComb", 15, 4}, {"int", "uColorInv", 19, 1},    {"ivec4", "uAlphaComb", 20, 4},
    {"int", "uAlphaInv", 24, 1},    {"int", "uChroma", 25, 1},      {"int", "uFog", 26, 1},
};

std::string switchConstants(const ProgramKey& k) {
  std::string out;
  for (const Switch& sw : kSwitches) {
    out += std::string("const ") + sw.type + " " + sw.name + " = " + sw.type + "(";
    for (int i = 0; i < sw.count; ++i) out += (i ? ", " : "") + std::to_string(k[sw.first + i]);
    out += ");\n";
  }
  out += std::string("const int uDepthMode = ") + (k[27] == 1 ? "1" : "0") + ";\n";
  out += std::string("#define DEPTH_OUT ") + (k[27] != 0 ? "1" : "0") + "\n";
  out += std::string("#define SHARED_ST ") + (k[14] != 0 ? "1" : "0") + "\n";
  return out;
}

GLenum compareFunc(int v) {
  static const GLenum f[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f[v & 7];
}

// The uniforms a program may have; a specialised one lacks the switches (and what its paths never read).
enum Uniform {
  U_TEX_RANGE0, U_TEX_RANGE1, U_TEX_ON, U_TEX_COMB0, U_TEX_INV0, U_TEX_COMB1, U_TEX_INV1, U_COLOR_COMB, U_COLOR_INV, U_ALPHA_COMB, U_ALPHA_INV, U_CONSTANT, U_CHROMA, U_CHROMA_VALUE, U_FOG,
  U_FOG_TABLE, U_FOG_COLOR, U_DEPTH_MODE, U_COUNT
};
constexpr const char* kUniformNames[U_COUNT] = {
    "uTexRange0", "uTexRange1", "uTexOn",    "uTexComb0",  "uTexInv0", "uTexComb1",    "uTexInv1",
    "uColorComb", "uColorInv", "uAlphaComb", "uAlphaInv", "uConstant",   "uChroma",
    "uChromaValue", "uFog",     "uFogTable", "uFogColor",  "uDepthMode"};

// Whether two states draw alike: everything Apply and ApplySource read. The tables are compared by their
// generation (a download that changes one moves it on), the texture memory not at all (a download
// draws what waits first).
bool sameDrawState(const PlatGlideState& a, const PlatGlideState& b) {
  auto same = [](const auto& x, const auto& y) { return std::equal(std::begin(x), std::end(x), std::begin(y)); };
  if (a.depthMode != b.depthMode || a.depthFunc != b.depthFunc || a.depthMask != b.depthMask ||
      a.rgbMask != b.rgbMask || a.alphaMask != b.alphaMask || a.constant != b.constant ||
      a.chromaKey != b.chromaKey || a.chromaValue != b.chromaValue || a.fogMode != b.fogMode ||
      a.fogColor != b.fogColor || a.hints != b.hints || !same(a.colorComb, b.colorComb) ||
      !same(a.alphaComb, b.alphaComb) || !same(a.blend, b.blend) || !same(a.clip, b.clip) ||
      !same(a.fogTable, b.fogTable) || !same(a.mipmap, b.mipmap) || !same(a.lodBlend, b.lodBlend) ||
      !same(a.sourceSet, b.sourceSet) || !same(a.sourceAddress, b.sourceAddress) ||
      !same(a.sourceMask, b.sourceMask) || !same(a.tableGeneration, b.tableGeneration))
    return false;
  for (int t = 0; t < 2; ++t) {
    const PlatGrTexInfo &p = a.sourceInfo[t], &q = b.sourceInfo[t];
    if (!same(a.texComb[t], b.texComb[t]) || !same(a.clamp[t], b.clamp[t]) || !same(a.filter[t], b.filter[t]) ||
        p.smallLod != q.smallLod || p.largeLod != q.largeLod || p.aspectRatio != q.aspectRatio ||
        p.format != q.format)
      return false;
  }
  return true;
}

// A linked program and where its uniforms live (-1: absent, and GL ignores setting it).
struct Program {
  GLuint name = 0;
  GLint at[U_COUNT] = {};
};

class GlideGl : public PlatGlideDevice {
 public:
  GlideGl(int tmuCount, bool general) : PlatGlideDevice(tmuCount), general_(general) {}
  ~GlideGl() override;
  bool Open(bool software, std::string* why);
  std::string Renderer() const override { return context_.Renderer(); }
  void ReadBack(int buffer, std::vector<uint8_t>* rgba, std::vector<float>* depth);
  int ProgramCount() const { return static_cast<int>(programs_.size()); }
  void SetLazyFrames(bool lazy);
  void SetBatching(bool on) {
    context_.MakeCurrent();
    Flush();
    batching_ = on;
  }
  uint64_t FramesRead() const override { return framesRead_; }
  uint64_t FramesWritten() const override { return framesWritten_; }
  uint64_t DrawCalls() const override { return drawCalls_; }
  uint64_t TrianglesDrawn() const override { return trianglesDrawn_; }

 protected:
  // A state call only marks the state; the next draw tells whether it differs from its batch's.
  void StateChanged() override { stateDirty_ = true; }
  void SourceChanged(int tmu) override {
    sourceDirty_[tmu] = true;
    stateDirty_ = true;
  }
  void MemoryChanged(int tmu) override {
    context_.MakeCurrent();
    Flush();
    for (auto& [key, name] : cache_[tmu]) glDeleteTextures(1, &name);
    cache_[tmu].clear();
  }
  void DrawTriangles(const PlatGrVertex* v, int count, bool lines) override;
  void Clear(bool colour, bool depth, uint32_t rgb, uint16_t depthValue) override;
  void Swap() override {
    context_.MakeCurrent();
    Flush();
    front_ = 1 - front_;
  }
  void ReadBuffer(int buffer, uint16_t* out, size_t stride) override;
  void WriteBuffer(int buffer, const uint16_t* in, size_t stride) override;

 private:
  int Physical(int logicalBuffer) const { return logicalBuffer == PGR_BUFFER_FRONTBUFFER ? front_ : 1 - front_; }
  void BindTarget(int logicalBuffer);
  // Carries a colour buffer's waiting write (by its physical number) into its GL texture.
  void Upload(int physical);
  void Apply();
  void ApplySource(int tmu);
  // Draws the batch: the triangles (or lines) drawn in one state since it began, with the GL state set
  // for them at its start. Everything that changes that state, the target or what the target holds
  // (a clear, a lock, a swap, a texture download) draws the batch first.
  void Flush();
  // The program for the current state: built on first use, then kept for the device's life.
  const Program* ProgramFor(const ProgramKey& key);
  bool MakeProgram(const std::string& switches, Program* out, std::string* why);

  PlatGlContext context_;
  GLuint colour_[2] = {}, depth_ = 0, fbo_[2] = {};
  GLuint vao_ = 0, vbo_ = 0;
  // One general program reading every switch from uniforms (tests compare against it), or one program
  // per distinct set of switches.
  const bool general_;
  Program generalProgram_;
  std::map<ProgramKey, Program> programs_;
  const Program* program_ = nullptr;
  float texRange_[2][2] = {};
  GLuint tex_[2] = {};
  GLuint sampler_[2] = {};
  int front_ = 0;
  bool stateDirty_ = true;
  bool sourceDirty_[2] = {true, true};
  // Decoded sources by where they lie, their shape and their table; emptied when the memory changes.
  std::map<std::vector<uint32_t>, GLuint> cache_[2];
  std::vector<float> verts_;  // the batch, 13 floats a vertex
  int batchVertices_ = 0;
  bool batchLines_ = false;
  bool batching_ = true;
  PlatGlideState batchState_;  // the state the batch began in
  uint64_t drawCalls_ = 0, trianglesDrawn_ = 0;
  std::vector<uint8_t> rgba_;
  // Each colour buffer (by physical number) as RGB565 in memory: `exact` when it equals what GL holds or
  // will hold (a lock wrote it, a read or a clear set it), `pending` while GL still waits for a lock's
  // write. A frame's 2D layer and its presentation then cost no read of GL, and the write goes to GL only
  // when GL uses the buffer again: a clear of the whole screen makes it unnecessary, a swap does not use it.
  struct ColourCopy {
    std::vector<uint16_t> pixels;
    bool exact = false, pending = false;
  };
  ColourCopy copy_[2];
  bool lazy_ = true;
  uint64_t framesRead_ = 0, framesWritten_ = 0;
};

GlideGl::~GlideGl() {
  context_.MakeCurrent();
  Flush();
  glDeleteTextures(2, colour_);
  glDeleteTextures(2, tex_);
  for (int t = 0; t < 2; ++t) MemoryChanged(t);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  glDeleteFramebuffers(2, fbo_);
  glDeleteSamplers(2, sampler_);
  if (generalProgram_.name) glDeleteProgram(generalProgram_.name);
  for (auto& [key, p] : programs_) glDeleteProgram(p.name);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
}

bool GlideGl::Open(bool software, std::string* why) {
  if (!context_.Open(software ? PlatGlKind::Software : PlatGlKind::Default, why)) return false;
  // Two colour buffers share one W-buffer, as on the board.
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
  glGenTextures(2, colour_);
  glGenFramebuffers(2, fbo_);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, colour_[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_[i], 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *why = "the 640x480 colour buffers are incomplete";
      return false;
    }
  }
  glGenTextures(2, tex_);
  glGenSamplers(2, sampler_);
  // The general program is built in either case: a shader that does not compile shows here, at open.
  if (!MakeProgram(kSwitchUniforms, &generalProgram_, why)) return false;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = 13 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
  glViewport(0, 0, W, H);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 2; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_[i]);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  return glGetError() == GL_NO_ERROR || (*why = "GL reported an error during set-up", false);
}

void GlideGl::BindTarget(int logicalBuffer) { glBindFramebuffer(GL_FRAMEBUFFER, fbo_[Physical(logicalBuffer)]); }

void GlideGl::ApplySource(int tmu) {
  sourceDirty_[tmu] = false;
  glActiveTexture(GL_TEXTURE0 + tmu);
  glBindSampler(static_cast<GLuint>(tmu), sampler_[tmu]);
  if (tmu >= tmuCount_ || !state_.sourceSet[tmu]) {
    glBindTexture(GL_TEXTURE_2D, tex_[tmu]);
    glActiveTexture(GL_TEXTURE0);
    return;
  }
  const PlatGrTexInfo& info = state_.sourceInfo[tmu];
  std::vector<uint32_t> key = {state_.sourceAddress[tmu], static_cast<uint32_t>(state_.sourceMask[tmu]),
                               static_cast<uint32_t>(info.smallLod), static_cast<uint32_t>(info.largeLod),
                               static_cast<uint32_t>(info.aspectRatio), static_cast<uint32_t>(info.format)};
  const int f = info.format;
  if (f == PGR_TEXFMT_YIQ_422 || f == PGR_TEXFMT_AYIQ_8422) key.insert(key.end(), state_.ncc[tmu], state_.ncc[tmu] + 12);
  if (f == PGR_TEXFMT_P_8 || f == PGR_TEXFMT_AP_88) key.insert(key.end(), state_.palette[tmu], state_.palette[tmu] + 256);
  int w = 0, h = 0;
  auto found = cache_[tmu].find(key);
  size_t levelCount = 0;
  if (found != cache_[tmu].end()) {
    glBindTexture(GL_TEXTURE_2D, found->second);
    GLint maxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    levelCount = static_cast<size_t>(maxLevel) + 1;
  } else {
    const auto levels = SourceLevels(tmu, &w, &h);
    if (levels.empty()) {
      // Outside the memory or an unknown format: the unit shows nothing.
      glBindTexture(GL_TEXTURE_2D, tex_[tmu]);
      glActiveTexture(GL_TEXTURE0);
      return;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (size_t l = 0; l < levels.size(); ++l)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, std::max(1, w >> l), std::max(1, h >> l), 0,
                   GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, levels[l].data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    cache_[tmu][key] = name;
    levelCount = levels.size();
  }
  const bool bilinear = state_.filter[tmu][1] == PGR_TEXTUREFILTER_BILINEAR;
  const bool minBilinear = state_.filter[tmu][0] == PGR_TEXTUREFILTER_BILINEAR;
  const bool mip = state_.mipmap[tmu] != PGR_MIPMAP_DISABLE && levelCount > 1;
  glSamplerParameteri(sampler_[tmu], GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler_[tmu], GL_TEXTURE_MIN_FILTER,
                      mip ? (minBilinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                          : (minBilinear ? GL_LINEAR : GL_NEAREST));
  glSamplerParameteri(sampler_[tmu], GL_TEXTURE_WRAP_S,
                      state_.clamp[tmu][0] == PGR_TEXTURECLAMP_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glSamplerParameteri(sampler_[tmu], GL_TEXTURE_WRAP_T,
                      state_.clamp[tmu][1] == PGR_TEXTURECLAMP_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  int sw, sh;
  platTexLevelSize(state_.sourceInfo[tmu].largeLod, state_.sourceInfo[tmu].aspectRatio, &sw, &sh);
  // 256 across the long side at the largest level; the short side takes its share.
  const float longSide = static_cast<float>(std::max(sw, sh));
  texRange_[tmu][0] = 256.0f * static_cast<float>(sw) / longSide;
  texRange_[tmu][1] = 256.0f * static_cast<float>(sh) / longSide;
  glActiveTexture(GL_TEXTURE0);
}

bool GlideGl::MakeProgram(const std::string& switches, Program* out, std::string* why) {
  const std::string fragment = "#version 330 core\n" + switches + kFragmentBody;
  const GLuint p = link(kVertexShader, fragment.c_str(), why);
  if (!p) return false;
  out->name = p;
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uTex0"), 0);
  glUniform1i(glGetUniformLocation(p, "uTex1"), 1);
  for (int i = 0; i < U_COUNT; ++i) out->at[i] = glGetUniformLocation(p, kUniformNames[i]);
  return true;
}

const Program* GlideGl::ProgramFor(const ProgramKey& key) {
  if (general_) return &generalProgram_;
  auto found = programs_.find(key);
  if (found != programs_.end()) return &found->second;
  Program p;
  std::string why;
  // The general program draws the same; it stands in should a specialised one not build.
  if (!MakeProgram(switchConstants(key), &p, &why)) return &generalProgram_;
  return &(programs_[key] = p);
}

void GlideGl::Apply() {
  glBindVertexArray(vao_);
  for (int t = 0; t < 2; ++t)
    if (sourceDirty_[t]) ApplySource(t);
  if (!stateDirty_) {
    glUseProgram(program_->name);
    return;
  }
  stateDirty_ = false;
  const PlatGlideState& s = state_;
  // Uniforms belong to a program: every value is set again for the one chosen here. A specialised
  // program has no switch uniforms; GL ignores setting those (location -1).
  program_ = ProgramFor(programKeyOf(s, tmuCount_, texRange_));
  const Program& u = *program_;
  glUseProgram(u.name);
  glUniform2f(u.at[U_TEX_RANGE0], texRange_[0][0], texRange_[0][1]);
  glUniform2f(u.at[U_TEX_RANGE1], texRange_[1][0], texRange_[1][1]);
  glUniform2i(u.at[U_TEX_ON], s.sourceSet[0] ? 1 : 0, (tmuCount_ > 1 && s.sourceSet[1]) ? 1 : 0);
  glUniform4i(u.at[U_TEX_COMB0], s.texComb[0][0], s.texComb[0][1], s.texComb[0][2], s.texComb[0][3]);
  glUniform2i(u.at[U_TEX_INV0], s.texComb[0][4], s.texComb[0][5]);
  glUniform4i(u.at[U_TEX_COMB1], s.texComb[1][0], s.texComb[1][1], s.texComb[1][2], s.texComb[1][3]);
  glUniform2i(u.at[U_TEX_INV1], s.texComb[1][4], s.texComb[1][5]);
  glUniform4i(u.at[U_COLOR_COMB], s.colorComb[0], s.colorComb[1], s.colorComb[2], s.colorComb[3]);
  glUniform1i(u.at[U_COLOR_INV], s.colorComb[4]);
  glUniform4i(u.at[U_ALPHA_COMB], s.alphaComb[0], s.alphaComb[1], s.alphaComb[2], s.alphaComb[3]);
  glUniform1i(u.at[U_ALPHA_INV], s.alphaComb[4]);
  auto ch = [](uint32_t v, int shift) { return static_cast<float>((v >> shift) & 255) / 255.0f; };
  glUniform4f(u.at[U_CONSTANT], ch(s.constant, 16), ch(s.constant, 8), ch(s.constant, 0), ch(s.constant, 24));
  glUniform1i(u.at[U_CHROMA], s.chromaKey ? 1 : 0);
  glUniform3f(u.at[U_CHROMA_VALUE], static_cast<float>((s.chromaValue >> 16) & 255),
              static_cast<float>((s.chromaValue >> 8) & 255), static_cast<float>(s.chromaValue & 255));
  glUniform1i(u.at[U_FOG], s.fogMode == PGR_FOG_WITH_TABLE ? 1 : 0);
  if (u.at[U_FOG_TABLE] >= 0) {
    float fog[PGR_FOG_TABLE_SIZE];
    for (int i = 0; i < PGR_FOG_TABLE_SIZE; ++i) fog[i] = s.fogTable[i];
    glUniform1fv(u.at[U_FOG_TABLE], PGR_FOG_TABLE_SIZE, fog);
  }
  glUniform3f(u.at[U_FOG_COLOR], ch(s.fogColor, 16), ch(s.fogColor, 8), ch(s.fogColor, 0));
  glUniform1i(u.at[U_DEPTH_MODE], s.depthMode);
  if (s.depthMode == PGR_DEPTHBUFFER_DISABLE) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compareFunc(s.depthFunc));
  }
  glDepthMask(s.depthMask && s.depthMode != PGR_DEPTHBUFFER_DISABLE ? GL_TRUE : GL_FALSE);
  glColorMask(s.rgbMask, s.rgbMask, s.rgbMask, s.alphaMask);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(blendFactor(s.blend[0], true), blendFactor(s.blend[1], false), blendFactor(s.blend[2], true),
                      blendFactor(s.blend[3], false));
  glEnable(GL_SCISSOR_TEST);
  glScissor(s.clip[0], s.clip[1], std::max(0, s.clip[2] - s.clip[0]), std::max(0, s.clip[3] - s.clip[1]));
}

void GlideGl::DrawTriangles(const PlatGrVertex* v, int count, bool lines) {
  context_.MakeCurrent();
  if (batchVertices_ > 0) {
    const bool dirty = stateDirty_ || sourceDirty_[0] || sourceDirty_[1];
    if (lines != batchLines_ || (dirty && !sameDrawState(state_, batchState_))) {
      Flush();
    } else if (dirty) {
      // The calls since the batch began left the state as it was: GL is set for it already.
      stateDirty_ = sourceDirty_[0] = sourceDirty_[1] = false;
    }
  }
  if (batchVertices_ == 0) {
    // With every colour channel masked the draw reaches only the W-buffer: the colour buffer stays as it is.
    if (state_.rgbMask || state_.alphaMask) {
      const int target = Physical(PGR_BUFFER_BACKBUFFER);
      Upload(target);
      copy_[target].exact = false;
    }
    BindTarget(PGR_BUFFER_BACKBUFFER);
    Apply();
    batchState_ = state_;
    batchLines_ = lines;
    verts_.clear();
  }
  // Hints are part of the batch's state, so every vertex of a batch takes unit 1's coordinates alike.
  const int tmu1 = (state_.hints & PGR_STWHINT_ST_DIFF_TMU1) ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    const PlatGrVertex& p = v[i];
    // Coordinates that carry the snapping bias lose it here.
    const float x = p.x >= PLAT_GR_SNAP_BIAS * 0.5f ? p.x - PLAT_GR_SNAP_BIAS : p.x;
    const float y = p.y >= PLAT_GR_SNAP_BIAS * 0.5f ? p.y - PLAT_GR_SNAP_BIAS : p.y;
    const float f[13] = {x, y, p.oow, p.r, p.g, p.b, p.a,
                         p.tmuvtx[0].sow, p.tmuvtx[0].tow, p.oow, p.tmuvtx[tmu1].sow, p.tmuvtx[tmu1].tow, p.oow};
    verts_.insert(verts_.end(), f, f + 13);
  }
  batchVertices_ += count;
  if (!batching_) Flush();
}

void GlideGl::Flush() {
  if (batchVertices_ == 0) return;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(float)), verts_.data(), GL_STREAM_DRAW);
  glDrawArrays(batchLines_ ? GL_LINES : GL_TRIANGLES, 0, batchVertices_);
  ++drawCalls_;
  trianglesDrawn_ += static_cast<uint64_t>(batchVertices_ / (batchLines_ ? 2 : 3));
  batchVertices_ = 0;
  verts_.clear();
}

void GlideGl::Clear(bool colour, bool depth, uint32_t rgb, uint16_t depthValue) {
  context_.MakeCurrent();
  Flush();
  const PlatGlideState& s = state_;
  const int target = Physical(PGR_BUFFER_BACKBUFFER);
  ColourCopy& copy = copy_[target];
  if (colour) {
    const bool whole = s.clip[0] == 0 && s.clip[1] == 0 && s.clip[2] == W && s.clip[3] == H;
    // A clear over every pixel leaves nothing of a waiting write; a partial one clears over it.
    if (whole) copy.pending = false;
    Upload(target);
    // GL stores the clear colour's eight-bit channels as given, so the copy takes their top bits.
    if (whole) copy.exact = lazy_;
    if (copy.exact) {
      const uint16_t p = static_cast<uint16_t>((rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x1F));
      copy.pixels.resize(static_cast<size_t>(W) * H);
      // One row filled, then copied: a copy runs on wide words, a fill of 16-bit values does not.
      const size_t x0 = static_cast<size_t>(s.clip[0]);
      const size_t width = static_cast<size_t>(std::max(0, s.clip[2] - s.clip[0]));
      uint16_t* first = &copy.pixels[static_cast<size_t>(s.clip[1]) * W + x0];
      if (s.clip[1] < s.clip[3]) std::fill_n(first, width, p);
      for (int y = s.clip[1] + 1; y < s.clip[3]; ++y)
        std::copy_n(first, width, &copy.pixels[static_cast<size_t>(y) * W + x0]);
    }
  }
  BindTarget(PGR_BUFFER_BACKBUFFER);
  glEnable(GL_SCISSOR_TEST);
  glScissor(s.clip[0], s.clip[1], std::max(0, s.clip[2] - s.clip[0]), std::max(0, s.clip[3] - s.clip[1]));
  glClearColor(static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
               static_cast<float>(rgb & 255) / 255.0f, 1.0f);
  glClearDepth(static_cast<double>(depthValue) / 65535.0);
  glColorMask(colour, colour, colour, colour);
  glDepthMask(depth ? GL_TRUE : GL_FALSE);
  if (colour || depth) glClear((colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
  stateDirty_ = true;  // the masks above are the clear's own
}

void GlideGl::ReadBuffer(int buffer, uint16_t* out, size_t stride) {
  context_.MakeCurrent();
  Flush();
  if (buffer == PGR_BUFFER_AUXBUFFER) {
    std::vector<float> depth(static_cast<size_t>(W) * H);
    BindTarget(PGR_BUFFER_BACKBUFFER);
    glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        out[y * stride + x] =
            static_cast<uint16_t>(std::clamp(std::lrint(depth[static_cast<size_t>(y) * W + x] * 65535.0f), 0L, 65535L));
    return;
  }
  ColourCopy& copy = copy_[Physical(buffer)];
  if (!lazy_ || !copy.exact) {
    rgba_.resize(static_cast<size_t>(W) * H * 4);
    BindTarget(buffer);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
    ++framesRead_;
    copy.pixels.resize(static_cast<size_t>(W) * H);
    static const unsigned drop[3] = {3, 2, 3}, shift[3] = {11, 5, 0};
    platPackRgbaPixels(rgba_.data(), copy.pixels.data(), static_cast<size_t>(W) * H, drop, shift);
    copy.exact = lazy_;
  }
  for (int y = 0; y < H; ++y) std::copy_n(&copy.pixels[static_cast<size_t>(y) * W], W, out + y * stride);
}

void GlideGl::ReadBack(int buffer, std::vector<uint8_t>* rgba, std::vector<float>* depth) {
  context_.MakeCurrent();
  Flush();
  Upload(Physical(buffer));
  BindTarget(buffer);
  rgba->resize(static_cast<size_t>(W) * H * 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
  depth->resize(static_cast<size_t>(W) * H);
  glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth->data());
}

void GlideGl::WriteBuffer(int buffer, const uint16_t* in, size_t stride) {
  if (buffer == PGR_BUFFER_AUXBUFFER) return;
  context_.MakeCurrent();
  Flush();
  const int target = Physical(buffer);
  ColourCopy& copy = copy_[target];
  copy.pixels.resize(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y) std::copy_n(in + y * stride, W, &copy.pixels[static_cast<size_t>(y) * W]);
  copy.exact = lazy_;
  copy.pending = true;
  if (!lazy_) {
    context_.MakeCurrent();
    Upload(target);
  }
}

void GlideGl::Upload(int physical) {
  ColourCopy& copy = copy_[physical];
  if (!copy.pending) return;
  copy.pending = false;
  ++framesWritten_;
  rgba_.resize(static_cast<size_t>(W) * H * 4);
  expandRgb565(copy.pixels.data(), rgba_.data(), static_cast<size_t>(W) * H);
  // Straight into the colour buffer's texture: a drawn copy would cost a fragment for every pixel. Unit 2
  // is nobody's, so the units' sources stay bound.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, colour_[physical]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

void GlideGl::SetLazyFrames(bool lazy) {
  context_.MakeCurrent();
  Flush();
  for (int b = 0; b < 2; ++b) {
    Upload(b);
    copy_[b].exact = copy_[b].exact && lazy;
  }
  lazy_ = lazy;
}
}  // namespace

PlatGlideDevice* platCreateGlideGlDevice(int tmuCount, bool software, std::string* why, bool generalProgram) {
  auto* d = new GlideGl(tmuCount, generalProgram);
  if (!d->Open(software, why)) {
    delete d;
    return nullptr;
  }
  return d;
}

bool platGlideGlReadBack(PlatGlideDevice* device, int buffer, std::vector<uint8_t>* rgba, std::vector<float>* depth) {
  auto* gl = dynamic_cast<GlideGl*>(device);
  if (!gl) return false;
  gl->ReadBack(buffer, rgba, depth);
  return true;
}

int platGlideGlProgramCount(PlatGlideDevice* device) {
  auto* gl = dynamic_cast<GlideGl*>(device);
  return gl ? gl->ProgramCount() : 0;
}

void platGlideGlSetBatching(PlatGlideDevice* device, bool on) {
  if (auto* gl = dynamic_cast<GlideGl*>(device)) gl->SetBatching(on);
}

void platGlideGlSetLazyFrames(PlatGlideDevice* device, bool lazy) {
  if (auto* gl = dynamic_cast<GlideGl*>(device)) gl->SetLazyFrames(lazy);
}
