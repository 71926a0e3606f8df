// Where the benchmarks find the build's sample data and the source tree. The directories reach the
// programs through one small file compiled with them, so no other benchmark object depends on where
// the tree lies (a fresh clone elsewhere reuses the compiler cache for all of them).
#pragma once

const char* kvBenchBuildDir();
const char* kvBenchSourceDir();

#define KV_BUILD_DIR kvBenchBuildDir()
#define KV_SOURCE_DIR kvBenchSourceDir()
