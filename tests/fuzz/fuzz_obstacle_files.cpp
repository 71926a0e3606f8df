// Arbitrary bytes as the obstacle files: a level's .map list, an element's cell mask (.m) and
// free-area mask (.bbm), and the catalogue obstcls.dat. The first byte picks the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/taran.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/texture_file.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tools/formats/mesh_shapes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/formats/texture_3df.h"

namespace {
void writeFile(const char* name, const void* data, size_t size) { fuzzsupport::writeFuzzFile(name, data, size); }
void writeText(const char* name, const std::string& text) { writeFile(name, text.data(), text.size()); }

// One element of 2 x 2 cells; the masks under test are written beside it.
void writeElement() {
  kv_formats::MeshBuilder part("part");
  part.box(0, 0, -300, 400, 400, 0, "metal_plate");
  kv_formats::MeshBuilder foot("footbox");
  foot.box(0, 0, -10, 400, 400, 0, "metal_plate");
  kv_formats::MeshFileDesc desc;
  desc.sections = {part.section(), foot.section()};
  writeText("elements/kvf.msh", kv_formats::writeTextMesh(desc));
  writeText("elements/kvf.txt", "metal_plate,kvmetal\n");
  writeText("obstcls.ini", "[KVF]\nlightMult=1.0\n");
}

void catalogue(const std::string& dat) {
  removeObstacleDefs();
  writeText("obstcls.dat", dat);
  resetQuitStateForTests();
  loadObstacleCatalogue("obstcls.dat");
}
}  // namespace

namespace {
void oneInput(uint8_t kind, const uint8_t* body, size_t n);

// The part of marking that the input shapes: each obstacle's masks and heights into the grids. The
// whole marking also refills the map-wide grids from the ground, the same for every input and most of
// an input's time; it runs once at start-up.
void pasteObstacles() {
  for (Obstacle* o : gObstacles) {
    if (!o) continue;
    o->PasteMask();
    o->PasteFreeArea();
    o->AddToHeightGrids();
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzob");
  std::filesystem::create_directory("elements");
  writeElement();
  map_size_x = map_size_y = 30;
  free_area_level = 5.0f;
  allowMissingTaranModelForTests(true);  // the work directory holds no effect models
  markObstacles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  resetTextureSlotsForTests();
  fuzzsupport::guarded([&] { oneInput(data[0], body, n); });
  return 0;
}

namespace {
void oneInput(uint8_t kind, const uint8_t* body, size_t n) {
  switch (kind & 3) {
    case 0: {  // a .map list over a catalogue of one definition
      std::remove("elements/kvf.m");
      std::remove("elements/kvf.bbm");
      catalogue("f,kvf,0,0\n");
      resetQuitStateForTests();
      readObstaclesText(reinterpret_cast<const char*>(body), n);
      pasteObstacles();
      deleteAllObstacles();
      break;
    }
    case 1:  // a cell mask, then pasted at the map's corners
    case 2: {  // a free-area mask, then pasted
      std::remove("elements/kvf.m");
      std::remove("elements/kvf.bbm");
      writeFile((kind & 3) == 1 ? "elements/kvf.m" : "elements/kvf.bbm", body, n);
      catalogue("f,kvf,0,0\n");
      if (gObstacleCatalogueCount == 1) {
        resetQuitStateForTests();
        for (int rot = 0; rot < 4; ++rot) {
          gObstacleCatalogue[0]->CreateObstacle(0, 0, 0, rot, 0);
          gObstacleCatalogue[0]->CreateObstacle(29, 29, 0, rot, 0);
        }
        pasteObstacles();
        deleteAllObstacles();
      }
      break;
    }
    default:  // the catalogue itself (small inputs: every line loads an element)
      if (n < 2048) catalogue(std::string(reinterpret_cast<const char*>(body), n));
      break;
  }
}
}  // namespace
