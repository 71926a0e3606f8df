// An OpenGL 3.3 core context for the GL back ends: from EGL's surfaceless platform (any Mesa driver,
// llvmpipe when there is no GPU, or forced by the software kind) or, failing that, from a hidden SDL window.
#pragma once
#include <cstdint>
#include <string>

enum class PlatGlKind { Default, Gpu, Software };

class PlatGlContext {
 public:
  PlatGlContext();
  ~PlatGlContext();
  PlatGlContext(const PlatGlContext&) = delete;
  PlatGlContext& operator=(const PlatGlContext&) = delete;
  // False with the reason when no 3.3 core context can be made. KV_GL_DEVICE=software turns the
  // default kind into the software one.
  bool Open(PlatGlKind kind, std::string* why);
  // Makes the context current on this thread when another one is.
  void MakeCurrent();
  // "llvmpipe (LLVM ...), OpenGL 3.3 ..." once open.
  const std::string& Renderer() const { return renderer_; }

 private:
  bool OpenEgl(PlatGlKind kind, std::string* why);
  bool OpenSdl(std::string* why);
  void* eglDisplay_ = nullptr;
  void* eglContext_ = nullptr;
  void* sdlWindow_ = nullptr;
  void* sdlContext_ = nullptr;
  std::string renderer_;
  const uint64_t serial_;
};

// Says that code outside this class (the window's renderer) may have made its own context current on
// this thread, so the next MakeCurrent asks again which context is current.
void platGlOtherContextMayBeCurrent();

// Compiles one shader of the current context: its name, or 0 with the compiler's log.
unsigned platGlCompileShader(unsigned kind, const char* text, std::string* log);
// Links a program of the current context from two compiled shaders (which stay the caller's): its name,
// or 0 when it does not link.
unsigned platGlLinkProgram(unsigned vertexShader, unsigned fragmentShader);
