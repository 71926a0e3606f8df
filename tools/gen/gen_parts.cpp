// The robot-part catalogue tessel.ini and a model of our own for every part in it.
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/formats/part_catalogue.h"
#include "tools/formats/part_models.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
void writeParts(GenContext& ctx) {
  ctx.writeData("tessel.ini", sampleTesselIni());
  for (const AnimatModelDesc& m : samplePartModels()) {
    ctx.writeData(m.materialList, writeMaterialList(m.materials, "robot part materials"));
    std::string error;
    const std::string mesh = writeTextMesh(m.mesh, &error);
    if (mesh.empty()) {
      ctx.fail("mesh " + m.base + ": " + error);
      return;
    }
    ctx.writeData(m.base + ".msh", mesh);
    // The part names its animation ".vue"; the model loader reads it as the ".msa" beside the mesh.
    const std::vector<uint8_t> vue = writeMsa(m.animations[0], &error);
    if (vue.empty()) {
      ctx.fail("animation " + m.base + ": " + error);
      return;
    }
    ctx.writeData(m.base + ".msa", vue);
  }
}
}  // namespace

// After the animated models, whose textures the parts share.
GEN_STEP(parts, 55, writeParts);
