// The directories the build system hands to the tests; see test_paths.h.
#include "tests/support/test_paths.h"

const char* kvTestBuildDir() { return KV_TEST_BUILD_DIR; }
const char* kvTestSourceDir() { return KV_TEST_SOURCE_DIR; }
