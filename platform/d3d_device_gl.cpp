// The Direct3D-style device on OpenGL 3.3 core (the context of gl_context.h), functions through libepoxy.
// Everything is drawn into a 640x480 framebuffer object whose colour is a texture: the frame operations
// read it back, and a written frame goes into it when something next needs it there.
#include "platform/d3d_device.h"
#include "platform/gl_context.h"
#include "platform/gl_pixels.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {
constexpr int W = 640, H = 480;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
smooth out vec4 vColor;
flat out vec4 vFlatColor;
smooth out vec2 vUv;
noperspective out vec2 vUvAffine;
void main() {
  // Pixel centres lie on whole screen coordinates; row 0 is the first row of the framebuffer.
  float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
  vec2 ndc = vec2((aPos.x + 0.5) / 320.0 - 1.0, (aPos.y + 0.5) / 240.0 - 1.0);
  float z = aPos.z * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, z * w, w);
  vColor = aColor;
  vFlatColor = aColor;
  vUv = aUv;
  vUvAffine = aUv;
}
)";

// One program per combination of the states below (made when first drawn with): a software rasteriser runs
// every branch of a shader for every fragment, so a branch on a uniform costs as much as both ways.
const char* kFragmentShader = R"(
uniform sampler2D uTex;
smooth in vec4 vColor;
flat in vec4 vFlatColor;
smooth in vec2 vUv;
noperspective in vec2 vUvAffine;
out vec4 oColor;
void main() {
#if FLAT
  vec4 c = vFlatColor;
#else
  vec4 c = vColor;
#endif
#if TEXTURED
#if PERSPECTIVE
  vec4 t = texture(uTex, vUv);
#else
  vec4 t = texture(uTex, vUvAffine);
#endif
#if COLOR_KEY
  // Texels of the key colour carry alpha 0; alpha plays no other part in these textures.
  if (t.a < 0.5) discard;
#endif
  c = vec4(c.rgb * t.rgb, c.a);
#endif
#if STIPPLE
  if (c.a < 0.99) {
    int x = int(gl_FragCoord.x), y = int(gl_FragCoord.y);
    if (c.a < 0.25 || ((x + y) & 1) != 0) discard;
  }
#endif
  oColor = c;
}
)";

// The states a fragment program is made for, as bits of its index.
enum : unsigned { PROG_TEXTURED = 1, PROG_FLAT = 2, PROG_PERSPECTIVE = 4, PROG_COLOR_KEY = 8, PROG_STIPPLE = 16, PROG_COUNT = 32 };

GLenum blendFactor(uint32_t v) {
  switch (v) {
    case PBLEND_ZERO: return GL_ZERO;
    case PBLEND_ONE: return GL_ONE;
    case PBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case PBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case PBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case PBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case PBLEND_DESTALPHA: return GL_DST_ALPHA;
    case PBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case PBLEND_DESTCOLOR: return GL_DST_COLOR;
    case PBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum compareFunc(uint32_t v) {
  switch (v) {
    case PCMP_NEVER: return GL_NEVER;
    case PCMP_LESS: return GL_LESS;
    case PCMP_EQUAL: return GL_EQUAL;
    case PCMP_GREATER: return GL_GREATER;
    case PCMP_NOTEQUAL: return GL_NOTEQUAL;
    case PCMP_GREATEREQUAL: return GL_GEQUAL;
    case PCMP_ALWAYS: return GL_ALWAYS;
    default: return GL_LEQUAL;
  }
}

GLint minFilter(uint32_t v) {
  switch (v) {
    case PFILTER_LINEAR: return GL_LINEAR;
    case PFILTER_MIPNEAREST: return GL_NEAREST_MIPMAP_NEAREST;
    case PFILTER_MIPLINEAR: return GL_LINEAR_MIPMAP_NEAREST;
    case PFILTER_LINEARMIPNEAREST: return GL_NEAREST_MIPMAP_LINEAR;
    case PFILTER_LINEARMIPLINEAR: return GL_LINEAR_MIPMAP_LINEAR;
    default: return GL_NEAREST;
  }
}

// Channel position and width of a 16-bit mask.
void maskShape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & (1u << *shift))) ++*shift;
  while (*shift + *bits < 32 && (mask & (1u << (*shift + *bits)))) ++*bits;
}

class GlDevice : public PlatD3DDevice {
 public:
  ~GlDevice() override;
  bool Open(const PlatDeviceId& id, std::string* why);

