// The camera view and the 3D viewport rectangle.
#include "ui/view.h"

ViewParams view = {128, -35, 4365.6f, 2917.2f, -1484.3f, 0};
int32_t gViewX = 4, gViewY = 4, gViewWidth = 632, gViewHeight = 472;
MeshObject* gBackgroundMeshes = nullptr;
