// Transforming and drawing a few thousand faces through the direct path and the clip paths.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/render_counters.h"
#include "tools/formats/mesh_shapes.h"
#include "ui/view.h"

namespace {
// A field of rocks (80 faces each) built straight into MeshObjects, no files.
std::vector<std::unique_ptr<MeshObject>> makeField(int count) {
  std::vector<std::unique_ptr<MeshObject>> out;
  for (int i = 0; i < count; ++i) {
    kv_formats::MeshSectionDesc s = kv_formats::makeRock("r", 120, static_cast<unsigned>(i), "");
    auto m = std::make_unique<MeshObject>();
    m->Allocate(static_cast<int>(s.vertices.size()), static_cast<int>(s.faces.size()));
    for (size_t k = 0; k < s.vertices.size(); ++k) {
      Vertex& v = m->vertices[k];
      v.x = s.vertices[k].x + 300.0f * static_cast<float>(i % 8);
      v.y = s.vertices[k].y + 300.0f * static_cast<float>(i / 8);
      v.z = -s.vertices[k].z;
      v.tu = 10, v.tv = 20;
      v.cr = v.cg = v.cb = 128;
    }
    for (size_t k = 0; k < s.faces.size(); ++k) {
      m->faces[k].a = s.faces[k].a;
      m->faces[k].b = s.faces[k].b;
      m->faces[k].c = s.faces[k].c;
    }
    m->Update();
    out.push_back(std::move(m));
  }
  return out;
}

void setUp() {
  static bool once = false;
  if (!once) {
    initLookupTables();
    once = true;
  }
  gViewX = 4, gViewY = 4, gViewWidth = 632, gViewHeight = 472;
  clipping = 1;
  obstacle_lights = 0;
  gViewChanged = 1;
}

// Draws the 48-rock field (80 faces each) every iteration from a camera at the given distance, with
// the frame's triangle count as a counter.
template <typename DrawField>
void runField(benchmark::State& state, float distance, DrawField drawField) {
  setUp();
  auto field = makeField(48);
  view = ViewParams{0, 0, 1050, 750, distance};
  setupCamera();
  const int32_t before = gTrianglesPerFrame;
  for (auto _ : state) {
    drawField(field);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 48 * 80);
  state.counters["triangles"] = static_cast<double>(gTrianglesPerFrame - before) / static_cast<double>(state.iterations());
}

using Field = std::vector<std::unique_ptr<MeshObject>>;

// Every rock wholly in view: the direct path.
void BM_DirectPath(benchmark::State& state) {
  runField(state, -4000.0f, [](Field& field) {
    for (auto& m : field) m->Draw();
  });
}
BENCHMARK(BM_DirectPath);

// The same field through the general clipper against all four planes (nothing needs cutting).
void BM_ClipPathAllPlanes(benchmark::State& state) {
  runField(state, -4000.0f, [](Field& field) {
    ++gVertexStamp;
    for (auto& m : field) clipAndDrawFace(m->faces, m->faceCount, m->vertices, m->vertexCount, 0, 15, 0, 0);
  });
}
BENCHMARK(BM_ClipPathAllPlanes);

// Seen from closer: rocks inside, crossing an edge (cut by the clipper) and outside, through Draw.
void BM_MixedViewDraw(benchmark::State& state) {
  runField(state, -2000.0f, [](Field& field) {
    for (auto& m : field) m->Draw();
  });
}
BENCHMARK(BM_MixedViewDraw);

// The static-mesh pipeline (drawMeshFaces) on every rock against all four planes.
void BM_MeshPipelineAllPlanes(benchmark::State& state) {
  runField(state, -4000.0f, [](Field& field) {
    ++gVertexStamp;
    for (auto& m : field) drawMeshFaces(m->faces, m->faceCount, m->vertices, m->vertexCount, 15);
  });
}
BENCHMARK(BM_MeshPipelineAllPlanes);
}  // namespace