  std::string Renderer() const override { return renderer_; }
  PlatDeviceCaps Caps() const override {
    PlatDeviceCaps c;
    c.stippledAlpha = true;
    c.flatStippledAlpha = true;
    return c;
  }
  int32_t BeginScene() override {
    if (inScene_) return PD3DERR_SCENE_IN_SCENE;
    MakeCurrent();
    inScene_ = true;
    return PDD_OK;
  }
  int32_t EndScene() override {
    if (!inScene_) return PD3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    return PDD_OK;
  }
  int32_t SetRenderState(uint32_t state, uint32_t value) override;
  int32_t DrawIndexedPrimitive(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                               int indexCount) override;
  int32_t DrawLineList(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                       int indexCount) override;
  int32_t Clear(int x0, int y0, int x1, int y1, bool colour, bool depth) override;
  uint32_t CreateTexture(int width, int height, int levels) override;
  int32_t LoadTextureLevel(uint32_t handle, int level, const uint32_t* texels) override;
  void ReleaseTexture(uint32_t handle) override;
  int32_t ReadFrame(uint16_t* pixels, int pitchBytes, uint32_t r, uint32_t g, uint32_t b) override;
  int32_t WriteFrame(const uint16_t* pixels, int pitchBytes, uint32_t r, uint32_t g, uint32_t b) override;
  int32_t Flip() override {
    MakeCurrent();
    glFlush();
    return PDD_OK;
  }
  uint64_t ColourSerial() const override { return colourSerial_; }
  uint64_t FramesRead() const override { return framesRead_; }
  uint64_t FramesWritten() const override { return framesWritten_; }
  uint64_t DrawCalls() const override { return drawCalls_; }
  uint64_t TrianglesDrawn() const override { return trianglesDrawn_; }
  int32_t AvailableTextureMemory(uint32_t* total, uint32_t* free) override {
    // GL does not say; the device promises what the largest textures of the game need.
    *total = 256u << 20;
    *free = textureBytes_ < (256u << 20) ? (256u << 20) - textureBytes_ : 0;
    return PDD_OK;
  }

 private:
  bool SetUpGl(std::string* why);
  void MakeCurrent() { context_.MakeCurrent(); }
  void ApplySampler();
  // The conversion tables between 16-bit pixels of these channel masks and RGBA8, made on first use.
  void UseMasks(uint32_t r, uint32_t g, uint32_t b);
  // Makes (on first use) and selects the program for the current states; false if it does not build.
  bool UseProgram();
  // Makes the context current with the program of the present states and hands the vertices and the
  // indices to GL for a draw into the frame; false when no program can be made.
  bool PrepareDraw(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount);
  GLuint MakeProgram(unsigned key, std::string* why);
  // Puts a written frame that is still only on the CPU side into the colour texture.
  void UploadWrittenFrame();

  // Declared first so that it is destroyed last, after the GL objects below.
  PlatGlContext context_;
  std::string renderer_;
  bool inScene_ = false;
  GLuint fbo_ = 0, colourTex_ = 0, depthRb_ = 0;
  GLuint vertexShader_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, sampler_ = 0;
  GLuint programs_[PROG_COUNT] = {};
  unsigned usedProgram_ = PROG_COUNT;
  bool textured_ = false;
  uint32_t states_[PRS_COUNT] = {};
  struct Tex {
    GLuint name;
    int w, h, levels;
    uint32_t bytes;
  };
  std::map<uint32_t, Tex> textures_;
  uint32_t nextHandle_ = 1;
  uint32_t textureBytes_ = 0;
  uint64_t colourSerial_ = 1;
  uint64_t framesRead_ = 0, framesWritten_ = 0;
  uint64_t drawCalls_ = 0, trianglesDrawn_ = 0;
  std::vector<uint8_t> rgba_;
  // A frame written but kept on the CPU side as it came (16-bit, with its masks). A menu or game frame is
  // written back after its 2D layer and presented from the CPU copy; the next frame's first act is a full
  // colour clear, which makes converting and uploading it moot. Anything else that depends on the colour
  // target uploads it first.
  bool writePending_ = false;
  std::vector<uint16_t> written_;
  uint32_t writtenMasks_[3] = {};
  // Converts the kept frame into rgba_, as the target would hold it.
  void ConvertWrittenFrame();
  bool tablesReady_ = false;
  uint32_t masks_[3] = {};
  uint16_t toPixel_[3][256] = {};
  // Whether toPixel_ is the shifts below (how far each 8-bit channel drops, then rises).
  bool shiftsOnly_ = false;
  unsigned drop_[3] = {}, shift_[3] = {};
  uint32_t fromLow_[256] = {}, fromHigh_[256] = {};
};

