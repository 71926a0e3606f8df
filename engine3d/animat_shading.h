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
// r, g, b of the vertex from its quantised normal (cr, cg, cb) and the current set-up.
void shadeAnimatVertex(Vertex* v);
