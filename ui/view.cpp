// The camera view and the 3D viewport rectangle.
#include "ui/view.h"

ViewParams view = {0, 64, 3200.0f, 3200.0f, -2000.0f};
int32_t gViewX = 4, gViewY = 4, gViewWidth = 632, gViewHeight = 472;
MeshObject* gBackgroundMeshes = nullptr;