GlDevice::~GlDevice() {
  MakeCurrent();
  for (auto& [h, t] : textures_) glDeleteTextures(1, &t.name);
  for (GLuint p : programs_)
    if (p) glDeleteProgram(p);
  if (vertexShader_) glDeleteShader(vertexShader_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (sampler_) glDeleteSamplers(1, &sampler_);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (colourTex_) glDeleteTextures(1, &colourTex_);
  if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
}

bool GlDevice::Open(const PlatDeviceId& id, std::string* why) {
  const PlatDeviceKind kind = platDeviceIdKind(id);
  if (!context_.Open(kind == PDEV_SOFTWARE ? PlatGlKind::Software
                                           : (kind == PDEV_GPU ? PlatGlKind::Gpu : PlatGlKind::Default),
                     why))
    return false;
  renderer_ = context_.Renderer();
  return SetUpGl(why);
}

bool GlDevice::SetUpGl(std::string* why) {
  // The colour is a texture so that a frame written from the CPU is one upload, not an upload and a copy.
  glGenTextures(1, &colourTex_);
  glBindTexture(GL_TEXTURE_2D, colourTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &depthRb_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTex_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    *why = "the 640x480 framebuffer is incomplete";
    return false;
  }

  std::string log;
  vertexShader_ = platGlCompileShader(GL_VERTEX_SHADER, kVertexShader, &log);
  if (!vertexShader_) {
    *why = "shader: " + log;
    return false;
  }
  // The programs of the default states: the others are made when first drawn with.
  for (unsigned key : {0u, PROG_TEXTURED | PROG_PERSPECTIVE})
    if (!MakeProgram(key, why)) return false;

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(PlatTLVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  // 0xAARRGGBB in memory is B, G, R, A: GL's BGRA order gives red in .r.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PlatTLVertex), reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(PlatTLVertex), reinterpret_cast<void*>(24));

  glGenSamplers(1, &sampler_);
  glBindSampler(0, sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);

  glViewport(0, 0, W, H);
  // The device never clips in depth: depths outside [0,1] are clamped, not cut.
  glEnable(GL_DEPTH_CLAMP);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // The immediate-mode defaults.
  states_[PRS_ZENABLE] = 1;
  states_[PRS_ZWRITEENABLE] = 1;
  states_[PRS_ZFUNC] = PCMP_LESSEQUAL;
  states_[PRS_SHADEMODE] = PSHADE_GOURAUD;
  states_[PRS_LASTPIXEL] = 1;  // as the device starts: a line's last pixel is left out
  states_[PRS_SRCBLEND] = PBLEND_ONE;
  states_[PRS_DESTBLEND] = PBLEND_ZERO;
  states_[PRS_TEXTUREMAG] = PFILTER_NEAREST;
  states_[PRS_TEXTUREMIN] = PFILTER_NEAREST;
  states_[PRS_TEXTUREPERSPECTIVE] = 1;
  states_[PRS_TEXTUREMAPBLEND] = PTBLEND_MODULATE;
  for (uint32_t s : {PRS_ZENABLE, PRS_ZWRITEENABLE, PRS_ZFUNC, PRS_SRCBLEND, PRS_TEXTUREMAG, PRS_ALPHABLENDENABLE})
    SetRenderState(s, states_[s]);
  glClearDepth(1.0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return glGetError() == GL_NO_ERROR || (*why = "GL reported an error during set-up", false);
}

GLuint GlDevice::MakeProgram(unsigned key, std::string* why) {
  if (programs_[key]) return programs_[key];
  std::string text = "#version 330 core\n";
  const struct {
    unsigned bit;
    const char* name;
  } defines[] = {{PROG_TEXTURED, "TEXTURED"}, {PROG_FLAT, "FLAT"}, {PROG_PERSPECTIVE, "PERSPECTIVE"},
                 {PROG_COLOR_KEY, "COLOR_KEY"}, {PROG_STIPPLE, "STIPPLE"}};
  for (const auto& d : defines) text += std::string("#define ") + d.name + ((key & d.bit) ? " 1\n" : " 0\n");
  text += kFragmentShader;
  std::string log;
  const GLuint fs = platGlCompileShader(GL_FRAGMENT_SHADER, text.c_str(), &log);
  if (!fs) {
    *why = "shader: " + log;
    return 0;
  }
  const GLuint program = platGlLinkProgram(vertexShader_, fs);
  glDeleteShader(fs);
  if (!program) {
    *why = "the shader program does not link";
    return 0;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uTex"), 0);
  usedProgram_ = key;
  programs_[key] = program;
  return program;
}

bool GlDevice::UseProgram() {
  unsigned key = 0;
  if (states_[PRS_SHADEMODE] == PSHADE_FLAT) key |= PROG_FLAT;
  if (states_[PRS_STIPPLEDALPHA]) key |= PROG_STIPPLE;
  // Perspective and the colour key matter only to a texture.
  if (textured_) {
    key |= PROG_TEXTURED;
    if (states_[PRS_TEXTUREPERSPECTIVE]) key |= PROG_PERSPECTIVE;
    if (states_[PRS_COLORKEYENABLE]) key |= PROG_COLOR_KEY;
  }
  if (key == usedProgram_) return true;
  if (programs_[key]) {
    glUseProgram(programs_[key]);
    usedProgram_ = key;
    return true;
  }
  std::string why;
  return MakeProgram(key, &why) != 0;
}

void GlDevice::ApplySampler() {
  const uint32_t mag = states_[PRS_TEXTUREMAG];
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                      mag == PFILTER_NEAREST || mag == PFILTER_MIPNEAREST ? GL_NEAREST : GL_LINEAR);
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, minFilter(states_[PRS_TEXTUREMIN]));
}

int32_t GlDevice::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= PRS_COUNT) return PDDERR_INVALIDPARAMS;
  MakeCurrent();
  states_[state] = value;
  switch (state) {
    case PRS_TEXTUREHANDLE: {
      auto it = textures_.find(value);
      glBindTexture(GL_TEXTURE_2D, it == textures_.end() ? 0 : it->second.name);
      textured_ = it != textures_.end();
      break;
    }
    case PRS_ZENABLE:
      if (value) glEnable(GL_DEPTH_TEST);
      else glDisable(GL_DEPTH_TEST);
      break;
    case PRS_ZFUNC: glDepthFunc(compareFunc(value)); break;
    case PRS_FILLMODE: glPolygonMode(GL_FRONT_AND_BACK, value == PFILL_WIREFRAME ? GL_LINE : GL_FILL); break;
    case PRS_ZWRITEENABLE: glDepthMask(value ? GL_TRUE : GL_FALSE); break;
    case PRS_TEXTUREMAG:
    case PRS_TEXTUREMIN: ApplySampler(); break;
    case PRS_SRCBLEND:
    case PRS_DESTBLEND:
      glBlendFunc(blendFactor(states_[PRS_SRCBLEND]), blendFactor(states_[PRS_DESTBLEND]));
      break;
    case PRS_ALPHABLENDENABLE:
      if (value) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
      break;
    default: break;  // culling stays off; specular has no effect here; the line lists read the last-pixel
                     // state; the shader's states choose the program at the next draw
  }
  return PDD_OK;
}

