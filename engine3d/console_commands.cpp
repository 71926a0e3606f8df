// The console commands of the 3D engine: field of view, display size, gamma and the shadow map.
#include "core/console.h"
#include "engine3d/camera.h"
#include "engine3d/console_commands.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"

#include <cmath>
#include <cstdio>

namespace {
// Accepts scales from 0.4 to 100; an unparsed argument becomes 0 and is ignored. The vertical
// scale is three quarters of the horizontal. Example: f = 2 gives a horizontal half angle of
// atan(1), which is 45 degrees. Meshes are retested against the new view.
void cmdSetFov(const char* argument) {
  float f = 0.0f;
  if (std::sscanf(argument, "%f", &f) != 1) f = 0.0f;
  if (!(f >= 0.4f && f <= 100.0f)) return;
  gFovScaleX = f;
  gFovScaleY = 0.75f * f;
  gHalfFovX = std::atan(0.5f * f);
  gHalfFovY = std::atan(0.375f * f);
  forceMeshRetest();
}

void cmdSetAlpha1(const char* argument) {
  float degrees = 0.0f;
  if (std::sscanf(argument, "%f", &degrees) != 1) degrees = 0.0f;
  float radians = degrees * 3.14159263f / 180.0f;
  // The half angle is taken only if it is at least 15 degrees and no wider than atan(0.5 × the
  // current scale).
  if (degrees >= 15.0f && radians <= std::atan(0.5f * gFovScaleX)) {
    gHalfFovX = radians;
    forceMeshRetest();
  }
}

void cmdSetDisplaySize(const char* argument) {
  int n = 0;
  // Without a number, the command prints the current size instead of changing it.
  if (std::sscanf(argument, "%d", &n) != 1) {
    consolePrintf("displaySize=%d\n", gViewSize);
    return;
  }
  gViewSize = n;
  updateViewport();
}

void cmdSetGamma(const char* argument) {
  float gamma = 0.0f;
  if (std::sscanf(argument, "%f", &gamma) != 1) {
    consolePrintf("Syntax error\n");
    return;
  }
  applyGammaCorrection(gamma);
}
}  // namespace

void registerEngineConsoleCommands() {
  registerConsoleCommand("setFOV", cmdSetFov);
  registerConsoleCommand("setAlpha1", cmdSetAlpha1);
  registerConsoleCommand("setDisplaySize", cmdSetDisplaySize);
  registerConsoleCommand("setGammaCorrection", cmdSetGamma);
  // Rebuilds the ground shade map from the shadow casters.
  registerConsoleCommand("recalcShadow", [](const char*) { initShadowBuffer(); });
}

static ConsoleRegistration gEngineCommands(registerEngineConsoleCommands);
