// Renderer state shared by the three renderers beyond the operations' own (see render/render.h).
#pragma once
#include <cstdint>

#include "render/render.h"

class MeshObject;

extern uint8_t gRasterOptionByte;
extern float gPixelCentreOffset;  // added to the viewport centre by the projection
// A static mesh's steps of each build, around the drawings' shared sphere test, light set-up and roads
// (render/mesh_passes.cpp): the state before the light set-up (a blended mesh's blend and constant
// colour; pass: the pass drawing), the wholly-inside road, and the state after both roads.
void beginMeshDrawing(bool blended, bool pass);
void drawWholeMeshRoad(MeshObject& mesh, bool pass);
void endMeshDrawing(bool blended);
