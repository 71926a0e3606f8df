// Scene files and the scene pipeline: geometry, light files, animations, lighting, clipping, menu set-up.
#include "tests/engine3d/engine_fixture.h"

#include <cmath>
#include <string>

#include "engine3d/animat.h"
#include "engine3d/menu_scene.h"
#include "render/render.h"
#include "engine3d/scene.h"
#include "engine3d/materials.h"
#include "core/startup.h"
#include "logic/texture_sprite.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/msa_writer.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write("s.txt", writeMaterialList({{"plate", "kvplate"}, {"glass", "kvglass"}}));
    ASSERT_TRUE(loadMaterials("s.txt", 0));
    setSceneViewport(0, 0, 1.0f, 1.0f, 60.0f, 60.0f);
    setSceneFov(60.0f, 60.0f);
    setupSceneCamera();
    setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
    glide_new_zmult = 12.0f;
    gSceneUnlit = 0;
    gSceneReverseWinding = 0;
  }
  void TearDown() override {
    for (Scene* s : scenes_) {
      s->~Scene();
      freeMemory(s);
    }
    resetMenuSceneForTests();
    gSceneReverseWinding = 0;
    setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
    EngineTest::TearDown();
  }
  Scene* scene(const std::string& path) {
    void* block = allocMemory(sizeof(Scene), "test", __LINE__);
    Scene* s = new (block) Scene(path.c_str());
    scenes_.push_back(s);
    return s;
  }
  // A scene of one object, the square of `half` at depth 0.
  Scene* squareScene(float half) {
    MeshFileDesc d;
    d.sections.push_back(square("sq", half, 0));
    write("g.msh", writeTextMesh(d));
    return scene("g.msh");
  }
  // A flat square of two faces at depth z (scene space), facing the camera when read as written.
  static MeshSectionDesc square(const std::string& name, float half, float z, const std::string& material = "plate") {
    MeshSectionDesc s;
    s.name = name;
    s.vertices = {{-half, -half, z, 0, 0}, {half, -half, z, 1, 0}, {half, half, z, 1, 1}, {-half, half, z, 0, 1}};
    // (b - a) x (c - a) points along +z, away from the camera: the pipeline draws such faces.
    s.faces = {{0, 1, 2, material}, {0, 2, 3, material}};
    return s;
  }
  static MeshSectionDesc numbers(MeshSectionKind kind, std::vector<float> values) {
    MeshSectionDesc s;
    s.kind = kind;
    s.numbers = std::move(values);
    return s;
  }
  std::vector<Scene*> scenes_;
};

TEST_F(SceneTest, GeometryObjectsMatricesAndWinding) {
  MeshFileDesc d;
  d.sections.push_back(numbers(MeshSectionKind::Matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0}));  // no object yet: ignored
  d.sections.push_back(square("first", 100, 0));
  const float c = std::cos(0.4f), s = std::sin(0.4f);
  d.sections.push_back(numbers(MeshSectionKind::Matrix, {c, -s, 0, s, c, 0, 0, 0, 1}));
  d.sections.push_back(numbers(MeshSectionKind::Translation, {5, 6, 7}));
  d.sections.push_back(square("second", 50, 10, "glass"));
  write("g.msh", writeTextMesh(d));
  Scene* sc = scene("g.msh");
  ASSERT_TRUE(sc->loaded) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  ASSERT_EQ(sc->objectCount, 2);
  EXPECT_EQ(sc->FindObject("second"), 1);
  EXPECT_EQ(sc->FindObject("Second"), -1);
  // A rotation is unchanged by the inverse-transpose.
  const float want[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(sc->objects[0]->matrix[i], want[i], 1e-5f) << i;
  EXPECT_FLOAT_EQ(sc->objects[0]->translation[2], 7.0f);
  // v is stored as 1 - v; the second object's faces carry the glass texture.
  EXPECT_FLOAT_EQ(sc->objects[0]->vertices[2].v, 0.0f);
  EXPECT_EQ(sc->objects[1]->faces[0].texture, gMaterialTable[findMaterialRow("glass")].texture);
  EXPECT_FLOAT_EQ(sc->objects[0]->faceNormals[2], 1.0f);
  // Read with reversed winding every normal points the other way.
  gSceneReverseWinding = 1;
  Scene* rev = scene("g.msh");
  gSceneReverseWinding = 0;
  ASSERT_TRUE(rev->loaded);
  for (int j = 0; j < 2; ++j) EXPECT_FLOAT_EQ(rev->objects[0]->faceNormals[3 * j + 2], -1.0f);
}

