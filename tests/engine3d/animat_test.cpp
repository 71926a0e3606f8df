// Animated models: loading, rest pose, bounds and welds, the refused files, shading tables.
#include "tests/engine3d/animat_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <vector>
#include <new>

#include "core/memory.h"
#include "game/startup.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_object.h"
#include "engine3d/render_counters.h"
#include "engine3d/scene.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
float distance3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

TEST_F(AnimatTest, ThreePartModelLoadsWithRestPoseBoundsAndWelds) {
  Animat* a = load(threePartModel(), 2.0f);
  ASSERT_NE(a, nullptr) << log();
  ASSERT_TRUE(a->LoadAnimation(1, "tri1.vue", 0));
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_EQ(a->partCount, 3);
  EXPECT_STREQ(a->partNames[2], "c");
  EXPECT_EQ(a->frameCount[0], 3);
  EXPECT_EQ(a->frameCount[1], 2);
  EXPECT_EQ(a->mesh->vertexCount, 72);
  EXPECT_EQ(a->vertexStarts[3], 72);
  EXPECT_EQ(a->faceStarts[3], 36);
  // Rest pose (frame 0) = the file pose times the load scale = frame 0's transform of every vertex.
  for (int i = 0; i < a->mesh->vertexCount; ++i) {
    Point3D p = a->PlacedVertex(i, 0, 0);
    EXPECT_FLOAT_EQ(a->restPositions[i].x, p.x) << i;
    EXPECT_FLOAT_EQ(a->restPositions[i].y, p.y) << i;
    EXPECT_FLOAT_EQ(a->restPositions[i].z, p.z) << i;
  }
  // Each box has 24 vertices on 8 corners: 16 welded per part; parts touching at x = 100 stay apart.
  EXPECT_EQ(a->weldedCount, 48);
  for (int i = 0; i < a->mesh->vertexCount; ++i) {
    if (a->commonOf[i] >= 0) {
      EXPECT_EQ(a->PartOfVertex(a->commonOf[i]), a->PartOfVertex(i)) << i;
    }
  }
  // Radius: half the diagonal of the scaled box 200 x 100 x 300.
  EXPECT_NEAR(a->radius, std::sqrt(200.0f * 200 + 100 * 100 + 300 * 300), 0.01f);
  EXPECT_EQ(a->topPart, 2);
  // Frame 0 in the engine frame (x, -y, -z): x 0..400, y -200..0, z -600..0.
  const std::optional<AnimatFrameBounds> b0 = a->Bounds(0, 0);
  ASSERT_TRUE(b0.has_value());
  EXPECT_FLOAT_EQ(b0->minX, 0.0f);
  EXPECT_FLOAT_EQ(b0->maxX, 400.0f);
  EXPECT_FLOAT_EQ(b0->lowZ, 0.0f);
  EXPECT_FLOAT_EQ(b0->cx, 200.0f);
  EXPECT_FLOAT_EQ(b0->cy, -100.0f);
  EXPECT_FLOAT_EQ(b0->cz, -300.0f);
  EXPECT_NEAR(b0->radius, distance3(200, 100, 300), 0.01f);
  // Frame 1: c moved to x 300..350; frame 2: b turned onto x 0..100.
  EXPECT_FLOAT_EQ(a->Bounds(0, 1)->maxX, 700.0f);
  EXPECT_NEAR(a->Bounds(0, 2)->maxX, 200.0f, 0.01f);
  // Slot 1 names its parts in another order; frame 1 lifts everything by 50 (file z).
  EXPECT_FLOAT_EQ(a->Bounds(1, 1)->lowZ, 100.0f);
  EXPECT_FLOAT_EQ(a->PartTopZ(0, 1, 1), 300.0f);  // a lifted to z 50..150, scaled
  // Heights the logic reads come from the model alone.
  EXPECT_FLOAT_EQ(a->PartTopZ(2, 0, 0), 600.0f);
  EXPECT_FLOAT_EQ(a->TopHeightAt(-10.0f, 0, 0), -610.0f);
  // Frames reduce into the slot's range; -1 is the last frame.
  EXPECT_EQ(a->Bounds(0, -1), a->Bounds(0, 2));
  EXPECT_EQ(a->Bounds(0, 3), a->Bounds(0, 0));
  EXPECT_FALSE(a->Bounds(2, 0).has_value());  // an unloaded slot has no frames
  // The slot's block: the spheres of its frames, then the per-frame arrays, the record's pointers to the
  // largest x, the smallest x and the lowest z reaching into it.
  const int n = a->frameCount[0];
  ASSERT_EQ(n, 3);
  const float* arrays = reinterpret_cast<const float*>(a->frameBounds[0] + n);
  EXPECT_EQ(a->frameMaxX[0], arrays);
  EXPECT_EQ(a->frameMinX[0], arrays + n);
  EXPECT_EQ(a->frameLowZ[0], arrays + 2 * n);
  EXPECT_FLOAT_EQ(a->frameMaxX[0][1], 700.0f);
  EXPECT_FLOAT_EQ(a->frameMinX[0][0], 0.0f);
  EXPECT_FLOAT_EQ(a->frameLowZ[1][1], 100.0f);
  EXPECT_FLOAT_EQ(a->frameBounds[0][0].cx, 200.0f);
}

