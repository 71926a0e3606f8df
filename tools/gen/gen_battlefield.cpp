// The ground tile catalogue, the obstacle catalogue with its elements and masks, and the test level's ground and obstacles.
#include <cmath>
#include <string>
#include <vector>

#include "tools/formats/animat_models.h"
#include "tools/formats/level_files.h"
#include "tools/formats/mesh_shapes.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
const std::vector<std::pair<std::string, std::string>> kElementMaterials = {
    {"metal_plate", "kvmetal"}, {"rock_face", "kvrock"}, {"wall_stone_2", "kvstone"}};

// A footprint box: the element's cells, not drawn.
MeshSectionDesc footprint(float w, float h) {
  MeshBuilder b("footprint_box");
  b.box(0, 0, -10, w, h, 0, "metal_plate");
  return b.section();
}

void writeElement(GenContext& ctx, const std::string& name, std::vector<MeshSectionDesc> sections) {
  MeshFileDesc desc;
  desc.sections = std::move(sections);
  desc.materials = kElementMaterials;
  std::string error;
  std::string text = writeTextMesh(desc, &error);
  if (text.empty()) {
    ctx.fail("element " + name + ": " + error);
    return;
  }
  ctx.writeData("elements\\" + name + ".msh", text);
  ctx.writeData("elements\\" + name + ".txt", writeMaterialList(kElementMaterials, "obstacle element materials"));
}

// A gate: a frame of three cells that carries the cell mask, and an animated leaf that rises over 30
// frames and sinks again over the next 30: frame n shows the opening n of 0..30 that the level scripts
// drive their gates through. A model is drawn with its y axis along the obstacle's turn and
// its z axis up, so the leaf stands along model y (the frame's direction at turn 0), is written where it
// stands at rest, and rises along +z.
constexpr int GATE_OPEN_FRAME = 30;
constexpr float GATE_RISE = 200.0f;  // how far the leaf rises when open

struct GateModel {
  const char *model, *frame;  // element names of the animated leaf and of its frame
  const char* frameMask;
  bool posts;         // two posts at the frame's ends instead of a wall over its first two cells
  float leafFrom, leafTo;  // the leaf's extent along model y
};

void writeGateModel(GenContext& ctx, const GateModel& g) {
  {
    MeshBuilder b("gate_frame");
    if (g.posts) b.box(0, 60, -260, 20, 140, 0, "metal_plate");
    else b.box(0, 60, -260, 400, 140, 0, "wall_stone_2");
    b.box(580, 60, -260, 600, 140, 0, "metal_plate");
    writeElement(ctx, g.frame, {b.section(), footprint(600, 200)});
    ctx.writeData(std::string("elements\\") + g.frame + ".m", std::string(g.frameMask));
  }
  MeshFileDesc mesh;
  mesh.materials = kElementMaterials;
  // A model is seated on the ground by its lowest point in each frame: the sill under the leaf never
  // moves, so the leaf is seen to rise.
  MeshBuilder sill("sill");
  sill.box(-20, g.leafFrom, -4, 20, g.leafTo, 0, "metal_plate");
  addAnimatPart(mesh, sill.section(), 0, 400, 0);
  MeshBuilder leaf("leaf");
  leaf.box(-20, g.leafFrom, -220, 20, g.leafTo, 0, "metal_plate");
  addAnimatPart(mesh, leaf.section(), 0, 400, 0);
  std::string error;
  const std::string text = writeTextMesh(mesh, &error);
  MsaDesc anim;
  anim.names = {"sill", "leaf"};
  for (int f = 0; f < 2 * GATE_OPEN_FRAME; ++f) {
    MsaRecord still, r;
    still.nameIndex = 0;
    still.t[0] = 0, still.t[1] = 400, still.t[2] = 0;
    r.nameIndex = 1;
    const int up = f <= GATE_OPEN_FRAME ? f : 2 * GATE_OPEN_FRAME - f;
    r.t[0] = 0, r.t[1] = 400, r.t[2] = GATE_RISE * static_cast<float>(up) / static_cast<float>(GATE_OPEN_FRAME);
    anim.frames.push_back({still, r});
  }
  const std::vector<uint8_t> msa = writeMsa(anim, &error);
  if (text.empty() || msa.empty()) {
    ctx.fail(std::string("gate ") + g.model + ": " + error);
    return;
  }
  const std::string base = std::string("elements\\") + g.model;
  ctx.writeData(base + ".msh", text);
  ctx.writeData(base + ".msa", msa);
  ctx.writeData(base + ".txt", writeMaterialList(kElementMaterials, "obstacle element materials"));
}