// An object name of 32 characters or more is cut to the 31 the object keeps; the scene loads.
TEST_F(SceneTest, ALongObjectNameIsCut) {
  MeshFileDesc d;
  d.sections.push_back(square("a_name_that_is_longer_than_thirty_one", 10, 0));
  d.sections.push_back(square("second", 50, 10));
  write("long.msh", writeTextMesh(d));
  Scene* sc = scene("long.msh");
  ASSERT_TRUE(sc->loaded) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  ASSERT_EQ(sc->objectCount, 2);
  EXPECT_STREQ(sc->objects[0]->name, "a_name_that_is_longer_than_thir");
  EXPECT_EQ(sc->FindObject("second"), 1);
}

// The binary face word after the indices is not read: whatever it holds, the faces load as without it. A
// text index above 16 bits (whose upper half lands in that word) names no vertex of the object.
TEST_F(SceneTest, TheReservedFaceWordIsNotRead) {
  MeshFileDesc plain;
  plain.sections.push_back(square("sq", 10, 0));
  plain.materials = {{"plate", "kvplate"}};
  MeshFileDesc marked = plain;
  for (MeshFaceDesc& f : marked.sections[0].faces) f.reserved = 0x1234;
  write("plain.msh", writeBinaryMesh(plain));
  write("marked.msh", writeBinaryMesh(marked));
  write("wide.msh", "Mesh: sq\nVertices: 3\n X:0 Y:0 Z:0 U:0 V:0\n X:1 Y:0 Z:0 U:0 V:0\n X:0 Y:1 Z:0 U:0 V:0\n"
                    "Faces: 1\n A:0 B:1 C:65538 Smoothing: 1 Material: plate\n");
  Scene* p = scene("plain.msh");
  Scene* m = scene("marked.msh");
  EXPECT_EQ(gFatalCount, 0) << log();
  ASSERT_TRUE(p->loaded && m->loaded) << log();
  ASSERT_EQ(m->objects[0]->faceCount, p->objects[0]->faceCount);
  for (int j = 0; j < p->objects[0]->faceCount; ++j) {
    const SceneFace &x = p->objects[0]->faces[j], &y = m->objects[0]->faces[j];
    EXPECT_EQ(y.a, x.a) << j;
    EXPECT_EQ(y.b, x.b) << j;
    EXPECT_EQ(y.c, x.c) << j;
    EXPECT_EQ(y.texture, x.texture) << j;
  }
  rearm();
  Scene* w = scene("wide.msh");
  EXPECT_FALSE(w->loaded);
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Bad scene file sq: vertex index outside the object (0)")) << log();
}

TEST_F(SceneTest, RefusedGeometry) {
  struct Case {
    const char* what;
    MeshFileDesc desc;
    const char* message;
  };
  std::vector<Case> cases;
  {
    MeshFileDesc d;
    d.sections.push_back(square("sq", 10, 0, "unknown_material"));
    cases.push_back({"unknown material", d, "Texture not found unknown_material"});
  }
  {
    MeshFileDesc d;
    d.sections.push_back(square("sq", 10, 0));
    d.sections.push_back(numbers(MeshSectionKind::Matrix, {0, 0, 0, 0, 0, 0, 0, 0, 0}));
    cases.push_back({"singular matrix", d, "Cannot invert matrix"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFatalCount = 0;
    rearm();
    write("bad.msh", writeTextMesh(c.desc));
    Scene* s = scene("bad.msh");
    EXPECT_FALSE(s->loaded);
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(c.message)) << log();
  }
  // A face naming a vertex the object does not have (the writer refuses to write one).
  gFatalCount = 0;
  rearm();
  write("far.msh", "Mesh: sq\nVertices: 3\n X:0 Y:0 Z:0 U:0 V:0\n X:1 Y:0 Z:0 U:0 V:0\n X:0 Y:1 Z:0 U:0 V:0\n"
                   "Faces: 1\n A:0 B:1 C:3 Smoothing: 1 Material: plate\n");
  EXPECT_FALSE(scene("far.msh")->loaded);
  EXPECT_TRUE(logHas("vertex index outside the object")) << log();
  // Binary streams the reader refuses at their header: no section is ever read, and the scene must not
  // pass for loaded with no objects.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } headers[] = {{"material count above 128", std::string("BMSH\xc8\x00", 6), "material count 200 outside 0..128"},
                 {"negative material count", std::string("BMSH\xff\xff", 6), "material count -1 outside 0..128"}};
  for (const auto& h : headers) {
    SCOPED_TRACE(h.what);
    gFatalCount = 0;
    rearm();
    write("head.msh", h.bytes);
    Scene* s = scene("head.msh");
    EXPECT_FALSE(s->loaded);
    EXPECT_EQ(s->objectCount, 0);
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(std::string("Bad scene file head.msh: ") + h.message)) << log();
  }
  // A stream that ends inside its material table has simply ended: a scene without objects.
  gFatalCount = 0;
  rearm();
  write("head.msh", std::string("BMSH\x01", 5));
  Scene* cut = scene("head.msh");
  EXPECT_TRUE(cut->loaded);
  EXPECT_EQ(cut->objectCount, 0);
  EXPECT_EQ(gFatalCount, 0) << log();
  gFatalCount = 0;
  rearm();
  Scene* missing = scene("nothing.msh");
  EXPECT_FALSE(missing->loaded);
  EXPECT_TRUE(logHas("Unable to open nothing.msh"));
}