bool GlDevice::PrepareDraw(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
  MakeCurrent();
  if (!UseProgram()) return false;
  UploadWrittenFrame();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(PlatTLVertex)), vertices,
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint16_t)), indices,
               GL_STREAM_DRAW);
  return true;
}

int32_t GlDevice::DrawIndexedPrimitive(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                                       int indexCount) {
  if (vertexCount <= 0 || indexCount <= 0) return PDD_OK;
  if (indexCount % 3 != 0) return PD3DERR_INVALIDPRIMITIVETYPE;
  for (int i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) return PDDERR_INVALIDPARAMS;
  if (!PrepareDraw(vertices, vertexCount, indices, indexCount)) return PDDERR_GENERIC;
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
  ++drawCalls_;
  trianglesDrawn_ += static_cast<uint64_t>(indexCount / 3);
  ++colourSerial_;
  return PDD_OK;
}

int32_t GlDevice::DrawLineList(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                               int indexCount) {
  if (vertexCount <= 0 || indexCount <= 0) return PDD_OK;
  if (indexCount % 2 != 0) return PD3DERR_INVALIDPRIMITIVETYPE;
  std::vector<uint16_t> pairs(static_cast<size_t>(indexCount));
  for (int i = 0; i < indexCount; ++i) {
    pairs[static_cast<size_t>(i)] = indices ? indices[i] : static_cast<uint16_t>(i);
    if (pairs[static_cast<size_t>(i)] >= vertexCount) return PDDERR_INVALIDPARAMS;
  }
  if (!PrepareDraw(vertices, vertexCount, pairs.data(), indexCount)) return PDDERR_GENERIC;
  glDrawElements(GL_LINES, indexCount, GL_UNSIGNED_SHORT, nullptr);
  // GL never draws a line's last pixel; with the last-pixel state off the device draws it, one point at
  // each line's end (a pixel where two lines meet is drawn by both, as the device does).
  if (!states_[PRS_LASTPIXEL]) {
    std::vector<uint16_t> ends;
    for (size_t i = 1; i < pairs.size(); i += 2) ends.push_back(pairs[i]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ends.size() * sizeof(uint16_t)), ends.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_POINTS, static_cast<GLsizei>(ends.size()), GL_UNSIGNED_SHORT, nullptr);
  }
  ++drawCalls_;
  ++colourSerial_;
  return PDD_OK;
}

