// The software build's side of the screens outside the battle: no device scene, rectangles blended by
// the caller into the frame, the flat menu backdrop.
#include "frontend/editor/editor.h"
#include "battlefield/grid.h"
#include "render/render.h"

bool drawScreenRect(float, float, float, float, uint32_t) { return false; }
bool menuBackdropShowsScene() { return false; }
int beginScreenScene() { return 1; }
void endScreenScene() {}
void nestedScreenScene(bool) {}
int beginScreenSceneBare() { return beginScreenScene(); }
void endScreenSceneBare() { endScreenScene(); }
void endMenu3dPass(bool) {}
void endMenuScene(bool) {}
void menuBackdropStates() {}
void menuObjectDrawn() {}
bool editorHelpBoxOpaque() { return false; }
bool tilePreviewNeedsTheLock() { return true; }
int beginTilePreviewScene() { return 1; }
void endTilePreviewScene() {}
// The floor takes the table's coordinates as texels.
float tileCornerScale() { return 1.0f; }
const float (*tileOrientationCorners(int orientation))[2] { return TileTexCoords[orientation & 15]; }
// The chooser shows each tile across its own texels.
bool tileChooserCornersFixed() { return false; }
bool editorFrameWithoutSceneCounts() { return true; }
bool tileChooserPresentsWithoutScene() { return false; }
bool tileChooserAnimatesByTextureTable() { return false; }
bool tilePreviewAnimatesByTextureTable() { return true; }
// The editor's passes go through the engine's state word here.
void beginEditorPass(EditorPass) {}
void endEditorPass(EditorPass) {}
bool drawOwnTileQuad(const float*, const float*, const float (*)[2], int, bool, bool) { return false; }

void relockFrameForCaller() { lockFrame(); }
int lockFrameForFileList() { return lockFrame(); }

int beginFileListFrame() {
  gConstantColor = 0xFFFFFFFFu;
  gRenderState &= ~0xFF00u;
  return 1;
}
