// The directories the build system hands to the benchmarks; see data_paths.h.
#include "bench/data_paths.h"

const char* kvBenchBuildDir() { return KV_BENCH_BUILD_DIR; }
const char* kvBenchSourceDir() { return KV_BENCH_SOURCE_DIR; }