int32_t GlDevice::Clear(int x0, int y0, int x1, int y1, bool colour, bool depth) {
  MakeCurrent();
  x0 = std::clamp(x0, 0, W);
  x1 = std::clamp(x1, 0, W);
  y0 = std::clamp(y0, 0, H);
  y1 = std::clamp(y1, 0, H);
  if (x1 <= x0 || y1 <= y0) return PDD_OK;
  if (colour) {
    // A clear of the whole target leaves nothing of a written frame; a partial one keeps the rest.
    if (x0 == 0 && y0 == 0 && x1 == W && y1 == H) writePending_ = false;
    else UploadWrittenFrame();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glDepthMask(GL_TRUE);
  glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0));
  if (colour) ++colourSerial_;
  glDepthMask(states_[PRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  glDisable(GL_SCISSOR_TEST);
  return PDD_OK;
}

uint32_t GlDevice::CreateTexture(int width, int height, int levels) {
  if (width <= 0 || height <= 0 || levels <= 0 || width > 4096 || height > 4096) return 0;
  MakeCurrent();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  uint32_t bytes = 0;
  for (int l = 0; l < levels; ++l) {
    const int w = std::max(1, width >> l), h = std::max(1, height >> l);
    glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    bytes += static_cast<uint32_t>(w * h * 4);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return 0;
  }
  const uint32_t handle = nextHandle_++;
  textures_[handle] = Tex{name, width, height, levels, bytes};
  textureBytes_ += bytes;
  // The bound texture changed under the current handle state: put the selected one back.
  SetRenderState(PRS_TEXTUREHANDLE, states_[PRS_TEXTUREHANDLE]);
  return handle;
}

int32_t GlDevice::LoadTextureLevel(uint32_t handle, int level, const uint32_t* texels) {
  auto it = textures_.find(handle);
  if (it == textures_.end() || level < 0 || level >= it->second.levels) return PDDERR_INVALIDPARAMS;
  MakeCurrent();
  const Tex& t = it->second;
  glBindTexture(GL_TEXTURE_2D, t.name);
  glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, std::max(1, t.w >> level), std::max(1, t.h >> level), GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, texels);
  SetRenderState(PRS_TEXTUREHANDLE, states_[PRS_TEXTUREHANDLE]);
  return glGetError() == GL_NO_ERROR ? PDD_OK : PDDERR_GENERIC;
}

void GlDevice::ReleaseTexture(uint32_t handle) {
  auto it = textures_.find(handle);
  if (it == textures_.end()) return;
  MakeCurrent();
  glDeleteTextures(1, &it->second.name);
  textureBytes_ -= it->second.bytes;
  textures_.erase(it);
  SetRenderState(PRS_TEXTUREHANDLE, states_[PRS_TEXTUREHANDLE]);
}

