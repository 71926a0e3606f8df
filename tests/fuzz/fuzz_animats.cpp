// Fuzz target: arbitrary bytes as an animated model's .msa or mesh, or as a scene's geometry, light
// file or animation; whatever loads is drawn.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/texture_file.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_stream.h"
#include "engine3d/scene.h"
#include "engine3d/texture_slots.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/formats/texture_3df.h"
#include "ui/view.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Built once per process; the process id keeps fuzz processes that run side by side from sharing
// fixture or input files.
std::string dir() {
  static std::string d = "/tmp/kv_fuzz_animats_" + std::to_string(getpid());
  return d;
}
std::string path(const char* name) { return dir() + "/" + name; }

// A file that cannot be opened is skipped without notice; a zero size still creates an empty file,
// so an input made only of the mode byte is loaded as an empty file.
void writeFile(const std::string& p, const void* data, size_t size) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
void writeText(const std::string& p, const std::string& s) { writeFile(p, s.data(), s.size()); }

// A small two-part model and a scene of the same parts, to pair with the fuzzed file.
void writeFixtures() {
  using namespace kv_formats;
  std::error_code ec;
  std::filesystem::create_directories(dir(), ec);
  // Material lists name a texture no file holds: any such name reads as a small texture.
  setMissingTextureStandInForTests(&fuzzsupport::standInTexture());
  AnimatModelDesc m = walkerModel();
  for (auto& r : m.materials) r.second = "missing";
  writeText(path("model.txt"), writeMaterialList(m.materials));
  writeText(path("model.msh"), writeTextMesh(m.mesh));
  // Only the model's first animation is written to the fixture .msa.
  std::vector<uint8_t> msa = writeMsa(m.animations[0]);
  writeFile(path("model.msa"), msa.data(), msa.size());
  MeshFileDesc scene;
  // The scene keeps only the model's Mesh sections, so its geometry has the same parts as the
  // model.
  for (const auto& s : m.mesh.sections)
    if (s.kind == MeshSectionKind::Mesh) scene.sections.push_back(s);
  writeText(path("scene.msh"), writeTextMesh(scene));
  writeText(path("scene.lts"), "LightNo=1\nx=0 y=0 z=-500 range=2000 r=1 g=1 b=1\n");
}

void drawAnimat(Animat* a) {
  const uint8_t light[18] = {0xF0, 0x80, 0x40, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0, 0xF0, 0xF0, 0xF0, 0, 0, 0};
  // Each drawing call runs for three frame values, once with the light table and once with null
  // and a different last argument, so both paths are reached.
  for (int frame : {0, 3, -1}) {
    a->Draw(0, 0, 0, 17, 0, frame, light, -1);
    a->Draw(0, 0, 0, 17, 0, frame, nullptr, 15);
    a->DrawMark(0, 0, 0, 90, 0, frame, light, -1);
    a->DrawScaledEffect(0, 0, 0, 5, 0, frame, nullptr, 2, 1, 0.5f, -1);
    a->SetPlacement(300, 0, 0, 64, 0, frame);
  }
  // Zero offsets and half alpha on every part give one scattered draw that moves nothing.
  const Point3D offsets[MAX_OBJECT_PARTS] = {};
  uint8_t alpha[MAX_OBJECT_PARTS];
  for (uint8_t& v : alpha) v = 128;
  a->DrawScattered(0, 0, 0, 0, offsets, alpha, 0.5f);
  a->PartTopZ(0, 0, 1);
}

void loadAnimat(const char* mesh, const char* vue) {
  Animat* a = createAnimat(mesh, vue, 1.0f);
  if (!a) return;
  drawAnimat(a);
  destroyAnimat(a);
}

void loadScene(const char* geometry, const char* lights, const char* animation) {
  // The Scene lives in a block from allocMemory, built by placement new, so it is destroyed by
  // hand and its block freed afterwards, in that order.
  void* block = allocMemory(sizeof(Scene), "fuzz", __LINE__);
  Scene* s = new (block) Scene(geometry);
  // The short-circuit stops at the first load that fails, so updates only run on a scene whose
  // geometry, lights and (when given) animation all loaded.
  if (s->loaded && s->LoadLights(lights) && (!animation || s->SetAnimation(0, animation))) {
    s->Update(0, 0, -1);
    s->Update(5, 0, 1);
    setSceneTransform(900, 0, 0, 0.3f, 0.2f, 0.1f, 1.5f);
    s->Update(2, 0, -1);
    // The scene transform is restored so the next input starts from the same transform.
    setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
  }
  s->~Scene();
  freeMemory(block);
}
}  // namespace

namespace {
void loadInput(uint8_t mode);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The one-time setup runs on the first input, since this target has no separate initializer.
  static bool ready = false;
  if (!ready) {
    initLookupTables();
    initShadingTables();
    fuzzsupport::stopLoadersAtFatalErrors();
    view = ViewParams{0, -40, 0, 0, -900};
    setupCamera();
    initClipping();
    clipping = 1;
    setSceneViewport(0, 0, 1.0f, 1.0f, 60.0f, 60.0f);
    setSceneFov(60.0f, 60.0f);
    setupSceneCamera();
    glide_new_zmult = 12.0f;
    writeFixtures();
    ready = true;
  }
  // An empty input carries no mode byte and is skipped before any reset.
  if (size == 0) return 0;
  // Loader, material and animat state is reset for each input so nothing left by the previous one
  // carries over.
  resetQuitStateForTests();
  MSHResetForTests();
  resetMaterialsForTests();
  resetAnimatsForTests();
  gTopTextureSlot = 511;
  // The material list is loaded again after each reset, before the fuzzed file that refers to it.
  fuzzsupport::guarded([] { loadMaterials(path("model.txt").c_str(), 0); });
  // The first byte picks what the rest of the input stands for.
  const uint8_t mode = data[0] % 5;
  const std::string input = path(mode == 2 || mode == 1 ? "input.msh" : mode == 3 ? "input.lts" : "input.msa");
  writeFile(input, data + 1, size - 1);
  fuzzsupport::guarded([&] { loadInput(mode); });
  return 0;
}

namespace {
// Each mode pairs the fuzzed file with fixture files for every other file the loader reads.
void loadInput(uint8_t mode) {
  switch (mode) {
    case 0: loadAnimat(path("model.msh").c_str(), path("input.vue").c_str()); break;
    case 1: loadAnimat(path("input.msh").c_str(), path("model.vue").c_str()); break;
    case 2: loadScene(path("input.msh").c_str(), path("scene.lts").c_str(), nullptr); break;
    case 3: loadScene(path("scene.msh").c_str(), path("input.lts").c_str(), nullptr); break;
    default: loadScene(path("scene.msh").c_str(), path("scene.lts").c_str(), path("input.msa").c_str()); break;
  }
}
}  // namespace
