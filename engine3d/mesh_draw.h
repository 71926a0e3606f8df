// Mesh drawing state: vertex stamps, the six-direction light terms and the geometry adjustables.
#pragma once
#include <cstdint>

class MeshObject;
struct Vertex;

struct DirectionalTerm {
  uint8_t r, g, b, spare;
};

extern uint32_t gVertexStamp;
extern uint32_t gDrawPassCounter;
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
