// Level lights (.lts files), the sun position, the ground shadow map and the shadow-quad template.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"

class MeshObject;

constexpr int LEVEL_LIGHT_MAX = 512;

struct LightSource {
  float x, y, z;
  float r, g, b;
  float range;  // squared reach
  float intensity;
  float groundReach;  // range - z*z
  uint8_t shadow;
  void UpdateReach() { groundReach = range - z * z; }
  void Release() {}
};

extern LightSource gLevelLights[LEVEL_LIGHT_MAX];
extern int32_t gLevelLightCount;
extern float gSunPosition[3];
extern float gShadowPlaneZ;
extern uint8_t gShadeMap[256][256];
extern uint8_t* gShadowBuffer;
extern Vertex gShadowQuadVertices[4];
extern Face gShadowQuadFaces[2];
extern int32_t shadow_level;
// The map size in cells that castShadow scales by (the battlefield sets it with the level).
extern int32_t gShadowMapWidth, gShadowMapHeight;

// Reads a level light file. A missing file is tolerated: the list is left empty. Returns false when
// the file was refused (bad count or line); the list is then empty too.
bool loadLevelLights(const char* path);
bool saveLevelLights(const char* path);
void initShadowBuffer();
void castShadow(MeshObject* mesh, float lightX, float lightY, float lightZ, float scaleU, float scaleV);
void initShadowQuads();
// Puts the shadow quad's four corners (x, y) at height z with the slot's texture; the template's texture
// corners (in 256ths of the picture) become the slot's units. The vertices are marked for transforming.
void placeShadowQuad(const float corners[4][2], float z, int slot);
class Animat;
// The top-view shadow of one frame of a model as a 32 x 32 intensity texture in the slot (bright where it
// darkens): model x, y times scale around the picture's middle, moved by the offsets in texels. Returns
// the slot.
int castAnimatShadow(Animat* model, int animation, int frame, float scale, float offsetU, float offsetV, int slot);
// The sharp 256 x 256 mask that picture is made from (255 under the model), rasterised as castShadow
// rasterises a mesh's faces.
void animatShadowMask(const Animat* model, int animation, int frame, float scale, float offsetU, float offsetV,
                      uint8_t* mask);
// The 32 x 32 picture castAnimatShadow makes from the top-left corner of such a mask: blurred, then
// inverted.
void animatShadowTexels(const uint8_t* mask, uint8_t* texels);

// What the level lighting needs from the battlefield and its obstacles, set by the battlefield.
struct LevelLightingHooks {
  void (*calcObstacleLighting)() = nullptr;     // Obstacle::CalcLighting over the level list
  void (*fetchObstacleColours)() = nullptr;     // Obstacle::FetchCommonColours over the list
  void (*calcGroundLights)() = nullptr;         // the ground lights
  void (*castObstacleShadows)() = nullptr;      // Obstacle::CastShadow over the list
  void (*shadeGround)(const uint8_t (*shade)[256]) = nullptr;  // darken the ground colours
};
extern LevelLightingHooks gLevelLightingHooks;
void computeLevelLighting();
