// The Direct3D-style build's blended static meshes on the recording device: their faces go through the
// transparent blend (one, inverse source colour) in both of the meshes' drawings, opaque meshes through none.
#include "tests/render_d3d/d3d_box_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "battlefield/level_io.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "core/memory.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/texture_slots.h"
#include "logic/texture_sprite.h"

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

// Both drawings of a blended and of an opaque mesh.
struct MeshCase {
  const char* name;
  bool blended;
  int pass;  // -1: Draw
};
const MeshCase MESH_CASES[] = {{"Draw, blended", true, -1}, {"DrawPass, blended", true, 0x4000},
                               {"Draw, opaque", false, -1}, {"DrawPass, opaque", false, 0}};

TEST_F(D3dMeshBlend, BlendedMeshesAreDrawnTransparent) {
  for (const MeshCase& c : MESH_CASES) {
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

// A mesh sets no depth state: an opaque one sends nothing but its texture, a blended one its blend as
// well (and the pass drawing its Gouraud shading), whatever the engine's word says; the depth test and
// depth writes stay as the caller set them.
TEST_F(D3dMeshBlend, MeshesSetNoDepthStates) {
  const uint32_t blendStates[] = {PRS_ALPHABLENDENABLE, PRS_SRCBLEND, PRS_DESTBLEND, PRS_COLORKEYENABLE};
  // Wholly inside the view, and across its edges (the clipped faces' road).
  for (const float distance : {1500.0f, 150.0f})
  for (const MeshCase& c : MESH_CASES) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(distance);
    lookAtOrigin(distance);
    setBlended(c.blended);
    for (uint32_t word : {uint32_t{RS_TEXTURED}, uint32_t{RS_TEXTURED | RS_TRANSLUCENT | RS_ADDITIVE}}) {
      gRenderState = word;
      dxForgetEngineState();
      dev().calls.clear();
      if (c.pass < 0) box_.mesh.Draw();
      else box_.mesh.DrawPass(c.pass);
      dxFlushTriangles();
      EXPECT_EQ(box_.mesh.outcode == 0x400, distance > 1000.0f) << std::hex << box_.mesh.outcode;
      ASSERT_FALSE(draws().empty());
      for (const auto& [state, value] : states()) {
        const bool blend = std::find(std::begin(blendStates), std::end(blendStates), state) != std::end(blendStates);
        const bool shade = state == PRS_SHADEMODE && c.pass > 0;
        EXPECT_TRUE(state == PRS_TEXTUREHANDLE || (c.blended && (blend || shade))) << "state " << state << " = " << value;
      }
    }
  }
  gRenderState = RS_TEXTURED;
  lookAtOrigin(1500.0f);
}

// Wholly inside the view each vertex a front face uses is one record and each face an index triple: the
// mesh drawing numbers its records as the faces meet them, the pass drawing puts vertex i in record i
// and draws over the mesh's vertex count, the faces' own vertex numbers as indices.
TEST_F(D3dMeshBlend, WhollyInsideMeshesDrawEachVertexOnceByIndex) {
  setBlended(false);
  for (int pass : {-1, 0}) {
    SCOPED_TRACE(pass < 0 ? "Draw" : "DrawPass");
    lastTextureNo = 0;  // every face's texture already current: one list
    const TriangleObserver savedObserver = gTriangleObserver;
    static std::vector<std::array<float, 2>>* shown = nullptr;
    std::vector<std::array<float, 2>> corners;
    shown = &corners;
    gTriangleObserver = [](const Vertex& a, const Vertex& b, const Vertex& c) {
      for (const Vertex* v : {&a, &b, &c}) shown->push_back({v->sx, v->sy});
    };
    drawFresh(pass);
    gTriangleObserver = savedObserver;
    ASSERT_EQ(draws().size(), 1u);
    const PlatDeviceCall& d = *draws()[0];
    ASSERT_EQ(d.indices.size(), corners.size());
    ASSERT_FALSE(d.indices.empty());
    std::set<uint16_t> used(d.indices.begin(), d.indices.end());
    if (pass < 0) {
      EXPECT_EQ(d.vertices.size(), used.size()) << "one record per vertex used, none twice";
    } else {
      EXPECT_EQ(d.vertices.size(), static_cast<size_t>(box_.mesh.vertexCount));
      // Each triple is a face's own vertex numbers, in the faces' order.
      int face = 0;
      for (size_t k = 0; k < d.indices.size(); k += 3) {
        while (face < box_.mesh.faceCount &&
               !(box_.mesh.faces[face].a == d.indices[k] && box_.mesh.faces[face].b == d.indices[k + 1] &&
                 box_.mesh.faces[face].c == d.indices[k + 2]))
          ++face;
        EXPECT_LT(face, box_.mesh.faceCount) << "triple " << k / 3;
        ++face;
      }
    }
    EXPECT_LT(used.size(), d.indices.size()) << "shared corners are indexed again, not written again";
    // The records the indices name are the corners projected.
    for (size_t k = 0; k < d.indices.size(); ++k) {
      ASSERT_LT(d.indices[k], d.vertices.size());
      EXPECT_FLOAT_EQ(d.vertices[d.indices[k]].sx, corners[k][0]) << k;
      EXPECT_FLOAT_EQ(d.vertices[d.indices[k]].sy, corners[k][1]) << k;
    }
  }
  lastTextureNo = -1;
}

// A mesh made in code with more vertices than dxVertices holds, and more front faces of one texture than
// dxIndices holds, goes out in pieces that each fit: every face drawn once, no index past its draw's
// records.
TEST_F(D3dMeshBlend, AMeshPastTheBuffersGoesOutInPieces) {
  constexpr int FACES = 2500, VERTICES = FACES * 2;
  MeshObject big;
  big.Allocate(VERTICES, FACES);
  for (int j = 0; j < FACES; ++j) {
    // Small triangles near the origin, each with two vertices of its own and one of its neighbour's.
    const float x = static_cast<float>(j % 50) * 2.0f - 50.0f, y = static_cast<float>(j / 50) * 2.0f - 50.0f;
    Vertex* v = big.vertices;
    v[2 * j].x = x, v[2 * j].y = y, v[2 * j].z = -10.0f;
    v[2 * j + 1].x = x, v[2 * j + 1].y = y + 1.0f, v[2 * j + 1].z = -10.0f;
    Face& f = big.faces[j];
    f = Face{};
    f.a = 2 * j;
    f.b = 2 * j + 1;
    f.c = (2 * j + 2) % VERTICES;
    f.texture = 0;
  }
  for (int j = 0; j < FACES; ++j) {
    // Facing the eye.
    Face& f = big.faces[j];
    const Vertex& a = big.vertices[f.a];
    float n[3] = {gCamEye[0] - a.x, gCamEye[1] - a.y, gCamEye[2] - a.z};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    f.nx = n[0] / len, f.ny = n[1] / len, f.nz = n[2] / len;
  }
  big.UpdateBounds();
  for (int pass : {-1, 0}) {
    SCOPED_TRACE(pass < 0 ? "Draw" : "DrawPass");
    gViewChanged = 1;
    gRenderState = RS_TEXTURED;
    dev().calls.clear();
    if (pass < 0) big.Draw();
    else big.DrawPass(pass);
    ASSERT_EQ(big.outcode, 0x400) << "wholly inside the view";
    ASSERT_GT(draws().size(), 1u);
    size_t indices = 0;
    for (const PlatDeviceCall* d : draws()) {
      EXPECT_LE(d->vertices.size(), static_cast<size_t>(DX_MAX_VERTICES));
      EXPECT_LE(d->indices.size(), static_cast<size_t>(DX_MAX_INDICES));
      for (uint16_t i : d->indices) ASSERT_LT(i, d->vertices.size());
      indices += d->indices.size();
    }
    EXPECT_EQ(indices, static_cast<size_t>(FACES) * 3);
  }
}

// An animated texture on the wholly-inside road runs on the frame counter shifted right by one, in both
// drawings: a counter wrapped below zero rounds down and takes the frame counted from the top of the
// remainder's unsigned range.
TEST_F(D3dMeshBlend, AnAnimatedMeshTextureRunsOnTheCounterShiftedRightByOne) {
  constexpr int ENTRY = 1, BASE = 100;
  TextureSprite sprite;
  sprite.frameCount = 4;
  sprite.firstSlot = BASE;
  TextureSprite* const savedSprite = bmpEffects[ENTRY];
  bmpEffects[ENTRY] = &sprite;
  uint32_t savedHandles[4];
  for (int k = 0; k < 4; ++k) {
    savedHandles[k] = dxTextureHandles[BASE - k];
    dxTextureHandles[BASE - k] = 700u + static_cast<uint32_t>(k);
  }
  for (int j = 0; j < box_.mesh.faceCount; ++j)
    box_.mesh.faces[j].texture = static_cast<uint16_t>(ANIMATED_TEXTURE_BIT | ENTRY);
  const int32_t savedFrame = gFrameCounter, savedTexture = lastTextureNo;
  const struct {
    int32_t counter;
    uint32_t frame;
  } cases[] = {{6, 3}, {-1, 3}, {-3, 2}, {-4, 2}};
  for (int pass : {-1, 0x4000})
    for (const auto& c : cases) {
      gFrameCounter = c.counter;
      lastTextureNo = -1;  // no texture current, so the mesh sets its own
      drawFresh(pass);
      uint32_t handle = 0;
      int drawn = 0;
      for (const PlatDeviceCall& call : dev().calls) {
        if (call.kind == PlatDeviceCall::SetRenderState && call.a == PRS_TEXTUREHANDLE) handle = call.b;
        if (call.kind != PlatDeviceCall::Draw) continue;
        ++drawn;
        EXPECT_EQ(handle, 700u + c.frame) << "pass " << pass << ", counter " << c.counter;
      }
      EXPECT_GT(drawn, 0) << "pass " << pass << ", counter " << c.counter;
    }
  gFrameCounter = savedFrame;
  lastTextureNo = savedTexture;
  for (int k = 0; k < 4; ++k) dxTextureHandles[BASE - k] = savedHandles[k];
  bmpEffects[ENTRY] = savedSprite;
}
// The registration keeps each vertex's texture-coordinate pair in whole textures (1/256 of its texels),
// and the pass drawing sends each record the pair registered for its vertex.
TEST_F(D3dMeshBlend, ThePassDrawingTakesTheRegisteredPairsInWholeTextures) {
  setBlended(false);
  for (int i = 0; i < box_.mesh.vertexCount; ++i) {
    box_.mesh.vertices[i].tu = static_cast<int16_t>(64 * i - 128);
    box_.mesh.vertices[i].tv = static_cast<int16_t>(300 - 32 * i);
  }
  // The box is made in memory, without the loader's tables of common indices and pairs.
  std::vector<int32_t> commonIndices(static_cast<size_t>(box_.mesh.vertexCount), 0);
  std::vector<float> pairs(2 * static_cast<size_t>(box_.mesh.vertexCount), 99.0f);
  box_.mesh.commonIndices = commonIndices.data();
  box_.mesh.texels = pairs.data();
  struct Detach {
    MeshObject& mesh;
    ~Detach() { mesh.commonIndices = nullptr, mesh.texels = nullptr, mesh.pairsRegistered = 0; }
  } detach{box_.mesh};
  // The level's common-vertex table as it was before, for the tests after this one.
  struct TableScope {
    int32_t count = gCommonVertexCount, preprocessed = gPreprocessedVertexCount;
    CommonVertex* table = gCommonVertices;
    std::vector<CommonVertex> entries =
        table ? std::vector<CommonVertex>(table, table + COMMON_VERTEX_MAX) : std::vector<CommonVertex>();
    std::vector<Vertex*> owners{gCommonVertexOwners, gCommonVertexOwners + COMMON_VERTEX_MAX};
    ~TableScope() {
      if (table) std::copy(entries.begin(), entries.end(), gCommonVertices);
      else if (gCommonVertices) freeMemory(gCommonVertices), gCommonVertices = nullptr;
      std::copy(owners.begin(), owners.end(), gCommonVertexOwners);
      gCommonVertexCount = count, gPreprocessedVertexCount = preprocessed;
    }
  } table;
  kvtest::ObstacleListScope list({&box_.obstacle});
  preprocessVertices(gObstacleList);
  ASSERT_TRUE(box_.mesh.pairsRegistered);
  for (int i = 0; i < box_.mesh.vertexCount; ++i) {
    EXPECT_EQ(box_.mesh.texels[2 * i], static_cast<float>(64 * i - 128) / 256.0f) << i;
    EXPECT_EQ(box_.mesh.texels[2 * i + 1], static_cast<float>(300 - 32 * i) / 256.0f) << i;
    box_.mesh.texels[2 * i] = 0.125f * static_cast<float>(i);
    box_.mesh.texels[2 * i + 1] = -0.5f;
  }
  drawFresh(0);
  const auto draws = dev().of(PlatDeviceCall::Draw);
  ASSERT_FALSE(draws.empty());
  // The pass drawing puts mesh vertex i in record i.
  size_t checked = 0;
  for (const auto& d : draws)
    for (const uint16_t r : d.indices) {
      ASSERT_LT(r, d.vertices.size());
      EXPECT_EQ(d.vertices[r].tu, 0.125f * static_cast<float>(r)) << "record " << r;
      EXPECT_EQ(d.vertices[r].tv, -0.5f) << "record " << r;
      ++checked;
    }
  EXPECT_GT(checked, 0u);
}
}  // namespace
