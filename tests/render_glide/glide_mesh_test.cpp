// The Glide-style build's static meshes on the layer's recording fake: a culled mesh makes no board call,
// a blended mesh is screened over the frame with fog off around its faces only and writes depth like an
// opaque one, a pass that is not the mesh's makes no call, and wireframe sends three edges per face.
#include "tests/engine3d/animat_fixture.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "engine3d/scene.h"
#include "engine3d/texture_slots.h"
#include "core/startup.h"
#include "render/glide/glide_internal.h"
#include "tests/render_glide/vertex_recorder.h"
#include "tests/support/animated_entry.h"
#include "tests/support/box_obstacle.h"
#include "ui/view.h"

namespace {
using glidecalls::gEngineVertices;
using glidecalls::seeTriangle;

class GlideMesh : public glidecalls::BoardCallTest {
 protected:
  void SetUp() override {
    BoardCallTest::SetUp();
    gViewChanged = 1;
    for (int i = 0; i < box_.mesh.vertexCount; ++i) {
      Vertex& v = box_.mesh.vertices[i];
      v.tu = static_cast<int16_t>((i & 1) * 64);
      v.tv = static_cast<int16_t>(((i >> 1) & 1) * 64);
      v.cr = v.cg = v.cb = 200;
    }
    box_.mesh.UpdateBounds();
    obstacle_lights = 0;
    dev_->recording = true;
    dev_->calls.clear();
    gEngineVertices.clear();
    gTriangleObserver = seeTriangle;
  }
  void TearDown() override {
    blended_obstacle_intensity = 0;
    BoardCallTest::TearDown();
  }
  // Every face of the box blended (the first face's flag decides) or opaque.
  void setBlended(bool blended) {
    for (int j = 0; j < box_.mesh.faceCount; ++j)
      box_.mesh.faces[j].texture = static_cast<uint16_t>(blended ? ANIMATED_TEXTURE_BIT : 0);
  }
  // Moves the box by dx along x (far away puts it outside the view).
  void moveBox(float dx) {
    for (int i = 0; i < box_.mesh.vertexCount; ++i) box_.mesh.vertices[i].x += dx;
    box_.mesh.UpdateBounds();
    gViewChanged = 1;
  }
  // Position of the first call of that name (and argument, when given) in the record; -1 when none.
  int firstCall(const std::string& name, int64_t arg = -1) const {
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == name && (arg < 0 || (!dev_->calls[i].args.empty() && dev_->calls[i].args[0] == arg)))
        return static_cast<int>(i);
    return -1;
  }
  int lastCall(const std::string& name) const {
    for (size_t i = dev_->calls.size(); i-- > 0;)
      if (dev_->calls[i].name == name) return static_cast<int>(i);
    return -1;
  }
  kvtest::BoxObstacle box_{-60.0f, -60.0f, 60.0f, 60.0f, -120.0f};
};

struct DrawCase {
  const char* name;
  bool blended;
  int pass;  // -1: Draw, else DrawPass(pass)
};
const DrawCase kDraws[] = {
    {"Draw opaque", false, -1},
    {"Draw blended", true, -1},
    {"DrawPass 0 on an opaque mesh", false, 0},
    {"DrawPass 0x4000 on a blended mesh", true, 0x4000},
};
void drawCase(MeshObject& m, const DrawCase& c) {
  if (c.pass < 0) m.Draw();
  else m.DrawPass(c.pass);
}

TEST_F(GlideMesh, AMeshOutsideTheViewMakesNoBoardCallAtAll) {
  moveBox(100000.0f);
  for (const DrawCase& c : kDraws) {
    SCOPED_TRACE(c.name);
    setBlended(c.blended);
    dev_->calls.clear();
    drawCase(box_.mesh, c);
    EXPECT_EQ(box_.mesh.outcode, 0);
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
  }
}

TEST_F(GlideMesh, APassThatIsNotTheMeshsMakesNoBoardCall) {
  for (const DrawCase& c : {DrawCase{"DrawPass 0 on a blended mesh", true, 0},
                            DrawCase{"DrawPass 0x4000 on an opaque mesh", false, 0x4000}}) {
    SCOPED_TRACE(c.name);
    setBlended(c.blended);
    dev_->calls.clear();
    drawCase(box_.mesh, c);
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
    EXPECT_TRUE(gEngineVertices.empty());
  }
}

