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
    gRenderState = RS_TEXTURED;
    dxForgetEngineState();
    dev().calls.clear();
    if (c.pass < 0) box_.mesh.Draw();
    else box_.mesh.DrawPass(c.pass);
    dxFlushTriangles();
    ASSERT_FALSE(draws().empty());
    EXPECT_EQ(stateSet(PRS_DESTBLEND, PBLEND_INVSRCCOLOR), c.blended);
    EXPECT_EQ(stateSet(PRS_SRCBLEND, PBLEND_ONE), c.blended);
    EXPECT_FALSE(stateSet(PRS_SRCBLEND, PBLEND_SRCALPHA)) << "never the source-alpha blend";
  }
}
}  // namespace
