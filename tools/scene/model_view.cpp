// Animated models and menu scenes through the real engine code and the software renderer.
#include "tools/scene/model_view.h"

#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/menu_scene.h"
#include "engine3d/scene.h"
#include "engine3d/texture_slots.h"
#include "platform/window.h"
#include "engine3d/texture_bank.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "ui/view.h"

namespace {
// 5-6-5 masks, used both to set the display and to describe the taken frame, so the RGB conversion
// matches the pixels.
const PlatPixelMasks kMasks{0xF800, 0x07E0, 0x001F};

// Each render starts from these fixed renderer globals, so state from an earlier render does not
// carry over. The tables are built before openDisplay.
void openFrame() {
  gMmxPresent = 1;
  platSetDisplayMasks(kMasks);
  wuc_zbuffer_multiplicator = 12.0f;
  nommx_light_mult = 1.0f;
  gGamma = 1.0f;
  initGammaTable();
  gRenderState = 0;
  gConstantColor = 0xffffffff;
  gAlphaIntensity = 0;
  gHalfResolution = 0;
  initLookupTables();
  initShadingTables();
  openDisplay();
  // The viewer shows every model it loads: the start-up bank is on the device before the first texture.
  // The display holds nothing of earlier views, so neither does the bank.
  clearTextureBank();
  switchTextureBank(1);
  clearFrame();
}

void takeFrame(SceneFrame* out) {
  // The 2D lock and unlock come before presentFrame, as in runScene. The frame is then copied from
  // the platform's last presented frame.
  if (lockFrame()) unlockFrame();
  presentFrame();
  out->width = platLastFrameWidth();
  out->height = platLastFrameHeight();
  out->pixels = platLastFrame();
  out->redMask = kMasks.red;
  out->greenMask = kMasks.green;
  out->blueMask = kMasks.blue;
  gRenderState = 0;
}
}  // namespace

bool renderModel(const ModelView& mv, SceneFrame* out, std::string* error) {
  openFrame();
  // The material list defaults to base + ".txt": "robots\kvwalker" reads "robots\kvwalker.txt". It
  // loads before the model.
  const std::string list = mv.materialList.empty() ? mv.base + ".txt" : mv.materialList;
  if (!loadMaterials(list.c_str(), 0)) {
    *error = "material list " + list + " refused";
    return false;
  }
  Animat* a = createAnimat((mv.base + ".msh").c_str(), (mv.base + ".vue").c_str(), mv.loadScale);
  if (!a) {
    *error = "model " + mv.base + " refused (see DEBUG.LOG)";
    return false;
  }
  // Slot 0 is the one created with the model. Slot 2 reads "robots\kvwalker2.vue". On failure the
  // model is destroyed before returning.
  if (mv.anim > 0 && !a->LoadAnimation(mv.anim, (mv.base + std::to_string(mv.anim) + ".vue").c_str(), 0)) {
    destroyAnimat(a);
    *error = "animation slot " + std::to_string(mv.anim) + " refused";
    return false;
  }
  if (mv.twoSided) a->ResetNormals();
  // Viewport, field of view and clipper are set before setupCamera, which reads view.
  gViewSize = 256;
  updateViewport();
  gFovScaleX = 1.0f;
  gFovScaleY = 0.8f;
  initClipping();
  clipping = 1;
  // Rotation and tilt are narrowed to 8 bits: a rotation of 256 becomes 0.
  view = ViewParams{static_cast<uint8_t>(mv.rotation), static_cast<int8_t>(mv.tilt), 0.0f, 0.0f, mv.distance};
  setupCamera();
  gHideAnimats = 0;
  gRenderState = mv.blend;
  const float k = mv.drawScale;
  int drawn;
  // A non-zero drawScale wins, then effect, then exact, then the plain Draw. Scale plus effect
  // picks DrawScaledEffect.
  if (k != 0.0f && mv.effect) drawn = a->DrawScaledEffect(0, 0, 0, mv.angle, mv.anim, mv.frame, nullptr, k, k, k, -1);
  else if (k != 0.0f) drawn = a->DrawScaled(0, 0, 0, mv.angle, mv.anim, mv.frame, nullptr, k, k, k, -1);
  else if (mv.effect) drawn = a->DrawEffect(0, 0, 0, mv.angle, mv.anim, mv.frame, nullptr, -1);
  else if (mv.exact) drawn = a->DrawMark(0, 0, 0, mv.angle, mv.anim, mv.frame, nullptr, -1);
  else drawn = a->Draw(0, 0, 0, mv.angle, mv.anim, mv.frame, nullptr, -1);
  // Spans are flushed before the render state is cleared and the model is released.
  flushSpans();
  gRenderState = 0;
  destroyAnimat(a);
  if (!drawn) {
    *error = "the model lies outside the view";
    return false;
  }
  takeFrame(out);
  return true;
}

bool renderMenu(int frame, SceneFrame* out, std::string* error) {
  openFrame();
  if (!initMenuScene()) {
    *error = "the menu scenes were refused (see DEBUG.LOG)";
    return false;
  }
  // The frame counter is swapped in for the menu draw and restored afterwards, so the global
  // counter is unchanged.
  const int savedFrame = gFrameCounter;
  gFrameCounter = frame;
  drawMenuLogos(0, 0, 0, 1.0f);
  drawMenuTrumna(320, 200, 0, "START", 1.0f);
  drawMenuTrumna(320, 300, 1, "OPTIONS", 1.0f);
  gFrameCounter = savedFrame;
  takeFrame(out);
  resetMenuSceneForTests();
  return true;
}
