// The adjustment console's log (lines of at most 120 characters), guarded for the network threads.
#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::mutex gConsoleLock;
std::vector<std::string> gConsoleLines;
std::string gConsolePartial;
}

void consolePrintf(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(gConsoleLock);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' || gConsolePartial.size() >= 120) {
      gConsoleLines.push_back(gConsolePartial);
      gConsolePartial.clear();
      if (*p == '\n') continue;
    }
    gConsolePartial.push_back(*p);
  }
  if (gConsoleLines.size() > 200) gConsoleLines.erase(gConsoleLines.begin(), gConsoleLines.end() - 200);
}
