// Whether the AVX-512 span routines may run: the processor's answer, checked once at start-up, and the
// switch tests use to compare the AVX2 routines on a processor that has both. Built without wider
// instructions, as it runs before anything knows what the processor has.
#include "render/soft/spans_internal.h"

namespace {
bool processorHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}
const bool gAvx512Available = processorHasAvx512();
}  // namespace

bool gAvx512Spans = gAvx512Available;

bool softAvx512SpansAvailable() { return gAvx512Available; }
void softUseAvx512Spans(bool on) { gAvx512Spans = on && gAvx512Available; }