// A mesh without faces has no first face to say whether it is blended: both operations draw nothing and
// read no face (the face array is null here), whichever pass is asked for.
TEST_F(GlideMesh, AMeshWithoutFacesMakesNoBoardCall) {
  Face* const faces = box_.mesh.faces;
  const int faceCount = box_.mesh.faceCount;
  box_.mesh.faces = nullptr;
  box_.mesh.faceCount = 0;
  for (const DrawCase& c : kDraws) {
    SCOPED_TRACE(c.name);
    dev_->calls.clear();
    drawCase(box_.mesh, c);
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
  }
  box_.mesh.DrawPass(0x4000);
  EXPECT_TRUE(dev_->calls.empty());
  box_.mesh.faces = faces;
  box_.mesh.faceCount = faceCount;
}

// An opaque mesh sends no board state of its own, whatever the engine's state word says: it draws in
// the state its pass set, also when it is cut and goes through the clipper.
TEST_F(GlideMesh, AnOpaqueMeshSendsNoBoardState) {
  const uint32_t savedState = gRenderState;
  for (float dx : {0.0f, 700.0f}) {
    for (const DrawCase& c : {kDraws[0], kDraws[2]}) {
      SCOPED_TRACE(testing::Message() << c.name << (dx > 0.0f ? ", cut" : ""));
      moveBox(dx);
      setBlended(false);
      gRenderState = RS_TRANSLUCENT | RS_ADDITIVE | RS_GROUND;
      dev_->calls.clear();
      drawCase(box_.mesh, c);
      moveBox(-dx);
      if (dx > 0.0f && box_.mesh.outcode == 0) continue;
      EXPECT_GE(firstCall("grDrawTriangle"), 0);
      for (const PlatGlideCall& call : dev_->calls)
        EXPECT_TRUE(call.name == "grDrawTriangle" || call.name == "grTexSource") << call.name;
    }
  }
  gRenderState = savedState;
}

// With obstacle lights off every direction is full white: the vertices reach the board at 255 whatever
// their baked colour (200 here) or the terms the last lit mesh left; with lights on and no light in
// reach they keep their baked colour.
TEST_F(GlideMesh, ObstacleLightsOffDrawsEveryDirectionFullWhite) {
  const int32_t savedLights = obstacle_lights;
  const int32_t savedActive = gActiveLightCount;
  for (int lights : {0, 1}) {
    for (const DrawCase& c : kDraws) {
      SCOPED_TRACE(testing::Message() << c.name << ", obstacle_lights " << lights);
      setBlended(c.blended);
      obstacle_lights = lights;
      gActiveLightCount = 0;
      std::fill(std::begin(gDirectionalLight), std::end(gDirectionalLight), DirectionalTerm{17, 5, 9, 0});
      dev_->triangles.clear();
      drawCase(box_.mesh, c);
      ASSERT_FALSE(dev_->triangles.empty());
      const float want = lights ? 200.0f : 255.0f;
      for (const PlatGrVertex& v : dev_->triangles) {
        EXPECT_FLOAT_EQ(v.r, want);
        EXPECT_FLOAT_EQ(v.g, want);
        EXPECT_FLOAT_EQ(v.b, want);
      }
    }
  }
  obstacle_lights = savedLights;
  gActiveLightCount = savedActive;
}

