// The Direct3D-style build's blended static meshes on the recording device: their faces go through the
// transparent blend (one, inverse source colour) in both of the meshes' drawings, opaque meshes through none.
#include "tests/render_d3d/d3d_box_fixture.h"

#include <algorithm>

#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_slots.h"

namespace {
class D3dMeshBlend : public D3dBoxMesh {
 protected:
  void SetUp() override {
    D3dBoxMesh::SetUp();
    for (int i = 0; i < box_.mesh.vertexCount; ++i) box_.mesh.vertices[i].cr = box_.mesh.vertices[i].cg =
        box_.mesh.vertices[i].cb = 200;
    box_.mesh.UpdateBounds();
    dev().calls.clear();
  }
  void setBlended(bool blended) {
    for (int j = 0; j < box_.mesh.faceCount; ++j)
      box_.mesh.faces[j].texture = static_cast<uint16_t>(blended ? ANIMATED_TEXTURE_BIT : 0);
  }
  // The mesh drawn (pass -1: Draw) in the textured word with no engine state applied yet, its calls alone
  // recorded and sent.
  void drawFresh(int pass) {
    gRenderState = RS_TEXTURED;
    dxForgetEngineState();
    dev().calls.clear();
    if (pass < 0) box_.mesh.Draw();
    else box_.mesh.DrawPass(pass);
    dxFlushTriangles();
  }
  bool stateSet(uint32_t state, uint32_t value) {
    const RS s = states();
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) != s.end();
  }
};

TEST_F(D3dMeshBlend, BlendedMeshesAreDrawnTransparent) {
  struct Case {
    const char* name;
    bool blended;
    int pass;  // -1: Draw
  } cases[] = {{"Draw, blended", true, -1}, {"DrawPass, blended", true, 0x4000}, {"Draw, opaque", false, -1},
               {"DrawPass, opaque", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setBlended(c.blended);
    drawFresh(c.pass);
    ASSERT_FALSE(draws().empty());
    EXPECT_EQ(stateSet(PRS_DESTBLEND, PBLEND_INVSRCCOLOR), c.blended);
    EXPECT_EQ(stateSet(PRS_SRCBLEND, PBLEND_ONE), c.blended);
    EXPECT_FALSE(stateSet(PRS_SRCBLEND, PBLEND_SRCALPHA)) << "never the source-alpha blend";
  }
}
// A blended mesh ends its blend when it has been drawn: after its last triangles go out the blend is
// switched off (and, under the stippled fall-back, the stippling), before any other drawing.
TEST_F(D3dMeshBlend, BlendedMeshesEndTheirBlend) {
  struct Case {
    const char* name;
    int pass;  // -1: Draw
    bool stippled;
  } cases[] = {{"Draw", -1, false}, {"DrawPass", 0x4000, false}, {"Draw, stippled", -1, true},
               {"DrawPass, stippled", 0x4000, true}};
  setBlended(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    noBlending = stipple = c.stippled;
    drawFresh(c.pass);
    const auto& calls = dev().calls;
    size_t lastDraw = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].kind == PlatDeviceCall::Draw) lastDraw = i;
    ASSERT_LT(lastDraw, calls.size());
    const auto setAfter = [&](uint32_t state, uint32_t value) {
      for (size_t i = lastDraw + 1; i < calls.size(); ++i)
        if (calls[i].kind == PlatDeviceCall::SetRenderState && calls[i].a == state && calls[i].b == value) return true;
      return false;
    };
    EXPECT_TRUE(setAfter(PRS_ALPHABLENDENABLE, 0));
    EXPECT_EQ(setAfter(PRS_STIPPLEDALPHA, 0), c.stippled);
  }
  noBlending = stipple = false;
}

