// The utility tables; sine and cosine from our own series so every machine gets the same bits.
#include "core/image_gamma.h"
#include "core/tables.h"
#include "core/memory.h"
#include "core/startup.h"

#include <cmath>
#include <cstring>

uint8_t gGammaTable[256];
float gFloatClamp[512];
float gSinTable[256];
float gCosTable[256];
void* gClipVertices = nullptr;
void* gClipFaces = nullptr;

float fastInvSqrt(float x) {
  int32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  // The shift is arithmetic; the subtraction wraps as the 32-bit machine's did (a negative input would
  // overflow a signed one).
  bits = static_cast<int32_t>(0x5F3759DFu - static_cast<uint32_t>(bits >> 1));
  float y;
  std::memcpy(&y, &bits, sizeof y);
  y = y * (1.5f - 0.5f * x * y * y);
  y = y * (1.5f - 0.5f * x * y * y);
  return y;
}

namespace {
// Taylor series in extended precision; the angles are below 2*pi, where 40 terms are ample.
long double seriesSin(long double x) {
  long double term = x, sum = x;
  for (int n = 1; n < 40; ++n) {
    term *= -x * x / ((2.0L * n) * (2.0L * n + 1.0L));
    sum += term;
  }
  return sum;
}

long double seriesCos(long double x) {
  long double term = 1.0L, sum = 1.0L;
  for (int n = 1; n < 40; ++n) {
    term *= -x * x / ((2.0L * n - 1.0L) * (2.0L * n));
    sum += term;
  }
  return sum;
}
}  // namespace

void initLookupTables() {
  for (int i = 0; i < 512; ++i) gFloatClamp[i] = i < 256 ? static_cast<float>(i) : 255.0f;
  for (int i = 0; i < 256; ++i) {
    long double angle = static_cast<long double>(i) * 3.141592653L * 0.0078125L;
    gSinTable[i] = static_cast<float>(seriesSin(angle));
    gCosTable[i] = static_cast<float>(seriesCos(angle));
  }
  // One pool for the process: a second call (tools and tests start over) clears it instead of taking a
  // new block, which would lose the first one.
  if (!gClipVertices) {
    uint8_t* block = static_cast<uint8_t*>(allocMemory(0x3001F, __FILE__, __LINE__));
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + 31u) & ~static_cast<uintptr_t>(31u);
    gClipVertices = reinterpret_cast<void*>(start);
    gClipFaces = reinterpret_cast<void*>(start + 0x20000);
  }
  std::memset(gClipVertices, 0, 0x30000);
}

uint8_t gImagesTakeGamma = 1;

void initGammaTable() {
  // A build whose board applies the gamma loads its images unchanged and leaves the setting as it stands
  // (the board copes with any value).
  if (!gImagesTakeGamma) {
    for (int i = 0; i < 256; ++i) gGammaTable[i] = static_cast<uint8_t>(i);
    return;
  }
  // Raised and stored back, so the power below never divides by zero or turns the table over.
  float g = gGamma;
  if (g < 0.1f) {
    g = 0.1f;
    gGamma = g;
  }
  double e = 1.0 / static_cast<double>(g);
  for (int i = 0; i < 256; ++i) {
    double v = std::pow(i * (1.0 / 255.0), e) * 255.0;
    gGammaTable[i] = static_cast<uint8_t>(std::nearbyint(v));
  }
}