TEST_F(SceneTest, LightFiles) {
  MeshFileDesc d;
  d.sections.push_back(square("sq", 10, 0));
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  write("two.lts", "LightNo=2\nx=1 y=2 z=3 range=400 r=0.5 g=0.9 b=0.1\nx=-1 y=0 z=0 range=10 r=0 g=0 b=0.25\n");
  ASSERT_TRUE(s->LoadLights("two.lts"));
  EXPECT_EQ(s->lightCount, 2);
  EXPECT_FLOAT_EQ(s->lights[0].intensity, 0.9f);
  EXPECT_FLOAT_EQ(s->lights[1].range, 10.0f);
  EXPECT_STREQ(s->lightFileName, "two.lts");
  write("none.lts", "LightNo=0\n");
  ASSERT_TRUE(s->LoadLights("none.lts"));
  EXPECT_EQ(s->lightCount, 0);
  // A negative count reads no light line: the scene has no light and the game goes on.
  write("negative.lts", "LightNo=-1\nx=1 y=2 z=3 range=400 r=0.5 g=0.9 b=0.1\n");
  ASSERT_TRUE(s->LoadLights("negative.lts"));
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_LE(s->lightCount, 0);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case bad[] = {
      {"LightNo=1\nx=1 y=2 z=3 range=400 r=0.5 g=0.9\n", "Bad file format"},
      {"Lights=1\n", "Bad file format"},
      {"LightNo=2\nx=1 y=2 z=3 range=400 r=0.5 g=0.9 b=1\n", "Bad file format"},
      {"LightNo=17\n", "MAX_LIGHTS"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    gFatalCount = 0;
    rearm();
    write("bad.lts", c.text);
    EXPECT_FALSE(s->LoadLights("bad.lts"));
    EXPECT_EQ(gFatalCount, 1);
    EXPECT_TRUE(logHas(c.message));
    EXPECT_LE(s->lightCount, MAX_LIGHTS);
  }
}

TEST_F(SceneTest, AnimationsBindByNameAndWrapFrames) {
  MeshFileDesc d;
  d.sections.push_back(square("twin", 10, 0));
  d.sections.push_back(square("twin", 10, 0));
  d.sections.push_back(square("other", 10, 0));
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  MsaDesc m;
  m.names = {"twin", "ghost", "other"};
  for (int f = 0; f < 4; ++f) {
    MsaRecord r0, r1, r2;
    r0.nameIndex = 0;
    r0.t[0] = 100.0f * f;
    r1.nameIndex = 1;
    r2.nameIndex = 2;
    r2.t[1] = 7.0f * f;
    m.frames.push_back({r0, r1, r2});
  }
  write("g.msa", writeMsa(m));
  ASSERT_TRUE(s->SetAnimation(0, "g.msa")) << log();
  const SceneAnimation* a = s->animations[0];
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frameCount, 4);
  EXPECT_EQ(a->partCount, 3);
  // Only the first "twin" is posed; "ghost" matches nothing and is skipped.
  EXPECT_FLOAT_EQ(a->frames[1 * 3 + 0].t[0], 100.0f);
  EXPECT_FLOAT_EQ(a->frames[1 * 3 + 1].t[0], 0.0f);
  EXPECT_FLOAT_EQ(a->frames[3 * 3 + 2].t[1], 21.0f);
  EXPECT_FALSE(s->SetAnimation(4, "g.msa"));
  EXPECT_TRUE(logHas("Wrong animation no"));
  // Frame 9 of four shows keyframe 1: object 0 lies 100 units to the right of frame 0's place.
  float x0, y0, oow0, x1, y1, oow1;
  s->Update(0, 0, 0);
  ASSERT_TRUE(sceneProjectedVertex(0, &x0, &y0, &oow0));
  s->Update(9, 0, 0);
  ASSERT_TRUE(sceneProjectedVertex(0, &x1, &y1, &oow1));
  s->Update(1, 0, 0);
  float x2, y2, oow2;
  ASSERT_TRUE(sceneProjectedVertex(0, &x2, &y2, &oow2));
  EXPECT_FLOAT_EQ(x1, x2);
  EXPECT_GT(x1, x0);
  EXPECT_FLOAT_EQ(y1, y0);
}

