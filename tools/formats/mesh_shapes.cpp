// Procedural meshes: boxes, prisms, cylinders, rocks, crenellated walls and rolling terrain.
#include "tools/formats/mesh_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace kv_formats {

// Returns the new vertex's index within this builder, counting from 0; triangle and quad take
// these indices.
int MeshBuilder::vertex(float x, float y, float z, float u, float v) {
  section_.vertices.push_back(MeshVertexDesc{x, y, z, u, v});
  return static_cast<int>(section_.vertices.size()) - 1;
}

// Adds a face whose winding is chosen so that its normal points away from the inside point (ix,
// iy, iz).
void MeshBuilder::triangle(int a, int b, int c, const std::string& material, float ix, float iy, float iz) {
  const auto& p0 = section_.vertices[a];
  const auto& p1 = section_.vertices[b];
  const auto& p2 = section_.vertices[c];
  // The loader's face normal is e2 x e1 (e1 = P1 - P0, e2 = P2 - P0) in world coordinates.
  float e1x = p1.x - p0.x, e1y = p1.y - p0.y, e1z = p1.z - p0.z;
  float e2x = p2.x - p0.x, e2y = p2.y - p0.y, e2z = p2.z - p0.z;
  // This is e2 x e1 written out component by component, the same normal the loader computes.
  float nx = e1z * e2y - e1y * e2z, ny = e1x * e2z - e1z * e2x, nz = e1y * e2x - e1x * e2y;
  // away is the normal's dot product with the vector from the inside point to P0; a negative value
  // means the normal points inward, so swapping b and c reverses the winding and flips it. A zero
  // value, with the inside point on the face's plane, keeps the given order.
  float away = nx * (p0.x - ix) + ny * (p0.y - iy) + nz * (p0.z - iz);
  MeshFaceDesc f{a, b, c, material};
  if (away < 0) std::swap(f.b, f.c);
  section_.faces.push_back(f);
}

// Splits a-b-c-d along the a-c diagonal; triangle orients each half by itself, so the corners only
// need to run in order around the edge, in either direction.
void MeshBuilder::quad(int a, int b, int c, int d, const std::string& material, float ix, float iy, float iz) {
  triangle(a, b, c, material, ix, iy, iz);
  triangle(a, c, d, material, ix, iy, iz);
}

void MeshBuilder::box(float x0, float y0, float z0, float x1, float y1, float z1, const std::string& material) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, cz = (z0 + z1) / 2;
  // Each side: its four corners in order around the edge.
  const float s[6][4][3] = {
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},  // z0 side
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // z1 side
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // y0 side
      {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},  // y1 side
      {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},  // x0 side
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // x1 side
  };
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Each side gets four vertices of its own, so sides share none and each shows the full 0..1
  // texture square: 24 vertices and 12 faces per box, all oriented away from the box's centre.
  for (const auto& side : s) {
    int v[4];
    for (int k = 0; k < 4; ++k) v[k] = vertex(side[k][0], side[k][1], side[k][2], uv[k][0], uv[k][1]);
    quad(v[0], v[1], v[2], v[3], material, cx, cy, cz);
  }
}

// Returns a copy with every z negated and leaves the builder unchanged; a shape built from z = 0
// down to -height comes out from 0 up to height.
MeshSectionDesc MeshBuilder::section() const {
  MeshSectionDesc out = section_;
  for (auto& v : out.vertices) v.z = -v.z;
  return out;
}

MeshSectionDesc makeBox(const std::string& name, float sx, float sy, float height, const std::string& material) {
  MeshBuilder b(name);
  // The box's base is centred on the origin at z = 0, and it rises to -height in builder
  // coordinates.
  b.box(-sx / 2, -sy / 2, -height, sx / 2, sy / 2, 0, material);
  return b.section();
}

