// Polygon clipping: face lists clipped in world space against the frustum side planes, then drawn.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"
#include "render/grvertex.h"

constexpr int CLIP_LIST_SIZE = 2048;  // entries of a face list, the terminator included
constexpr int CLIP_POOL_SIZE = 2048;  // vertices and faces of the clip pool
constexpr uint32_t CLIP_POOL_BIT = 0x8000;
constexpr uint32_t CLIP_LIST_END = 0xFFFF;
constexpr float CLIP_INSIDE = 1e-6f;

extern int32_t clipping;
extern int32_t clipping_first_part_only;
extern int32_t clipping_no_execute;

extern int32_t gClipClassifyVertices;
extern int32_t gClipFaceMask;
extern int32_t gClipPhase;
extern int32_t gClipVertexCount;
extern int32_t gClipFaceCount;
// The list left by the last clip-and-draw call (for callers that inspect what was drawn).
extern const uint32_t* gClipFinalList;
// Set while clipAndDrawEffectFace and clipAndDrawFaceNoTexture hand their faces to drawClippedFaces:
// every vertex takes the constant colour (gConstantColor) instead of its own, where a renderer colours
// vertices.
extern int32_t gClipColourFromConstant;
// Set while drawMeshFaces hands its faces to drawClippedFaces: every vertex takes its own light alone
// (the Direct3D-style build gives it alpha 0 whatever its constant-colour state says).
extern int32_t gClipOwnLight;
// Set while a lit animated model drawn at its own size (Animat::Draw, DrawMark, DrawShopPreview) hands
// its faces crossing the view's edge to the clipper: in the Direct3D-style build every vertex keeps its own lit colour with the constant's
// alpha, as on the model's wholly visible road, whatever the colour mask and the constant say.
extern int32_t gClipAnimatLight;
// Set when the last call stopped because a face list or the clip pool was full.
extern int32_t gClipOverflow;

void initClipping();

// The four members clip and draw a whole mesh. Each returns the number of faces in the final list (after
// the last clip pass, or the chosen faces when no plane was selected); 0 when clipping is off or a list
// or the pool ran full.

int clipAndDrawFace(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag, int planeMask,
                     int noDraw, int keepTexCoords);
int clipAndDrawEffectFace(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag,
                           int planeMask, int noDraw, int keepTexCoords);
int clipAndDrawFaceNoTexture(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag,
                              int planeMask, int noDraw, int keepTexCoords);
int clipAndDrawFaceNoTexture2(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int selectByFlag,
                               int planeMask, int noDraw, int keepTexCoords);
uint32_t* clipToPlane(float nx, float ny, float nz, float d, const uint32_t* listIn, uint32_t* listOut);

// Mesh pipeline of static meshes crossing a plane (engine3d/mesh_transform.cpp).
void drawMeshFaces(Face* faces, int faceCount, Vertex* vertices, int vertexCount, int planeMask);
uint32_t* clipMeshToPlane(float nx, float ny, float nz, float d, const uint32_t* listIn, uint32_t* listOut);

// The clip pool's records.
Vertex* clipPoolVertices();
Face* clipPoolFaces();

// Every triangle the engine hands to the renderer goes through here: it counts the triangle and
// shows it to the observer (tests, tools) before drawTriangle.
using TriangleObserver = void (*)(const Vertex& a, const Vertex& b, const Vertex& c);
extern TriangleObserver gTriangleObserver;
void emitTriangle(Vertex& a, Vertex& b, Vertex& c);
// Hands the faces of a clipped list to the renderer one triangle at a time, each textured face making
// its texture current (animated textures at textureFrame). The renderers that draw triangle by triangle
// implement drawClippedFaces with it.
void emitClippedFaces(const uint32_t* list, int textureFrame, bool textured);