// With an animation the objects from `first` to `last` are drawn, -1 standing for the last object; any
// other negative `last` ends the range before it starts, and nothing is drawn.
TEST_F(SceneTest, AnimatedObjectRanges) {
  MeshFileDesc d;
  MsaDesc m;
  m.names = {"one", "two", "three"};
  m.frames.resize(1);
  for (size_t i = 0; i < m.names.size(); ++i) {
    d.sections.push_back(square(m.names[i], 10, 0));
    m.frames[0].push_back(MsaRecord{});
    m.frames[0].back().nameIndex = static_cast<int>(i);
  }
  write("g.msh", writeTextMesh(d));
  write("g.msa", writeMsa(m));
  Scene* s = scene("g.msh");
  ASSERT_TRUE(s->SetAnimation(0, "g.msa")) << log();
  struct Case {
    int first, last, triangles;
  };
  const Case cases[] = {{0, -1, 6}, {1, -1, 4}, {0, 0, 2}, {1, 2, 4}, {-3, 1, 4}, {2, 9, 2},
                        {0, -2, 0}, {0, -3, 0}, {2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    gSceneTriangles = 0;
    s->Update(0, c.first, c.last);
    EXPECT_EQ(gSceneTriangles, c.triangles);
  }
}

// A scene animation reads its records and leaves any bytes after them alone; one cut inside its records
// is refused.
TEST_F(SceneTest, AnimationBytesAfterTheRecordsAreIgnored) {
  MeshFileDesc d;
  d.sections.push_back(square("lid", 10, 0));
  write("t.msh", writeTextMesh(d));
  Scene* s = scene("t.msh");
  MsaDesc m;
  m.names = {"lid"};
  for (int f = 0; f < 2; ++f) {
    MsaRecord r;
    r.nameIndex = 0;
    r.t[2] = 5.0f + f;
    m.frames.push_back({r});
  }
  const std::vector<uint8_t> exact = writeMsa(m);
  ASSERT_FALSE(exact.empty());
  const struct {
    const char* what;
    int extra;
    bool loads;
  } cases[] = {{"exact", 0, true}, {"three bytes more", 3, true}, {"a record more", 50, true},
               {"one byte short", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gFatalCount = 0;
    rearm();
    std::vector<uint8_t> bytes = exact;
    if (c.extra >= 0) {
      for (int i = 0; i < c.extra; ++i) bytes.push_back(static_cast<uint8_t>(0x7F - i));
    } else {
      bytes.pop_back();
    }
    write("t.msa", bytes);
    EXPECT_EQ(s->SetAnimation(0, "t.msa"), c.loads) << log();
    if (c.loads) {
      EXPECT_EQ(gFatalCount, 0) << log();
      const SceneAnimation* a = s->animations[0];
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->frameCount, 2);
      EXPECT_EQ(a->partCount, 1);
      EXPECT_FLOAT_EQ(a->frames[1].t[2], 6.0f);
      EXPECT_FLOAT_EQ(a->frames[1].r[0], 1.0f);
    } else {
      EXPECT_EQ(gFatalCount, 1);
      EXPECT_EQ(s->animations[0], nullptr);
      EXPECT_TRUE(logHas("Bad animation file t.msa: 2 frames of 1 records need 100 bytes")) << log();
    }
  }
}

// The rotations from a sine and cosine are the angle forms' matrices; turning (1, 2, 3) a quarter turn
// about each axis lands where the rows put it; sums and differences of vectors.
TEST(SceneMath, RotationsAndVectorOperations) {
  struct Case {
    void (*fromSinCos)(float*, float, float);
    void (*fromAngle)(float*, float);
    float quarterTurn[3];
  };
  const Case cases[] = {{makeRotationX, rotationX, {1, -3, 2}},
                        {makeRotationY, rotationY, {-3, 2, 1}},
                        {makeRotationZ, rotationZ, {-2, 1, 3}}};
  const float v[3] = {1, 2, 3};
  for (const Case& c : cases) {
    for (float a : {0.0f, 0.3f, 1.5707964f, -2.0f}) {
      float m1[9], m2[9];
      c.fromSinCos(m1, std::sin(a), std::cos(a));
      c.fromAngle(m2, a);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(m1[i], m2[i]) << a << " " << i;
    }
    float m[9], out[3];
    c.fromSinCos(m, 1.0f, 0.0f);
    matVec(out, m, v);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.quarterTurn[i]) << i;
  }
  const float w[3] = {0.5f, -4, 10};
  float sum[3], diff[3];
  vecAdd(sum, v, w);
  vecSub(diff, v, w);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sum[i], v[i] + w[i]);
    EXPECT_EQ(diff[i], v[i] - w[i]);
  }
  // The output may be an input.
  float acc[3] = {1, 1, 1};
  vecAdd(acc, acc, v);
  EXPECT_EQ(acc[2], 4.0f);
}

