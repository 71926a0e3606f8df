// Merging coincident vertices of the level's meshes into common vertices.
#pragma once

class MeshObject;

// Merges vertices of the given meshes that lie within 5 units of each other (each mesh against
// itself and the meshes after it), registers the common entries of meshes that carry common-index
// arrays (clones) and makes the merged vertices share one normal. The obstacle list calls it with
// the part meshes of its obstacles in list order.
bool preprocessMeshVertices(MeshObject* const* meshes, int count);
