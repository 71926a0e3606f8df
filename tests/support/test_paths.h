// Where the tests find the build's sample data and the source tree. The directories reach the program
// through one small file compiled with them, so no other test object depends on where the tree lies
// (a fresh clone elsewhere reuses the compiler cache for all of them).
#pragma once

const char* kvTestBuildDir();
const char* kvTestSourceDir();

#define KV_BUILD_DIR kvTestBuildDir()
#define KV_SOURCE_DIR kvTestSourceDir()
