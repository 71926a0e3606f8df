// Mesh drawing state: vertex stamps, the six-direction light terms and the geometry adjustables.
#pragma once
#include <cstdint>

class MeshObject;
struct Face;
struct Vertex;

struct DirectionalTerm {
  uint8_t r, g, b, spare;
};

extern uint32_t gVertexStamp;
extern uint32_t gDrawPassCounter;
// The game frame's stamps: before the opaque obstacle pass and again before the blended one, the pass
// counter at the stamp + 2 and the stamp one on; after each of the two passes the stamp at the pass
// counter + 1, unless it is there already. So the stamp grows every frame, whatever was drawn or hidden,
// and no vertex keeps a screen position of a frame before.
void newTransformGeneration();
void stampPastBlend();
extern int32_t gMeshesTested, gMeshesVisible;
extern DirectionalTerm gDirectionalLight[6];

extern int32_t obstacle_lights;
extern int32_t obstacles_no_execute;
extern int32_t obstacle_no_real_clipping;
extern float obstacla_dynamic_light_multiplicator;
extern float obstacle_ambient;
extern int32_t obstacle_no_clipping;
extern int32_t obstacles_clipped_only;
extern int32_t blended_obstacle_intensity;
extern float obstacle_static_light_multiplicator;
extern float obstacle_shadow_intensity;
extern float obstacle_max_dim;

// Visibility of a mesh's bounding sphere against the four side planes (sets mesh.outcode).
void testMeshVisibility(MeshObject& mesh);
// Builds gDirectionalLight for a mesh centre from the active dynamic lights.
void buildDirectionalLight(float cx, float cy, float cz);
// r, g, b = static colour + the term of the vertex's direction, saturated at 255.
void lightVertex(Vertex& v);
// Entry k of the common-vertex table as a shared corner: its position projected (once per vertex stamp)
// into v's sx, sy and oow, and its colour bytes lit by the term of its light index into v's r, g and b.
// False, and v untouched, when the table has no filled entry k.
bool commonCornerFromTable(int32_t k, Vertex* v);

// The steps every renderer's MeshObject::Draw and DrawPass share; each renderer sets its own blending
// around them and emits the triangles its way.
// Selects a face's texture: a plain id only when it is not the current texture, an animated id's frame
// for the phase every time. selectMeshFaceTexture takes the phase from the frame counter.
void selectFaceTexture(uint16_t id, int phase);
void selectMeshFaceTexture(uint16_t id);
void applyMeshDynamicLight(float x, float y, float z);
// One front face of a wholly visible mesh, its three vertices projected and lit for this call.
using MeshFaceEmitter = void (*)(const Face& f, Vertex* vertices);
// Every valid front face of a wholly visible mesh: vertices projected, lit and stamped once per call
// (with commonVertices, a vertex standing for a common one takes its position, colour and depth), then
// handed to emit.
void drawWholeMesh(MeshObject& mesh, bool commonVertices, MeshFaceEmitter emit);
// Before a cut mesh goes to the clipper: every vertex lit, its stamp and common link cleared.
void prepareMeshClipping(MeshObject& mesh);