// The model's normals come from the mesh code's routine: every face normal of unit length, every vertex
// normal too, and each vertex's dominant direction set from its normal (boxes: one of the six axes).
TEST_F(AnimatTest, TheModelsNormalsAndDirectionsAreTheMeshCodes) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  const MeshObject& m = *a->mesh;
  int seen[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < m.vertexCount; ++i) {
    const Vector3D& n = m.normals[i];
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << i;
    const float big = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
    const int expected = n.x == big ? 0 : -n.x == big ? 1 : n.y == big ? 2 : -n.y == big ? 3 : n.z == big ? 4 : 5;
    EXPECT_EQ(m.vertices[i].dir, expected) << i;
    ++seen[m.vertices[i].dir < 6 ? m.vertices[i].dir : 0];
    EXPECT_EQ(a->vertexNormals[i].x, n.x) << i;
  }
  // A box's corners lean to every side.
  for (int d = 0; d < 6; ++d) EXPECT_GT(seen[d], 0) << d;
  for (int j = 0; j < m.faceCount; ++j) {
    const Face& f = m.faces[j];
    EXPECT_NEAR(f.nx * f.nx + f.ny * f.ny + f.nz * f.nz, 1.0f, 1e-5f) << j;
  }
}

// A model's shadow mask covers the model as the frame places it: a part built off the model's origin (b,
// pivot at x 100) casts its shadow under itself, not once more its offset further on.
TEST_F(AnimatTest, AnAnimatedShadowLiesUnderEveryPartWhereTheFramePlacesIt) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  // Mask columns: u = (0.5 - 0.01 x) 32 + 100, so x 0..200 covers u 52..116; rows: y 0..100 covers 116..148.
  std::vector<uint8_t> mask(65536);
  animatShadowMask(a, 0, 0, 0.01f, 100.0f, 100.0f, mask.data());
  int outside = 0, underB = 0, underA = 0;
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      if (!mask[static_cast<size_t>(v) * 256 + static_cast<size_t>(u)]) continue;
      if (u < 51 || u > 117 || v < 115 || v > 149) ++outside;
      if (u >= 54 && u <= 82) ++underB;  // x 110..190
      if (u >= 86 && u <= 114) ++underA;  // x 10..90
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(underB, 500);
  EXPECT_GT(underA, 500);
}

// The shadow picture's blur runs in place, row by row: a texel takes the mean with its left and upper
// neighbours as already blurred, so one set mask texel leaves a fading trail down and right (a picture
// blurred from the sharp one would stop at the next texel). Row 0 and column 0 keep their values.
TEST(AnimatShadowTexels, TheBlurRunsInPlaceFromRowAndColumnOne) {
  std::vector<uint8_t> mask(65536, 0);
  mask[2 * 256 + 2] = 255;
  mask[4 * 256 + 0] = 255;   // column 0
  mask[0 * 256 + 20] = 255;  // row 0
  mask[40 * 256 + 40] = 255; // outside the picture's corner of the mask
  std::vector<uint8_t> texels(32 * 32, 0xAA);
  animatShadowTexels(mask.data(), texels.data());
  // Rows 0..6, columns 0..6 of the inverted picture.
  const uint8_t expected[7][7] = {{0, 0, 0, 0, 0, 0, 0},      {0, 0, 0, 0, 0, 0, 0},
                                  {0, 0, 32, 8, 2, 1, 1},     {0, 0, 8, 12, 6, 3, 2},
                                  {127, 32, 10, 8, 7, 4, 3},  {0, 40, 21, 10, 7, 5, 3},
                                  {0, 10, 18, 13, 8, 5, 4}};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(texels[y * 32 + x], expected[y][x]) << x << "," << y;
  EXPECT_EQ(texels[20], 127);           // row 0 stays sharp
  EXPECT_EQ(texels[1 * 32 + 20], 32);   // the texel below it: (255 x 3 + 128) / 4, inverted
  EXPECT_EQ(texels[1 * 32 + 21], 40);   // its neighbour takes the blurred 223 from the left: 861 / 4
  EXPECT_EQ(texels[31 * 32 + 0], 0);    // column 0 below the set texel stays clear
  EXPECT_GT(texels[31 * 32 + 31], 0);   // the trail reaches the far corner
}

