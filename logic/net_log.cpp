// The network debug log's sink: a stream or a string, nothing while disabled.
#include <cstdarg>
#include <cstdio>

#include "logic/logic_rand.h"
#include "logic/net_log.h"

namespace {
// Each setter clears all three sinks first, so at most one of them is set at a time. The host
// channel is kept apart from them and is not cleared by netLogDisable.
FILE* gNetLogFile = nullptr;
std::string* gNetLogText = nullptr;
void (*gNetLogWriter)(const char*, int) = nullptr;
const int32_t* gHostEnabled = nullptr;
void (*gHostWriter)(const char*, int) = nullptr;
}  // namespace

void netLogHostChannel(const int32_t* enabled, void (*writer)(const char*, int)) {
  gHostEnabled = enabled;
  gHostWriter = writer;
}

void netLogDisable() {
  gNetLogFile = nullptr;
  gNetLogText = nullptr;
  gNetLogWriter = nullptr;
}
void netLogToFile(FILE* file) {
  netLogDisable();
  gNetLogFile = file;
}
void netLogToString(std::string* text) {
  netLogDisable();
  gNetLogText = text;
}
void netLogToWriter(void (*writer)(const char*, int)) {
  netLogDisable();
  gNetLogWriter = writer;
}
namespace {
bool hostChannelOn() { return gHostWriter && gHostEnabled && *gHostEnabled; }
bool sinkSet() { return gNetLogFile != nullptr || gNetLogText != nullptr || gNetLogWriter != nullptr; }
}  // namespace

bool netLogEnabled() { return sinkSet() || hostChannelOn(); }

void netLogPrintf(const char* format, ...) {
  const bool host = hostChannelOn();
  if (!host && !sinkSet()) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  // A line longer than 1023 characters is cut: if vsnprintf reports 1500, only 1023 bytes are
  // written.
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  if (gNetLogFile) std::fwrite(line, 1, static_cast<size_t>(n), gNetLogFile);
  if (gNetLogText) gNetLogText->append(line, static_cast<size_t>(n));
  // The writer sink is skipped for empty text, while the host channel still receives it.
  if (gNetLogWriter && n > 0) gNetLogWriter(line, n);
  // Even an empty text opens the collecting host's connection on the first call.
  if (host) gHostWriter(line, n);
}

void netLogSeed(const char* module, int line) {
  // The state is in 0..65535, so it prints as a non-negative int.
  netLogPrintf("Seed on %s (%d) was %d\n", module, line, static_cast<int>(gLogicRandState));
}
