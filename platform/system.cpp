// Message boxes through SDL; program start through posix_spawn.
#include "platform/system.h"
#include "platform/platform.h"
#include "platform/text_codepage.h"

#include <SDL.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

unsigned platMessageBoxFlags(PlatBoxIcon icon) {
  switch (icon) {
    case BOX_ICON_ERROR: return SDL_MESSAGEBOX_ERROR;
    case BOX_ICON_WARNING: return SDL_MESSAGEBOX_WARNING;
    case BOX_ICON_INFORMATION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}

bool platBoxesShownBeforeStart() {
  auto named = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
  };
  return !named("KV_HEADLESS") && (named("DISPLAY") || named("WAYLAND_DISPLAY"));
}

PlatBoxResult platMessageBox(const char* text, const char* caption, PlatBoxButtons buttons, PlatBoxIcon icon) {
  // No caption: the system's own, as a message box given none shows.
  if (!caption) caption = "Error";
  // SDL shows a box before it is started, so an error box of the start-up's first steps is shown too.
  const bool shown = platMainThreadRuns() ? !platIsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) : platBoxesShownBeforeStart();
  if (!shown) {
    // Nobody can see it: the log keeps what it said and how it was answered.
    platLog("MessageBox [%s]: %s\n", caption, text ? text : "");
    platLog("MessageBox answered with the default (OK): no display\n");
    return BOX_RESULT_OK;
  }
  std::string t = cp1250ToUtf8(text ? text : "");
  std::string c = cp1250ToUtf8(caption);
  SDL_MessageBoxButtonData bs[2];
  int n = 0;
  bs[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BOX_RESULT_OK, "OK"};
  if (buttons == BOX_OKCANCEL) bs[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, BOX_RESULT_CANCEL, "Cancel"};
  SDL_MessageBoxData data{};
  data.flags = platMessageBoxFlags(icon);
  data.title = c.c_str();
  data.message = t.c_str();
  data.numbuttons = n;
  data.buttons = bs;
  int hit = BOX_RESULT_OK;
  if (SDL_ShowMessageBox(&data, &hit) != 0) {
    platLog("MessageBox [%s]: %s\n", caption, text ? text : "");
    platLog("MessageBox could not be shown (%s): answered OK\n", SDL_GetError());
    return BOX_RESULT_OK;
  }
  return hit == BOX_RESULT_CANCEL ? BOX_RESULT_CANCEL : BOX_RESULT_OK;
}

int platStartProgram(const char* path, const char* arguments) {
  std::vector<std::string> parts;
  parts.emplace_back(path);
  std::string cur;
  for (const char* p = arguments ? arguments : ""; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::vector<char*> argv;
  for (std::string& s : parts) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The child outlives us; nobody waits for it. It runs in a session of its own, detached from ours.
  signal(SIGCHLD, SIG_IGN);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path, nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -rc;
  return static_cast<int>(pid);
}
