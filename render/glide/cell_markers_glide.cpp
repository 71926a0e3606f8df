// The cell markers' board state in the Glide-style build: each marker's texture tinted by its colour,
// added to the frame, depth tested but not written; depth writes and the opaque blend again at the end.
// The cells, the models and the colours are the shared drawing's.
#include "render/glide/glide_internal.h"
#include "ui/grid_markers.h"

namespace {
bool gOwnStateBefore = false;
}  // namespace

void cellMarkerLook(CellMarkerLook step, uint32_t colour) {
  switch (step) {
    case CellMarkerLook::Begin:
      glideTintedTextureCombine();
      // The pulse's grey with no alpha: every marker sets its own colour before it is drawn.
      glideConstant(colour & 0x00FFFFFFu);
      glideAdditiveBlend();
      glideDepthMask(false);
      // The markers draw under this state.
      gOwnStateBefore = gGlideOwnState;
      gGlideOwnState = true;
      break;
    case CellMarkerLook::Marker:
      glideConstant(colour);
      break;
    case CellMarkerLook::Booster:
      glideAdditiveBlend();
      glideTintedTextureCombine();
      glideConstant(colour);
      glideDepthMask(false);
      break;
    case CellMarkerLook::End:
      glideDepthMask(true);
      glideOpaqueBlend();
      gGlideOwnState = gOwnStateBefore;
      break;
  }
}