// A blended mesh's vertex-colour mask keeps its lit colour's channels and takes the alpha from the
// constant: the drawing clears the mask's alpha byte, the pass drawing sets the mask to exactly the colour
// channels and shades Gouraud before it draws. An opaque mesh touches neither.
TEST_F(D3dMeshBlend, BlendedMeshesSetTheColourMaskAndThePassShadesGouraud) {
  struct Case {
    const char* name;
    bool blended;
    int pass;  // -1: Draw
    uint32_t maskBefore, maskAfter;
    bool gouraud;
  } cases[] = {{"Draw, blended", true, -1, 0xFFFFFFFFu, 0x00FFFFFFu, false},
               {"Draw, blended, mask without colour", true, -1, 0xFF000000u, 0x00000000u, false},
               {"DrawPass, blended", true, 0x4000, 0xFF000000u, 0x00FFFFFFu, true},
               {"DrawPass, blended, whole mask", true, 0x4000, 0xFFFFFFFFu, 0x00FFFFFFu, true},
               {"Draw, opaque", false, -1, 0xFF000000u, 0xFF000000u, false},
               {"DrawPass, opaque", false, 0, 0xFF000000u, 0xFF000000u, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setBlended(c.blended);
    dxColorMask = c.maskBefore;
    drawFresh(c.pass);
    ASSERT_FALSE(draws().empty());
    EXPECT_EQ(dxColorMask, c.maskAfter) << std::hex << dxColorMask;
    const RS s = states();
    const auto gouraud = std::find(s.begin(), s.end(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
    EXPECT_EQ(gouraud != s.end(), c.gouraud);
    if (c.gouraud) {
      // Set before the mesh's triangles reach the device.
      const auto& calls = dev().calls;
      size_t shade = calls.size(), firstDraw = calls.size();
      for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == PlatDeviceCall::SetRenderState && calls[i].a == PRS_SHADEMODE && shade == calls.size())
          shade = i;
        if (calls[i].kind == PlatDeviceCall::Draw && firstDraw == calls.size()) firstDraw = i;
      }
      EXPECT_LT(shade, firstDraw);
    }
    dxEndBlend();
  }
  dxColorMask = 0;
}

// On the wholly-inside road every vertex carries its lit colour with alpha 0, whatever the blended
// mesh's constant holds (0xFF for the blended pass) and also while the stippled fall-back is in force;
// the same mesh cut by a view plane takes its alpha from the constant part through the clipper (0x80
// while stippling), and the blended pass's own clipped road packs its colour words with alpha 0 too.
TEST_F(D3dMeshBlend, TheDirectRoadPacksAlphaZeroTheClippedRoadTheConstants) {
  struct Case {
    const char* name;
    int pass;  // -1: Draw
    bool stippled;  // the stippled fall-back already in force when the mesh is drawn
    bool clipped;
    uint32_t alpha;
  } cases[] = {{"Draw, inside", -1, false, false, 0},          {"Draw, inside, stippled", -1, true, false, 0},
               {"DrawPass, inside", 0x4000, false, false, 0},  {"DrawPass, inside, stippled", 0x4000, true, false, 0},
               {"Draw, clipped", -1, false, true, 0},           {"Draw, clipped, stippled", -1, true, true, 0x80000000u},
               {"DrawPass, clipped", 0x4000, false, true, 0},   {"DrawPass, clipped, stippled", 0x4000, true, true, 0}};
  setBlended(true);
  blended_obstacle_intensity = 128;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    noBlending = stipple = c.stippled;
    dxColorMask = 0x00FFFFFFu;
    gViewChanged = 1;
    if (c.clipped) {
      // The view left as it was: the mesh keeps the planes it is said to cross.
      gViewChanged = 0;
      box_.mesh.outcode = 15;
    }
    gRenderState = RS_TEXTURED;
    dxForgetEngineState();
    if (c.stippled) dxBeginTransparent();
    dev().calls.clear();
    if (c.pass < 0) box_.mesh.Draw();
    else box_.mesh.DrawPass(c.pass);
    dxFlushTriangles();
    ASSERT_FALSE(draws().empty());
    size_t vertices = 0;
    for (const PlatDeviceCall* d : draws())
      for (const PlatTLVertex& v : d->vertices) {
        ++vertices;
        EXPECT_EQ(v.color & 0xFF000000u, c.alpha) << std::hex << v.color;
      }
    EXPECT_GT(vertices, 0u);
    dxEndBlend();
  }
  gViewChanged = 1;
  blended_obstacle_intensity = 0;
}

// The lit colour on the wholly-inside road is the vertex's own: base 200 with no light keeps 200 in
// every channel, blended or not.
TEST_F(D3dMeshBlend, TheDirectRoadKeepsTheLitColour) {
  for (bool blended : {false, true}) {
    SCOPED_TRACE(blended ? "blended" : "opaque");
    setBlended(blended);
    gRenderState = RS_TEXTURED;
    dxForgetEngineState();
    dev().calls.clear();
    box_.mesh.Draw();
    dxFlushTriangles();
    ASSERT_FALSE(draws().empty());
    for (const PlatDeviceCall* d : draws())
      for (const PlatTLVertex& v : d->vertices) EXPECT_EQ(v.color & 0x00FFFFFFu, 0x00C8C8C8u) << std::hex << v.color;
    dxEndBlend();
  }
}
}  // namespace