// The level gate (wall, post, opening: the leaf fills the third cell) and the alien level's gates, whose
// leaf closes all three cells between two posts; their frames block nothing, since the level's script
// blocks and frees the cells itself.
void writeGates(GenContext& ctx) {
  writeGateModel(ctx, {"kvgateani", "kvgatefr", "3,1\nXX.\n-\nXX.\n", false, 300, 500});
  writeGateModel(ctx, {"kvgatxani", "kvgatxfr", "3,1\n...\n-\n...\n", true, -100, 500});
  writeGateModel(ctx, {"kvalgatani", "kvalgatfr", "3,1\n...\n-\n...\n", true, -100, 500});
}

// A fan: a housing of 2 x 3 cells (it carries the cell mask: robots walk round it) and a three-bladed
// rotor over it that turns a third of a circle in 16 frames about the vertical axis through the
// housing's middle. The blowing strips lie north and south of it; level scripts drive its frames.
void writeFan(GenContext& ctx) {
  {
    MeshBuilder b("fan_housing");
    b.box(20, 20, -60, 380, 580, 0, "metal_plate");
    b.box(170, 270, -200, 230, 330, -60, "wall_stone_2");
    writeElement(ctx, "kv19fr", {b.section(), footprint(400, 600)});
    ctx.writeData("elements\\kv19fr.m", std::string("2,3\nXX\nXX\nXX\n-\nXX\nXX\nXX\n"));
  }
  MeshFileDesc mesh;
  mesh.materials = kElementMaterials;
  // The rotor turns about its mast, at the model's origin; the definition's displacement puts it over
  // the housing's middle. The mast also seats the model on the ground by its foot.
  MeshBuilder rotor("rotor");
  const float pi = 3.14159265f;
  rotor.box(-15, -15, -215, 15, 15, 0, "metal_plate");
  for (int k = 0; k < 3; ++k) {
    const float a = 2.0f * pi * static_cast<float>(k) / 3.0f, c = std::cos(a), s = std::sin(a);
    // A blade: a flat quad from the hub out to 180 units, 40 wide, at the mast's top.
    const float px = -s * 20.0f, py = c * 20.0f;
    const int v0 = rotor.vertex(-px, -py, -200, 0, 0), v1 = rotor.vertex(px, py, -200, 0, 1),
              v2 = rotor.vertex(180 * c + px, 180 * s + py, -205, 1, 1),
              v3 = rotor.vertex(180 * c - px, 180 * s - py, -205, 1, 0);
    rotor.quad(v0, v1, v2, v3, "metal_plate", 0, 0, 0);
    rotor.quad(v3, v2, v1, v0, "metal_plate", 0, 0, -400);
  }
  addAnimatPart(mesh, rotor.section(), 0, 0, 0);
  std::string error;
  const std::string text = writeTextMesh(mesh, &error);
  MsaDesc anim;
  anim.names = {"rotor"};
  for (int f = 0; f < 16; ++f) {
    MsaRecord r;
    msaRotation(2, 2.0f * pi * static_cast<float>(f) / 48.0f, r.m);
    anim.frames.push_back({r});
  }
  const std::vector<uint8_t> msa = writeMsa(anim, &error);
  if (text.empty() || msa.empty()) {
    ctx.fail("fan: " + error);
    return;
  }
  ctx.writeData("elements\\kv19ani.msh", text);
  ctx.writeData("elements\\kv19ani.msa", msa);
  ctx.writeData("elements\\kv19ani.txt", writeMaterialList(kElementMaterials, "obstacle element materials"));
}

