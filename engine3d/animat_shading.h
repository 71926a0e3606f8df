// Animat vertex shading: six axis light groups and an ambient colour, by table look-ups only.
#pragma once
#include <cstdint>

struct Vertex;

extern int8_t gShadeProduct[1024];
extern uint8_t gLightRamp[45];
extern int32_t gLightRampInt[45];
extern int32_t gAnimatLight[18];
extern int32_t gAnimatAmbient[3];
extern uint32_t gAnimatTextureFrame;

// Adjustables of the module.
extern float minAnimatLight;
extern int32_t gHideAnimats;  // hide_animats
extern float shop_light_x, shop_light_y, shop_light_z, shop_light_intensity, shop_light_ambient;
extern float animat_dynamic_light_multiplicator;
extern float animat_ambient;

void initShadingTables();
// The light set-up of one draw: the 18 light bytes (top four bits used; null: full white) and the
// heading index whose sine and cosine turn the normals.
void setupAnimatLight(const uint8_t* light, int heading);
// Tests only: the lighting a drawing leaves in force (the light groups, the ambient colour, the positive
// and negative light rows and the heading's sine and cosine rows), saved and put back whole so that a
// test can compare it and leave it as it found it. No game path calls these.
struct AnimatLighting {
  int32_t light[18];
  int32_t ambient[3];
  const int8_t* positive[9];
  const int8_t* negative[9];
  const int8_t* sinRow;
  const int8_t* cosRow;
};
AnimatLighting saveAnimatLighting();
void restoreAnimatLighting(const AnimatLighting& saved);
// r, g, b of the vertex from its quantised normal (cr, cg, cb) and the current set-up.
void shadeAnimatVertex(Vertex* v);

// Building the 18 light bytes of a draw. Colour (r, g, b) arriving along the unit direction u adds
// colour x |component| to the group on that component's side (+x group 0, -x group 1, ...).
void addAnimatDirectionalLight(float sums[18], float r, float g, float b, const float u[3]);
// Every active dynamic light that reaches point p: full colour inside its inner reach, fading to zero at
// its outer reach (below 0.05 skipped), along (light - p) / distance x `multiplier`. Each light counted
// keeps its counted colour and that direction.
void addActiveLightsToAnimat(const float p[3], float multiplier, float sums[18]);
// The sums as light bytes, each clamped to 0..255: cut to a whole number, or taken to the nearest one.
void packAnimatLight(const float sums[18], uint8_t out[18], bool nearest = false);