TEST_F(AnimatTest, RestFrameBeyondTheLastIsClampedAndUnknownNamesAreSkipped) {
  AnimatModelDesc d = walkerModel();
  writeModel(d);
  ASSERT_TRUE(loadMaterials("robots\\kvwalker.txt", 0));
  Animat* a = newAnimatInBlock(1.0f);
  ASSERT_TRUE(a->LoadMesh("robots\\kvwalker.msh"));
  ASSERT_TRUE(a->LoadAnimation(0, "robots\\kvwalker.vue", 80));
  EXPECT_EQ(a->restFrame, 15);
  // Slot 1 carries a record for "antenna", which no part has: the other parts still load.
  ASSERT_TRUE(a->LoadAnimation(1, "robots\\kvwalker1.vue", 0));
  EXPECT_STREQ(a->partNames[0], "legs");
  const AnimatPartFrame& legs = a->PartFrame(1, 3, 0);
  EXPECT_FLOAT_EQ(legs.t[2], 70.0f);
  EXPECT_NEAR(a->PartFrame(1, 2, 1).m[1], 1.0f, 1e-6f);  // torso turned a quarter in frame 2
  EXPECT_EQ(gFatalCount, 0) << log();
}

// One part of n vertices on a helix and m faces (m >= n - 2), every vertex used.
MeshSectionDesc helixPart(const std::string& name, int n, int m) {
  MeshSectionDesc s;
  s.name = name;
  for (int i = 0; i < n; ++i)
    s.vertices.push_back(MeshVertexDesc{100 * std::cos(i * 0.7f), 100 * std::sin(i * 0.7f), 2.0f * i, 0, 0});
  for (int j = 0; j < m; ++j) {
    int a = j % n;
    s.faces.push_back(MeshFaceDesc{a, (a + 1) % n, (a + 2) % n, "plate"});
  }
  return s;
}

TEST_F(AnimatTest, LimitsOfPartsVerticesAndFaces) {
  struct Case {
    const char* what;
    int parts, vertices, faces;
    const char* fatal;  // nullptr: loads
    // After a fatal vertex or face total: the largest counts, raised to the whole file's before the end.
    int maxParts, maxVertices, maxFaces;
  };
  const Case cases[] = {
      {"64 parts", 64, 3, 1, nullptr, 0, 0, 0},
      {"65 parts", 65, 3, 1, "MAX_OBJECT_PARTS - za malo\n", 0, 0, 0},
      // The vertex total passes 512 at part 57; the part count still ends it.
      {"65 parts of 9 vertices", 65, 9, 7, "MAX_OBJECT_PARTS - za malo\n", 0, 0, 0},
      {"512 vertices and 512 faces", 1, 512, 512, nullptr, 0, 0, 0},
      {"513 vertices", 1, 513, 511, "MAX_OBJECT_VERTICES - za malo", 1, 513, 511},
      {"513 faces", 1, 512, 513, "MAX_OBJECT_FACES - za malo", 1, 512, 513},
      {"3 parts of 300 vertices", 3, 300, 298, "MAX_OBJECT_VERTICES - za malo", 3, 900, 894},
      {"3 parts of 200 faces", 3, 100, 200, "MAX_OBJECT_FACES - za malo", 3, 300, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAnimatsForTests();
    gFatalCount = 0;
    rearm();
    AnimatModelDesc d;
    d.base = "lim";
    d.materials = {{"plate", "kvplate"}};
    MsaDesc anim;
    std::vector<MsaRecord> frame;
    for (int p = 0; p < c.parts; ++p) {
      std::string name = "p" + std::to_string(p);
      addAnimatPart(d.mesh, helixPart(name, c.vertices, c.faces), 0, 0, 0);
      anim.names.push_back(name);
      frame.push_back(pose(p, 0, 0, 0));
    }
    anim.frames.push_back(frame);
    d.animations.push_back(anim);
    d.mesh.materials = d.materials;
    Animat* a = load(d, 1.0f);
    if (c.fatal) {
      EXPECT_EQ(a, nullptr);
      EXPECT_EQ(gFatalCount, 1);
      EXPECT_TRUE(logHas(c.fatal)) << log();
      if (c.maxParts) {
        EXPECT_EQ(maxAnimatParts, c.maxParts);
        EXPECT_EQ(maxAnimatVertices, c.maxVertices);
        EXPECT_EQ(maxAnimatFaces, c.maxFaces);
      }
    } else {
      ASSERT_NE(a, nullptr) << log();
      EXPECT_EQ(gFatalCount, 0) << log();
      EXPECT_EQ(a->partCount, c.parts);
      EXPECT_EQ(maxAnimatParts, c.parts);
    }
  }
}

// A vertex that no face uses has no normal direction: the load ends as calcFaceNormals ends it, for one
// such vertex in a part as for a model whose only part has vertices and not a single face.
TEST_F(AnimatTest, AVertexOfNoFaceIsFatalAsInCalcFaceNormals) {
  struct Case {
    const char* what;
    bool noFaces;
  };
  const Case cases[] = {{"one vertex of no face", false}, {"a part without faces", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAnimatsForTests();
    gFatalCount = 0;
    rearm();
    AnimatModelDesc d = threePartModel();
    MeshSectionDesc part = boxPart("a", 0, 0, 0, 100, 100, 100);
    if (c.noFaces)
      part.faces.clear();
    else
      part.vertices.push_back({50, 50, 50, 0, 0});
    d.mesh = MeshFileDesc{};
    addAnimatPart(d.mesh, part, 0, 0, 0);
    if (!c.noFaces) {
      addAnimatPart(d.mesh, boxPart("b", 100, 0, 0, 200, 100, 100), 100, 0, 0);
      addAnimatPart(d.mesh, boxPart("c", 0, 0, 200, 50, 50, 300), 0, 0, 200);
    }
    d.mesh.materials = d.materials;
    Animat* a = load(d, 1.0f);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(gFatalCount, 1);
    const std::string text = log();
    EXPECT_NE(text.find("calcFaceNormals\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bad animated model"), std::string::npos) << text;
  }
}

TEST_F(AnimatTest, PartNameLongerThanItsSlotIsRefused) {
  AnimatModelDesc d = threePartModel();
  d.mesh.sections[0].name = "a_name_of_sixteen";
  Animat* a = load(d, 1.0f);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("part name longer than 15 characters")) << log();
}

// .msa bytes by hand: header, frame count, name count, names, records.
std::vector<uint8_t> msaBytes(int frames, int names, const std::vector<std::string>& nameList, int recordIndex,
                              int records) {
  std::vector<uint8_t> out;
  auto put32 = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  put32(0);
  put32(frames);
  put32(names);
  for (const std::string& n : nameList) {
    out.push_back(static_cast<uint8_t>(n.size()));
    out.insert(out.end(), n.begin(), n.end());
  }
  for (int r = 0; r < records; ++r) {
    out.push_back(static_cast<uint8_t>(recordIndex & 0xFF));
    out.push_back(static_cast<uint8_t>((recordIndex >> 8) & 0xFF));
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float f : identity) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      put32(static_cast<int32_t>(bits));
    }
  }
  return out;
}

