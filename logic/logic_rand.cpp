// The logic's random generator and its trace.
#include <cstring>

#include "logic/logic_rand.h"
#include "logic/net_log.h"

// Holds the logic's 16-bit random state, which every draw advances. With the network log on, a
// draw first writes the asking site and its caller's module name, with path and extension
// stripped, so logic/lasers.cpp gives lasers.
uint32_t gLogicRandState = 0;

const char* sourceModuleName(const char* path, char* buffer, int size) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  int length = dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, name, static_cast<size_t>(length));
  buffer[length] = 0;
  return buffer;
}

int logicRandFrom(const char* sourceFile, int line) {
  if (netLogEnabled()) {
    char module[64];
    netLogPrintf("%s:%d Calling %s:\n", sourceModuleName(sourceFile, module, sizeof module), line, "LogicRand()");
  }
  // From state 0 the first draw gives 1063; values run 0..65535.
  gLogicRandState = (gLogicRandState * 12641u + 1063u) & 0xffffu;
  return static_cast<int>(gLogicRandState);
}
