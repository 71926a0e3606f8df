// Settings every test program starts with, before any test runs: compiled into each program.
#include "battlefield/taran.h"

namespace {
// Most fixtures' maps come without the effect models; a test of the game's fatal path turns this off
// and back on.
const bool kMissingTaranModelAllowed = [] {
  allowMissingTaranModelForTests(true);
  return true;
}();
}  // namespace
