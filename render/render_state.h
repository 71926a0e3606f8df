// Renderer state shared by the three renderers beyond the operations' own (see render/render.h).
#pragma once
#include <cstdint>

#include "render/render.h"

extern uint8_t gRasterOptionByte;
extern float gPixelCentreOffset;  // added to the viewport centre by the projection
// Set while a static mesh's blended faces are drawn: a build with a blend of its own for them (the
// Direct3D-style build's transparent blend) uses it in place of the translucent word's.
extern uint8_t gMeshBlendPass;
// Set while a static mesh wholly inside the view is drawn on its direct road: the Direct3D-style build
// packs those vertices' lit colours with alpha 0, blended or stippled alike (the clipped road takes the
// constant's alpha).
extern uint8_t gMeshDirectRoad;
// The device's steps of a static mesh's blended state before its constant colour is set: the
// Direct3D-style build's vertex-colour mask keeps the lit colour's channels and leaves the alpha to the
// constant, and the pass drawing also shades Gouraud; the software build has no such state.
void beginMeshBlendDevice(bool passDrawing);
// The device's step at the end of a static mesh's blended drawing: the Direct3D-style build ends its
// blend there (the mesh's triangles go out first); the software build has none.
void endMeshBlendDevice();
