// Procedural meshes of our own design (boxes, prisms, cylinders, rocks, walls, terrain) as mesh descriptions.
#pragma once
#include <string>

#include "tools/formats/mesh_writer.h"

namespace kv_formats {

// Builds one mesh section in world coordinates (z grows downward, heights above the ground are
// negative) and turns every face so that the game's loader finds its normal pointing away from the
// given inside point, as back-face culling needs.
class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name) { section_.name = std::move(name); }
  int vertex(float x, float y, float z, float u, float v);
  // A triangle facing away from (ix, iy, iz).
  void triangle(int a, int b, int c, const std::string& material, float ix, float iy, float iz);
  // A quad a-b-c-d (in order around its edge) as two triangles.
  void quad(int a, int b, int c, int d, const std::string& material, float ix, float iy, float iz);
  // A box from (x0, y0, z0) to (x1, y1, z1), four vertices per side, each side mapped onto [0, 1].
  void box(float x0, float y0, float z0, float x1, float y1, float z1, const std::string& material);
  // The section in file coordinates (z negated back, as the loader expects).
  MeshSectionDesc section() const;

 private:
  MeshSectionDesc section_;
};

// Shapes standing on the ground at the origin (their lowest point at z = 0).
MeshSectionDesc makeBox(const std::string& name, float sx, float sy, float height, const std::string& material);
MeshSectionDesc makePrism(const std::string& name, float sx, float sy, float height, const std::string& material);
MeshSectionDesc makeCylinder(const std::string& name, float radius, float height, int segments,
                             const std::string& material);
MeshSectionDesc makeRock(const std::string& name, float radius, unsigned seed, const std::string& material);
MeshSectionDesc makeWall(const std::string& name, float length, float thickness, float height, int teeth,
                         const std::string& material);
// A grid of cells x cells quads over size x size world units with gentle hills (heights <= 0).
MeshSectionDesc makeTerrain(const std::string& name, float size, int cells, float hillHeight,
                            const std::string& material);
// The world z of terrain grid vertex (x, y) of makeTerrain.
float terrainVertexZ(int x, int y, int cells, float hillHeight);
// The world z at which a shape standing at (x, y), reaching footprint units around, sits on that
// terrain without floating: the lowest grid vertex of the cells under it (on a slope it sinks a little).
float terrainSeatZ(float size, int cells, float hillHeight, float x, float y, float footprint);

}  // namespace kv_formats