// A blended mesh is screened over the frame (the constant's alpha, white or the pass's grey), keeps
// depth writes as its caller left them, and switches fog off around its own faces only; the opaque
// blend comes back afterwards. With the frame's fog off no fog call is made at all.
TEST_F(GlideMesh, ABlendedMeshIsScreenedWithFogOffAroundItsFacesAndWritesDepth) {
  blended_obstacle_intensity = 0x50;
  for (const DrawCase& c : kDraws) {
    if (!c.blended) continue;
    for (int fog : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (fog ? " fog on" : " fog off"));
      gFogEnabled = gFogActive = fog;
      setBlended(true);
      gViewChanged = 1;
      dev_->DepthMask(true);
      dev_->calls.clear();
      dev_->triangles.clear();
      dev_->depthWrites.clear();
      drawCase(box_.mesh, c);
      const int firstTriangle = firstCall("grDrawTriangle"), lastTriangle = lastCall("grDrawTriangle");
      ASSERT_GE(firstTriangle, 0);
      const int off = firstCall("grFogMode", PGR_FOG_DISABLE), on = firstCall("grFogMode", PGR_FOG_WITH_TABLE);
      if (fog) {
        EXPECT_EQ(count("grFogMode"), 2);
        EXPECT_GE(off, 0);
        EXPECT_LT(off, firstTriangle);
        EXPECT_GT(on, lastTriangle);
      } else {
        EXPECT_EQ(count("grFogMode"), 0);
      }
      EXPECT_EQ(gFogActive, fog);
      // Every face went out under the screen blend and with depth writes on.
      for (bool w : dev_->depthWrites) EXPECT_TRUE(w);
      EXPECT_EQ(count("grDepthMask"), 0);
      EXPECT_EQ(count("grDepthBufferFunction"), 0);
      const PlatGlideState& s = dev_->State();
      EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
      EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      if (c.pass < 0) {
        EXPECT_EQ(s.constant, 0x00FFFFFFu);
      } else {
        EXPECT_EQ(s.constant, 0xFF505050u);
        EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
        EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
      }
      bool screened = false;
      for (const PlatGlideCall& b : dev_->of("grAlphaBlendFunction"))
        screened |= b.args[0] == PGR_BLEND_ONE && b.args[1] == PGR_BLEND_ONE_MINUS_SRC_COLOR;
      EXPECT_TRUE(screened);
      // Nothing between the first and the last face but the faces (and texture selections).
      for (int i = firstTriangle; i <= lastTriangle; ++i) {
        const std::string& n = dev_->calls[static_cast<size_t>(i)].name;
        EXPECT_TRUE(n == "grDrawTriangle" || n == "grTexSource") << n;
      }
    }
  }
}

// Wholly visible, n front faces: n triangles, or 3n edges and no triangle in wireframe; the frame's
// counter rises by n either way. The board's s/w and t/w are the texel coordinates times this call's
// oow, the same on a second drawing.
TEST_F(GlideMesh, WireframeSendsThreeEdgesPerFaceAndTexelCoordinatesComeFromTheVertices) {
  for (const DrawCase& c : kDraws) {
    SCOPED_TRACE(c.name);
    setBlended(c.blended);
    for (int wire : {0, 1, 0}) {
      wireframe = wire;
      gViewChanged = 1;
      dev_->calls.clear();
      dev_->triangles.clear();
      gEngineVertices.clear();
      const int before = gTrianglesPerFrame;
      drawCase(box_.mesh, c);
      ASSERT_EQ(box_.mesh.outcode, 0x400);
      const int faces = static_cast<int>(gEngineVertices.size() / 3);
      ASSERT_GT(faces, 0);
      ASSERT_LT(faces, box_.mesh.faceCount);  // the back faces are turned away
      EXPECT_EQ(gTrianglesPerFrame - before, faces);
      EXPECT_EQ(count("grDrawTriangle"), wire ? 0 : faces);
      EXPECT_EQ(count("grDrawLine"), wire ? 3 * faces : 0);
      if (wire) continue;
      ASSERT_EQ(dev_->triangles.size(), gEngineVertices.size());
      for (size_t i = 0; i < gEngineVertices.size(); ++i) {
        const Vertex& e = gEngineVertices[i];
        const PlatGrVertex& b = dev_->triangles[i];
        ASSERT_FLOAT_EQ(b.oow, e.oow) << i;
        ASSERT_FLOAT_EQ(b.tmuvtx[0].sow, static_cast<float>(e.tu) * e.oow) << i;
        ASSERT_FLOAT_EQ(b.tmuvtx[0].tow, static_cast<float>(e.tv) * e.oow) << i;
      }
    }
  }
}