TEST_F(AnimatTest, MalformedAnimationsAreRefusedAtLoad) {
  const std::string longName(64, 'x');
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"no frames", msaBytes(0, 1, {"a"}, 0, 0), "animation with 0 frames"},
      {"negative frames", msaBytes(-3, 1, {"a"}, 0, 0), "animation with -3 frames"},
      {"513 names", msaBytes(1, 513, {}, 0, 0), "part-name count 513"},
      {"name longer than 63", msaBytes(1, 1, {longName}, 0, 1), "longer than 63"},
      {"name index beyond the names", msaBytes(1, 1, {"a"}, 1, 1), "names part 1 of 1"},
      {"negative name index", msaBytes(1, 1, {"a"}, -1, 1), "names part -1 of 1"},
      {"records cut short", msaBytes(2, 1, {"a"}, 0, 1), "2 frames of 1 records"},
      {"header cut short", {1, 2, 3}, "shorter than its header"},
  };
  AnimatModelDesc d = threePartModel();
  writeModel(d);
  ASSERT_TRUE(loadMaterials("tri.txt", 0));
  // The whole program's exit path, which releases the models.
  installQuitHooks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAnimatsForTests();
    gFatalCount = 0;
    rearm();
    write("bad.msa", c.bytes);
    Animat* a = newAnimatInBlock(1.0f);
    ASSERT_TRUE(a->LoadMesh("tri.msh"));
    EXPECT_FALSE(a->LoadAnimation(0, "bad.vue", 0));
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(c.reason)) << log();
    // The exit path destroyed the model (in the game it would end the program).
    EXPECT_EQ(gAnimatRegistry[0], nullptr);
  }
  setQuitHooks(QuitHooks{});
}

