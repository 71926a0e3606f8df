// The small map: the battlefield as a 128x128 picture on a camera-turned quad, its marks and hit test.
#pragma once
#include <cstdint>

class Robot;
struct GrVertex;

constexpr int MAP_PICTURE_SIZE = 128;

extern float gMapTexExtentS, gMapTexExtentT;
// The picture's share of the map texture, (size + 2 * map_frame) / 128 at most 1, the extents the
// Direct3D-style build draws to.
extern float gMapTexShareU, gMapTexShareV;
extern int32_t gMapCentreX, gMapCentreY;
extern float gMapWorldWidth, gMapWorldHeight;
extern uint8_t gShopHintFlag;
// Row limit of the camera on a cut map: 59 from each level start, 63 after a closing, 83 once opened.
extern int32_t gCutMapCameraRows;
extern int32_t gSmallMapOpened;

extern uint8_t map_color[3], on_map_color[3], beserk_color[3];
extern int32_t map_frame, on_map_base_size, bases_blink, map_disp_x, map_disp_y, map_alpha, all_visible,
    dawn_speed;
extern float map_scale, map_disp_scale, map_oow;
// Kept in adjust.ini; nothing reads them.
extern float map_frame_scale;
extern int32_t anti_aliased_map;

// A colour as the picture's 3-3-2 byte.
// Whether the map marks the robot: what the local player's robots have spotted (its own always), or
// every robot with all_visible; a deleted robot never.
bool robotShownOnSmallMap(const Robot* r);
uint8_t mapColourByte(const uint8_t rgb[3]);
// Builds the picture of the current level into out (128x128 bytes) and sets the texture extents.
void buildMapPicture(uint8_t* out);
void uploadMapTexture();
void createMapTexture();
void drawSmallMap();
// Set around the menus' live battlefield: while it is set the small map is not drawn.
extern int32_t gHideSmallMap;
// The small map's quad for this frame, its corners turned with the camera around the display point and
// scaled by `half` (1, or 0.5 on a half-resolution frame), white, at depth map_oow, with the texel
// extents of the last upload; sets the map's centre. False while there is no map texture or the small
// map is hidden.
bool smallMapQuad(GrVertex m[4], float half);
void drawSmallMapMarks();
// 0 off the map; 1 with the cell under the mouse; 2 when the right button made the camera jump.
int smallMapHitTest(int* cellX, int* cellY);
void openSmallMap();
// Back to a closed cut map at a level start: not opened, camera row limit 59, no dawn running.
void resetCutMapOpening();
void fadeOpenedMap();
void deleteLightData();
// Where the small map puts the camera: the point the game view looks at.
void smallMapMoveCamera(float worldX, float worldY);