void GlDevice::UseMasks(uint32_t r, uint32_t g, uint32_t b) {
  if (tablesReady_ && masks_[0] == r && masks_[1] == g && masks_[2] == b) return;
  tablesReady_ = true;
  masks_[0] = r;
  masks_[1] = g;
  masks_[2] = b;
  int shift[3], bits[3];
  for (int c = 0; c < 3; ++c) maskShape(masks_[c], &shift[c], &bits[c]);
  // Out: the top bits of each 8-bit channel. In: the channel's bits repeated down to eight, which the
  // out step undoes exactly.
  auto expand = [](uint32_t v, int n) {
    return static_cast<uint8_t>(n >= 8 ? v : (v << (8 - n)) | (v >> (2 * n - 8 > 0 ? 2 * n - 8 : 0)));
  };
  auto toRgba = [&](uint32_t p) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= static_cast<uint32_t>(expand((p & masks_[c]) >> shift[c], bits[c])) << (8 * c);
    return out;
  };
  // Channels of one to eight bits that fit the 16-bit pixel convert out by two shifts each.
  shiftsOnly_ = true;
  for (int c = 0; c < 3; ++c) {
    shiftsOnly_ = shiftsOnly_ && bits[c] >= 1 && bits[c] <= 8 && shift[c] + bits[c] <= 16;
    drop_[c] = static_cast<unsigned>(8 - std::clamp(bits[c], 0, 8));
    shift_[c] = static_cast<unsigned>(shift[c]);
  }
  for (uint32_t v = 0; v < 256; ++v) {
    for (int c = 0; c < 3; ++c) toPixel_[c][v] = static_cast<uint16_t>((v >> (8 - bits[c])) << shift[c]);
    // Every step of toRgba is a shift, mask or OR of bits, so the two bytes of a pixel convert apart.
    fromLow_[v] = toRgba(v) | 0xFF000000u;
    fromHigh_[v] = toRgba(v << 8);
  }
}

void GlDevice::ConvertWrittenFrame() {
  rgba_.resize(static_cast<size_t>(W) * H * 4);
  UseMasks(writtenMasks_[0], writtenMasks_[1], writtenMasks_[2]);
  const uint16_t* s = written_.data();
  uint8_t* d = rgba_.data();
  for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i, d += 4) {
    // Little-endian words: red is the first byte in memory, as GL_RGBA wants it.
    const uint32_t word = fromLow_[s[i] & 0xFFu] | fromHigh_[s[i] >> 8];
    std::memcpy(d, &word, 4);
  }
}

void GlDevice::UploadWrittenFrame() {
  if (!writePending_) return;
  writePending_ = false;
  ConvertWrittenFrame();
  glBindTexture(GL_TEXTURE_2D, colourTex_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
  SetRenderState(PRS_TEXTUREHANDLE, states_[PRS_TEXTUREHANDLE]);
}

int32_t GlDevice::ReadFrame(uint16_t* pixels, int pitchBytes, uint32_t r, uint32_t g, uint32_t b) {
  MakeCurrent();
  ++framesRead_;
  if (writePending_ && writtenMasks_[0] == r && writtenMasks_[1] == g && writtenMasks_[2] == b) {
    // The way in and out is exact for one format: the target would give back the channels' bits.
    const auto keep = static_cast<uint16_t>(r | g | b);
    for (int y = 0; y < H; ++y) {
      uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes);
      const uint16_t* s = &written_[static_cast<size_t>(y) * W];
      for (int x = 0; x < W; ++x) d[x] = static_cast<uint16_t>(s[x] & keep);
    }
    return PDD_OK;
  }
  if (writePending_) {
    ConvertWrittenFrame();
  } else {
    rgba_.resize(static_cast<size_t>(W) * H * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
  }
  UseMasks(r, g, b);
  if (shiftsOnly_) {
    // The tables' own rule as shifts, eight pixels a step; every menu and game frame comes this way.
    for (int y = 0; y < H; ++y)
      platPackRgbaPixels(&rgba_[static_cast<size_t>(y) * W * 4],
                         reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes),
                         W, drop_, shift_);
    return PDD_OK;
  }
  const uint16_t* tr = toPixel_[0];
  const uint16_t* tg = toPixel_[1];
  const uint16_t* tb = toPixel_[2];
  for (int y = 0; y < H; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes);
    const uint8_t* s = &rgba_[static_cast<size_t>(y) * W * 4];
    for (int x = 0; x < W; ++x, s += 4) d[x] = static_cast<uint16_t>(tr[s[0]] | tg[s[1]] | tb[s[2]]);
  }
  return PDD_OK;
}

int32_t GlDevice::WriteFrame(const uint16_t* pixels, int pitchBytes, uint32_t r, uint32_t g, uint32_t b) {
  MakeCurrent();
  written_.resize(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    std::memcpy(&written_[static_cast<size_t>(y) * W],
                reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes, W * sizeof(uint16_t));
  writtenMasks_[0] = r;
  writtenMasks_[1] = g;
  writtenMasks_[2] = b;
  writePending_ = true;
  ++colourSerial_;
  ++framesWritten_;
  return PDD_OK;
}
}  // namespace

PlatD3DDevice* platCreateGlDevice(const PlatDeviceId& id, std::string* why) {
  auto* d = new GlDevice;
  if (!d->Open(id, why)) {
    delete d;
    return nullptr;
  }
  return d;
}
