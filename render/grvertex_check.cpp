// Layout checks of the records the renderers share with the engine.
#include "render/grvertex.h"
#include "engine3d/mesh_types.h"

#include <cstddef>

static_assert(offsetof(Vertex, sx) + sizeof(GrVertex) == sizeof(Vertex), "a GrVertex fits a Vertex from sx on");
