// The cell markers' device states in the Direct3D-style build: flat shading with red, green and blue
// from the constant colour, each marker's colour set as the constant, added to the frame, depth tested
// but not written; depth writes on and blending ended at the end. The cells, the models and the colours
// are the shared drawing's.
#include "render/d3d/dx_internal.h"
#include "ui/grid_markers.h"

namespace {
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }

bool gKeepBefore = false, gConstantBefore = false;

// The models draw under the states set here, every vertex in the constant colour.
void colourOfTheConstant(uint32_t c) {
  dxKeepDeviceStates = true;
  dxColourFromConstant = true;
  dxLitFromConstant = true;
  gConstantColor = c;
}
}  // namespace

void cellMarkerLook(CellMarkerLook step, uint32_t colour) {
  switch (step) {
    case CellMarkerLook::Begin:
      dxFlushTriangles();
      gKeepBefore = dxKeepDeviceStates;
      gConstantBefore = dxColourFromConstant;
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      // The pulse's grey with no alpha: every marker sets its own colour before it is drawn.
      dxSetConstantColor(colour & 0x00FFFFFFu);
      dxEndBlend();
      dxBeginAdditive();
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      rs(PRS_ZWRITEENABLE, 0);
      colourOfTheConstant(colour & 0x00FFFFFFu);
      break;
    case CellMarkerLook::Marker:
      dxFlushTriangles();
      dxSetConstantColor(colour);
      colourOfTheConstant(colour);
      break;
    case CellMarkerLook::Booster:
      dxFlushTriangles();
      dxBeginAdditive();
      dxRgbFromConstant();
      rs(PRS_SHADEMODE, PSHADE_FLAT);
      dxSetConstantColor(colour);
      rs(PRS_ZWRITEENABLE, 0);
      colourOfTheConstant(colour);
      break;
    case CellMarkerLook::End:
      dxFlushTriangles();
      rs(PRS_ZWRITEENABLE, 1);
      dxEndBlend();
      dxKeepDeviceStates = gKeepBefore;
      dxColourFromConstant = gConstantBefore;
      dxLitFromConstant = false;
      dxForgetEngineState();
      break;
  }
}