// The records are read and whatever follows them is left alone; a file that stops inside its records is
// still refused.
TEST_F(AnimatTest, BytesAfterTheRecordsAreIgnored) {
  AnimatModelDesc d = threePartModel();
  writeModel(d);
  ASSERT_TRUE(loadMaterials("tri.txt", 0));
  installQuitHooks();
  const struct {
    const char* what;
    int extra;  // bytes added after the two records (negative: taken off their end)
    bool loads;
  } cases[] = {{"exact", 0, true},     {"one byte more", 1, true},   {"a whole record more", 50, true},
               {"a header's worth", 12, true}, {"one byte short", -1, false}, {"a record short", -50, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetAnimatsForTests();
    gFatalCount = 0;
    rearm();
    std::vector<uint8_t> bytes = msaBytes(2, 1, {"b"}, 0, 2);
    // Distinct frame 1: part b moved by (7, 8, 9) in file units.
    const size_t frame1 = bytes.size() - 50;
    const float t1[3] = {7, 8, 9};
    std::memcpy(&bytes[frame1 + 38], t1, sizeof(t1));
    if (c.extra >= 0) {
      for (int i = 0; i < c.extra; ++i) bytes.push_back(static_cast<uint8_t>(0xA5 + i));
    } else {
      bytes.erase(bytes.end() + c.extra, bytes.end());
    }
    write("tail.msa", bytes);
    Animat* a = newAnimatInBlock(2.0f);
    ASSERT_TRUE(a->LoadMesh("tri.msh"));
    const bool loaded = a->LoadAnimation(0, "tail.vue", 0);
    EXPECT_EQ(loaded, c.loads) << log();
    if (loaded != c.loads) continue;  // the model may be gone already
    if (c.loads) {
      EXPECT_EQ(gFatalCount, 0) << log();
      EXPECT_EQ(a->frameCount[0], 2);
      const AnimatPartFrame& f1 = a->PartFrame(0, 1, 1);
      EXPECT_FLOAT_EQ(f1.m[0], 1.0f);
      EXPECT_FLOAT_EQ(f1.t[0], 14.0f);
      EXPECT_FLOAT_EQ(f1.t[1], 16.0f);
      EXPECT_FLOAT_EQ(f1.t[2], 18.0f);
      EXPECT_FLOAT_EQ(a->PartFrame(0, 1, 0).t[0], 0.0f);
      destroyAnimat(a);
    } else {
      EXPECT_EQ(gFatalCount, 1);
      EXPECT_TRUE(logHas("2 frames of 1 records need 100 bytes")) << log();
      EXPECT_EQ(gAnimatRegistry[0], nullptr);
    }
  }
  setQuitHooks(QuitHooks{});
}

// Files that are not there end the load as the file layer ends a read of an unopened file.
TEST_F(AnimatTest, AMissingMeshOrAnimationEndsThroughTheFileLayer) {
  struct Case {
    const char* what;
    const char* base;
    bool writeMesh, writeAnimation;
  };
  const Case cases[] = {{"no mesh", "gone1", false, true}, {"no animation", "gone2", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAnimatsForTests();
    gFatalCount = 0;
    rearm();
    AnimatModelDesc d = cubeModel();
    write("cube.txt", writeMaterialList(d.materials));
    ASSERT_TRUE(loadMaterials("cube.txt", 0));
    const std::string base = c.base;
    if (c.writeMesh) write(base + ".msh", writeTextMesh(d.mesh));
    if (c.writeAnimation) write(base + ".msa", writeMsa(d.animations[0]));
    EXPECT_EQ(createAnimat((base + ".msh").c_str(), (base + ".vue").c_str(), 1.0f), nullptr);
    EXPECT_EQ(gFatalCount, 1);
    const std::string text = log();
    EXPECT_NE(text.find("VFS open failed\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unable to open"), std::string::npos) << text;
  }
}

// An animation file above 64 MB is not read: both loaders end with the bad animation file's message,
// naming the file, not with the message of a file that is not there.
TEST_F(AnimatTest, AnAnimationFileAbove64MegabytesIsRefused) {
  AnimatModelDesc d = threePartModel();
  writeModel(d);
  ASSERT_TRUE(loadMaterials("tri.txt", 0));
  write("big.msa", "");
  std::filesystem::resize_file(dir().path() + "/big.msa", static_cast<uintmax_t>(MSA_MAX_FILE_SIZE) + 1);
  installQuitHooks();
  Animat* a = newAnimatInBlock(1.0f);
  ASSERT_TRUE(a->LoadMesh("tri.msh"));
  EXPECT_FALSE(a->LoadAnimation(0, "big.vue", 0));
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Bad animation file big.msa: larger than 64 MB\n")) << log();
  EXPECT_FALSE(logHas("VFS open failed")) << log();
  setQuitHooks(QuitHooks{});
  // The scene loader likewise.
  gFatalCount = 0;
  rearm();
  write("s.msh", "Mesh: a\nVertices: 0\nFaces: 0\n");
  void* sb = allocMemory(sizeof(Scene), "test", __LINE__);
  Scene* scene = new (sb) Scene("s.msh");
  ASSERT_TRUE(scene->loaded) << log();
  EXPECT_FALSE(scene->SetAnimation(0, "big.msa"));
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Bad animation file big.msa: larger than 64 MB\n")) << log();
  EXPECT_FALSE(logHas("Unable to open: big.msa")) << log();
  scene->~Scene();
  freeMemory(sb);
}

// A mesh file without a single part loads as an empty model, which hands no triangle over.
TEST_F(AnimatTest, AMeshWithoutPartsLoadsEmptyAndDrawsNothing) {
  AnimatModelDesc d = cubeModel();
  d.mesh = MeshFileDesc{};
  Animat* a = load(d, 1.0f);
  ASSERT_NE(a, nullptr) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_EQ(a->partCount, 0);
  EXPECT_EQ(a->mesh->vertexCount, 0);
  EXPECT_EQ(a->mesh->faceCount, 0);
  EXPECT_EQ(a->frameCount[0], 2);
  const int32_t before = gTrianglesPerFrame;
  a->Draw(0, 0, 0, 0, 0, 1, nullptr, 1024);
  a->DrawScaled(0, 0, 0, 0, 0, 1, nullptr, 1, 1, 1, -1);
  EXPECT_EQ(gTrianglesPerFrame, before);
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(AnimatTest, AModelWithoutFramesDrawsNothing) {
  AnimatModelDesc d = threePartModel();
  writeModel(d);
  ASSERT_TRUE(loadMaterials("tri.txt", 0));
  Animat* a = newAnimatInBlock(gLoadScale);
  ASSERT_TRUE(a->LoadMesh("tri.msh"));
  // No animation slot is loaded: there is no frame count to reduce by, and nothing is drawn.
  EXPECT_EQ(a->Draw(0, 0, 0, 0, 0, 5, nullptr, 1024), 0);
  EXPECT_EQ(a->DrawScaled(0, 0, 0, 0, 0, 5, nullptr, 1, 1, 1, -1), 0);
  EXPECT_EQ(a->SetPlacement(0, 0, 0, 0, 0, 5), 0);
  int f = -1;
  EXPECT_FALSE(a->FrameOf(0, 7, &f));
  EXPECT_FALSE(a->Bounds(0, 0).has_value());
  EXPECT_EQ(gFatalCount, 0);
}

TEST_F(AnimatTest, MatrixInversionThresholds) {
  float inv[9];
  const float small[9] = {0.0005f, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_TRUE(invertMatrix3x3(inv, small));
  EXPECT_NEAR(inv[0], 2000.0f, 0.01f);
  const float turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  ASSERT_TRUE(invertMatrix3x3(inv, turned));
  const float transposed[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(inv[i], transposed[i]) << i;
  EXPECT_EQ(gFatalCount, 0);
  const float zeroColumn[9] = {0, 1, 0, 0, 0, 1, 0, 1, 1};
  EXPECT_FALSE(invertMatrix3x3(inv, zeroColumn));
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Cannot invert matrix"));
}

TEST_F(AnimatTest, TwoSidedFacesShareAZeroNormal) {
  AnimatModelDesc d = threePartModel();
  d.materials = {{"plate_2", "kvplate"}};
  for (auto& s : d.mesh.sections)
    for (auto& f : s.faces) f.material = "plate_2";
  d.mesh.materials = d.materials;
  Animat* a = load(d, 1.0f);
  ASSERT_NE(a, nullptr) << log();
  EXPECT_TRUE(logHas("2-sided face no: 36"));
  // One zero unique normal per part.
  EXPECT_EQ(a->uniqueNormalCount, 3);
  for (int p = 0; p < 3; ++p) {
    const Vector3D& n = a->uniqueNormals[p];
    EXPECT_EQ(n.x * n.x + n.y * n.y + n.z * n.z, 0.0f);
  }
}

TEST_F(AnimatTest, UniqueNormalsAreSharedWithinAPart) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  // Six sides per box, two faces per side: six distinct normals per part.
  EXPECT_EQ(a->normalEnds[0], 6);
  EXPECT_EQ(a->normalEnds[1], 12);
  EXPECT_EQ(a->normalEnds[2], 18);
  for (int j = 0; j < a->mesh->faceCount; ++j) {
    const int part = j / 12;
    EXPECT_GE(a->faceRecords[j].normal, part * 6);
    EXPECT_LT(a->faceRecords[j].normal, part * 6 + 6);
  }
}

TEST_F(AnimatTest, ShadeProductAndRamp) {
  auto product = [](int a, int b) { return gShadeProduct[(a & 31) * 32 + (b & 31)]; };
  EXPECT_EQ(product(-15, -15), 15);
  EXPECT_EQ(product(15, -1), -1);
  EXPECT_EQ(product(-16, 1), -1);
  EXPECT_EQ(product(7, 3), 1);
  EXPECT_EQ(gLightRamp[0], 0);
  EXPECT_EQ(gLightRamp[6], 102);
  EXPECT_EQ(gLightRamp[14], 238);
  EXPECT_EQ(gLightRamp[15], 255);
  EXPECT_EQ(gLightRamp[44], 255);
}

Vertex normalVertex(int qx, int qy, int qz) {
  Vertex v{};
  v.cr = static_cast<uint8_t>(qx & 31);
  v.cg = static_cast<uint8_t>(qy & 31);
  v.cb = static_cast<uint8_t>(qz & 0xFF);
  return v;
}

TEST_F(AnimatTest, VertexShading) {
  // Null light data: full white from all six directions.
  setupAnimatLight(nullptr, 0);
  for (Vertex v : {normalVertex(15, 0, 0), normalVertex(0, -15, 0), normalVertex(0, 0, 15)}) {
    shadeAnimatVertex(&v);
    EXPECT_EQ(v.r, 255.0f);
    EXPECT_EQ(v.g, 255.0f);
    EXPECT_EQ(v.b, 255.0f);
  }
  // All zeros, no ambient: black.
  uint8_t light[18] = {};
  setupAnimatLight(light, 0);
  Vertex v = normalVertex(15, 0, 0);
  shadeAnimatVertex(&v);
  EXPECT_EQ(v.r + v.g + v.b, 0.0f);
  // Only the top four bits count: 0x0F is nothing, 0xF0 and 0xFF are full (along z, which the
  // heading leaves alone).
  for (uint8_t byte : {uint8_t{0x0F}, uint8_t{0xF0}, uint8_t{0xFF}}) {
    uint8_t l[18] = {};
    l[4 * 3 + 0] = byte;  // group 4 (+z), red
    setupAnimatLight(l, 0);
    Vertex w = normalVertex(0, 0, 15);
    shadeAnimatVertex(&w);
    EXPECT_EQ(w.r, byte == 0x0F ? 0.0f : 255.0f) << int(byte);
  }
  // Group 5 lights -z normals; a mid value gives its ramp entry, the ambient saturates at 255.
  uint8_t l5[18] = {};
  l5[5 * 3 + 1] = 6 << 4;  // group 5 green = 6
  setupAnimatLight(l5, 0);
  Vertex w = normalVertex(0, 0, -15);
  shadeAnimatVertex(&w);
  EXPECT_EQ(w.g, 102.0f);
  gAnimatAmbient[1] = 200;
  shadeAnimatVertex(&w);
  EXPECT_EQ(w.g, 255.0f);
  // A zero normal gets only the ambient.
  Vertex z = normalVertex(0, 0, 0);
  shadeAnimatVertex(&z);
  EXPECT_EQ(z.r, 0.0f);
  EXPECT_EQ(z.g, 200.0f);
}

// Building the shading tables leaves the light of the last set-up alone: each draw sets its own.
TEST_F(AnimatTest, BuildingTheShadingTablesKeepsTheLightSetUp) {
  uint8_t dark[18] = {};
  setupAnimatLight(dark, 0);
  initShadingTables();
  Vertex v = normalVertex(15, 0, 0);
  shadeAnimatVertex(&v);
  EXPECT_EQ(v.r + v.g + v.b, 0.0f);
  setupAnimatLight(nullptr, 0);
  shadeAnimatVertex(&v);
  EXPECT_EQ(v.r, 255.0f);
}

TEST_F(AnimatTest, HeadingTurnsTheNormalAcrossGroups) {
  // Group 0 (+x) red only; a normal along x lights at heading 0 and not after a half turn.
  uint8_t l[18] = {};
  l[0] = 0xF0;
  setupAnimatLight(l, 0);
  Vertex v = normalVertex(15, 0, 0);
  shadeAnimatVertex(&v);
  EXPECT_EQ(v.r, 255.0f);
  setupAnimatLight(l, 128);
  shadeAnimatVertex(&v);
  EXPECT_EQ(v.r, 0.0f);
}

// The light data the models' draws build from the dynamic lights (robots, bases, tarans, animated
// obstacles) lights the side of a model that faces the light: z grows downwards, so a light above feeds
// the group of the -z side (5) and lights the upper faces, a light below lights the lower faces.
TEST_F(AnimatTest, ALightAboveAModelLightsItsUpperFaces) {
  DynamicLight* const savedFirst = gActiveLights[0];
  const int32_t savedCount = gActiveLightCount;
  DynamicLight light{};
  light.range2 = 1e8f, light.inner2 = 1e8f;
  light.r = light.g = light.b = 255.0f;
  gActiveLights[0] = &light;
  gActiveLightCount = 1;
  const float at[3] = {1000.0f, 2000.0f, -300.0f};
  struct Case {
    float dz;
    int litGroup;
    float up, down;  // red of an upper and a lower face
  } cases[] = {{-500.0f, 5, 255.0f, 0.0f}, {500.0f, 4, 0.0f, 255.0f}};
  for (const Case& c : cases) {
    light.x = at[0], light.y = at[1], light.z = at[2] + c.dz;
    float sums[18] = {};
    addActiveLightsToAnimat(at, 1.0f, sums);
    uint8_t bytes[18];
    packAnimatLight(sums, bytes);
    for (int g = 0; g < 6; ++g) EXPECT_EQ(bytes[g * 3] > 0, g == c.litGroup) << c.dz << " group " << g;
    setupAnimatLight(bytes, 0);
    Vertex up = normalVertex(0, 0, -15), down = normalVertex(0, 0, 15);
    shadeAnimatVertex(&up);
    shadeAnimatVertex(&down);
    EXPECT_EQ(up.r, c.up) << c.dz;
    EXPECT_EQ(down.r, c.down) << c.dz;
  }
  gActiveLights[0] = savedFirst;
  gActiveLightCount = savedCount;
}

TEST_F(AnimatTest, RemoveAllDestroysFromTheLast) {
  Animat* a = load(threePartModel(), 1.0f);
  Animat* b = createAnimat("tri.msh", "tri.vue", 1.0f);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(gAnimatCount, 2);
  EXPECT_EQ(gAnimatRegistry[1], b);
  removeAllAnimats();
  EXPECT_EQ(gAnimatRegistry[0], nullptr);
  EXPECT_EQ(gAnimatRegistry[1], nullptr);
  EXPECT_EQ(gAnimatCount, 2);  // the entries ever used
  EXPECT_TRUE(logHas("Removing animated objects\nok\n"));
}

namespace {
// A mesh that notes its model's tag when the model destroys it.
std::vector<int> gDestroyedTags;
struct TaggedMesh : MeshObject {
  int tag = 0;
  ~TaggedMesh() override { gDestroyedTags.push_back(tag); }
};
void tagModel(Animat* a, int tag) {
  a->mesh->~MeshObject();
  freeMemory(a->mesh);
  auto* m = new (allocMemory(sizeof(TaggedMesh), __FILE__, __LINE__)) TaggedMesh();
  m->tag = tag;
  a->mesh = m;
}
}  // namespace

// The models go newest first, whatever entries they stand in: a model made into the entry of one
// destroyed before goes before the older models of the later entries.
TEST_F(AnimatTest, RemoveAllDestroysTheNewestFirst) {
  Animat* a = load(threePartModel(), 1.0f);
  Animat* b = createAnimat("tri.msh", "tri.vue", 1.0f);
  Animat* c = createAnimat("tri.msh", "tri.vue", 1.0f);
  ASSERT_TRUE(a && b && c) << log();
  destroyAnimat(b);
  Animat* d = createAnimat("tri.msh", "tri.vue", 1.0f);
  Animat* e = createAnimat("tri.msh", "tri.vue", 1.0f);
  ASSERT_TRUE(d && e) << log();
  ASSERT_EQ(d->registryIndex, 1);
  ASSERT_EQ(e->registryIndex, 3);
  tagModel(a, 1);
  tagModel(c, 3);
  tagModel(d, 4);
  tagModel(e, 5);
  gDestroyedTags.clear();
  removeAllAnimats();
  EXPECT_EQ(gDestroyedTags, (std::vector<int>{5, 4, 3, 1}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gAnimatRegistry[i], nullptr) << i;
  EXPECT_TRUE(logHas("Removing animated objects\nok\n"));
}

// A destroyed model's entry is taken by the next model, so a loader that runs again does not fill the
// table; a holder of the destroyed model still tells it from the new one in the same entry.
TEST_F(AnimatTest, ReleasedEntriesAreTakenAgainAndTheFullTableStaysFatal) {
  Animat* a = load(threePartModel(), 1.0f);
  Animat* b = createAnimat("tri.msh", "tri.vue", 1.0f);
  Animat* c = createAnimat("tri.msh", "tri.vue", 1.0f);
  ASSERT_TRUE(a && b && c) << log();
  AnimatRef heldB;
  heldB.Hold(b);
  EXPECT_TRUE(heldB.Alive());
  destroyAnimat(b);
  EXPECT_FALSE(heldB.Alive());
  Animat* d = createAnimat("tri.msh", "tri.vue", 1.0f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->registryIndex, 1);
  EXPECT_EQ(gAnimatRegistry[1], d);
  EXPECT_EQ(gAnimatCount, 3);
  // Even when the new model stands where the old one stood, the old holder's reference is dead and its
  // release leaves the new model alone.
  heldB.model = d;
  EXPECT_FALSE(heldB.Alive());
  heldB.Release();
  EXPECT_EQ(gAnimatRegistry[1], d);

  // 512 models alive at once fill the table: the next one is fatal, with nothing registered for it.
  std::vector<Animat*> more;
  while (gAnimatCount < MAX_ANIMATED_OBJECTS || more.size() < static_cast<size_t>(MAX_ANIMATED_OBJECTS - 3)) {
    Animat* m = createAnimat("tri.msh", "tri.vue", 1.0f);
    ASSERT_NE(m, nullptr) << more.size() << "\n" << log();
    more.push_back(m);
  }
  EXPECT_EQ(gFatalCount, 0);
  // The record's block is taken and the record placed before its constructor finds the table full.
  const int32_t heldBefore = memoryCurrent();
  setMemoryCountersForTests(heldBefore, heldBefore);
  EXPECT_EQ(createAnimat("tri.msh", "tri.vue", 1.0f), nullptr);
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_GE(memoryPeak(), heldBefore + static_cast<int32_t>(sizeof(Animat)));
  EXPECT_EQ(memoryCurrent(), heldBefore);
  EXPECT_TRUE(logHas("MAX_ANIMATED_OBJECTS - za malo\n")) << log();
  // One released: the next model loads into its entry.
  rearm();
  const int freed = more[100]->registryIndex;
  destroyAnimat(more[100]);
  Animat* again = createAnimat("tri.msh", "tri.vue", 1.0f);
  ASSERT_NE(again, nullptr) << log();
  EXPECT_EQ(again->registryIndex, freed);
  EXPECT_EQ(gAnimatCount, MAX_ANIMATED_OBJECTS);
}
}  // namespace
