// Closed textured models drawn from both sides (their normals reset) through the software renderer:
// the far side does not speckle through the near one, so the picture is the one-sided picture but for
// a few outline pixels.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "render/render.h"
#include "tests/support/test_support.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/mesh_shapes.h"
#include "tools/formats/msa_writer.h"
#include "tools/formats/texture_3df.h"
#include "tools/scene/model_view.h"

using namespace kv_formats;

namespace {
// Bold stripes both ways: a pixel of the far side is some other texel than the near side's.
std::vector<uint8_t> stripeTexture() {
  return write3df(rgb565Texture(32, [](int x, int y, int* r, int* g, int* b) {
    const bool light = ((x / 4) + (y / 4)) % 2 == 0;
    *r = light ? 240 : 40;
    *g = light ? 200 : 90;
    *b = light ? 60 : 220;
  }));
}

struct ShapeCase {
  const char* name;
  bool rock;  // a lumpy rock, else an upright cylinder
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class TwoSidedModel : public ::testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    openDebugLogs();
    resetMaterialsForTests();
    resetAnimatsForTests();
    const ShapeCase& c = GetParam();
    const std::vector<uint8_t> tex = stripeTexture();
    ASSERT_FALSE(tex.empty());
    dir_->write("txt/kvstripe.3df", std::string(tex.begin(), tex.end()));
    dir_->write("shape.txt", writeMaterialList({{"skin", "kvstripe"}}));
    MeshFileDesc mesh;
    // Centred on the part's pivot, the way the effect models are built.
    MeshSectionDesc part = c.rock ? makeRock("shape", 120.0f, 7, "skin") : makeCylinder("shape", 90.0f, 220.0f, 12, "skin");
    for (auto& v : part.vertices) v.z -= c.rock ? 120.0f : 110.0f;
    addAnimatPart(mesh, part, 0, 0, 0);
    mesh.materials = {{"skin", "kvstripe"}};
    dir_->write("shape.msh", writeTextMesh(mesh));
    // Two frames of the same pose: frame 0 is the rest pose, frame 1 takes the part-wise road.
    MsaDesc still;
    still.names = {"shape"};
    still.frames = {{MsaRecord{}}, {MsaRecord{}}};
    const std::vector<uint8_t> msa = writeMsa(still);
    dir_->write("shape.msa", std::string(msa.begin(), msa.end()));
  }
  void TearDown() override {
    resetAnimatsForTests();
    resetMaterialsForTests();
    dir_.reset();
  }
  // Each picture starts from no materials, as a fresh program would.
  std::vector<uint8_t> draw(ModelView mv) {
    resetAnimatsForTests();
    resetMaterialsForTests();
    mv.base = "shape";
    SceneFrame frame;
    std::string error;
    EXPECT_TRUE(renderModel(mv, &frame, &error)) << error;
    return frame.rgb();
  }
  std::unique_ptr<ScopedTempDir> dir_;
};

TEST_P(TwoSidedModel, ShowsOnlyItsNearSide) {
  struct Road {
    const char* name;
    int frame;
    float drawScale;  // not 0: the scaled member, always through the clipper
  };
  const Road roads[] = {{"rest pose", 0, 0.0f}, {"part-wise", 1, 0.0f}, {"clipped rest pose", 0, 1.0f},
                        {"clipped part-wise", 1, 1.0f}};
  struct Look {
    int angle, tilt;
    float distance;
  };
  const Look looks[] = {{0, -40, -900}, {40, -40, -900}, {90, -20, -1400}, {150, -60, -700}};
  for (unsigned blend : {0u, static_cast<unsigned>(RS_TRANSLUCENT)}) {
    for (const Look& l : looks) {
      ModelView one;
      one.angle = l.angle, one.tilt = l.tilt, one.distance = l.distance;
      one.blend = blend;
      // The exact per-face test draws the faces turned towards the eye and no others.
      one.exact = true;
      one.frame = 1;
      const std::vector<uint8_t> expected = draw(one);
      size_t lit = 0;
      for (size_t i = 0; i + 2 < expected.size(); i += 3) lit += expected[i] + expected[i + 1] + expected[i + 2] > 0;
      ASSERT_GT(lit, 2000u);
      for (const Road& r : roads) {
        SCOPED_TRACE(testing::Message() << r.name << ", angle " << l.angle << ", tilt " << l.tilt << ", blend " << blend);
        ModelView two = one;
        two.exact = false;
        two.twoSided = true;
        two.frame = r.frame;
        two.drawScale = r.drawScale;
        const std::vector<uint8_t> actual = draw(two);
        ASSERT_EQ(actual.size(), expected.size());
        int differing = 0;
        for (size_t i = 0; i < actual.size(); i += 3)
          differing += actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2];
        // Depth is whole units sampled from each span's left edge, so right at the outline a steep far face
        // can still come out nearer than the near one: a few pixels along the edge, never the
        // scatter of ties (tens of pixels opaque, thousands see-through) the far side made when it went
        // first.
        EXPECT_LE(differing * 1000, static_cast<int>(lit)) << differing << " of " << lit;
      }
    }
  }
}

const ShapeCase kShapes[] = {{"rock", true}, {"cylinder", false}};
INSTANTIATE_TEST_SUITE_P(Shapes, TwoSidedModel, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });
}  // namespace