// A mesh whose faces all show one animated texture selects its frame's slot once, before the first
// face, whether the mesh is wholly visible or cut by a plane; when that slot is already the current
// one it selects nothing at all (each selection sends the board the texture's source again).
TEST_F(GlideMesh, AnAnimatedFrameIsSelectedOnlyWhenItsSlotIsNotTheCurrentOne) {
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = 31;
  sprite.frameCount = 2;
  const int entry = ANIMATED_MATERIAL_BASE + 6;
  TextureSprite* const savedEntry = bmpEffects[entry];
  bmpEffects[entry] = &sprite;
  const int32_t savedFrame = gFrameCounter, savedPhase = gClipPhase;
  dev_->calls.clear();
  selectTexture(30);
  const int perSelection = count("grTexSource");
  ASSERT_GT(perSelection, 0);
  for (int j = 0; j < box_.mesh.faceCount; ++j)
    box_.mesh.faces[j].texture = static_cast<uint16_t>(ANIMATED_TEXTURE_BIT | entry);
  for (float dx : {0.0f, 700.0f}) {
    for (const auto& c : {std::pair{0, 31}, std::pair{2, 30}, std::pair{5, 31}}) {
      for (int current : {-1, c.second}) {
        SCOPED_TRACE(testing::Message() << (dx > 0.0f ? "cut" : "whole") << ", frame " << c.first << ", current "
                                        << current);
        gFrameCounter = c.first;
        gClipPhase = c.first / 2;  // a cut mesh's frame is the one the last clipping call left
        moveBox(dx);
        gCurrentTexture = current;
        dev_->calls.clear();
        box_.mesh.Draw();
        moveBox(-dx);
        if (dx > 0.0f) {
          ASSERT_NE(box_.mesh.outcode, 0);
          ASSERT_NE(box_.mesh.outcode, 0x400);
        }
        EXPECT_GT(count("grDrawTriangle"), 1);
        EXPECT_EQ(count("grTexSource"), current == c.second ? 0 : perSelection);
        EXPECT_EQ(gCurrentTexture, c.second);
      }
    }
  }
  bmpEffects[entry] = savedEntry;
  gFrameCounter = savedFrame;
  gClipPhase = savedPhase;
}

// A vertex shared by front faces of a wholly visible mesh gets its s/w and t/w once per call: as many
// conversions as distinct vertices sent, and the same values when the mesh is drawn again.
TEST_F(GlideMesh, EachVertexIsConvertedOncePerCall) {
  for (const DrawCase& c : kDraws) {
    SCOPED_TRACE(c.name);
    setBlended(c.blended);
    std::vector<PlatGrVertex> first;
    for (int round = 0; round < 2; ++round) {
      gViewChanged = 1;
      dev_->triangles.clear();
      gEngineVertices.clear();
      const uint32_t before = gGlideVertexConversions;
      drawCase(box_.mesh, c);
      ASSERT_EQ(box_.mesh.outcode, 0x400);
      // Distinct vertices by their screen place (each box corner projects to its own point).
      std::vector<std::pair<float, float>> seen;
      for (const Vertex& e : gEngineVertices)
        if (std::find(seen.begin(), seen.end(), std::make_pair(e.sx, e.sy)) == seen.end()) seen.emplace_back(e.sx, e.sy);
      ASSERT_LT(seen.size(), gEngineVertices.size()) << "the faces share vertices";
      EXPECT_EQ(gGlideVertexConversions - before, seen.size());
      if (round == 0) {
        first = dev_->triangles;
        continue;
      }
      ASSERT_EQ(dev_->triangles.size(), first.size());
      for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_FLOAT_EQ(dev_->triangles[i].tmuvtx[0].sow, first[i].tmuvtx[0].sow) << i;
        EXPECT_FLOAT_EQ(dev_->triangles[i].tmuvtx[0].tow, first[i].tmuvtx[0].tow) << i;
      }
    }
  }
}

// Projected scene vertices are opaque whatever their alpha float holds (nothing sets it: 0 as loaded):
// a scene face drawn while a combine reads the vertex alpha (the ribbon trail leaves the iterated one)
// must not vanish. The colour is 255 x r, g, b.
TEST_F(GlideMesh, SceneVerticesAreOpaqueWhateverTheirAlphaFloat) {
  SceneObject object("alpha", nullptr);
  SceneVertex vertices[3] = {};
  const float alphas[3] = {1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    vertices[i].id = static_cast<uint32_t>(i);
    vertices[i].index = i;
    vertices[i].x = 10.0f * static_cast<float>(i);
    vertices[i].y = 10.0f * static_cast<float>(i % 2);
    vertices[i].z = 100.0f;
    vertices[i].r = vertices[i].g = vertices[i].b = 1.0f;
    vertices[i].extra = alphas[i];
  }
  object.vertices = vertices;
  object.vertexCount = 3;
  const int32_t faces[8] = {0, 0, 1, 2, -1, 0, 0, 0};
  setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
  transformSceneMesh(object, faces);
  drawSceneMesh(faces);
  object.vertices = nullptr;  // the records are this test's, not the allocator's
  object.vertexCount = 0;
  ASSERT_EQ(dev_->triangles.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(dev_->triangles[i].a, 255.0f);
    EXPECT_FLOAT_EQ(dev_->triangles[i].r, 255.0f);
  }
}
}  // namespace