MeshSectionDesc makePrism(const std::string& name, float sx, float sy, float height, const std::string& material) {
  // A roof ridge along y: triangular ends, two slopes and a floor.
  MeshBuilder b(name);
  float x0 = -sx / 2, x1 = sx / 2, y0 = -sy / 2, y1 = sy / 2, top = -height;
  // The inside point lies a third of the way up on the axis, inside the triangular section, so
  // every face can be oriented against it.
  float ix = 0, iy = 0, iz = -height / 3;
  // The two triangular ends at y0 and y1, each with its apex on the ridge above x = 0.
  for (float y : {y0, y1}) {
    int a = b.vertex(x0, y, 0, 0, 0), c = b.vertex(x1, y, 0, 1, 0), t = b.vertex(0, y, top, 0.5f, 1);
    b.triangle(a, c, t, material, ix, iy, iz);
  }
  // The two slopes, each running from one long bottom edge up to the ridge.
  for (float x : {x0, x1}) {
    int a = b.vertex(x, y0, 0, 0, 0), c = b.vertex(x, y1, 0, 1, 0);
    int d = b.vertex(0, y1, top, 1, 1), e = b.vertex(0, y0, top, 0, 1);
    b.quad(a, c, d, e, material, ix, iy, iz);
  }
  // The floor at z = 0, with its own four vertices.
  int f0 = b.vertex(x0, y0, 0, 0, 0), f1 = b.vertex(x1, y0, 0, 1, 0);
  int f2 = b.vertex(x1, y1, 0, 1, 1), f3 = b.vertex(x0, y1, 0, 0, 1);
  b.quad(f0, f1, f2, f3, material, ix, iy, iz);
  return b.section();
}

MeshSectionDesc makeCylinder(const std::string& name, float radius, float height, int segments,
                             const std::string& material) {
  MeshBuilder b(name);
  const float pi = 3.14159265f;
  // Every face is oriented away from the point on the axis halfway up.
  float iz = -height / 2;
  // Each side quad gets fresh vertices, so the last quad's u = 1 edge never shares vertices with
  // the first quad's u = 0 edge.
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * pi * i / segments, a1 = 2 * pi * (i + 1) / segments;
    float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
    float x0 = radius * std::cos(a0), y0 = radius * std::sin(a0), x1 = radius * std::cos(a1), y1 = radius * std::sin(a1);
    int p = b.vertex(x0, y0, 0, u0, 0), q = b.vertex(x1, y1, 0, u1, 0);
    int r = b.vertex(x1, y1, -height, u1, 1), s = b.vertex(x0, y0, -height, u0, 1);
    b.quad(p, q, r, s, material, 0, 0, iz);
  }
  // Two caps, at z = 0 and at -height, each a fan of segments triangles around a centre vertex,
  // with the disc mapped into the unit texture square.
  for (float z : {0.0f, -height}) {
    int c = b.vertex(0, 0, z, 0.5f, 0.5f);
    for (int i = 0; i < segments; ++i) {
      float a0 = 2 * pi * i / segments, a1 = 2 * pi * (i + 1) / segments;
      int p = b.vertex(radius * std::cos(a0), radius * std::sin(a0), z, 0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0));
      int q = b.vertex(radius * std::cos(a1), radius * std::sin(a1), z, 0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1));
      b.triangle(c, p, q, material, 0, 0, iz);
    }
  }
  return b.section();
}

namespace {
// A small deterministic hash for the rock's bumps (the generator must give the same data every run).
float bump(unsigned seed, int i) {
  // Multiplicative hashing of seed and index, then xor-shift mixing; h % 1000 / 1000 gives a value
  // from 0 to 0.999, the same for the same seed and index.
  unsigned h = seed * 2654435761u ^ static_cast<unsigned>(i) * 2246822519u;
  h ^= h >> 15;
  h *= 2654435761u;
  h ^= h >> 13;
  return static_cast<float>(h % 1000) / 1000.0f;
}
}  // namespace

MeshSectionDesc makeRock(const std::string& name, float radius, unsigned seed, const std::string& material) {
  // An icosahedron split once (42 vertices, 80 faces), every vertex pushed in or out a little.
  const float t = 1.6180339887f;
  // The twelve corners of an icosahedron; they are not unit length and are normalised below.
  std::vector<std::array<float, 3>> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> tri = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // mid caches each edge's midpoint under its sorted vertex pair, so the two faces sharing an edge
  // get the same new vertex: 30 edges add 30 vertices to the 12.
  std::map<std::pair<int, int>, int> mid;
  auto middle = [&](int a, int b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = mid.find(key);
    if (it != mid.end()) return it->second;
    p.push_back({(p[a][0] + p[b][0]) / 2, (p[a][1] + p[b][1]) / 2, (p[a][2] + p[b][2]) / 2});
    int n = static_cast<int>(p.size()) - 1;
    mid[key] = n;
    return n;
  };
  std::vector<std::array<int, 3>> fine;
  // Each face becomes four: three corner triangles and the middle one, so 20 faces become 80.
  for (const auto& f : tri) {
    int ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
    fine.push_back({f[0], ab, ca});
    fine.push_back({f[1], bc, ab});
    fine.push_back({f[2], ca, bc});
    fine.push_back({ab, bc, ca});
  }
  MeshBuilder b(name);
  float height = radius * 0.7f;  // flattened: a rock sits on the ground
  // Vertices are added in p's order, so builder indices equal p indices, which the face list
  // relies on.
  for (size_t i = 0; i < p.size(); ++i) {
    float len = std::sqrt(p[i][0] * p[i][0] + p[i][1] * p[i][1] + p[i][2] * p[i][2]);
    // Each vertex is pushed onto a sphere whose radius is 0.8 to just under 1.15 times radius, its
    // z squashed to 0.7, then raised by height; a bottom vertex with r equal to radius lands
    // exactly on z = 0.
    float r = radius * (0.8f + 0.35f * bump(seed, static_cast<int>(i)));
    float x = p[i][0] / len * r, y = p[i][1] / len * r, z = p[i][2] / len * r * 0.7f;
    // Planar mapping from above, within one unit square.
    b.vertex(x, y, -(z + height), 0.5f + x / (2.4f * radius), 0.5f + y / (2.4f * radius));
  }
  // Faces are oriented against the rock's middle, at (0, 0, -height) in builder coordinates.
  for (const auto& f : fine) b.triangle(f[0], f[1], f[2], material, 0, 0, -height);
  return b.section();
}

