// The generator's part models (meshes, animations, material lists and their textures) written into a
// test's directory, so that loadPartDefinitions with models on finds them there.
#pragma once
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/formats/part_models.h"

inline void writeSamplePartModelFiles(const ScopedTempDir& dir) {
  const auto diskPath = [](std::string p) {
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  };
  for (const auto& [path, bytes] : kv_formats::animatTextures())
    dir.write(diskPath(path), std::string(bytes.begin(), bytes.end()));
  for (const kv_formats::AnimatModelDesc& m : kv_formats::samplePartModels()) {
    dir.write(diskPath(m.materialList), kv_formats::writeMaterialList(m.materials));
    dir.write(diskPath(m.base + ".msh"), kv_formats::writeTextMesh(m.mesh));
    const std::vector<uint8_t> b = kv_formats::writeMsa(m.animations[0]);
    dir.write(diskPath(m.base + ".msa"), std::string(b.begin(), b.end()));
  }
}