void writeObstacles(GenContext& ctx) {
  // A straight wall three cells long, taller than a robot: blocks both layers, no masks.
  {
    MeshBuilder b("wall");
    b.box(0, 0, -300, 600, 200, 0, "wall_stone_2");
    writeElement(ctx, "kvbwall", {b.section(), footprint(600, 200)});
    // The floor mask computed from the meshes would be a row taller than the wall (its far edge rounds
    // up into the next cell), and a turned wall pastes that taller mask one cell off its meshes.
    ctx.writeData("elements\\kvbwall.bbm", std::string("3,1\n111\n"));
  }
  // A rock of one cell: a pyramid with a cell mask that blocks the ground layer only.
  {
    MeshBuilder b("rock");
    const int p0 = b.vertex(0, 0, 0, 0, 0), p1 = b.vertex(200, 0, 0, 1, 0), p2 = b.vertex(200, 200, 0, 1, 1),
              p3 = b.vertex(0, 200, 0, 0, 1), apex = b.vertex(100, 100, -220, 0.5f, 0.5f);
    b.triangle(p0, p1, apex, "rock_face", 100, 100, -50);
    b.triangle(p1, p2, apex, "rock_face", 100, 100, -50);
    b.triangle(p2, p3, apex, "rock_face", 100, 100, -50);
    b.triangle(p3, p0, apex, "rock_face", 100, 100, -50);
    b.quad(p0, p1, p2, p3, "rock_face", 100, 100, -50);
    writeElement(ctx, "kvbrock", {b.section(), footprint(200, 200)});
    ctx.writeData("elements\\kvbrock.m", std::string("1,1\nX\n-\n.\n"));
    // One cell of floor, given rather than computed for the reason the wall's is.
    ctx.writeData("elements\\kvbrock.bbm", std::string("1,1\n1\n"));
  }
  // A building of 3 x 2 cells with a floor (its free-area mask is computed from the floor) and
  // walls on three sides; its cell mask is not symmetric, so turned copies show their rotation.
  {
    MeshBuilder floor("floor");
    const int f0 = floor.vertex(0, 0, 0, 0, 0), f1 = floor.vertex(600, 0, 0, 1, 0), f2 = floor.vertex(600, 400, 0, 1, 1),
              f3 = floor.vertex(0, 400, 0, 0, 1);
    floor.quad(f0, f1, f2, f3, "metal_plate", 300, 200, 100);
    MeshBuilder walls("walls");
    walls.box(0, 0, -250, 600, 40, 0, "wall_stone_2");
    walls.box(0, 40, -250, 40, 400, 0, "wall_stone_2");
    walls.box(560, 40, -250, 600, 400, 0, "wall_stone_2");
    writeElement(ctx, "kvhouse", {floor.section(), walls.section(), footprint(600, 400)});
    ctx.writeData("elements\\kvhouse.m", std::string("3,2\nXXX\nx.H\n-\nXXX\nL..\n"));
  }
  // A tunnel of 1 x 3 cells: a roof between 150 and 180 up on two thin side walls.
  {
    MeshBuilder b("tunnel");
    b.box(0, 0, -180, 200, 600, -150, "metal_plate");
    b.box(0, 0, -150, 20, 600, 0, "wall_stone_2");
    b.box(180, 0, -150, 200, 600, 0, "wall_stone_2");
    writeElement(ctx, "kvtunnel", {b.section(), footprint(200, 600)});
    ctx.writeData("elements\\kvtunnel.m", std::string("1,3\nT\nT\nT\n-\nX\nX\nX\n"));
  }
  // A low platform of 2 x 2 cells whose free-area mask comes from its own file.
  {
    MeshBuilder b("platform");
    b.box(0, 0, -40, 400, 400, 0, "metal_plate");
    writeElement(ctx, "kvplat", {b.section(), footprint(400, 400)});
    ctx.writeData("elements\\kvplat.bbm", std::string("2,2\n10\n01\n"));
  }
  // A boulder: a rounded rock within one cell, centred in the footprint box around its own origin
  // (the rock mesh has no vertex on the ground to fit it by, so its footprint comes from the box).
  {
    MeshBuilder box("footprint_box");
    box.box(-100, -100, -10, 100, 100, 0, "metal_plate");
    writeElement(ctx, "kvboulder", {makeRock("boulder", 90, 7, "rock_face"), box.section()});
  }
  // A straight rail piece of 4 x 3 cells: two low rails along its middle row for the tarans, on sleepers
  // that run across the whole piece. Its mask blocks nothing: robots cross the rails (and are run over).
  {
    MeshBuilder b("rails");
    b.box(0, 230, -12, 800, 250, -4, "metal_plate");
    b.box(0, 350, -12, 800, 370, -4, "metal_plate");
    for (int x = 20; x < 800; x += 200) b.box(x, 10, -4, x + 60, 590, 0, "wall_stone_2");
    writeElement(ctx, "kvrails", {b.section(), footprint(800, 600)});
    ctx.writeData("elements\\kvrails.m", std::string("4,3\n....\n....\n....\n-\n....\n....\n....\n"));
  }
  // The catalogue.
  ctx.writeData("obstcls.dat", std::string("wall,kvbwall,0,0\n"
                                           "rock,kvbrock,0,0\n"
                                           "house,kvhouse,0,0\n"
                                           "tunnel,kvtunnel,0,0\n"
                                           "platform,kvplat,0,0\n"
                                           "boulder,kvboulder,0,0\n"
                                           "gateani,kvgateani,0,0,kvgatefr\n"
                                           "tr_tor,kvrails,0,0\n"
                                           "19ani,kv19ani,0,0,kv19fr\n"
                                           "gatxani,kvgatxani,0,0,kvgatxfr\n"
                                           "algatani,kvalgatani,0,0,kvalgatfr\n"));
  ctx.writeData("obstcls.ini", std::string("[KVHOUSE]\nlightMult=1.2\n\n"
                                           "[KVTUNNEL]\nsound=-1\nsoundFrameCnt=0\n\n"
                                           "[KVBOULDER]\nlightMult=0.9\n\n"
                                           "[gateani]\nactive=1\nframe1=0\nframe2=30\n\n"
                                           "[gatxani]\nactive=1\nframe1=0\nframe2=30\n\n"
                                           "[algatani]\nactive=1\nframe1=0\nframe2=30\n\n"
                                           // The fan's rotor stands over the middle of its 2 x 3 housing.
                                           "[19ani]\ndisp_x_0=100\ndisp_y_0=200\ndisp_x_1=200\ndisp_y_1=100\n"
                                           "disp_x_2=100\ndisp_y_2=200\ndisp_x_3=200\ndisp_y_3=100\n"));
}

