// The OpenGL 3.3 core context both GL back ends draw with (see gl_context.h).
#include "platform/gl_context.h"
#include "platform/platform.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {
// Which context this thread last made current through this class (by serial, so a new context at a freed
// one's address is not taken for it), and the count of foreign context switches it was made under.
// Asking EGL for the current context costs a system call (the dispatch library checks for a fork on
// every EGL entry), and the devices ask before every operation.
std::atomic<uint64_t> gNextSerial{1};
std::atomic<uint64_t> gForeignSwitches{0};
thread_local uint64_t tCurrentSerial = 0;
thread_local uint64_t tCurrentSwitches = 0;

void noteCurrent(uint64_t serial) {
  tCurrentSerial = serial;
  tCurrentSwitches = gForeignSwitches.load(std::memory_order_relaxed);
}

// EGL hands every context of the surfaceless platform the same display, and terminating it ends the
// contexts of all of them: the display is terminated when the last context on it goes.
std::mutex gDisplayUsersLock;
std::map<void*, int> gDisplayUsers;

void useDisplay(void* display) {
  std::lock_guard<std::mutex> hold(gDisplayUsersLock);
  ++gDisplayUsers[display];
}

void releaseDisplay(void* display) {
  if (!display) return;
  std::lock_guard<std::mutex> hold(gDisplayUsersLock);
  auto it = gDisplayUsers.find(display);
  if (it != gDisplayUsers.end() && --it->second > 0) return;
  if (it != gDisplayUsers.end()) gDisplayUsers.erase(it);
  eglTerminate(display);
}
}  // namespace

void platGlOtherContextMayBeCurrent() { gForeignSwitches.fetch_add(1, std::memory_order_relaxed); }

PlatGlContext::PlatGlContext() : serial_(gNextSerial.fetch_add(1, std::memory_order_relaxed)) {}

PlatGlContext::~PlatGlContext() {
  // Releasing or deleting leaves this thread with no current context.
  tCurrentSerial = 0;
  if (eglContext_) {
    eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(eglDisplay_, eglContext_);
  }
  releaseDisplay(eglDisplay_);
  if (sdlContext_) SDL_GL_DeleteContext(sdlContext_);
  if (sdlWindow_) SDL_DestroyWindow(static_cast<SDL_Window*>(sdlWindow_));
}

void PlatGlContext::MakeCurrent() {
  if (tCurrentSerial == serial_ && tCurrentSwitches == gForeignSwitches.load(std::memory_order_relaxed)) return;
  if (eglContext_) {
    if (eglGetCurrentContext() != eglContext_ &&
        !eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext_))
      return;
  } else if (sdlContext_) {
    if (SDL_GL_GetCurrentContext() != sdlContext_ &&
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow_), sdlContext_) != 0)
      return;
  } else {
    return;
  }
  noteCurrent(serial_);
}

bool PlatGlContext::OpenEgl(PlatGlKind kind, std::string* why) {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    *why = "EGL has no surfaceless platform";
    return false;
  }
  // Mesa reads this when the display is made: the software kind asks for llvmpipe even with a GPU.
  const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const bool setSoft = kind == PlatGlKind::Software && !(soft && *soft == '1');
  if (setSoft) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  const bool up = display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor);
  if (setSoft) unsetenv("LIBGL_ALWAYS_SOFTWARE");
  if (!up) {
    *why = "eglInitialize failed on the surfaceless platform";
    return false;
  }
  useDisplay(display);
  eglDisplay_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *why = "EGL cannot bind desktop OpenGL";
    return false;
  }
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
  const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, ctxAttribs);
  if (context == EGL_NO_CONTEXT) {
    *why = "no OpenGL 3.3 core context from EGL";
    return false;
  }
  eglContext_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    *why = "eglMakeCurrent without a surface failed";
    return false;
  }
  noteCurrent(serial_);
  return true;
}

bool PlatGlContext::OpenSdl(std::string* why) {
  if (platIsHeadless()) {
    *why += "; no display for an SDL context";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("gl", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  sdlWindow_ = window;
  if (window) sdlContext_ = SDL_GL_CreateContext(window);
  if (!sdlContext_) {
    *why += std::string("; SDL: ") + SDL_GetError();
    return false;
  }
  noteCurrent(serial_);
  return true;
}

namespace {
// Mesa's software GL takes and frees blocks of several megabytes for every batch of triangles. With the C
// library's defaults such blocks are mapped and unmapped (or the heap trimmed and grown) every frame, and
// the new pages fault in again: hundreds of faults a frame. Freed memory stays in the heap instead.
void keepFreedMemory() {
  static bool done = false;
  if (done) return;
  done = true;
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}
}  // namespace

bool PlatGlContext::Open(PlatGlKind kind, std::string* why) {
  keepFreedMemory();
  // With no kind given, KV_GL_DEVICE=software asks for Mesa's software GL (as the kind does).
  const char* env = std::getenv("KV_GL_DEVICE");
  if (kind == PlatGlKind::Default && env && std::strcmp(env, "software") == 0) kind = PlatGlKind::Software;
  if (!OpenEgl(kind, why)) {
    if (eglContext_) eglDestroyContext(eglDisplay_, eglContext_);
    releaseDisplay(eglDisplay_);
    eglDisplay_ = nullptr;
    eglContext_ = nullptr;
    if (!OpenSdl(why)) return false;
  }
  if (epoxy_gl_version() < 33) {
    *why = "the context is older than OpenGL 3.3";
    return false;
  }
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  renderer_ = std::string(r ? r : "?") + ", OpenGL " + (v ? v : "?");
  return true;
}

unsigned platGlCompileShader(unsigned kind, const char* text, std::string* log) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    *log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned platGlLinkProgram(unsigned vertexShader, unsigned fragmentShader) {
  const GLuint p = glCreateProgram();
  glAttachShader(p, vertexShader);
  glAttachShader(p, fragmentShader);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}