// An animated face shows its frame's slot, and that slot is selected only when it is not the current
// one: a run of faces on the current frame selects nothing, on another frame once before its first
// triangle. The same holds for the wholly visible road and for a mesh cut by the view's edge.
TEST_F(GlideMesh, AnAnimatedFaceSelectsItsFrameOnlyWhenItIsNotCurrent) {
  constexpr int ENTRY = 1, BASE = 100;
  const kvtest::ScopedAnimatedEntry entry(ENTRY, BASE, 4);
  const int savedCounter = gFrameCounter;
  gFrameCounter = 6;  // frame (6 / 2) mod 4 = 3: slot BASE - 3
  const int shown = BASE - 3;
  // A shift that leaves the box cut by the view's edge.
  float cut = 0.0f;
  for (float dx = 100.0f; dx < 20000.0f && cut == 0.0f; dx += 100.0f) {
    moveBox(dx);
    box_.mesh.Draw();
    moveBox(-dx);
    if (box_.mesh.outcode != 0 && box_.mesh.outcode != 0x400) cut = dx;
  }
  ASSERT_GT(cut, 0.0f) << "a shift that cuts the box";
  for (float dx : {0.0f, cut}) {
    for (const DrawCase& c : {kDraws[1], kDraws[3]}) {
      for (bool current : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (dx > 0.0f ? ", cut" : "") << (current ? ", current" : ", other"));
        moveBox(dx);
        for (int j = 0; j < box_.mesh.faceCount; ++j)
          box_.mesh.faces[j].texture = static_cast<uint16_t>(ANIMATED_TEXTURE_BIT | ENTRY);
        gCurrentTexture = current ? shown : shown + 1;
        dev_->calls.clear();
        drawCase(box_.mesh, c);
        moveBox(-dx);
        ASSERT_NE(box_.mesh.outcode, 0);
        if (dx > 0.0f) {
          ASSERT_NE(box_.mesh.outcode, 0x400) << "the box is cut";
        }
        const int firstTriangle = firstCall("grDrawTriangle");
        ASSERT_GE(firstTriangle, 0);
        EXPECT_EQ(count("grTexSource"), current ? 0 : 1);
        if (!current) {
          EXPECT_LT(firstCall("grTexSource"), firstTriangle);
        }
        EXPECT_EQ(gCurrentTexture, shown);
      }
    }
  }
  gFrameCounter = savedCounter;
}

namespace {
// A second box at the same place whose every vertex is a member of the first box's group: its pass
// projects the first box's vertices as their common vertices.
TEST_F(GlideMesh, ACommonVertexMadeForAMemberCarriesItsOwnTexelCoordinatesToItsOwnMesh) {
  kvtest::BoxObstacle member{-60.0f, -60.0f, 60.0f, 60.0f, -120.0f};
  Vertex* saved[8];
  for (int i = 0; i < 8; ++i) {
    saved[i] = gCommonVertexOwners[i];
    gCommonVertexOwners[i] = &box_.mesh.vertices[i];
    Vertex& m = member.mesh.vertices[i];
    m.common = i + 1;
    m.tu = static_cast<int16_t>(8 + i);
    m.tv = static_cast<int16_t>(16 + i);
    box_.mesh.vertices[i].u = 0.25f;  // a float pair as the mesh file left it, not the texel numbers
    box_.mesh.vertices[i].v = 0.75f;
  }
  member.mesh.UpdateBounds();
  ++gVertexStamp;
  member.mesh.DrawPass(0);
  ASSERT_EQ(member.mesh.outcode, 0x400);
  dev_->triangles.clear();
  gEngineVertices.clear();
  box_.mesh.DrawPass(0);  // the same stamp: its vertices are already done
  ASSERT_EQ(box_.mesh.outcode, 0x400);
  ASSERT_FALSE(dev_->triangles.empty());
  ASSERT_EQ(dev_->triangles.size(), gEngineVertices.size());
  for (size_t i = 0; i < gEngineVertices.size(); ++i) {
    const Vertex& e = gEngineVertices[i];
    EXPECT_FLOAT_EQ(dev_->triangles[i].tmuvtx[0].sow, static_cast<float>(e.tu) * e.oow) << i;
    EXPECT_FLOAT_EQ(dev_->triangles[i].tmuvtx[0].tow, static_cast<float>(e.tv) * e.oow) << i;
  }
  for (int i = 0; i < 8; ++i) gCommonVertexOwners[i] = saved[i];
}
}  // namespace
