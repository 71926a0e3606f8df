// The network debug log's sink: a stream or a string, nothing while disabled.
#include <cstdarg>
#include <cstdio>

#include "logic/logic_rand.h"
#include "logic/net_log.h"

namespace {
FILE* gNetLogFile = nullptr;
std::string* gNetLogText = nullptr;
}  // namespace

void netLogToFile(FILE* file) {
  gNetLogFile = file;
  gNetLogText = nullptr;
}
void netLogToString(std::string* text) {
  gNetLogText = text;
  gNetLogFile = nullptr;
}
void netLogDisable() {
  gNetLogFile = nullptr;
  gNetLogText = nullptr;
}
bool netLogEnabled() { return gNetLogFile != nullptr || gNetLogText != nullptr; }

void netLogPrintf(const char* format, ...) {
  if (!netLogEnabled()) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  if (gNetLogFile) std::fwrite(line, 1, static_cast<size_t>(n), gNetLogFile);
  if (gNetLogText) gNetLogText->append(line, static_cast<size_t>(n));
}

void netLogSeed(const char* module, int line) {
  netLogPrintf("Seed on %s (%d) was %d\n", module, line, static_cast<int>(gLogicRandState));
}
