// Merging coincident vertices of the level's meshes into common vertices.
#pragma once

#include <cstdint>

class MeshObject;

// The shared-vertex pass in its steps. The level's obstacles run it around their own reset, register
// and normal operations (battlefield/level_io.cpp); preprocessMeshVertices runs it over bare meshes.
struct VertexMergeRun {
  uint32_t start = 0;  // platTicks() when the pass began
  int merges = 0;
};
// Allocates the common-vertex table on first use and empties it; zeroes both counters; notes the time.
void beginVertexMerge(VertexMergeRun* run);
// Every vertex's links to none and every vertex normal to zero.
void resetMeshCommonVertices(MeshObject& mesh);
// Gives each vertex of the meshes (in order, each against itself and the later meshes whose boxes
// come within 5 units) an entry and merges the vertices within 5 units of it; marks the entries
// unfilled and their shared normals zero. False after a fatal error.
bool mergeCommonVertices(MeshObject* const* meshes, int count, VertexMergeRun* run);
// The log lines that follow the meshes' registration.
void reportCommonVertices(const VertexMergeRun& run);
// Adds each face normal into the normal of its three vertices, or into the shared normal of a
// vertex's entry.
void accumulateMeshNormals(MeshObject& mesh);
// Each vertex with an entry takes its shared normal; every normal is scaled to unit length.
void normalizeMeshNormals(MeshObject& mesh);
// The log line that ends the pass.
void reportSharedNormals(const VertexMergeRun& run);

// The whole pass over the given meshes: reset, merge, register (meshes that carry common-index
// arrays, i.e. clones), then shared normals.
bool preprocessMeshVertices(MeshObject* const* meshes, int count);
