// Mesh loading helpers shared by the engine tests.
#include "tests/engine3d/engine_fixture.h"

#include "core/vfs.h"

namespace enginetest {
// Skips sections other than meshes; an unopenable file gives an empty list, and a mesh that fails
// to load ends the walk, keeping only the meshes before it.
std::vector<std::unique_ptr<MeshObject>> loadAllMeshes(const char* path) {
  std::vector<std::unique_ptr<MeshObject>> out;
  VfsFile f;
  if (!f.Open(path, "rb")) return out;
  MSHBegin(f);
  char name[MSH_SECTION_NAME];
  int code;
  while ((code = MSHNextSection(f, name)) != MSH_END) {
    if (code != MSH_MESH) continue;
    auto mesh = std::make_unique<MeshObject>();
    // Breaking rather than returning still reaches MSHEnd.
    if (!mesh->Load(f)) break;
    out.push_back(std::move(mesh));
  }
  MSHEnd(f);
  return out;
}

std::unique_ptr<MeshObject> loadFirstMesh(const char* path) {
  auto all = loadAllMeshes(path);
  if (all.empty()) return nullptr;
  // The remaining meshes are freed with the vector.
  return std::move(all.front());
}
}  // namespace enginetest