void writeGroundCatalogue(GenContext& ctx) {
  // Catalogue order is the .dct order of every level: grass, dirt, sand, rock, then the liquids and ice,
  // then the lake bed under them.
  ctx.writeData("bkg\\cat.txt", std::string("grass1.3df\n"
                                            "grass2.3df\n"
                                            "dirt1.3df\n"
                                            "sand1.3df\n"
                                            "rock1.3df\n"
                                            "rock2.3df\n"
                                            "*water1.3df, water2.3df\n"
                                            "*acid.3df\n"
                                            "ice.3df\n"
                                            "bed.3df\n"));
  // Both rock tiles share one height map (the first finds it by its own name).
  ctx.writeData("bkg\\bumps\\bumps.ini", std::string("[bumps]\nrock2.3df=rock1.3df\n"));
}

// The test level: 24 by 20 cells of grass and dirt, a pond of water deepening to level 4, an acid
// pool at level 1, and obstacles of every kind, some turned and one raised.
void writeTestLevel(GenContext& ctx) {
  const int sx = 24, sy = 20;
  std::vector<BfCell> cells(static_cast<size_t>(sx * sy));
  auto at = [&](int x, int y) -> BfCell& { return cells[static_cast<size_t>(y * sx + x)]; };
  for (int y = 0; y < sy; ++y) {
    for (int x = 0; x < sx; ++x) {
      BfCell& c = at(x, y);
      c.tile = static_cast<int16_t>((x * 7 + y * 3) % 5 == 0 ? 2 : ((x + y) & 1));
      c.rotation = static_cast<uint8_t>((x + 2 * y) & 3);
      c.bottomRotation = static_cast<uint8_t>((x * y) & 3);
      c.dispX = static_cast<uint8_t>((x * 3 + y) % 7);
      c.dispY = static_cast<uint8_t>((x + y * 5) % 7);
    }
  }
  // Vertex levels: a pond (level 2, 4 in its middle) and an acid pool (level 1).
  for (int y = 12; y <= 15; ++y)
    for (int x = 4; x <= 7; ++x) at(x, y).level = (x >= 5 && x <= 6 && y >= 13 && y <= 14) ? 4 : 2;
  for (int y = 4; y <= 5; ++y)
    for (int x = 16; x <= 17; ++x) at(x, y).level = 1;
  for (int y = 11; y <= 15; ++y)
    for (int x = 3; x <= 7; ++x) at(x, y).liquid = 6;
  for (int y = 3; y <= 5; ++y)
    for (int x = 15; x <= 17; ++x) at(x, y).liquid = 7;
  for (BfCell& c : cells)
    if (c.level != 0) c.dispX = c.dispY = 7;  // lowered vertices are never displaced
  layLakeBeds(sx, sy, cells, 9);
  std::vector<std::pair<int, int>> flips;
  for (int y = 0; y < sy; ++y)
    for (int x = 0; x < sx; ++x)
      if ((x + y) % 5 == 0) flips.push_back({x, y});
  const std::string base = "maps\\lev_01\\lev_01";
  ctx.writeLoose(base + ".dct", writeDct({"GRASS1", "GRASS2", "DIRT1", "SAND1", "ROCK1", "ROCK2", "WATER1", "ACID", "ICE", "BED"}));
  ctx.writeLoose(base + ".bf", writeBf(sx, sy, cells));
  ctx.writeLoose(base + ".flp", writeFlp(flips));
  ctx.writeLoose(base + ".map", writeMap({{"wall", 2, 2, 0, 0},
                                          {"rock", 10, 2, 0, 0},
                                          {"house", 12, 8, 1, 0},
                                          {"house", 4, 6, 2, 0},
                                          {"tunnel", 20, 10, 0, 0},
                                          {"platform", 8, 16, 0, 0},
                                          {"platform", 16, 15, 3, 1},
                                          {"rock", 21, 3, 3, 0},
                                          {"gateani", 9, 4, 0, 0}}));
}

void writeBattlefieldData(GenContext& ctx) {
  writeGroundCatalogue(ctx);
  writeGates(ctx);
  writeFan(ctx);
  writeObstacles(ctx);
  writeTestLevel(ctx);
}
}  // namespace

GEN_STEP(battlefield, 45, writeBattlefieldData);
