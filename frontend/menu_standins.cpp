// Stand-ins for the menu screens' inscription settings and font until the menus and the interface fonts
// exist (see docs/standins.md).
#include "engine3d/menu_scene.h"

const MenuFont* gMenuFont = nullptr;
float trumna_text_width = 2.0f;
float trumna_text_height = 40.0f;
int32_t trumna_text_space = 1;
