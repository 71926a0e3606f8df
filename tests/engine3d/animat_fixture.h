// Animated-model test helpers: write a model description into the test directory and load it.
#pragma once
#include "tests/engine3d/engine_fixture.h"

#include <string>

#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_shapes.h"
#include "tools/formats/msa_writer.h"

namespace enginetest {

class AnimatTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetAnimatsForTests();
    initShadingTables();
    gHideAnimats = 0;
    gAnimatAmbient[0] = gAnimatAmbient[1] = gAnimatAmbient[2] = 0;
  }
  void TearDown() override {
    resetAnimatsForTests();
    EngineTest::TearDown();
  }
  // Writes "<base>.txt", "<base>.msh" and the animations ("<base>.msa", "<base>1.msa" ...).
  void writeModel(const kv_formats::AnimatModelDesc& d) {
    std::string base = d.base;
    for (char& c : base)
      if (c == '\\') c = '/';
    write(base + ".txt", kv_formats::writeMaterialList(d.materials));
    write(base + ".msh", kv_formats::writeTextMesh(d.mesh));
    for (size_t s = 0; s < d.animations.size(); ++s)
      write(base + (s ? std::to_string(s) : "") + ".msa", kv_formats::writeMsa(d.animations[s]));
  }
  Animat* load(const kv_formats::AnimatModelDesc& d, float scale) {
    writeModel(d);
    if (!loadMaterials((d.base + ".txt").c_str(), 0)) return nullptr;
    return createAnimat((d.base + ".msh").c_str(), (d.base + ".vue").c_str(), scale);
  }
};

inline kv_formats::MsaRecord pose(int index, float tx, float ty, float tz, int axis = 2, float angle = 0.0f) {
  kv_formats::MsaRecord r;
  r.nameIndex = index;
  kv_formats::msaRotation(axis, angle, r.m);
  r.t[0] = tx, r.t[1] = ty, r.t[2] = tz;
  return r;
}

inline kv_formats::MeshSectionDesc boxPart(const std::string& name, float x0, float y0, float z0, float x1, float y1,
                                           float z1) {
  // File coordinates (z up); the builder takes z down.
  kv_formats::MeshBuilder b(name);
  b.box(x0, y0, -z1, x1, y1, -z0, "plate");
  return b.section();
}

// A cube of 100 standing on the placement point; frame 1 turns it a little about z.
inline kv_formats::AnimatModelDesc cubeModel() {
  kv_formats::AnimatModelDesc d;
  d.base = "cube";
  d.materials = {{"plate", "kvplate"}};
  kv_formats::addAnimatPart(d.mesh, boxPart("cube", -50, -50, 0, 50, 50, 100), 0, 0, 0);
  d.mesh.materials = d.materials;
  kv_formats::MsaDesc m;
  m.names = {"cube"};
  m.frames.push_back({pose(0, 0, 0, 0)});
  m.frames.push_back({pose(0, 0, 0, 0, 2, 0.3f)});
  d.animations.push_back(m);
  return d;
}

// Three parts in file coordinates: a [0,100]^3 at (0,0,0), b beside it at x 100..200 (pivot (100,0,0)),
// c above a at z 200..300 (pivot (0,0,200)). Slot 0: frame 0 the file pose, frame 1 c moved +300 in x,
// frame 2 b turned a quarter about z. Slot 1: two frames.
inline kv_formats::AnimatModelDesc threePartModel() {
  kv_formats::AnimatModelDesc d;
  d.base = "tri";
  d.materials = {{"plate", "kvplate"}};
  kv_formats::addAnimatPart(d.mesh, boxPart("a", 0, 0, 0, 100, 100, 100), 0, 0, 0);
  kv_formats::addAnimatPart(d.mesh, boxPart("b", 100, 0, 0, 200, 100, 100), 100, 0, 0);
  kv_formats::addAnimatPart(d.mesh, boxPart("c", 0, 0, 200, 50, 50, 300), 0, 0, 200);
  d.mesh.materials = d.materials;
  kv_formats::MsaDesc a0;
  a0.names = {"a", "b", "c"};
  a0.frames.push_back({pose(0, 0, 0, 0), pose(1, 100, 0, 0), pose(2, 0, 0, 200)});
  a0.frames.push_back({pose(0, 0, 0, 0), pose(1, 100, 0, 0), pose(2, 300, 0, 200)});
  a0.frames.push_back({pose(0, 0, 0, 0), pose(1, 100, 0, 0, 2, 1.5707963f), pose(2, 0, 0, 200)});
  kv_formats::MsaDesc a1;
  a1.names = {"c", "b", "a"};
  a1.frames.push_back({pose(2, 0, 0, 0), pose(1, 100, 0, 0), pose(0, 0, 0, 200)});
  a1.frames.push_back({pose(2, 0, 0, 50), pose(1, 100, 0, 50), pose(0, 0, 0, 250)});
  d.animations = {a0, a1};
  return d;
}

}  // namespace enginetest