MeshSectionDesc makeWall(const std::string& name, float length, float thickness, float height, int teeth,
                         const std::string& material) {
  MeshBuilder b(name);
  b.box(-length / 2, -thickness / 2, -height, length / 2, thickness / 2, 0, material);
  // The top is divided into 2 * teeth steps, and each tooth fills the middle of its pair of steps;
  // for length 400 and 4 teeth, step is 50 and the teeth span -175..-125, -75..-25, 25..75 and
  // 125..175.
  float step = length / (2 * teeth);
  for (int i = 0; i < teeth; ++i) {
    float x0 = -length / 2 + step * (2 * i) + step / 2;
    // Each tooth is as tall as the wall is thick and sits on the wall's top at -height.
    b.box(x0, -thickness / 2, -height - thickness, x0 + step, thickness / 2, -height, material);
  }
  return b.section();
}

// The z of grid vertex (x, y) is 1.5 sine waves across x times one cosine wave across y, scaled
// into 0..-hillHeight; x = y = 0 gives -hillHeight / 2.
float terrainVertexZ(int x, int y, int cells, float hillHeight) {
  float fx = static_cast<float>(x) / cells, fy = static_cast<float>(y) / cells;
  return -hillHeight * (0.5f + 0.5f * std::sin(fx * 6.2831853f * 1.5f) * std::cos(fy * 6.2831853f));
}

// Returns the largest vertex z, the lowest ground since z is negative up, among the vertices
// around the footprint, so that an object set there reaches down to the lowest of them.
float terrainSeatZ(float size, int cells, float hillHeight, float x, float y, float footprint) {
  const float step = size / cells;
  // Positions are clamped to cells 0..cells - 1, and the loops run to x1 + 1 and y1 + 1 to take
  // each cell's far corners; with size 1000, 10 cells, x = 250 and footprint 60, that is cells
  // 1..3 and vertex columns 1..4.
  auto cell = [&](float v) { return std::clamp(static_cast<int>(std::floor(v / step)), 0, cells - 1); };
  const int x0 = cell(x - footprint), x1 = cell(x + footprint), y0 = cell(y - footprint), y1 = cell(y + footprint);
  float seat = -hillHeight;
  for (int j = y0; j <= y1 + 1; ++j)
    for (int i = x0; i <= x1 + 1; ++i) seat = std::max(seat, terrainVertexZ(i, j, cells, hillHeight));
  return seat;
}

MeshSectionDesc makeTerrain(const std::string& name, float size, int cells, float hillHeight,
                            const std::string& material) {
  MeshBuilder b(name);
  float step = size / cells;
  // Lays (cells + 1)^2 vertices row by row with x fastest, which is the order at() assumes;
  // neighbouring quads share their vertices.
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x) {
      float fx = static_cast<float>(x) / cells, fy = static_cast<float>(y) / cells;
      // A tile repeats every four cells; the mapping keeps each quad in one unit square per cell.
      b.vertex(x * step, y * step, terrainVertexZ(x, y, cells, hillHeight), fx * cells / 4.0f, fy * cells / 4.0f);
    }
  auto at = [&](int x, int y) { return y * (cells + 1) + x; };
  // The inside point at z = 100000 lies far below the ground, since z is negative up, so every
  // quad faces up.
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x)
      b.quad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), material, x * step + step / 2,
             y * step + step / 2, 100000.0f);
  return b.section();
}

}  // namespace kv_formats
