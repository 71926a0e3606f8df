// The menu scenes and the scene render of the software build: the engine's render-state word around the
// shared steps, and the scene meshes through the engine's projection and triangles.
#include "engine3d/menu_scene.h"
#include "engine3d/scene.h"
#include "core/startup.h"
#include "render/render.h"

void transformSceneMesh(const SceneObject& object, const int32_t* faceList) {
  transformSceneMeshEngine(object, faceList);
}

void drawSceneMesh(const int32_t* faceList) { drawSceneMeshEngine(faceList); }

void drawMenuLogos(int a, int b, int /*c*/, float zoom) {
  if (!menuLogosReady()) return;
  const int frame = gFrameCounter + a + b;
  gRenderState &= ~0xFF00u;
  menuDrawLogoA(frame, zoom);
  menuSetLogoBTransform(zoom);
  gConstantColor = 0xFF808080u;
  gRenderState = (gRenderState & ~0x3FF00u) | 0x20100u;
  // Without objects in scene b neither pass is drawn, and its translucent state is cleared as after
  // the fire.
  const bool fire = menuDrawLogoFire(frame);
  gRenderState &= ~0x3FF00u;
  if (fire) menuDrawLogoBRest(frame);
  setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
}

void drawMenuTrumna(int x, int y, int highlighted, const char* text, float scale) {
  if (scale < 0.01f || !menuEntryReady(highlighted)) return;
  const int frame = gFrameCounter + x + y;
  gRenderState &= ~0xFF00u;
  menuDrawEntry(x, y, highlighted, scale, frame);
  // The inscription's state is set whatever the text; an empty one then draws no letter.
  gConstantColor = highlighted ? 0xFFFFFFFFu : 0xFF808080u;
  gRenderState = (gRenderState & ~0xFF00u) | 0x100u;
  menuDrawInscription(text, highlighted, frame, true);
  gRenderState &= ~0xFF00u;
}
