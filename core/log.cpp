// DEBUG.LOG and DEBUG2.LOG, the CPU report, openFileOrQuit.
#include "core/log.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/startup.h"
#include "platform/files.h"
#include "platform/platform.h"

#include <cerrno>
#include <cpuid.h>
#include <cstdarg>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <mutex>

uint8_t gMmxPresent = 0;
int disable_logging = 0;
int disable_adjustables_save = 0;

static IntAdjustable adj_disable_logging("disable_logging", &disable_logging);
static IntAdjustable adj_disable_adjustables_save("disable_adjustables_save", &disable_adjustables_save);

namespace {
FILE* gDebugLog = nullptr;
FILE* gDebugLog2 = nullptr;
std::mutex gOpenLock;
bool gLogFailureReported = false;
bool gWriteFailureReported = false;
std::string gDebugLogDirectory;  // where DEBUG.LOG was opened, for the report of a failed write

std::string directoryForReport(const std::string& directory) {
  std::error_code ec;
  return directory.empty() ? std::filesystem::current_path(ec).string() : directory;
}

// Every thread writes the logs (the network threads among them): a line is written whole under the
// lock, and a log opened or closed meanwhile is never used half-way.
void writeTo(FILE* const& f, const char* format, va_list ap) {
  std::lock_guard<std::mutex> lock(gOpenLock);
  if (!f) return;
  errno = 0;
  const bool written = std::vfprintf(f, format, ap) >= 0;
  const bool flushed = std::fflush(f) == 0;
  if (written && flushed) return;
  const int error = errno;
  // A full disk takes the lines of DEBUG.LOG silently: say so where a person can see it, once, as for a
  // log that cannot be created. Later lines are still tried (room may come free).
  std::clearerr(f);
  if (f != gDebugLog || gWriteFailureReported) return;
  gWriteFailureReported = true;
  std::fprintf(stderr, "Cannot write DEBUG.LOG in %s (%s): lines are lost, errors go to this output only\n",
               gDebugLogDirectory.c_str(), std::strerror(error ? error : EIO));
}
}  // namespace

void openDebugLogsIn(const std::string& directory) {
  std::lock_guard<std::mutex> lock(gOpenLock);
  const std::string prefix = directory.empty() ? std::string() : directory + "/";
  if (!gDebugLog) {
    const std::string path = prefix + "DEBUG.LOG";
    gDebugLog = std::fopen(path.c_str(), "wt");
    const int error = errno;
    gDebugLogDirectory = directoryForReport(directory);
    // Without the log a fatal error would leave no trace at all: say so where a person can see it, once.
    if (!gDebugLog && !gLogFailureReported) {
      gLogFailureReported = true;
      std::fprintf(stderr, "Cannot open DEBUG.LOG in %s (%s): nothing is logged, errors go to this output only\n",
                   gDebugLogDirectory.c_str(), std::strerror(error));
    }
  }
  if (!gDebugLog2) gDebugLog2 = std::fopen((prefix + "DEBUG2.LOG").c_str(), "wt");
}

void openDebugLogs() { openDebugLogsIn(std::string()); }

bool debugLogOpen() { return gDebugLog != nullptr; }

void closeDebugLogsForTests() {
  std::lock_guard<std::mutex> lock(gOpenLock);
  if (gDebugLog) std::fclose(gDebugLog);
  if (gDebugLog2) std::fclose(gDebugLog2);
  gDebugLog = gDebugLog2 = nullptr;
  gLogFailureReported = gWriteFailureReported = false;
}

void debugLog(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  writeTo(gDebugLog, format, ap);
  va_end(ap);
}

void debugLog2(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  writeTo(gDebugLog2, format, ap);
  va_end(ap);
}

FILE* openFileOrQuit(const char* path, const char* mode) {
  FILE* f = platOpenFile(path, mode);
  if (!f) quitOnError("Can't open %s file\n", path);
  return f;
}

void checkObject(const char*, int, const void*, int) {}

// The processor's name and signature go to the log; its MMX feature bit chooses the colour paths (every
// x86-64 processor has it, so every machine draws alike).
void detectCpu() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) {
    debugLog("CPUID instruction not supported - is this a 486 processor?\n");
    gMmxPresent = 0;
    return;
  }
  debugLog("CPUID instruction support found - good\n");
  char vendor[13];
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  vendor[12] = 0;
  debugLog("Processor: %s\n", vendor);
  unsigned sig = 0, fb = 0, fc = 0, fd = 0;
  __get_cpuid(1, &sig, &fb, &fc, &fd);
  debugLog("Version: %xh\n", sig);
  bool pentium2 = sig > 0x600u;
  if (fd & 1u) debugLog("FPU present\n");
  else errorBox("%s", languageText(1005));
  gMmxPresent = static_cast<uint8_t>((fd >> 23) & 1u);
  debugLog("MMX technology %s\n", gMmxPresent ? "present" : "absent");
  if (pentium2) debugLog("Pentium II processor found\n");
}
