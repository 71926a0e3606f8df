// Dynamic lights: 256 slots that effects take and fade, and the per-frame lists of the bright ones.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"

constexpr int DYNAMIC_LIGHT_COUNT = 256;

struct DynamicLight {
  float x, y, z;
  float unused;
  float range2;  // reach squared; at most 10: free, above 100: active
  float inner2;  // full strength up to this squared distance
  float r, g, b;
  float luminance;
  int32_t ownerData[4];
  int32_t startFrame;
  int32_t kind;  // 2: taken by allocLight; 1: lights the ground only
  // Left by the lighting of the last model it counted for: its colour as counted there and its
  // direction vector from the model (scratch, overwritten by every lit model).
  float counted[3];
  float direction[3];
};

extern DynamicLight gDynamicLights[DYNAMIC_LIGHT_COUNT];
extern DynamicLight* gActiveLights[DYNAMIC_LIGHT_COUNT];
extern int32_t gActiveLightCount;
extern DynamicLight* gAllActiveLights[DYNAMIC_LIGHT_COUNT];
extern int32_t gAllActiveLightCount;
extern Vertex gSpotQuadVertices[4];
extern Face gSpotQuadFaces[2];
extern int32_t flash_test_mode;
extern int32_t flash_alpha;

// A free slot (1..), or -1 when every slot is taken (the caller goes without the light).
int allocLight();
void buildActiveLightList();
void initLightEffects();
// Tests only: frees every slot and empties the lists.
void resetDynamicLightsForTests();
