// The menu scenes and the scene render of the Glide-style build: board state around the shared steps of
// the logos and the menu entries, and scene meshes projected straight into board vertices (snapping bias,
// s/w and t/w in the slot's texel range) and sent triangle by triangle.
#include "core/startup.h"
#include "engine3d/menu_scene.h"
#include "engine3d/scene.h"
#include "render/glide/glide_internal.h"

namespace {
PlatGrVertex gBoard[SCENE_PROJECTED_MAX];
uint32_t gBoardStamp[SCENE_PROJECTED_MAX];
uint32_t gStamp = 0;
int gBoardCount = 0;

void depthFunction(int f) {
  if (gGlide) gGlide->DepthBufferFunction(f);
}

// The solid state of the logos and the pointer: opaque, lit texture, depth tested less-than.
void solidSceneState() {
  glideOpaqueBlend();
  glideTexturedGouraudCombine();
  depthFunction(PGR_CMP_LESS);
}
}  // namespace

void transformSceneMesh(const SceneObject& object, const int32_t* faceList) {
  // After 2^32 calls the stamps could match again by chance: start them afresh.
  if (++gStamp == 0) {
    for (uint32_t& s : gBoardStamp) s = 0;
    gStamp = 1;
  }
  gBoardCount = 0;
  for (const int32_t* e = faceList; e[0] >= 0; e += 4) {
    const TmuResidency& t = gTmuResidency[sceneFaceSlot(e[0])];
    for (int j = 1; j < 4; ++j) {
      const uint32_t id = static_cast<uint32_t>(e[j]);
      const uint32_t index = id & 0xFFFF;
      if (index >= static_cast<uint32_t>(SCENE_PROJECTED_MAX)) continue;
      if (static_cast<int>(index) + 1 > gBoardCount) gBoardCount = static_cast<int>(index) + 1;
      if (gBoardStamp[index] == gStamp) continue;
      gBoardStamp[index] = gStamp;
      const SceneVertex& v = sceneFaceVertex(object, id);
      float X[3];
      sceneCameraPoint(v, X);
      float sx = 0.0f, sy = 0.0f;
      sceneScreenPoint(X, &sx, &sy);
      const float oow = glide_new_zmult / X[2];
      // Only the fields the board reads for a scene face are written; the rest keep what they held.
      PlatGrVertex& g = gBoard[index];
      // The bias leaves x and y rounded to a sixteenth of a pixel, as the board wants them.
      g.x = sx + PLAT_GR_SNAP_BIAS;
      g.y = sy + PLAT_GR_SNAP_BIAS;
      g.r = 255.0f * v.r;
      g.g = 255.0f * v.g;
      g.b = 255.0f * v.b;
      // Opaque, whatever the vertex's alpha float holds: nothing sets it (0 as loaded), and a face drawn
      // while the iterated alpha combine is in force (a ribbon trail leaves it) would vanish at 0.
      g.a = 255.0f;
      g.oow = oow;
      g.tmuvtx[0].sow = (v.u * t.sScale + t.sOffset) * oow;
      g.tmuvtx[0].tow = (v.v * t.tScale + t.tOffset) * oow;
    }
  }
}

void drawSceneMesh(const int32_t* faceList) {
  if (!gGlide || faceList[0] < 0) return;
  for (const int32_t* e = faceList; e[0] >= 0; e += 4) {
    const int slot = sceneFaceSlot(e[0]);
    if (slot != gCurrentTexture) selectTexture(slot);
    const int a = e[1] & 0xFFFF, b = e[2] & 0xFFFF, c = e[3] & 0xFFFF;
    if (a >= gBoardCount || b >= gBoardCount || c >= gBoardCount) continue;
    glideEmit(&gBoard[a], &gBoard[b], &gBoard[c]);
    ++gSceneTriangles;
  }
}

void drawMenuLogos(int a, int b, int /*c*/, float zoom) {
  if (!menuLogosReady()) return;
  const int frame = gFrameCounter + a + b;
  glideWithOwnState([&] {
    solidSceneState();
    menuDrawLogoA(frame, zoom);
    menuSetLogoBTransform(zoom);
    // The fire: the texture in a mid grey, added, not written into the depth buffer.
    glideTintedTextureCombine();
    if (gGlide) gGlide->ConstantColorValue(0xFF808080u);
    glideAdditiveBlend();
    if (gGlide) gGlide->DepthMask(false);
    const bool fire = menuDrawLogoFire(frame);
    glideTexturedGouraudCombine();
    if (gGlide) gGlide->DepthMask(true);
    glideOpaqueBlend();
    // The rest of logo b is depth-tested against everything drawn before (no depth clear here).
    if (fire) menuDrawLogoBRest(frame);
    setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
  });
}

void drawMenuTrumna(int x, int y, int highlighted, const char* text, float scale) {
  if (scale < 0.01f || !menuEntryReady(highlighted)) return;
  const int frame = gFrameCounter + x + y;
  glideWithOwnState([&] {
    solidSceneState();
    menuDrawEntry(x, y, highlighted, scale, frame);
    // The letters: added over everything, the texture in white or (not highlighted) a mid grey.
    glideTintedTextureCombine();
    glideAdditiveBlend();
    if (gGlide) gGlide->ConstantColorValue(0xFFFFFFFFu);
    depthFunction(PGR_CMP_ALWAYS);
    if (!highlighted && gGlide) gGlide->ConstantColorValue(0xFF808080u);
    // The text state is set whatever the text; an empty one then draws no letter.
    menuDrawInscription(text, highlighted, frame, false);
    solidSceneState();
  });
}
