// Meshes of our own design: sample elements, the start level's background with its material list,
// and the start level's light file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/mesh_writer.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
void writeMesh(GenContext& ctx, const std::string& path, const MeshFileDesc& desc) {
  std::string error;
  std::string text = writeTextMesh(desc, &error);
  if (text.empty()) {
    ctx.fail("mesh " + path + ": " + error);
    return;
  }
  ctx.writeData(path, text);
}

void writeBinary(GenContext& ctx, const std::string& path, const MeshFileDesc& desc) {
  std::string error;
  std::vector<uint8_t> bytes = writeBinaryMesh(desc, &error);
  if (bytes.empty()) {
    ctx.fail("mesh " + path + ": " + error);
    return;
  }
  ctx.writeData(path, bytes);
}

void writeMeshes(GenContext& ctx) {
  // Sample elements: one mesh per file, each with its material list (textures from "elemtxt\").
  const std::vector<std::pair<std::string, std::string>> elementMaterials = {
      {"metal_plate", "kvmetal"}, {"rock_face", "kvrock"}, {"wall_stone_2", "kvstone"}};
  struct Element {
    const char* name;
    MeshSectionDesc mesh;
  };
  const Element elements[] = {
      {"kvbox", makeBox("kvbox", 200, 200, 200, "metal_plate")},
      {"kvcrate", makeBox("kvcrate", 120, 160, 90, "metal_plate")},
      {"kvprism", makePrism("kvprism", 300, 400, 150, "metal_plate")},
      {"kvtank", makeCylinder("kvtank", 90, 220, 16, "metal_plate")},
      {"kvrock", makeRock("kvrock", 150, 7, "rock_face")},
      {"kvwall", makeWall("kvwall", 1000, 60, 150, 5, "wall_stone_2")},
  };
  for (const Element& e : elements) {
    MeshFileDesc desc;
    desc.sections.push_back(e.mesh);
    desc.materials = elementMaterials;
    std::string base = std::string("elements\\") + e.name;
    writeMesh(ctx, base + ".msh", desc);
    ctx.writeData(base + ".txt", writeMaterialList(elementMaterials, "sample element materials"));
  }
  // The same box in the binary form, so both readers meet generated data.
  MeshFileDesc boxDesc;
  boxDesc.sections.push_back(elements[0].mesh);
  boxDesc.materials = elementMaterials;
  writeBinary(ctx, "elements\\kvboxb.msh", boxDesc);

  // The start level's background: rolling ground with rocks, a tank and a wall on it. The start-up
  // reads "lev_01.txt" and "lev_01.msh" and lifts the whole set so its lowest point is at height 0.
  const std::vector<std::pair<std::string, std::string>> backgroundMaterials = {
      {"ground_grass", "kvgrass"}, {"rock_face", "kvrock"}, {"wall_stone_2", "kvstone"}, {"metal_plate", "kvmetal"}};
  MeshFileDesc background;
  background.materials = backgroundMaterials;
  const float groundSize = 25600, groundHills = 180;
  const int groundCells = 24;
  background.sections.push_back(makeTerrain("ground", groundSize, groundCells, groundHills, "ground_grass"));
  struct Placed {
    MeshSectionDesc mesh;
    float x, y;
  };
  Placed placed[] = {
      {makeRock("rock1", 260, 1, "rock_face"), 5200, 4300},   {makeRock("rock2", 180, 2, "rock_face"), 9100, 12500},
      {makeRock("rock3", 320, 3, "rock_face"), 17800, 7600},  {makeRock("rock4", 220, 4, "rock_face"), 21400, 19900},
      {makeCylinder("tank", 140, 380, 20, "metal_plate"), 12800, 12000},
      {makeWall("wall", 2400, 80, 220, 8, "wall_stone_2"), 6400, 20400},
  };
  for (Placed& p : placed) {
    // Each shape stands on the hills where it is put, not at the height of the lowest valley.
    float footprint = 0;
    for (const auto& v : p.mesh.vertices) footprint = std::max({footprint, std::fabs(v.x), std::fabs(v.y)});
    const float seat = terrainSeatZ(groundSize, groundCells, groundHills, p.x, p.y, footprint);
    for (auto& v : p.mesh.vertices) {
      v.x += p.x;
      v.y += p.y;
      v.z -= seat;  // file z is world z negated
    }
    background.sections.push_back(p.mesh);
  }
  writeMesh(ctx, "lev_01.msh", background);
  ctx.writeData("lev_01.txt", writeMaterialList(backgroundMaterials, "start level background"));

  // The start level's static lights: warm lamps by the rocks and the wall, a cold one at the tank.
  struct Lamp {
    float x, y, z, r, g, b, intensity, reach;
    int shadow;
  };
  const Lamp lamps[] = {
      {5200, 4000, -600, 1.0f, 0.8f, 0.5f, 1.0f, 1800, 1},   {9100, 12200, -500, 0.9f, 0.9f, 0.7f, 0.8f, 1400, 0},
      {17800, 7200, -700, 1.0f, 0.7f, 0.4f, 1.0f, 2000, 1},  {12800, 11500, -900, 0.5f, 0.7f, 1.0f, 1.2f, 2400, 1},
      {6400, 20000, -500, 1.0f, 0.6f, 0.3f, 0.9f, 2600, 0},  {21400, 19500, -600, 0.8f, 1.0f, 0.8f, 0.7f, 1600, 0},
  };
  std::string lts = "LightNo=" + std::to_string(sizeof(lamps) / sizeof(lamps[0])) + "\n";
  for (const Lamp& l : lamps) {
    char line[300];
    std::snprintf(line, sizeof(line), "x=%f  y=%f  z=%f  r=%f  g=%f  b=%f  intensity=%f  range=%f  shadow=%d\n",
                  static_cast<double>(l.x), static_cast<double>(l.y), static_cast<double>(l.z),
                  static_cast<double>(l.r), static_cast<double>(l.g), static_cast<double>(l.b),
                  static_cast<double>(l.intensity), static_cast<double>(l.reach * l.reach), l.shadow);
    lts += line;
  }
  // Level files are writable (the editor saves them), so they stay loose.
  ctx.writeLoose("maps\\lev_01\\lev_01.lts", lts);
}
}  // namespace

GEN_STEP(meshes, 40, writeMeshes);
