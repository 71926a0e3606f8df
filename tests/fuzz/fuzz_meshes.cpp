// Fuzz target: arbitrary bytes as a text mesh, a binary mesh or a material list, loaded and drawn.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/startup.h"
#include "core/memory.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_stream.h"
#include "engine3d/texture_slots.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Built on the first call only; the process id keeps parallel fuzzing processes from sharing one
// file.
std::string tempPath() {
  static std::string path = "/tmp/kv_fuzz_meshes_" + std::to_string(getpid()) + ".bin";
  return path;
}

// If the file cannot be opened, nothing is written, and loadMeshes then reads whatever the path
// already holds, if anything.
void writeFile(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(tempPath().c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void loadMeshes() {
  VfsFile file;
  if (!file.Open(tempPath().c_str(), "rb")) return;
  MSHBegin(file);
  char name[MSH_SECTION_NAME];
  // The walk is capped at 64 sections whatever the stream claims.
  for (int sections = 0; sections < 64; ++sections) {
    int code = MSHNextSection(file, name);
    if (code == MSH_END) break;
    // Matrix and translation sections are skipped by reading their nine floats.
    if (code == MSH_MATRIX || code == MSH_TRANSLATION) {
      for (int i = 0; i < 9; ++i) MSHReadFloat(file);
      continue;
    }
    if (code != MSH_MESH) continue;
    MeshObject mesh;
    // After a failed load, the stream's position is no longer known, so the walk stops.
    if (!mesh.Load(file)) break;
    mesh.MapTextures();
    mesh.outcode = 0;
    gViewChanged = 1;
    mesh.Draw();
    MeshObject* clone = mesh.Clone();
    // The clone is released by an explicit destructor call followed by freeMemory, not by delete.
    clone->~MeshObject();
    freeMemory(clone);
  }
  MSHEnd(file);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  // Lookup tables, the fatal-error stop, the camera and clipping are set up once for all inputs.
  if (!ready) {
    initLookupTables();
    fuzzsupport::stopLoadersAtFatalErrors();
    setupCamera();
    clipping = 1;
    ready = true;
  }
  if (size == 0) return 0;
  // Quit state, the stream reader and the materials are reset for each input, so nothing carries
  // over from the last one.
  resetQuitStateForTests();
  MSHResetForTests();
  resetMaterialsForTests();
  gTopTextureSlot = 511;
  // The first byte picks the reader; the rest is the file.
  uint8_t mode = data[0] % 3;
  // For example, a first byte of 5 gives mode 2, and 5 & 4 sets the loader's flag to 1.
  writeFile(data + 1, size - 1);
  if (mode == 2) {
    fuzzsupport::guarded([&] { loadMaterials(tempPath().c_str(), data[0] & 4 ? 1 : 0); });
    return 0;
  }
  // A few known materials so faces can name them; the animated one's frames are described by its ini.
  static const char kList[] = "mat,tex\nANIwater,/tmp/kv_fuzz_meshes_water\nwall_2,stone\n";
  // The animated material's ini holds only its section header.
  if (FILE* ini = std::fopen("/tmp/kv_fuzz_meshes_water.ini", "wb")) {
    std::fputs("[kv_fuzz_meshes_water]\n", ini);
    std::fclose(ini);
  }
  FILE* f = std::fopen("/tmp/kv_fuzz_meshes_list.txt", "wb");
  if (f) {
    std::fwrite(kList, 1, sizeof(kList) - 1, f);
    std::fclose(f);
    fuzzsupport::guarded([] { loadMaterials("/tmp/kv_fuzz_meshes_list.txt", 0); });
  }
  fuzzsupport::guarded([] { loadMeshes(); });
  return 0;
}