TEST_F(SceneTest, ProjectionCentreAndDepth) {
  MeshFileDesc d;
  d.sections.push_back(square("sq", 100, 0));
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  s->Update(0, 0, -1);
  float x, y, oow;
  ASSERT_TRUE(sceneProjectedVertex(0, &x, &y, &oow));
  // (-100, -100, 0) seen from 1200 units: 60-degree view, scale 318 / tan(30) = 550.8 per unit depth.
  const float scale = 318.0f / std::tan(30.0f * 3.14159265f / 180.0f);
  EXPECT_NEAR(x, 320.0f - scale * 100.0f / 1200.0f, 0.01f);
  EXPECT_NEAR(oow, 12.0f / 1200.0f, 1e-6f);
  EXPECT_GT(gSceneTriangles, 0);
}

// The draw selects the slot the transform read the scales of: an animated id its current frame's slot,
// a word past the 512-slot table slot 0, a plain slot itself.
TEST_F(SceneTest, TheDrawSelectsTheSlotTheTransformResolved) {
  MeshFileDesc d;
  d.sections.push_back(square("sq", 100, 0));
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = 40;
  sprite.frameCount = 4;
  TextureSprite* const keptSprite = bmpEffects[3];
  bmpEffects[3] = &sprite;
  const int keptFrame = gFrameCounter;
  const int32_t keptTexture = gCurrentTexture;
  gFrameCounter = 10;  // phase 5: the sprite shows frame 1, slot 39
  const struct {
    int32_t word;
    int slot;
  } cases[] = {{ANIMATED_TEXTURE_BIT | 3, 39}, {700, 0}, {0x3FFF, 0}, {7, 7}, {ANIMATED_TEXTURE_BIT | 9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const int32_t face[8] = {c.word, 0, 1, 2, -1, 0, 0, 0};
    EXPECT_EQ(sceneFaceSlot(c.word), c.slot);
    transformSceneMeshEngine(*s->objects[0], face);
    selectTexture(100);
    drawSceneMeshEngine(face);
    EXPECT_EQ(gCurrentTexture, c.slot);
  }
  bmpEffects[3] = keptSprite;
  gFrameCounter = keptFrame;
  selectTexture(keptTexture);
}

// A face list ends at the first record whose texture id is negative: what lies behind it is not drawn.
TEST_F(SceneTest, TheFaceListEndsAtItsEndMark) {
  Scene* s = squareScene(100);
  const struct {
    const char* what;
    int32_t list[12];
    int triangles;
  } cases[] = {
      {"two faces", {7, 0, 1, 2, 7, 0, 2, 3, -1, 0, 0, 0}, 2},
      {"one face, then the end", {7, 0, 1, 2, -1, 0, 0, 0, 7, 0, 2, 3}, 1},
      {"the end first", {-1, 0, 0, 0, 7, 0, 1, 2, 7, 0, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    transformSceneMeshEngine(*s->objects[0], c.list);
    gSceneTriangles = 0;
    drawSceneMeshEngine(c.list);
    EXPECT_EQ(gSceneTriangles, c.triangles);
  }
}

// Lighting of one vertex through Update: a square facing the camera with its vertex normals along +z.
TEST_F(SceneTest, PointLighting) {
  MeshFileDesc d;
  d.sections.push_back(square("sq", 10, 0));
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  struct Case {
    const char* what;
    std::string lights;
    float r, g, b;
  };
  // The vertex (-10, -10, 0) with normal (0, 0, 1): a light in front (z < 0) reaches it.
  const Case cases[] = {
      {"no light: ambient", "LightNo=0\n", 0.1f, 0.1f, 0.1f},
      {"straight in front", "LightNo=1\nx=-10 y=-10 z=-100 range=200 r=1 g=0.5 b=0\n", 0.1f + 0.75f, 0.1f + 0.375f, 0.1f},
      {"exactly at its range", "LightNo=1\nx=-10 y=-10 z=-100 range=100 r=1 g=1 b=1\n", 0.1f, 0.1f, 0.1f},
      {"behind the surface", "LightNo=1\nx=-10 y=-10 z=100 range=500 r=1 g=1 b=1\n", 0.1f, 0.1f, 0.1f},
      {"ten white lights saturate",
       "LightNo=10\n" + [] {
         std::string l;
         for (int i = 0; i < 10; ++i) l += "x=-10 y=-10 z=-50 range=1000 r=1 g=1 b=1\n";
         return l;
       }(),
       1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("l.lts", c.lights);
    ASSERT_TRUE(s->LoadLights("l.lts"));
    s->Update(0, 0, -1);
    const SceneVertex& v = s->objects[0]->vertices[0];
    EXPECT_NEAR(v.r, c.r, 1e-5f);
    EXPECT_NEAR(v.g, c.g, 1e-5f);
    EXPECT_NEAR(v.b, c.b, 1e-5f);
  }
  gSceneUnlit = 1;
  gSceneUnlitColour[0] = gSceneUnlitColour[1] = gSceneUnlitColour[2] = 0.7f;
  s->Update(0, 0, -1);
  EXPECT_FLOAT_EQ(s->objects[0]->vertices[0].g, 0.7f);
  gSceneUnlit = 0;
}

// A face of no area has no direction: its normal stays zero and adds nothing to its corners, which are
// lit from their other faces as if it were not there (divided by its length, the normal would be NaN and
// every corner of the face would take no light at all).
TEST_F(SceneTest, AFaceOfNoAreaLeavesItsCornersLit) {
  MeshFileDesc d;
  MeshSectionDesc sq = square("sq", 10, 0);
  sq.faces.push_back({0, 1, 1, "plate"});  // a sliver along the edge 0-1
  d.sections.push_back(sq);
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  ASSERT_TRUE(s->loaded) << log();
  const SceneObject& o = *s->objects[0];
  int degenerate = 0;
  for (int j = 0; j < o.faceCount; ++j) {
    const float* n = o.faceNormals + 3 * j;
    const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (o.faces[j].b == o.faces[j].c || o.faces[j].a == o.faces[j].b) {
      ++degenerate;
      EXPECT_EQ(len2, 0.0f) << j;
    } else {
      EXPECT_NEAR(len2, 1.0f, 1e-5f) << j;
    }
  }
  EXPECT_EQ(degenerate, 1);
  for (int i = 0; i < o.vertexCount; ++i) EXPECT_FLOAT_EQ(o.vertexNormals[3 * i + 2], 1.0f) << i;
  write("l.lts", "LightNo=1\nx=-10 y=-10 z=-100 range=200 r=1 g=0.5 b=0\n");
  ASSERT_TRUE(s->LoadLights("l.lts"));
  s->Update(0, 0, -1);
  EXPECT_NEAR(o.vertices[0].r, 0.85f, 1e-5f);
  EXPECT_NEAR(o.vertices[0].g, 0.475f, 1e-5f);
}

TEST_F(SceneTest, ClippingAtTheViewEdgeAndCulling) {
  MeshFileDesc d;
  d.sections.push_back(square("sq", 100, 0));
  write("g.msh", writeTextMesh(d));
  Scene* s = scene("g.msh");
  // Wholly in view: two triangles.
  gSceneTriangles = 0;
  s->Update(0, 0, -1);
  EXPECT_EQ(gSceneTriangles, 2);
  // Moved to straddle the right edge: clipped into more pieces, all within the screen's width.
  setSceneTransform(700, 0, 0, 0, 0, 0, 1.0f);
  gSceneTriangles = 0;
  s->Update(0, 0, -1);
  EXPECT_GT(gSceneTriangles, 2);
  // Wholly outside one plane: nothing.
  setSceneTransform(5000, 0, 0, 0, 0, 0, 1.0f);
  gSceneTriangles = 0;
  s->Update(0, 0, -1);
  EXPECT_EQ(gSceneTriangles, 0);
  // Turned away from the camera: culled.
  setSceneTransform(0, 0, 0, 0, 3.14159265f, 0, 1.0f);
  gSceneTriangles = 0;
  s->Update(0, 0, -1);
  EXPECT_EQ(gSceneTriangles, 0);
  setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
  // A scale of zero cannot be inverted.
  setSceneTransform(0, 0, 0, 0, 0, 0, 0.0f);
  EXPECT_TRUE(logHas("Cannot invert matrix"));
  setSceneTransform(0, 0, 0, 0, 0, 0, 1.0f);
}

TEST_F(SceneTest, MenuScenesBuildFromTheirFiles) {
  for (const MenuSceneDesc& m : menuScenes()) {
    write("effect/" + m.name + ".txt", writeMaterialList(m.materials));
    write("effect/" + m.name + ".msh", writeTextMesh(m.mesh));
    write("effect/" + m.name + ".msa", writeMsa(m.animation));
    if (!m.lights.empty()) write("effect/" + m.name + ".lts", m.lights);
  }
  ASSERT_TRUE(initMenuScene()) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  for (int slot = 1; slot <= 5; ++slot) ASSERT_NE(MenuScene[slot], nullptr) << slot;
  EXPECT_STREQ(MenuScene[5]->objects[0]->name, "trumna");
  EXPECT_EQ(MenuScene[2]->lightCount, 3);
  // Entries smaller than 0.01 are not drawn; others are.
  gSceneTriangles = 0;
  drawMenuTrumna(320, 240, 0, "", 0.005f);
  EXPECT_EQ(gSceneTriangles, 0);
  drawMenuTrumna(320, 240, 0, "", 1.0f);
  EXPECT_GT(gSceneTriangles, 0);
  // The inscription's constant colour and fixed colour are set whatever the text, an empty one too; the
  // unlit switch is left cleared.
  for (const int highlighted : {0, 1}) {
    gConstantColor = 0x12345678u;
    gSceneUnlitColour[0] = gSceneUnlitColour[1] = gSceneUnlitColour[2] = 0.25f;
    drawMenuTrumna(320, 240, highlighted, "", 1.0f);
    EXPECT_EQ(gConstantColor, highlighted ? 0xFFFFFFFFu : 0xFF808080u) << highlighted;
    EXPECT_EQ(gRenderState & 0xFF00u, 0u);
    for (const float c : gSceneUnlitColour) EXPECT_FLOAT_EQ(c, highlighted ? 1.0f : 0.7f) << highlighted;
    EXPECT_EQ(gSceneUnlit, 0);
  }
  // With a font, each letter is one quad of the inscription scene: two triangles more per letter.
  static MenuFont font{};
  font.sheetWidth = 64, font.sheetHeight = 64, font.spacing = 1;
  for (int c = 0; c < 256; ++c) {
    font.glyph[c][0] = 8, font.glyph[c][1] = 8, font.glyph[c][2] = 14, font.glyph[c][3] = 14, font.glyph[c][4] = 6;
  }
  const MenuFont* saved = gMenuFont;
  gMenuFont = &font;
  const float savedWidth = trumna_text_width;
  trumna_text_width = 2.0f;
  gSceneTriangles = 0;
  drawMenuTrumna(320, 240, 1, "", 1.0f);
  const int plain = gSceneTriangles;
  gSceneTriangles = 0;
  drawMenuTrumna(320, 240, 1, "ABC", 1.0f);
  EXPECT_EQ(gSceneTriangles, plain + 3 * 2);
  // The last letter's quad: its texture coordinates are the glyph's rectangle on the sheet.
  const SceneVertex* q = MenuScene[3]->objects[0]->vertices;
  EXPECT_FLOAT_EQ(q[0].u, 8.0f / 64.0f);
  EXPECT_FLOAT_EQ(q[1].u, 14.0f / 64.0f);
  EXPECT_FLOAT_EQ(q[2].v, (14.0f + 4.0f) / 64.0f);
  // Its width along the text axis is the glyph width times trumna_text_width.
  EXPECT_NEAR(std::fabs(q[1].x - q[0].x), 6.0f * trumna_text_width, 1e-3f);
  EXPECT_EQ(gSceneUnlit, 0);
  // Letters above 'O' take their glyph 0.01 lower on the sheet, the font codes of the upper half too.
  const struct {
    const char* text;
    float top;
  } letters[] = {{"O", 8.0f / 64.0f}, {"P", 8.0f / 64.0f + 0.01f}, {"\xB3", 8.0f / 64.0f + 0.01f}};
  for (const auto& l : letters) {
    drawMenuTrumna(320, 240, 0, l.text, 1.0f);
    EXPECT_FLOAT_EQ(q[0].v, l.top) << l.text;
    EXPECT_FLOAT_EQ(q[3].v, l.top + (14.0f + 4.0f - 8.0f) / 64.0f) << l.text;
  }
  gMenuFont = saved;
  trumna_text_width = savedWidth;
  // The fire of logo b keeps drifting while the logos are drawn.
  logo1_scale = logo2_scale = 1.0f;
  logo_fire_spd = 0.02f;
  SceneObject* fire = MenuScene[1]->objects[MenuScene[1]->objectCount - 1];
  const float v0 = fire->vertices[0].v;
  for (int i = 0; i < 3; ++i) drawMenuLogos(0, 0, 0, 1.0f);
  EXPECT_NE(fire->vertices[0].v, v0);
  EXPECT_EQ(gFatalCount, 0) << log();
}

// Logo b's objects before the fire are drawn as the range 0..count-2: with the fire alone in the scene that
// range is 0..-1, the whole scene, so the fire is drawn a second time after its translucent pass.
TEST_F(SceneTest, ALoneFireInLogoBIsDrawnAgainAsTheRest) {
  for (MenuSceneDesc m : menuScenes()) {
    if (m.name == "b") {
      m.mesh.sections.erase(m.mesh.sections.begin(), m.mesh.sections.end() - 1);
      m.animation.names = {m.animation.names.back()};
      for (auto& frame : m.animation.frames) {
        frame = {frame.back()};
        frame[0].nameIndex = 0;
      }
    }
    write("effect/" + m.name + ".txt", writeMaterialList(m.materials));
    write("effect/" + m.name + ".msh", writeTextMesh(m.mesh));
    write("effect/" + m.name + ".msa", writeMsa(m.animation));
    if (!m.lights.empty()) write("effect/" + m.name + ".lts", m.lights);
  }
  ASSERT_TRUE(initMenuScene()) << log();
  ASSERT_EQ(MenuScene[1]->objectCount, 1);
  const float saved2 = logo2_scale;
  logo2_scale = 1.0f;
  menuSetLogoBTransform(1.0f);
  gSceneTriangles = 0;
  ASSERT_TRUE(menuDrawLogoFire(0));
  const int fire = gSceneTriangles;
  EXPECT_GT(fire, 0);
  gSceneTriangles = 0;
  menuDrawLogoBRest(0);
  EXPECT_EQ(gSceneTriangles, fire);
  logo2_scale = saved2;
  EXPECT_EQ(gFatalCount, 0) << log();
}

// A material-list line too long to read is skipped and logged; the menu scenes are still built and drawn.
TEST_F(SceneTest, MenuScenesSurviveAnOverlongMaterialLine) {
  for (const MenuSceneDesc& m : menuScenes()) {
    std::string list = writeMaterialList(m.materials);
    if (m.name == "a") list += "# " + std::string(140, 'x') + "\n";
    write("effect/" + m.name + ".txt", list);
    write("effect/" + m.name + ".msh", writeTextMesh(m.mesh));
    write("effect/" + m.name + ".msa", writeMsa(m.animation));
    if (!m.lights.empty()) write("effect/" + m.name + ".lts", m.lights);
  }
  EXPECT_TRUE(initMenuScene()) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_TRUE(logHas("line longer than 127 characters skipped"));
  for (int slot = 1; slot <= 5; ++slot) EXPECT_NE(MenuScene[slot], nullptr) << slot;
  gSceneTriangles = 0;
  drawMenuTrumna(320, 240, 0, "", 1.0f);
  EXPECT_GT(gSceneTriangles, 0);
  const float saved1 = logo1_scale, saved2 = logo2_scale;
  logo1_scale = logo2_scale = 1.0f;
  gSceneTriangles = 0;
  drawMenuLogos(0, 0, 0, 1.0f);
  EXPECT_GT(gSceneTriangles, 0);
  logo1_scale = saved1, logo2_scale = saved2;
}
}  // namespace
