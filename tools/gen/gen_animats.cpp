// Animated models (main bases, base tops, taran, a walking test robot) and the five main-menu scenes.
#include <set>

#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
bool writeMeshFile(GenContext& ctx, const std::string& path, const MeshFileDesc& desc) {
  std::string error;
  std::string text = writeTextMesh(desc, &error);
  if (text.empty()) {
    ctx.fail("mesh " + path + ": " + error);
    return false;
  }
  ctx.writeData(path, text);
  return true;
}

bool writeAnimation(GenContext& ctx, const std::string& path, const MsaDesc& desc) {
  std::string error;
  std::vector<uint8_t> bytes = writeMsa(desc, &error);
  if (bytes.empty()) {
    ctx.fail("animation " + path + ": " + error);
    return false;
  }
  ctx.writeData(path, bytes);
  return true;
}

void writeAnimats(GenContext& ctx) {
  std::set<std::string> written;
  for (const auto& [path, bytes] : ctx.dataFiles()) written.insert(path);
  for (const auto& [path, bytes] : animatTextures()) {
    if (written.count(path)) continue;  // shared textures another step already wrote
    if (bytes.empty()) {
      ctx.fail("texture " + path);
      return;
    }
    ctx.writeData(path, bytes);
  }
  std::set<std::string> animations;
  for (const AnimatModelDesc& m : sampleAnimatModels()) {
    ctx.writeData(m.materialList, writeMaterialList(m.materials, "animated model materials"));
    if (!writeMeshFile(ctx, m.base + ".msh", m.mesh)) return;
    for (size_t slot = 0; slot < m.animations.size(); ++slot) {
      std::string path = m.animationBase + (slot ? std::to_string(slot) : "") + ".msa";
      if (!animations.insert(path).second) continue;  // the base tops share one animation
      if (!writeAnimation(ctx, path, m.animations[slot])) return;
    }
  }
  for (const MenuSceneDesc& s : menuScenes()) {
    const std::string base = "effect\\" + s.name;
    ctx.writeData(base + ".txt", writeMaterialList(s.materials, "menu scene materials"));
    if (!writeMeshFile(ctx, base + ".msh", s.mesh) || !writeAnimation(ctx, base + ".msa", s.animation)) return;
    // The scene light files are read from the disk, never from the packs.
    if (!s.lights.empty()) ctx.writeLoose(base + ".lts", s.lights);
  }
}
}  // namespace

GEN_STEP(animats, 50, writeAnimats);
