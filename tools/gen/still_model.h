// An effect model of one part that does not move: its mesh (BASE.msh) and one-frame animation (BASE.msa).
#pragma once
#include <string>
#include <vector>

#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/gen/gen.h"

// Builds a mesh from the single part placed at the origin with the given materials and writes it
// as BASE.msh, then writes BASE.msa as a one-frame animation that names only that part, with a
// default record. Any writer failure is reported through ctx.fail and ends the call, so a mesh
// that fails to write never gets an animation file.
inline void writeStillModel(GenContext& ctx, const std::string& base, const std::string& partName,
                            const kv_formats::MeshSectionDesc& part, const kv_formats::MaterialRows& materials) {
  kv_formats::MeshFileDesc mesh;
  kv_formats::addAnimatPart(mesh, part, 0, 0, 0);
  mesh.materials = materials;
  std::string error;
  const std::string text = kv_formats::writeTextMesh(mesh, &error);
  if (text.empty()) {
    ctx.fail("mesh " + base + ".msh: " + error);
    return;
  }
  ctx.writeData(base + ".msh", text);
  kv_formats::MsaDesc still;
  still.names = {partName};
  still.frames.push_back({kv_formats::MsaRecord{}});
  const std::vector<uint8_t> msa = kv_formats::writeMsa(still, &error);
  if (msa.empty()) {
    ctx.fail("animation " + base + ".msa: " + error);
    return;
  }
  ctx.writeData(base + ".msa", msa);
}
