// Call sequences of the Direct3D-style renderer on the recording device: opening, scenes, blending,
// filters, face runs, buffer bounds, the constant colour, frame locks.
#include "tests/render_d3d/d3d_fixture.h"
#include "core/log.h"
#include "render/device_hooks.h"

#include "core/adjust.h"
#include "core/console.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/static_light.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "ui/main_window.h"
#include "ui/view.h"
#include "tests/support/fatal_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
using Call = PlatDeviceCall;

TEST_F(D3dRecording, OpeningSetsTheInitialStatesInsideAScene) {
  std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> seq;
  for (const Call& c : opening)
    if (c.kind == Call::BeginScene || c.kind == Call::EndScene || c.kind == Call::SetRenderState)
      seq.push_back({c.kind, {c.a, c.b}});
  const std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> want = {
      {Call::BeginScene, {0, 0}},
      {Call::SetRenderState, {PRS_CULLMODE, PCULL_NONE}},
      {Call::SetRenderState, {PRS_TEXTUREHANDLE, 0}},
      {Call::SetRenderState, {PRS_SPECULARENABLE, 0}},
      {Call::SetRenderState, {PRS_LASTPIXEL, 0}},
      {Call::SetRenderState, {PRS_TEXTUREMAPBLEND, PTBLEND_MODULATEALPHA}},
      {Call::EndScene, {0, 0}},
      // Filtering on, mipmapping as the settings stood, then perspective, then mipmapping on.
      {Call::SetRenderState, {PRS_TEXTUREMAG, PFILTER_LINEAR}},
      {Call::SetRenderState, {PRS_TEXTUREMIN, gMipmapping ? PFILTER_MIPLINEAR : PFILTER_LINEAR}},
      {Call::SetRenderState, {PRS_TEXTUREPERSPECTIVE, 1}},
      {Call::SetRenderState, {PRS_TEXTUREMAG, PFILTER_LINEAR}},
      {Call::SetRenderState, {PRS_TEXTUREMIN, PFILTER_MIPLINEAR}},
  };
  // The first filter pair depends on the mipmapping setting before the opening; the rest is fixed.
  ASSERT_EQ(seq.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    if (i == 8) continue;
    EXPECT_EQ(seq[i], want[i]) << "call " << i;
  }
  EXPECT_EQ(dxVertexColor, 0x00FFFFFFu);
  EXPECT_EQ(dxOpen, 1);
}

// The display opens with its settings file open and its section selected; without the file the game
// stops before anything reaches the device.
TEST_F(D3dRecording, TheDisplayOpensWithItsSettingsFileAndStopsWithoutIt) {
  closeDisplay();
  dxUseDevice(&dev());
  dev().calls.clear();
  FatalCapture fatal;  // a directory of its own, without video.ini
  openDisplay();
  EXPECT_EQ(fatal.exitCount(), 1);
  EXPECT_NE(fatal.fatalMessage().find("Unable to open INI file: 'video.ini'"), std::string::npos);
  EXPECT_TRUE(dev().calls.empty());
  writeSampleVideoSettings();
  openDisplay();
  EXPECT_EQ(fatal.exitCount(), 1);
  const std::string log = fatal.takeLog();
  const size_t opened = log.find("Opening INI File video.ini");
  ASSERT_NE(opened, std::string::npos) << log;
  EXPECT_LT(opened, log.find("Creating DirectDraw object"));
  EXPECT_FALSE(dev().calls.empty());
}

// The device's own switch is registered by this build, once, after the display adjustables every build
// registers.
TEST(D3dAdjustables, TheDeviceRegistersDisableBlendingAfterTheDisplaysSix) {
  std::vector<std::string> listed;
  for (Adjustable* a = gAdjustables; a; a = a->next) listed.push_back(a->name);
  const auto blending = std::find(listed.begin(), listed.end(), std::string("disable_blending"));
  const auto mipmaps = std::find(listed.begin(), listed.end(), std::string("disable_mipmaping"));
  ASSERT_NE(blending, listed.end());
  ASSERT_NE(mipmaps, listed.end());
  EXPECT_LT(blending, mipmaps);  // the list holds the last registered first
  EXPECT_EQ(std::count(listed.begin(), listed.end(), std::string("disable_blending")), 1);
  Adjustable* a = findAdjustable("disable_blending");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->name, "disable_blending");
}

TEST_F(D3dRecording, ASceneAlreadyOpenCannotBeginAgain) {
  EXPECT_EQ(beginScene(0), 1);
  EXPECT_EQ(beginScene(0), 0);
  endScene();
  EXPECT_EQ(beginScene(0), 1);
  endScene();
  dev().failBeginScene = true;
  EXPECT_EQ(beginScene(0), 0);
}

TEST_F(D3dRecording, FaceRunsChangeTextureOnlyAtAChangeAndDrawEveryVertex) {
  dxTextureHandles[3] = 33;
  dxTextureHandles[4] = 44;
  lastTextureNo = -1;
  for (int i = 0; i < 5; ++i) dxVertices[i] = PlatTLVertex{};
  const DxFace faces[] = {{{0, 1, 2}, 3}, {{1, 2, 3}, 3}, {{2, 3, 4}, 4}, {{0, 2, 4}, 3}};
  dxEmitFaces(faces, 4, 5, true);
  EXPECT_EQ(states(), (RS{{PRS_TEXTUREHANDLE, 33}, {PRS_TEXTUREHANDLE, 44}, {PRS_TEXTUREHANDLE, 33}}));
  const auto draws = dev().of(Call::Draw);
  ASSERT_EQ(draws.size(), 3u);
  // Every run is given all five vertices of the call; the index counts are those of the run.
  EXPECT_EQ(draws[0].a, 5u);
  EXPECT_EQ(draws[0].b, 6u);
  EXPECT_EQ(draws[1].a, 5u);
  EXPECT_EQ(draws[1].b, 3u);
  EXPECT_EQ(draws[2].b, 3u);
  EXPECT_EQ(draws[2].indices, (std::vector<uint16_t>{0, 2, 4}));
  EXPECT_EQ(lastTextureNo, 3);

  // The texture already current: no state change, one list.
  dev().calls.clear();
  dxEmitFaces(faces, 2, 5, true);
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(dev().of(Call::Draw).size(), 1u);

  // Untextured lists ignore the faces' slots.
  dev().calls.clear();
  dxEmitFaces(faces, 4, 5, false);
  EXPECT_TRUE(states().empty());
  ASSERT_EQ(dev().of(Call::Draw).size(), 1u);
  EXPECT_EQ(dev().of(Call::Draw)[0].b, 12u);
}

TEST_F(D3dRecording, AnEmptyFaceListMakesNoCall) {
  lastTextureNo = 7;
  dxEmitFaces(nullptr, 0, 3, true);
  // Faces naming vertices past the list are dropped, not drawn from beyond the buffer.
  const DxFace bad[] = {{{0, 1, 9}, 2}};
  dxEmitFaces(bad, 1, 3, true);
  EXPECT_TRUE(dev().calls.empty());
  EXPECT_EQ(lastTextureNo, 7);
}

TEST_F(D3dRecording, LongRunsGoOutInPiecesThatFitTheBuffers) {
  // More faces than the index buffer holds: two draws, none past 6144 indices.
  std::vector<DxFace> faces(2100, DxFace{{0, 1, 2}, 5});
  dxTextureHandles[5] = 55;
  dxEmitFaces(faces.data(), static_cast<int>(faces.size()), 3, true);
  auto draws = dev().of(Call::Draw);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].b, static_cast<uint32_t>(DX_MAX_INDICES));
  EXPECT_EQ(draws[1].b, (2100u - 2048u) * 3u);
  // A vertex count beyond the vertex buffer is refused with a message, nothing drawn.
  dev().calls.clear();
  dxEmitFaces(faces.data(), 1, DX_MAX_VERTICES + 1, true);
  EXPECT_TRUE(dev().calls.empty());

  // Single triangles queue until the vertex buffer is full, then flush.
  dev().calls.clear();
  GrVertex a{}, b{}, c{};
  a.oow = b.oow = c.oow = 0.5f;
  for (int i = 0; i < 1500; ++i) drawTriangle(&a, &b, &c);
  flushSpans();
  draws = dev().of(Call::Draw);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].a, 4095u);  // 1365 triangles
  EXPECT_EQ(draws[1].a, (1500u - 1365u) * 3u);
}

TEST_F(D3dRecording, ClippingOffMakesNoDeviceCall) {
  const int32_t saved = clipping;
  clipping = 0;
  Vertex v[3] = {};
  Face f{};
  f.a = 0;
  f.b = 1;
  f.c = 2;
  drawMeshFaces(&f, 1, v, 3, 15);
  clipAndDrawFace(&f, 1, v, 3, 0, 15, 0, 0);
  flushSpans();
  clipping = saved;
  EXPECT_TRUE(dev().calls.empty());
}

// Before clipping, every vertex a kept face uses is lit by its own colour bytes and the direction term
// of its light index, a vertex that stands for a common vertex too: those are the colours the clipper
// interpolates along the view's edges.
TEST_F(D3dRecording, MeshFacesLightEachVertexByItsOwnColour) {
  const DirectionalTerm savedLight = gDirectionalLight[0];
  const int32_t savedFirstPart = clipping_first_part_only, savedClipping = clipping;
  initLookupTables();  // the clipper's pool
  gDirectionalLight[0] = DirectionalTerm{10, 20, 30, 0};
  clipping = 1;
  clipping_first_part_only = 1;
  Vertex shared{};
  shared.cr = 50, shared.cg = 60, shared.cb = 70;
  gCommonVertexOwners[0] = &shared;
  struct Case {
    const char* what;
    bool common;
    uint8_t own[3];
    float lit[3];
  };
  const Case cases[] = {
      {"a vertex of its own", false, {100, 120, 140}, {110, 140, 170}},
      {"a vertex standing for a common vertex", true, {200, 120, 40}, {210, 140, 70}},
      {"saturating", true, {250, 240, 230}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vertex v[3] = {};
    for (int i = 0; i < 3; ++i) {
      v[i].x = gCamEye[0] + 100.0f + 100.0f * i, v[i].y = gCamEye[1] + 50.0f * (i == 2), v[i].z = gCamEye[2] + 300.0f;
      v[i].cr = c.own[0], v[i].cg = c.own[1], v[i].cb = c.own[2];
      v[i].common = c.common ? 1 : 0;
    }
    Face f{};
    f.a = 0, f.b = 1, f.c = 2;
    // Facing the eye, wherever it stands.
    f.nx = gCamEye[0] - v[0].x, f.ny = gCamEye[1] - v[0].y, f.nz = gCamEye[2] - v[0].z;
    ++gVertexStamp;
    drawMeshFaces(&f, 1, v, 3, 0);
    for (const Vertex& w : v) {
      EXPECT_EQ(w.r, c.lit[0]);
      EXPECT_EQ(w.g, c.lit[1]);
      EXPECT_EQ(w.b, c.lit[2]);
    }
  }
  gCommonVertexOwners[0] = nullptr;
  gDirectionalLight[0] = savedLight;
  clipping_first_part_only = savedFirstPart, clipping = savedClipping;
}

TEST_F(D3dRecording, LitColoursTakeTheMaskedBitsFromTheVertex) {
  dxSetConstantColor(0xFF000000u);
  dxRgbFromVertices();
  EXPECT_EQ(dxLitColor(255.0f, 128.0f, 0.4f), 0xFFFF8000u);
  // With no mask bits (the state after start-up) every vertex gets the constant part.
  dxColorMask = 0;
  dxSetConstantColor(0x20406080u);
  EXPECT_EQ(dxLitColor(255.0f, 128.0f, 0.4f), 0x20406080u);
  // Under the stippled fall-back the constant takes alpha 0x80.
  dxStippledAlpha = 1;
  dxSetConstantColor(0x11223344u);
  EXPECT_EQ(dxVertexColor, 0x80223344u);
  EXPECT_EQ(dxColorAlpha(), 0x80000000u);
}

// The clip road's lit members colour each vertex with the constant part and the bits of its own light
// the mask names, whatever the engine's constant holds; the effect member takes the engine's constant.
// Vertices along a zigzag in front of the camera, in one colour.
void zigzag(Vertex* v, int n, float r, float g, float b) {
  for (int i = 0; i < n; ++i) {
    v[i].x = 10.0f * static_cast<float>(i);
    v[i].y = 5.0f * static_cast<float>(i % 2);
    v[i].z = 100.0f;
    v[i].r = r, v[i].g = g, v[i].b = b;
  }
}

// Two triangles at the same place: vertices 0..2 red, 3..5 blue.
void redAndBlueTriangles(Vertex* v) {
  zigzag(v, 3, 255.0f, 0.0f, 0.0f);
  for (int i = 3; i < 6; ++i) v[i] = v[i - 3], v[i].r = 0.0f, v[i].b = 255.0f;
}

// Vertices owner and member of the six of v made one group, entry 0 (the other four in none), with owner
// standing for it; the entry's stand-in goes back as it was.
class GroupOfTwo {
 public:
  GroupOfTwo(Vertex* v, int owner, int member) {
    for (int i = 0; i < 6; ++i) v[i].commonIndex = -1;
    v[owner].common = 0;
    v[owner].commonIndex = 0;
    v[member].common = 1;
    v[member].commonIndex = 0;
    gCommonVertexOwners[0] = &v[owner];
  }
  ~GroupOfTwo() { gCommonVertexOwners[0] = saved_; }

 private:
  Vertex* saved_ = gCommonVertexOwners[0];
};

// Draws the faces (0, 1, 2) and (3, 4, 5) over v, both marked to be drawn from both sides, through the
// lit member with lit colours from the vertices on an opaque black constant; the draws it made.
std::vector<PlatDeviceCall> drawTwoLitTriangles(PlatRecordingDevice& device, Vertex* v) {
  Face f[2] = {};
  f[0].a = 0, f[0].b = 1, f[0].c = 2, f[0].flags = 0x40;
  f[1].a = 3, f[1].b = 4, f[1].c = 5, f[1].flags = 0x40;
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();  // the clip pool
  gRenderState = 0;
  dxApplyEngineState();
  dxRgbFromVertices();
  dxSetConstantColor(0xFF000000u);
  ++gVertexStamp;
  device.calls.clear();
  clipAndDrawFace(f, 2, v, 6, 1, 0, 0, 1);
  clipping = savedClipping;
  dxColorMask = 0;
  dxSetConstantColor(0x00FFFFFFu);
  gConstantColor = 0xFFFFFFFFu;
  return device.of(PlatDeviceCall::Draw);
}

// The texture phase a clipped list leaves for the next one is the frame counter shifted right by one, so
// a counter wrapped below zero rounds down.
TEST_F(D3dRecording, TheClipPhaseIsTheFrameCounterShiftedRightByOne) {
  Vertex v[3] = {};
  zigzag(v, 3, 255.0f, 0.0f, 0.0f);
  Face f{};
  f.a = 0, f.b = 1, f.c = 2, f.flags = 0x40;
  const int32_t savedClipping = clipping, savedFrame = gFrameCounter, savedPhase = gClipPhase;
  clipping = 1;
  initLookupTables();  // the clip pool
  const struct {
    int32_t counter, phase;
  } cases[] = {{7, 3}, {-1, -1}, {-3, -2}, {-4, -2}};
  for (const auto& c : cases) {
    gFrameCounter = c.counter;
    gClipPhase = 99;
    ++gVertexStamp;
    clipAndDrawFace(&f, 1, v, 3, 1, 0, 1, 1);
    EXPECT_EQ(gClipPhase, c.phase) << c.counter;
  }
  clipping = savedClipping;
  gFrameCounter = savedFrame;
  gClipPhase = savedPhase;
}

// A clipped draw gives each used vertex its texel coordinates in whole textures (1/256) before clipping
// and sends them as they stand; a caller that keeps its own coordinates gives them in whole textures.
TEST_F(D3dRecording, ClippedVerticesHoldTheirTextureCoordinatesInWholeTextures) {
  Vertex v[3] = {};
  zigzag(v, 3, 255.0f, 0.0f, 0.0f);
  const int16_t texels[3][2] = {{256, -128}, {-512, 64}, {0, 1}};
  Face f{};
  f.a = 0, f.b = 1, f.c = 2, f.flags = 0x40;
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();  // the clip pool
  for (int keep = 0; keep < 2; ++keep) {
    for (int i = 0; i < 3; ++i) {
      v[i].tu = texels[i][0], v[i].tv = texels[i][1];
      v[i].u = keep ? 0.25f * static_cast<float>(i) : 99.0f;
      v[i].v = keep ? -0.5f : 99.0f;
    }
    ++gVertexStamp;
    dev().calls.clear();
    clipAndDrawFace(&f, 1, v, 3, 1, 0, 0, keep);
    const auto draws = dev().of(Call::Draw);
    ASSERT_EQ(draws.size(), 1u) << keep;
    ASSERT_EQ(draws[0].vertices.size(), 3u) << keep;
    for (int i = 0; i < 3; ++i) {
      const float u = keep ? 0.25f * static_cast<float>(i) : static_cast<float>(texels[i][0]) / 256.0f;
      const float t = keep ? -0.5f : static_cast<float>(texels[i][1]) / 256.0f;
      EXPECT_EQ(v[i].u, u) << keep << " vertex " << i;
      EXPECT_EQ(v[i].v, t) << keep << " vertex " << i;
      EXPECT_EQ(draws[0].vertices[static_cast<size_t>(i)].tu, u) << keep << " record " << i;
      EXPECT_EQ(draws[0].vertices[static_cast<size_t>(i)].tv, t) << keep << " record " << i;
    }
  }
  clipping = savedClipping;
}

// Vertices of one common vertex take the colour word of the first of them met, as on the unclipped
// road: vertex 3 shares vertex 0's place and so its red, not its own blue.
TEST_F(D3dRecording, ClippedCommonVerticesShareTheFirstMembersColour) {
  Vertex v[6] = {};
  redAndBlueTriangles(v);
  Vertex owner{};
  v[0].common = v[3].common = 1;
  Vertex* const savedOwner = gCommonVertexOwners[0];
  gCommonVertexOwners[0] = &owner;
  const auto d = drawTwoLitTriangles(dev(), v);
  gCommonVertexOwners[0] = savedOwner;
  ASSERT_EQ(d.size(), 1u);
  std::vector<uint32_t> colours;
  for (const PlatTLVertex& t : d[0].vertices) colours.push_back(t.color);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xFFFF0000u), 4) << "vertices 0..2 and 3";
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xFF0000FFu), 2) << "vertices 4 and 5";
}

// The vertex that stands for a group, drawn in the same call, gives its own word to the group: vertex 3
// shares vertex 0's place through entry 0, whose stand-in is vertex 0 itself, so 3 takes 0's red. With
// the roles swapped (the stand-in after its member) the first met still gives its word: 3 is red too.
TEST_F(D3dRecording, ClippedCommonVerticesTakeTheirStandInsColourInTheSameCall) {
  struct Case {
    int owner, member;
  };
  for (const Case c : {Case{0, 3}, Case{3, 0}}) {
    Vertex v[6] = {};
    redAndBlueTriangles(v);
    const GroupOfTwo group(v, c.owner, c.member);
    const auto d = drawTwoLitTriangles(dev(), v);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 6u);
    // The used vertices go out in index order.
    EXPECT_EQ(d[0].vertices[0].color, 0xFFFF0000u) << "stand-in " << c.owner;
    EXPECT_EQ(d[0].vertices[3].color, 0xFFFF0000u) << "stand-in " << c.owner;
    for (int i : {1, 2}) EXPECT_EQ(d[0].vertices[static_cast<size_t>(i)].color, 0xFFFF0000u) << i;
    for (int i : {4, 5}) EXPECT_EQ(d[0].vertices[static_cast<size_t>(i)].color, 0xFF0000FFu) << i;
  }
}

// The colour mask in force when the clipper hands a face to the device.
uint32_t gMaskAtFace = 0;
void noteMaskAtFace(const Vertex&, const Vertex&, const Vertex&) { gMaskAtFace = dxColorMask; }

// Where the first SetRenderState(SHADEMODE, value) stands in the recorded calls, and where the first and
// last draws stand; -1 for none.
struct ShadeOrder {
  long flat = -1, gouraudAfterDraw = -1, firstDraw = -1, lastDraw = -1;
};
ShadeOrder shadeOrder(const std::vector<PlatDeviceCall>& calls) {
  ShadeOrder o;
  for (size_t i = 0; i < calls.size(); ++i) {
    const PlatDeviceCall& c = calls[i];
    const long at = static_cast<long>(i);
    if (c.kind == PlatDeviceCall::Draw) {
      if (o.firstDraw < 0) o.firstDraw = at;
      o.lastDraw = at;
    } else if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_SHADEMODE) {
      if (c.b == PSHADE_FLAT && o.flat < 0) o.flat = at;
      if (c.b == PSHADE_GOURAUD && o.lastDraw >= 0) o.gouraudAfterDraw = at;
    }
  }
  return o;
}

// The camera straight above the origin, for the effect faces that are clipped to the view's sides.
class LookingDown {
 public:
  LookingDown() {
    gViewSize = 256;
    updateViewport();
    view = ViewParams{0, 0, 0.0f, 0.0f, -1000.0f};
    setupCamera();
  }
  ~LookingDown() {
    view = savedView_;
    gViewSize = savedSize_;
    updateViewport();
    setupCamera();
  }

 private:
  ViewParams savedView_ = view;
  int32_t savedSize_ = gViewSize;
};

// Vertices along a zigzag round the origin, on the ground, in one colour.
void groundZigzag(Vertex* v, int n, float r, float g, float b) {
  zigzag(v, n, r, g, b);
  for (int i = 0; i < n; ++i) v[i].x -= 20.0f, v[i].z = 0.0f;
}

// A group is drawn at the place of its first vertex met in the call: vertex 3 lies 200 units beside vertex 0,
// its group partner through entry 0 (no filled table entry). Whichever of the two stands for the group,
// vertex 0 comes first, so 3 goes out at 0's screen place and depth, and with the same stamp a later call
// that draws 3 alone still finds it there.
TEST_F(D3dRecording, ClippedGroupsGoOutAtTheFirstMetVertexsPlace) {
  struct Case {
    int owner, member;
  };
  const LookingDown camera;
  // Screen x and y follow world x and y.
  const float savedXX = gCamXX, savedYY = gCamYY;
  gCamXX = 2.0f, gCamYY = 3.0f;
  for (const Case c : {Case{0, 3}, Case{3, 0}}) {
    Vertex v[6] = {};
    redAndBlueTriangles(v);
    v[3].x += 200.0f;
    const GroupOfTwo group(v, c.owner, c.member);
    const auto d = drawTwoLitTriangles(dev(), v);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 6u);
    const PlatTLVertex first = d[0].vertices[0], shared = d[0].vertices[3];
    EXPECT_FLOAT_EQ(shared.sx, first.sx) << "stand-in " << c.owner;
    EXPECT_FLOAT_EQ(shared.sy, first.sy) << "stand-in " << c.owner;
    EXPECT_FLOAT_EQ(shared.sz, first.sz) << "stand-in " << c.owner;
    EXPECT_FLOAT_EQ(shared.rhw, first.rhw) << "stand-in " << c.owner;
    // Vertex 3's own place is elsewhere on the screen.
    Vertex own = v[3];
    projectVertex(own);
    EXPECT_GT(std::fabs(own.sx - first.sx), 1.0f) << "stand-in " << c.owner;
    // The second triangle alone, in the same stamp.
    Face f{};
    f.a = 3, f.b = 4, f.c = 5, f.flags = 0x40;
    const int32_t savedClipping = clipping;
    clipping = 1;
    dev().calls.clear();
    clipAndDrawFace(&f, 1, v, 6, 1, 0, 0, 1);
    clipping = savedClipping;
    const auto again = dev().of(PlatDeviceCall::Draw);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_FALSE(again[0].vertices.empty());
    EXPECT_FLOAT_EQ(again[0].vertices[0].sx, first.sx) << "stand-in " << c.owner;
    EXPECT_FLOAT_EQ(again[0].vertices[0].sy, first.sy) << "stand-in " << c.owner;
  }
  gCamXX = savedXX, gCamYY = savedYY;
}

// The effect faces (the laser's and the pulse's quad, the buzzer's strip) take red, green and blue and
// alpha from the constant with flat shading before their faces, and give red, green and blue back to the
// vertices with Gouraud shading after them; alpha stays with the constant.
TEST_F(D3dRecording, EffectFacesAreFlatInTheConstantAndGiveTheVerticesBackAfter) {
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();
  const TriangleObserver savedObserver = gTriangleObserver;
  gTriangleObserver = noteMaskAtFace;
  const LookingDown camera;
  for (const bool strip : {false, true}) {
    SCOPED_TRACE(strip ? "strip" : "quad");
    Vertex v[4] = {};
    groundZigzag(v, 4, 10.0f, 20.0f, 30.0f);
    gRenderState = 0;
    dxApplyEngineState();
    dxColorMask = 0xFFFFFFFFu;
    dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
    gMaskAtFace = 0x12345678u;
    ++gVertexStamp;
    dev().calls.clear();
    if (strip) {
      drawEffectStrip(v, 4, 0xC0808080u, 0);
    } else {
      const float corners[4][3] = {{v[0].x, v[0].y, v[0].z}, {v[1].x, v[1].y, v[1].z},
                                   {v[3].x, v[3].y, v[3].z}, {v[2].x, v[2].y, v[2].z}};
      drawEffectQuad(corners, 0xC0808080u, 0, 256.0f, 256.0f, 40.0f);
    }
    dxFlushTriangles();
    const ShadeOrder o = shadeOrder(dev().calls);
    ASSERT_GE(o.firstDraw, 0);
    EXPECT_EQ(gMaskAtFace, 0u) << "colour and alpha from the constant";
    EXPECT_GE(o.flat, 0);
    EXPECT_LT(o.flat, o.firstDraw) << "flat before the faces";
    EXPECT_GT(o.gouraudAfterDraw, o.lastDraw) << "Gouraud after them";
    EXPECT_EQ(dxColorMask, 0x00FFFFFFu) << "red, green and blue from the vertices, alpha from the constant";
    for (const PlatDeviceCall& d : dev().of(PlatDeviceCall::Draw))
      for (const PlatTLVertex& t : d.vertices) EXPECT_EQ(t.color, 0xC0808080u);
  }
  gTriangleObserver = savedObserver;
  clipping = savedClipping;
  dxColorMask = 0;
  dxSetConstantColor(0x00FFFFFFu);
  gConstantColor = 0xFFFFFFFFu;
  gRenderState = 0;
}

// A lit face drawn after the buzzer's strip, by the engine's word alone, keeps its own light: the strip
// gives red, green and blue back to the vertices, which the word does not set.
TEST_F(D3dRecording, ALitFaceAfterTheBuzzersStripKeepsItsOwnLight) {
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();
  const LookingDown camera;
  Vertex beam[4] = {};
  groundZigzag(beam, 4, 255.0f, 255.0f, 255.0f);
  Vertex lit[3] = {};
  zigzag(lit, 3, 200.0f, 100.0f, 50.0f);
  Face f{};
  f.a = 0, f.b = 1, f.c = 2, f.flags = 0x40;
  gRenderState = 0;
  dxApplyEngineState();
  dxRgbFromVertices();
  dxSetConstantColor(0xFF000000u);
  ++gVertexStamp;
  drawEffectStrip(beam, 4, 0xFFFFFFFFu, 0);
  dxFlushTriangles();
  dxSetConstantColor(0xFF000000u);
  ++gVertexStamp;
  dev().calls.clear();
  clipAndDrawFace(&f, 1, lit, 3, 1, 0, 0, 1);
  dxFlushTriangles();
  const auto d = dev().of(PlatDeviceCall::Draw);
  clipping = savedClipping;
  dxColorMask = 0;
  dxSetConstantColor(0x00FFFFFFu);
  gConstantColor = 0xFFFFFFFFu;
  ASSERT_EQ(d.size(), 1u);
  for (const PlatTLVertex& t : d[0].vertices) EXPECT_EQ(t.color, 0xFFC86432u);
}

// A mesh whose used vertices pass the vertex buffer goes out in pieces, each vertex coloured by the same
// rule as a small mesh's: the constant part and the masked light, and a common vertex's first member's
// word for the whole group.
TEST_F(D3dRecording, MeshesPastTheVertexBufferKeepTheColourRule) {
  constexpr int FACES = 1400, VERTICES = 3 * FACES;
  std::vector<Vertex> v(VERTICES);
  std::vector<Face> f(FACES);
  for (int i = 0; i < FACES; ++i) {
    zigzag(&v[static_cast<size_t>(3 * i)], 3, 255.0f, 128.0f, 0.4f);
    f[static_cast<size_t>(i)].a = 3 * i, f[static_cast<size_t>(i)].b = 3 * i + 1;
    f[static_cast<size_t>(i)].c = 3 * i + 2, f[static_cast<size_t>(i)].texture = 3;
    f[static_cast<size_t>(i)].flags = 0x40;
  }
  // The last vertex shares the first one's place but carries another light: it takes the first's word.
  v.back().r = 0.0f, v.back().g = 0.0f, v.back().b = 255.0f;
  Vertex owner{};
  v.front().common = v.back().common = 1;
  Vertex* const savedOwner = gCommonVertexOwners[0];
  gCommonVertexOwners[0] = &owner;
  dxTextureHandles[3] = 33;
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();  // the clip pool
  gRenderState = 0;
  dxApplyEngineState();
  const struct Case {
    const char* what;
    void (*steps)();
    uint32_t colour;
  } cases[] = {
      {"colour from the constant", [] { dxRgbFromVertices(), dxSetConstantColor(0xC0112233u), dxRgbFromConstant(); },
       0xC0112233u},
      {"light's colour, the constant's alpha", [] { dxRgbFromVertices(), dxSetConstantColor(0x40102030u); },
       0x40FF8000u},
      {"no mask bits: the constant part alone", [] { dxColorMask = 0, dxSetConstantColor(0x20406080u); }, 0x20406080u},
  };
  for (const Case& k : cases) {
    k.steps();
    for (Vertex& x : v) x.stamp = 0;
    dev().calls.clear();
    clipAndDrawFace(f.data(), FACES, v.data(), VERTICES, 1, 0, 0, 1);
    std::vector<uint32_t> colours;
    for (const auto& d : dev().of(PlatDeviceCall::Draw)) {
      EXPECT_LE(d.vertices.size(), static_cast<size_t>(DX_MAX_VERTICES)) << k.what;
      for (uint16_t i : d.indices) {
        ASSERT_LT(i, d.vertices.size()) << k.what;
        colours.push_back(d.vertices[i].color);
      }
    }
    EXPECT_EQ(colours, std::vector<uint32_t>(VERTICES, k.colour)) << k.what;
  }
  gCommonVertexOwners[0] = savedOwner;
  dxColorMask = 0;
  dxSetConstantColor(0x00FFFFFFu);
  gConstantColor = 0xFFFFFFFFu;
  dxTextureHandles[3] = 0;
  clipping = savedClipping;
}

// Among the start-up's alignment lines: the vertex buffer's address modulo 32, which its allocation makes 0.
TEST_F(D3dRecording, TheStartUpLogsTheVertexBuffersAlignment) {
  closeDebugLogsForTests();
  openDebugLogs();
  logRendererAlignments();
  closeDebugLogsForTests();
  const std::string log = dir_.read("DEBUG.LOG");
  EXPECT_NE(log.find("dxVertices alignment 0\n"), std::string::npos) << log;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(dxVertices) % 32, 0u);
}

TEST_F(D3dRecording, ClippedLitVerticesTakeTheConstantPartAndTheMaskedLight) {
  Vertex v[3] = {};
  zigzag(v, 3, 255.0f, 128.0f, 0.4f);
  Face f{};
  f.a = 0, f.b = 1, f.c = 2, f.texture = 3, f.flags = 0x40;
  dxTextureHandles[3] = 33;
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();  // the clip pool
  gRenderState = 0;
  dxApplyEngineState();
  const struct Case {
    const char* what;
    void (*steps)();
    uint32_t colour;
  } cases[] = {
      {"light's colour, opaque constant", [] { dxRgbFromVertices(), dxSetConstantColor(0xFF000000u); }, 0xFFFF8000u},
      {"light's colour, the constant's alpha", [] { dxRgbFromVertices(), dxSetConstantColor(0x40102030u); },
       0x40FF8000u},
      {"no mask bits: the constant part alone", [] { dxColorMask = 0, dxSetConstantColor(0x20406080u); }, 0x20406080u},
      {"colour from the constant", [] { dxRgbFromVertices(), dxSetConstantColor(0xC0112233u), dxRgbFromConstant(); },
       0xC0112233u},
      {"alpha bits from the light, which has none",
       [] { dxRgbFromVertices(), dxSetConstantColor(0x80FFFFFFu), dxColorMask |= 0xFF000000u; },
       0x00FF8000u},
      // The stippled fall-back halves the constant's alpha but leaves its masked part alone: a constant
      // set before it keeps its alpha there.
      {"stippled fall-back, constant set before", [] {
         noBlending = stipple = true;
         dxColorMask = 0;
         dxRgbFromVertices(), dxSetConstantColor(0xFF000000u), dxBeginTransparent();
       },
       0xFFFF8000u},
      // Last: the fall-back stays on. A constant set under it takes its half alpha.
      {"stippled fall-back, constant set under it", [] { dxSetConstantColor(0xFF000000u); }, 0x80FF8000u},
  };
  const auto drawnColours = [&](auto draw) {
    for (int i = 0; i < 3; ++i) v[i].stamp = 0;
    dev().calls.clear();
    draw();
    const auto d = dev().of(PlatDeviceCall::Draw);
    std::vector<uint32_t> colours;
    for (const auto& call : d)
      for (const PlatTLVertex& t : call.vertices) colours.push_back(t.color);
    return colours;
  };
  for (const Case& k : cases) {
    k.steps();
    EXPECT_EQ(drawnColours([&] { clipAndDrawFace(&f, 1, v, 3, 1, 0, 0, 1); }), std::vector<uint32_t>(3, k.colour))
        << k.what;
  }
  dxEndBlend();
  noBlending = stipple = false;
  // The shared drawing code stores the constant itself: lit vertices take their constant part from it at
  // once, as the constant members take the whole colour.
  const struct EngineCase {
    uint32_t mask, constant, lit;
  } engineCases[] = {
      {0x00FFFFFFu, 0x40FFFFFFu, 0x40FF8000u},
      {0x00FFFFFFu, 0x00FFFFFFu, 0x00FF8000u},
      {0xFF000000u, 0x00123456u, 0x00123456u},
      {0u, 0xFF000000u, 0xFF000000u},
  };
  for (const EngineCase& k : engineCases) {
    dxColorMask = k.mask;
    dxSetConstantColor(0xFFFFFFFFu);
    gConstantColor = k.constant;
    EXPECT_EQ(drawnColours([&] { clipAndDrawFace(&f, 1, v, 3, 1, 0, 0, 1); }), std::vector<uint32_t>(3, k.lit))
        << std::hex << k.constant;
    EXPECT_EQ(drawnColours([&] { clipAndDrawFaceNoTexture2(&f, 1, v, 3, 1, 0, 0, 1); }),
              std::vector<uint32_t>(3, k.lit))
        << std::hex << k.constant;
    EXPECT_EQ(drawnColours([&] { clipAndDrawEffectFace(&f, 1, v, 3, 1, 0, 0, 1); }),
              std::vector<uint32_t>(3, k.constant))
        << std::hex << k.constant;
  }
  // Under the stippled fall-back a constant the shared code stores is taken at half alpha by both roads.
  noBlending = stipple = true;
  dxColorMask = 0x00FFFFFFu;
  dxBeginTransparent();
  gConstantColor = 0xFF0000FFu;
  EXPECT_EQ(drawnColours([&] { clipAndDrawFace(&f, 1, v, 3, 1, 0, 0, 1); }), std::vector<uint32_t>(3, 0x80FF8000u));
  EXPECT_EQ(drawnColours([&] { clipAndDrawEffectFace(&f, 1, v, 3, 1, 0, 0, 1); }),
            std::vector<uint32_t>(3, 0x800000FFu));
  dxEndBlend();
  noBlending = stipple = false;
  // The effect member: the engine's constant for every vertex.
  gConstantColor = 0x80FF00FFu;
  for (int i = 0; i < 3; ++i) v[i].stamp = 0;
  dev().calls.clear();
  clipAndDrawEffectFace(&f, 1, v, 3, 1, 0, 0, 1);
  const auto d = dev().of(PlatDeviceCall::Draw);
  ASSERT_EQ(d.size(), 1u);
  for (const PlatTLVertex& t : d[0].vertices) EXPECT_EQ(t.color, 0x80FF00FFu);
  // A constant set by this build's own step is the one the effect member draws in, not a stale one.
  dxSetConstantColor(0x80123456u);
  for (int i = 0; i < 3; ++i) v[i].stamp = 0;
  dev().calls.clear();
  clipAndDrawEffectFace(&f, 1, v, 3, 1, 0, 0, 1);
  const auto own = dev().of(PlatDeviceCall::Draw);
  ASSERT_EQ(own.size(), 1u);
  for (const PlatTLVertex& t : own[0].vertices) EXPECT_EQ(t.color, 0x80123456u);
  dxColorMask = 0;
  dxSetConstantColor(0x00FFFFFFu);
  gConstantColor = 0xFFFFFFFFu;
  dxTextureHandles[3] = 0;
  clipping = savedClipping;
}

struct BlendCase {
  const char* what;
  bool canAdd;  // DESTBLEND ONE offered
  bool stippling;
  int mode;
  void (*begin)();
  RS want;
  uint32_t vertexAlpha;
};

TEST_F(D3dRecording, BlendingFunctionsAndTheirFallBacks) {
  const BlendCase cases[] = {
      {"additive without ONE, mode 0", false, false, 0, dxBeginAdditive,
       {{PRS_ALPHABLENDENABLE, 0}, {PRS_COLORKEYENABLE, 1}}, 0x00},
      {"additive without ONE, mode 2", false, false, 2, dxBeginAdditive,
       {{PRS_STIPPLEDALPHA, 1}, {PRS_COLORKEYENABLE, 1}, {PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_SRCALPHA},
        {PRS_DESTBLEND, PBLEND_INVSRCALPHA}},
       0x80},
      {"transparent, mode 0", true, false, 0, dxBeginTransparent,
       {{PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_ONE}, {PRS_DESTBLEND, PBLEND_INVSRCCOLOR},
        {PRS_COLORKEYENABLE, 0}},
       0x00},
      {"transparent, mode 1", true, false, 1, dxBeginTransparent,
       {{PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_SRCALPHA}, {PRS_DESTBLEND, PBLEND_ONE},
        {PRS_COLORKEYENABLE, 0}},
       0x00},
      {"multiplicative", true, false, 0, dxBeginMultiplicative,
       {{PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_ZERO}, {PRS_DESTBLEND, PBLEND_INVSRCCOLOR},
        {PRS_COLORKEYENABLE, 0}},
       0x00},
  };
  for (const BlendCase& c : cases) {
    PlatDeviceCaps caps;
    caps.blendOne = c.canAdd;
    caps.stippledAlpha = c.stippling;
    open(caps);
    blending_mode = c.mode;
    c.begin();
    EXPECT_EQ(states(), c.want) << c.what;
    EXPECT_EQ(dxVertexColor >> 24, c.vertexAlpha) << c.what;
    dev().calls.clear();
    dxEndBlend();
    RS end;
    if (noBlending && (stipple || blending_mode == 2)) end.push_back({PRS_STIPPLEDALPHA, 0});
    end.push_back({PRS_ALPHABLENDENABLE, 0});
    end.push_back({PRS_COLORKEYENABLE, 0});
    EXPECT_EQ(states(), end) << c.what;
    EXPECT_EQ(dxStippledAlpha, 0) << c.what;
    // The end of the pass leaves the constant's alpha as the fall-back set it.
    EXPECT_EQ(dxVertexColor >> 24, c.vertexAlpha) << c.what;
    dxVertexColor = 0x00FFFFFF;
  }
}

TEST_F(D3dRecording, PresetFourForcesAdditiveBlendingWithSourceOne) {
  dxSetOptimizationMode(4);
  PlatDeviceCaps caps;
  caps.blendOne = false;
  caps.stippledAlpha = true;
  open(caps);
  EXPECT_FALSE(stipple);
  dxBeginAdditive();
  EXPECT_EQ(states(), (RS{{PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_ONE}, {PRS_DESTBLEND, PBLEND_ONE},
                          {PRS_COLORKEYENABLE, 0}}));
  // Without the option the preset is 0 and blending_mode reads 0 whatever adjust.ini held.
  blending_mode = 3;
  dxSetOptimizationMode(0);
  EXPECT_EQ(blending_mode, 0);
}

TEST_F(D3dRecording, FiltersFollowTheSettingsAndTheDevice) {
  PlatDeviceCaps caps;
  caps.linear = false;
  open(caps);
  gFiltering = 1;
  gMipmapping = 1;
  flushRenderState();
  EXPECT_EQ(gFiltering, 0);
  const RS s = states();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 3], (std::pair<uint32_t, uint32_t>{PRS_TEXTUREMAG, PFILTER_NEAREST}));
  EXPECT_EQ(s[s.size() - 2], (std::pair<uint32_t, uint32_t>{PRS_TEXTUREMIN, PFILTER_MIPNEAREST}));
  EXPECT_EQ(s.back(), (std::pair<uint32_t, uint32_t>{PRS_FILLMODE, PFILL_SOLID}));
  // While a scene is open the flush cannot begin its own and changes nothing.
  ASSERT_EQ(beginScene(0), 1);
  dev().calls.clear();
  flushRenderState();
  EXPECT_TRUE(states().empty());
  endScene();
}

// The graphics start-up hands the settings to the device at once: a wire frame asked for in the
// adjustments is drawn from the first frame, before any key or menu.
TEST_F(D3dRecording, TheGraphicsStartUpAppliesFiltersAndFillModeInAScene) {
  closeDisplay();
  dev().calls.clear();
  resetTextureSlotsForTests();
  const int32_t savedWireframe = wireframe;
  for (const int32_t wire : {1, 0}) {
    SCOPED_TRACE(wire);
    resetTextureSlotsForTests();
    closeDisplay();
    dev().calls.clear();
    wireframe = wire;
    InitGFX();
    std::vector<Call> tail;
    for (const Call& c : dev().calls)
      if (c.kind == Call::BeginScene || c.kind == Call::EndScene || c.kind == Call::SetRenderState) tail.push_back(c);
    ASSERT_GE(tail.size(), 7u);
    tail.erase(tail.begin(), tail.end() - 7);
    const uint32_t fill = wire ? PFILL_WIREFRAME : PFILL_SOLID;
    const std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> want = {
        {Call::BeginScene, {0, 0}},
        {Call::SetRenderState, {PRS_TEXTUREMAG, PFILTER_LINEAR}},
        {Call::SetRenderState, {PRS_TEXTUREMIN, PFILTER_MIPLINEAR}},
        {Call::SetRenderState, {PRS_TEXTUREMAG, PFILTER_LINEAR}},
        {Call::SetRenderState, {PRS_TEXTUREMIN, PFILTER_MIPLINEAR}},
        {Call::SetRenderState, {PRS_FILLMODE, fill}},
        {Call::EndScene, {0, 0}},
    };
    for (size_t i = 0; i < want.size(); ++i) {
      const std::pair<int, std::pair<uint32_t, uint32_t>> got = {tail[i].kind, {tail[i].a, tail[i].b}};
      EXPECT_EQ(got, want[i]) << "call " << i;
    }
  }
  wireframe = savedWireframe;
  resetTextureSlotsForTests();
}

TEST_F(D3dRecording, PerspectiveCorrectionCommandReadsItsNumberAsPercentD) {
  const ConsoleCommand* command = nullptr;
  for (int i = 0; i < gConsoleCommandCount; ++i)
    if (std::strcmp(gConsoleCommands[i].name, "perspectiveCorrection") == 0) command = &gConsoleCommands[i];
  ASSERT_NE(command, nullptr);
  ASSERT_NE(command->handler, nullptr);
  const uint8_t saved = gPerspectiveCorrection;
  // A text "%d" reads sets the value (as a byte) and the device state (0 or 1); any other text shows the
  // setting. The number is kept to an int's low 32 bits, as "%d" keeps it.
  const struct {
    const char* text;
    bool sets;
    uint8_t value;
    uint32_t state;
  } cases[] = {
      {"0", true, 0, 0},        {"1", true, 1, 1},      {" 4294967296", true, 0, 0}, {"4294967297", true, 1, 1},
      {"99999999999999999999", true, 255, 1},          {"  -7", true, 249, 1},      {"12abc", true, 12, 1},
      {" 2147483648", true, 0, 1}, {"", false, 0, 0}, {"abc", false, 0, 0},        {"+", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    gPerspectiveCorrection = 77;
    dev().calls.clear();
    std::memset(gConsoleLog, 0, sizeof(gConsoleLog[0]) * CONSOLE_LOG_LINES);
    command->handler(c.text);
    bool shown = false;
    for (int i = 0; i < CONSOLE_LOG_LINES; ++i)
      shown = shown || std::strstr(gConsoleLog[i], "perspectiveCorrection=77") != nullptr;
    if (c.sets) {
      EXPECT_EQ(gPerspectiveCorrection, c.value);
      ASSERT_FALSE(states().empty());
      EXPECT_EQ(states().back(), (std::pair<uint32_t, uint32_t>{PRS_TEXTUREPERSPECTIVE, c.state}));
      EXPECT_FALSE(shown);
    } else {
      EXPECT_EQ(gPerspectiveCorrection, 77);
      EXPECT_TRUE(states().empty());
      EXPECT_TRUE(shown);
    }
  }
  gPerspectiveCorrection = saved;
}

TEST_F(D3dRecording, FrameLocksNestAndUnlockOnlyWhatIsLocked) {
  ASSERT_EQ(lockFrame(), 1);
  uint16_t* first = gScreenPtr;
  ASSERT_NE(first, nullptr);
  first[0] = 0x1234;
  EXPECT_EQ(lockFrame(), 1);
  EXPECT_EQ(gScreenPtr, first);
  unlockFrame();
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_EQ(dev().of(Call::WriteFrame).size(), 1u);
  unlockFrame();  // nothing locked: nothing happens
  EXPECT_EQ(dev().of(Call::WriteFrame).size(), 1u);
  // What was written comes back through the next lock.
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_EQ(gScreenPtr[0], 0x1234);
  unlockFrame();
  // A read lock writes nothing back and leaves the pointer.
  lockFrameForRead();
  uint16_t* read = gScreenPtr;
  unlockFrameForRead();
  EXPECT_EQ(gScreenPtr, read);
  EXPECT_EQ(dev().of(Call::WriteFrame).size(), 2u);
  // An inactive application: no scene, no lock, until the focus check finds the display intact.
  gAppActive = 0;
  EXPECT_EQ(beginScene(0), 0);
  EXPECT_EQ(lockFrame(), 0);
  gAppActive = 1;
  EXPECT_EQ(beginScene(0), 0);
  presentFrame();
  EXPECT_EQ(beginScene(0), 1);
  endScene();
}

// A lock still held when the display closes ends there: the unlock that follows has no device to write
// the copy back to, writes nothing and leaves nothing locked.
TEST_F(D3dRecording, AFrameLockedWhenTheDisplayClosesUnlocksWithoutADevice) {
  ASSERT_EQ(lockFrame(), 1);
  gScreenPtr[0] = 0x1234;
  closeDisplay();
  dev().calls.clear();
  unlockFrame();
  EXPECT_FALSE(frameLocked);
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_TRUE(dev().of(Call::WriteFrame).empty());
  // The display opened again locks afresh and writes its own copy back.
  open(PlatDeviceCaps{});
  ASSERT_EQ(lockFrame(), 1);
  unlockFrame();
  EXPECT_EQ(dev().of(Call::WriteFrame).size(), 1u);
}

TEST_F(D3dRecording, EffectNamesInAnyCaseAskForTheColourKey) {
  const struct {
    const char* name;
    bool key;
  } cases[] = {{"effect\\oil.3df", true}, {"txt\\Effects\\fire.3df", true}, {"EFFECT.3DF", true},
               {"txt\\grass.3df", false}, {"effec.3df", false}, {"", false}};
  for (const auto& c : cases) {
    char copy[64];
    std::snprintf(copy, sizeof copy, "%s", c.name);
    EXPECT_EQ(dxNameWantsColorKey(copy), c.key) << c.name;
    EXPECT_STREQ(copy, c.name);  // the name is read, never upper-cased in place
  }
  EXPECT_FALSE(dxNameWantsColorKey(nullptr));
}
}  // namespace

namespace {
std::string gPlatformLines;
void keepPlatformLine(const char* text) { gPlatformLines += text; }

TEST(D3dSwitches, CommandLineChoosesDeviceMipmapsAndPreset) {
  ScopedTempDir dir;
  disable_mipmaping = 1;
  blending_mode = 3;
  EXPECT_TRUE(parseRendererSwitches("kv_dx5 -guid:0123456789ABCDEF0123456789abcdef -opt:2"));
  const uint8_t want[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gDeviceGuid.bytes[i], want[i % 8]) << i;
  EXPECT_EQ(gUseDeviceGuid, 1);
  EXPECT_EQ(disable_mipmaping, 1);  // preset 2 turns mipmaps off whatever the switch said
  EXPECT_EQ(blending_mode, 2);
  // The launcher's primary device: all zero, mipmaps on whatever adjust.ini held, no "opt:" is preset 0.
  EXPECT_TRUE(parseRendererSwitches("kv_dx5 -guid:00000000000000000000000000000000"));
  EXPECT_EQ(platDeviceIdKind(gDeviceGuid), PDEV_DEFAULT);
  EXPECT_EQ(gUseDeviceGuid, 1);
  EXPECT_EQ(disable_mipmaping, 0);
  EXPECT_EQ(blending_mode, 0);
  // Our identifier names the software kind.
  EXPECT_TRUE(parseRendererSwitches("guid:4B56000200"));
  EXPECT_EQ(platDeviceIdKind(gDeviceGuid), PDEV_SOFTWARE);
  EXPECT_TRUE(parseRendererSwitches("nomipmap guid:4B5"));
  EXPECT_EQ(disable_mipmaping, 1);
}

// Each of the 16 pairs after "guid:" is read as hexadecimal on its own: a pair gives the digits before
// its first other character, a pair with none (or past the end of the line) gives 0, and the pairs after
// a broken one are still read.
TEST(D3dSwitches, EachPairOfTheDeviceIsReadOnItsOwn) {
  ScopedTempDir dir;
  struct Case {
    const char* cmd;
    uint8_t bytes[16];
  };
  const Case cases[] = {
      {"guid:1G23456789abcdef0123456789abcdef", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45,
                                                  0x67, 0x89, 0xAB, 0xCD, 0xEF}},
      {"guid:G1ff", {0x00, 0xFF}},
      {"nomipmap guid:4B5", {0x4B, 0x05}},
      {"guid:4B56000200 -opt:1", {0x4B, 0x56, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(parseRendererSwitches(c.cmd)) << c.cmd;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gDeviceGuid.bytes[i], c.bytes[i]) << c.cmd << " byte " << i;
  }
  EXPECT_TRUE(parseRendererSwitches("-guid:00000000000000000000000000000000"));
}

// Started without a device (not through the launcher) the build says where to start and refuses: the
// device is cleared, the mipmap switch read, and the preset left alone.
TEST(D3dSwitches, WithoutADeviceTheBuildRefusesToStart) {
  ScopedTempDir dir;
  for (const char* cmd : {"kv_dx5", "", "kv_dx5 -opt:2 -nomipmap", "kv_dx5 -gui:0000"}) {
    EXPECT_TRUE(parseRendererSwitches("guid:4B56000200 -opt:1"));
    blending_mode = 3;
    gPlatformLines.clear();
    platSetLogSink(keepPlatformLine);
    EXPECT_FALSE(parseRendererSwitches(cmd)) << cmd;
    platSetLogSink(nullptr);
    EXPECT_NE(gPlatformLines.find("MessageBox [Korvane Error]: Run KORVANE.EXE instead\n"), std::string::npos)
        << cmd << ": " << gPlatformLines;
    EXPECT_EQ(gUseDeviceGuid, 0) << cmd;
    EXPECT_EQ(platDeviceIdKind(gDeviceGuid), PDEV_DEFAULT) << cmd;
    for (uint8_t b : gDeviceGuid.bytes) EXPECT_EQ(b, 0) << cmd;
    EXPECT_EQ(disable_mipmaping, std::strstr(cmd, "nomipmap") ? 1 : 0) << cmd;
    EXPECT_EQ(blending_mode, 3) << cmd;
  }
  blending_mode = 0;
  EXPECT_TRUE(parseRendererSwitches("-guid:00000000000000000000000000000000"));
}}  // namespace

namespace {
TEST_F(D3dRecording, ClippedFacesGoOutAsIndexedRunsWithEachVertexOnce) {
  Vertex v[6] = {};
  zigzag(v, 6, 200.0f, 200.0f, 200.0f);
  auto face = [](int a, int b, int c, uint16_t texture) {
    Face f{};
    f.a = a;
    f.b = b;
    f.c = c;
    f.texture = texture;
    f.flags = 0x40;
    return f;
  };
  // Vertex 5 belongs to no face; vertex 2 to all four.
  Face f[4] = {face(0, 1, 2, 3), face(1, 2, 3, 4), face(2, 3, 4, 3), face(0, 2, 4, 3)};
  dxTextureHandles[3] = 33;
  dxTextureHandles[4] = 44;
  lastTextureNo = -1;
  gCurrentTexture = -1;
  const int32_t savedClipping = clipping;
  clipping = 1;
  initLookupTables();  // the clip pool
  gRenderState = 0;
  dxApplyEngineState();
  dev().calls.clear();
  clipAndDrawFace(f, 4, v, 6, 1, 0, 0, 1);
  EXPECT_EQ(states(), (RS{{PRS_TEXTUREHANDLE, 33}, {PRS_TEXTUREHANDLE, 44}, {PRS_TEXTUREHANDLE, 33}}));
  const auto draws = dev().of(PlatDeviceCall::Draw);
  ASSERT_EQ(draws.size(), 3u);
  for (const auto& d : draws) EXPECT_EQ(d.a, 5u);
  EXPECT_EQ(draws[0].indices, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(draws[1].indices, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(draws[2].indices, (std::vector<uint16_t>{2, 3, 4, 0, 2, 4}));
  EXPECT_EQ(lastTextureNo, 3);
  EXPECT_EQ(gCurrentTexture, 3);
  // Drawn again with slot 3 current: the first run needs no state change.
  dev().calls.clear();
  clipAndDrawFace(f, 1, v, 6, 1, 0, 0, 1);
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(dev().of(PlatDeviceCall::Draw).size(), 1u);
  // noDraw: nothing reaches the device, and no vertex is projected or stamped; the result is the count
  // of the final list all the same.
  dev().calls.clear();
  for (Vertex& x : v) x.stamp = 0, x.sx = -7.0f;
  EXPECT_EQ(clipAndDrawFace(f, 4, v, 6, 1, 0, 1, 1), 4);
  EXPECT_TRUE(dev().calls.empty());
  for (const Vertex& x : v) {
    EXPECT_EQ(x.sx, -7.0f);
    EXPECT_EQ(x.stamp, 0u);
  }
  // Switched off: 0, and nothing touched.
  clipping = 0;
  EXPECT_EQ(clipAndDrawFace(f, 4, v, 6, 1, 0, 0, 1), 0);
  EXPECT_TRUE(dev().calls.empty());
  clipping = savedClipping;
}
}  // namespace

// The engine's state word in depth states: the ground is neither tested nor written, liquid and
// translucent faces are tested but never write depth, everything else does both.
TEST_F(D3dRecording, EngineStatesDecideDepthTestAndDepthWrites) {
  struct Case {
    uint32_t state;
    uint32_t zTest, zWrite;
  } const cases[] = {{RS_TEXTURED, 1, 1}, {RS_GROUND, 0, 0}, {RS_LIQUID, 1, 0},
                     {RS_TEXTURED | RS_TRANSLUCENT, 1, 0}, {RS_LUMINANCE, 1, 1}};
  for (const Case& c : cases) {
    dxForgetEngineState();
    gRenderState = c.state;
    dev().calls.clear();
    dxApplyEngineState();
    uint32_t zTest = 99, zWrite = 99;
    for (const auto& [state, value] : states()) {
      if (state == PRS_ZENABLE) zTest = value;
      if (state == PRS_ZWRITEENABLE) zWrite = value;
    }
    EXPECT_EQ(zTest, c.zTest) << "state " << c.state;
    EXPECT_EQ(zWrite, c.zWrite) << "state " << c.state;
  }
  gRenderState = 0;
  dxForgetEngineState();
}

// The window procedure keeps the activation: an inactive application begins no scene until it is active
// again and the focus check has found the display; while start-up ignores activation, nothing changes.
TEST_F(D3dRecording, ActivationMessagesStopAndResumeTheScene) {
  const uint8_t savedIgnore = gIgnoreActivation;
  gIgnoreActivation = 1;
  mainWndProc(InputMessage{MSG_ACTIVATEAPP, 0, 0, 0, 0});
  EXPECT_EQ(gAppActive, 1);
  gIgnoreActivation = 0;
  mainWndProc(InputMessage{MSG_ACTIVATEAPP, 0, 0, 0, 0});
  EXPECT_EQ(gAppActive, 0);
  EXPECT_EQ(beginScene(0), 0);
  EXPECT_EQ(lockFrame(), 0);
  mainWndProc(InputMessage{MSG_ACTIVATEAPP, 1, 0, 0, 0});
  EXPECT_EQ(gAppActive, 1);
  presentFrame();
  EXPECT_EQ(beginScene(0), 1);
  endScene();
  gIgnoreActivation = savedIgnore;
}

// Short texture memory switches to low-quality textures; enough memory never switches them back. This
// device has no 8-bit textures, so the line lies at 4 MB.
namespace {
TEST_F(D3dRecording, ShortTextureMemoryOnlySetsLowQuality) {
  struct Case {
    uint32_t free;
    int before, after;
  } cases[] = {{4u << 20, 0, 0}, {(4u << 20) - 1, 0, 1}, {1u << 20, 0, 1}, {64u << 20, 1, 1}, {64u << 20, 0, 0}};
  for (const Case& c : cases) {
    dev().freeTextureMemory = c.free;
    lowQualityTextures = c.before;
    dxGetVideoMemory();
    EXPECT_EQ(lowQualityTextures, c.after) << c.free << " bytes free, flag " << c.before << " before";
    EXPECT_EQ(mfree, c.free);  // the measure is kept for whoever reads it later
    EXPECT_EQ(mtotal, 64u << 20);
  }
  lowQualityTextures = 0;
}
}  // namespace

// Stippled alpha stands in for blending on a device without blending when it can stipple under Gouraud
// or under flat shading: flat stippling alone is enough.
namespace {
TEST_F(D3dRecording, FlatStipplingAloneIsEnoughForTheFallBack) {
  struct Case {
    bool gouraud, flat, blend;
    bool stipple;
  } cases[] = {
      {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
      {true, true, false, true},    {false, true, true, false},
  };
  for (const Case& c : cases) {
    PlatDeviceCaps caps;
    caps.blendOne = caps.blendSrcAlpha = caps.blendInvSrcAlpha = caps.blendSrcColor = caps.blendInvSrcColor = c.blend;
    caps.stippledAlpha = c.gouraud;
    caps.flatStippledAlpha = c.flat;
    open(caps);
    EXPECT_EQ(stipple, c.stipple) << c.gouraud << c.flat << c.blend;
  }
}
}  // namespace

// The source blend factor SRCALPHA is a capability of its own, apart from the destination factor of the
// same name: each missing one is logged on its own line and leaves the device without blending, and
// switching blending off keeps the source factor as found.
namespace {
TEST_F(D3dRecording, SourceAndDestinationSrcAlphaAreSeparateCapabilities) {
  struct Case {
    bool dst, src;
    int32_t disable;
    bool noBlend;
    uint8_t dstFlag, srcFlag;
    const char* line;
  } cases[] = {
      {true, true, 0, false, 1, 1, nullptr},
      {true, false, 0, true, 1, 0, "ERROR:     SRCBLEND_SRCALPHA not supported\n"},
      {false, true, 0, true, 0, 1, "ERROR:     DSTBLEND_SRCALPHA not supported\n"},
      {true, true, 1, true, 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    closeDebugLogsForTests();
    openDebugLogs();
    PlatDeviceCaps caps;
    caps.blendSrcAlpha = c.dst;
    caps.srcBlendSrcAlpha = c.src;
    disable_blending = c.disable;
    noBlending = false;
    dxCheckBlendCaps(caps);
    closeDebugLogsForTests();
    const std::string log = dir_.read("DEBUG.LOG");
    EXPECT_EQ(noBlending, c.noBlend) << c.dst << c.src << c.disable;
    EXPECT_EQ(dstBlendSrcAlpha != 0, c.dstFlag != 0) << c.dst << c.src << c.disable;
    EXPECT_EQ(srcBlendSrcAlpha != 0, c.srcFlag != 0) << c.dst << c.src << c.disable;
    const bool srcLine = log.find("SRCBLEND_SRCALPHA not supported") != std::string::npos;
    const bool dstLine = log.find("DSTBLEND_SRCALPHA not supported") != std::string::npos;
    EXPECT_EQ(srcLine, c.line && std::string(c.line).find("SRCBLEND") != std::string::npos) << log;
    EXPECT_EQ(dstLine, c.line && std::string(c.line).find("DSTBLEND") != std::string::npos) << log;
    if (c.line) {
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
  }
  disable_blending = 0;
  noBlending = false;
}
}  // namespace

// A shared corner sits where the common-vertex table puts it, whichever member of the group is drawn
// first: vertices 0 and 3 lie a few units off either side of the entry's position, and both go out at the
// projection of that position.
TEST_F(D3dRecording, ClippedCommonVerticesTakeTheTablesPosition) {
  LookingDown camera;
  // Screen x and y that follow world x and y, so that each position has a place of its own.
  const float savedXX = gCamXX, savedYY = gCamYY;
  gCamXX = 2.0f, gCamYY = 3.0f;
  VertexMergeRun run;
  beginVertexMerge(&run);
  gCommonVertices[0] = CommonVertex{1.0f, 2.0f, 100.0f, 0, 0, 0, 0};
  gCommonVertexCount = 1;
  for (const int first : {0, 3}) {
    Vertex v[6] = {};
    redAndBlueTriangles(v);
    for (Vertex& x : v) x.commonIndex = -1;
    const int second = 3 - first;
    v[first].common = 0;
    v[first].commonIndex = 0;
    v[second].common = 1;
    v[second].commonIndex = 0;
    v[first].x = -2.0f, v[first].y = -1.0f;
    v[second].x = 4.0f, v[second].y = 5.0f;
    gCommonVertexOwners[0] = &v[first];
    const auto d = drawTwoLitTriangles(dev(), v);
    gCommonVertexOwners[0] = nullptr;
    Vertex at{};
    at.x = 1.0f, at.y = 2.0f, at.z = 100.0f;
    projectVertex(at);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 6u);
    for (const size_t i : {size_t{0}, size_t{3}}) {
      EXPECT_FLOAT_EQ(d[0].vertices[i].sx, at.sx) << "first " << first << ", vertex " << i;
      EXPECT_FLOAT_EQ(d[0].vertices[i].sy, at.sy) << "first " << first << ", vertex " << i;
      EXPECT_FLOAT_EQ(d[0].vertices[i].rhw, at.oow) << "first " << first << ", vertex " << i;
    }
  }
  gCommonVertexCount = 0;
  gCamXX = savedXX, gCamYY = savedYY;
}

// A shared corner takes the common-vertex table's colour, lit by the direction term of the entry's light
// index, whatever the members' own colours: vertex 0 (red) and vertex 3 (blue) both go out in the
// entry's colour, the others in their own.
TEST_F(D3dRecording, ClippedCommonVerticesTakeTheTablesColour) {
  LookingDown camera;
  const DirectionalTerm savedLight = gDirectionalLight[1];
  gDirectionalLight[1] = DirectionalTerm{10, 20, 30, 0};
  VertexMergeRun run;
  beginVertexMerge(&run);
  struct Case {
    const char* what;
    uint8_t rgb[3];
    uint32_t colour;
  } cases[] = {{"lit", {40, 50, 60}, 0xFF32465Au}, {"saturating", {250, 240, 100}, 0xFFFFFF82u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCommonVertices[0] = CommonVertex{1.0f, 2.0f, 100.0f, 1, c.rgb[0], c.rgb[1], c.rgb[2]};
    gCommonVertexCount = 1;
    Vertex v[6] = {};
    redAndBlueTriangles(v);
    for (Vertex& x : v) x.commonIndex = -1;
    v[0].common = 0, v[0].commonIndex = 0;
    v[3].common = 1, v[3].commonIndex = 0;
    gCommonVertexOwners[0] = &v[0];
    const auto d = drawTwoLitTriangles(dev(), v);
    gCommonVertexOwners[0] = nullptr;
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 6u);
    for (const size_t i : {size_t{0}, size_t{3}}) EXPECT_EQ(d[0].vertices[i].color, c.colour) << i;
    for (const size_t i : {size_t{1}, size_t{2}}) EXPECT_EQ(d[0].vertices[i].color, 0xFFFF0000u) << i;
    for (const size_t i : {size_t{4}, size_t{5}}) EXPECT_EQ(d[0].vertices[i].color, 0xFF0000FFu) << i;
  }
  gCommonVertexCount = 0;
  gDirectionalLight[1] = savedLight;
}

namespace {
// The three vertices of the last face the whole-mesh road emitted.
Vertex gEmitted[3];
void keepFace(const Face& f, Vertex* v) { gEmitted[0] = v[f.a], gEmitted[1] = v[f.b], gEmitted[2] = v[f.c]; }

// A common-vertex table of one entry, at (1, 2, 100) with light index 2 and colour 40, 50, 60, under a
// camera whose screen x and y follow world x and y (made after the test's camera); the table, the camera
// and the light term of index 2 go back as they were.
class OneTableEntry {
 public:
  OneTableEntry() {
    gCamXX = 2.0f, gCamYY = 3.0f;
    beginVertexMerge(&run_);
    gCommonVertices[0] = CommonVertex{1.0f, 2.0f, 100.0f, 2, 40, 50, 60};
    gCommonVertexCount = 1;
  }
  ~OneTableEntry() {
    gCommonVertexCount = 0;
    gDirectionalLight[2] = savedLight_;
    gCamXX = savedXX_, gCamYY = savedYY_;
  }
  // The screen place of the entry's position.
  static Vertex projected() {
    Vertex at{};
    at.x = 1.0f, at.y = 2.0f, at.z = 100.0f;
    projectVertex(at);
    return at;
  }

 private:
  float savedXX_ = gCamXX, savedYY_ = gCamYY;
  DirectionalTerm savedLight_ = gDirectionalLight[2];
  VertexMergeRun run_;
};
}  // namespace

// On the wholly-inside road too, a shared corner takes the table entry's position and lit colour: the
// member (vertex 1) and the vertex that stands for the entry (vertex 0), each placed and coloured apart,
// both show the entry; the unshared vertex 2 shows its own colour.
TEST_F(D3dRecording, WholeMeshCornersTakeTheTablesPlaceAndColour) {
  LookingDown camera;
  OneTableEntry table;
  gDirectionalLight[2] = DirectionalTerm{10, 20, 30, 0};
  MeshObject mesh;
  mesh.Allocate(3, 1);
  Vertex* v = mesh.vertices;
  v[0].x = -2.0f, v[0].y = -1.0f, v[0].z = 100.0f, v[0].cr = 200, v[0].commonIndex = 0;
  v[1].x = 4.0f, v[1].y = 5.0f, v[1].z = 100.0f, v[1].cr = 100, v[1].common = 1, v[1].commonIndex = 0;
  v[2].x = 30.0f, v[2].y = 0.0f, v[2].z = 100.0f, v[2].cr = 7, v[2].commonIndex = -1;
  gCommonVertexOwners[0] = &v[0];
  Face& f = mesh.faces[0];
  f.a = 1, f.b = 0, f.c = 2;
  // Facing the eye.
  f.nx = gCamEye[0] - v[1].x, f.ny = gCamEye[1] - v[1].y, f.nz = gCamEye[2] - v[1].z;
  ++gVertexStamp;
  drawWholeMesh(mesh, true, keepFace);
  gCommonVertexOwners[0] = nullptr;
  const Vertex at = OneTableEntry::projected();
  // The face's corners in order: the member 1, the stand-in 0, the unshared 2.
  for (const int i : {0, 1}) {
    SCOPED_TRACE(i == 0 ? "the member" : "the stand-in");
    EXPECT_FLOAT_EQ(gEmitted[i].sx, at.sx);
    EXPECT_FLOAT_EQ(gEmitted[i].sy, at.sy);
    EXPECT_EQ(gEmitted[i].r, 50.0f);
    EXPECT_EQ(gEmitted[i].g, 70.0f);
    EXPECT_EQ(gEmitted[i].b, 90.0f);
  }
  EXPECT_EQ(gEmitted[2].r, 7.0f) << "a vertex of its own keeps its colour";
}

// An obstacle crossing the view's edge, drawn before a wholly-visible neighbour that shares a corner,
// leaves that corner's group vertex projected at its own place and lit with its own mesh's terms; the
// neighbour drawn after it in the same stamp still shows the corner at the table's place and in the
// table's colour lit by its own terms (the entry's 40, 50, 60 plus 10, 20, 30).
TEST_F(D3dRecording, AWholeMeshAfterAClippedNeighbourTakesTheSharedCornerFromTheTable) {
  LookingDown camera;
  const int32_t savedClipping = clipping;
  initLookupTables();  // the clipper's pool
  clipping = 1;
  OneTableEntry table;
  // The first mesh: its vertex 0 stands for the entry, a few units off it, in a colour of its own.
  MeshObject first;
  first.Allocate(3, 1);
  Vertex* a = first.vertices;
  a[0].x = -2.0f, a[0].y = -1.0f, a[0].z = 100.0f, a[0].cr = 200, a[0].dir = 2, a[0].commonIndex = 0;
  a[1].x = 30.0f, a[1].y = 0.0f, a[1].z = 100.0f, a[1].commonIndex = -1;
  a[2].x = 0.0f, a[2].y = 30.0f, a[2].z = 100.0f, a[2].commonIndex = -1;
  gCommonVertexOwners[0] = &a[0];
  Face& fa = first.faces[0];
  fa.a = 0, fa.b = 1, fa.c = 2;
  fa.nx = gCamEye[0] - a[0].x, fa.ny = gCamEye[1] - a[0].y, fa.nz = gCamEye[2] - a[0].z;
  // The neighbour: its vertex 1 is a member of the entry's group, on the other side of it.
  MeshObject second;
  second.Allocate(3, 1);
  Vertex* b = second.vertices;
  b[0].x = 20.0f, b[0].y = 20.0f, b[0].z = 100.0f, b[0].commonIndex = -1;
  b[1].x = 4.0f, b[1].y = 5.0f, b[1].z = 100.0f, b[1].cr = 100, b[1].common = 1, b[1].commonIndex = 0;
  b[2].x = 30.0f, b[2].y = 10.0f, b[2].z = 100.0f, b[2].commonIndex = -1;
  Face& fb = second.faces[0];
  fb.a = 1, fb.b = 0, fb.c = 2, fb.commonA = 0;
  fb.nx = gCamEye[0] - b[1].x, fb.ny = gCamEye[1] - b[1].y, fb.nz = gCamEye[2] - b[1].z;
  ++gVertexStamp;
  gDirectionalLight[2] = DirectionalTerm{100, 100, 100, 0};  // the first mesh's light
  dev().calls.clear();
  drawMeshFaces(first.faces, 1, first.vertices, 3, 0);
  dxFlushTriangles();
  EXPECT_EQ(draws().size(), 1u) << "the first mesh went through the clipper";
  gDirectionalLight[2] = DirectionalTerm{10, 20, 30, 0};  // the neighbour's
  drawWholeMesh(second, true, keepFace);
  gCommonVertexOwners[0] = nullptr;
  const Vertex at = OneTableEntry::projected();
  EXPECT_FLOAT_EQ(gEmitted[0].sx, at.sx);
  EXPECT_FLOAT_EQ(gEmitted[0].sy, at.sy);
  EXPECT_FLOAT_EQ(gEmitted[0].oow, at.oow);
  EXPECT_EQ(gEmitted[0].r, 50.0f);
  EXPECT_EQ(gEmitted[0].g, 70.0f);
  EXPECT_EQ(gEmitted[0].b, 90.0f);
  clipping = savedClipping;
}

// The pass drawing's wholly-inside road judges a face at the table's place of its common index: the
// face turns to +x and its first vertex stands at x 3, on the hidden side for the eye above the origin;
// the entry a few units off decides. A vertex that takes no corner from the table is judged where it
// stands.
TEST_F(D3dRecording, WholeMeshFacesAreCulledAtTheTablesPlace) {
  LookingDown camera;
  VertexMergeRun run;
  beginVertexMerge(&run);
  struct Case {
    const char* name;
    float entryX;
    bool member;  // the first vertex belongs to the entry's group
    bool drawn;
  } cases[] = {
      {"entry on the seen side", -2.0f, true, true},
      {"entry on the hidden side", 8.0f, true, false},
      {"no group: the vertex's own place", -2.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCommonVertices[0] = CommonVertex{c.entryX, 0.0f, 100.0f, 2, 40, 50, 60};
    gCommonVertexCount = 1;
    MeshObject mesh;
    mesh.Allocate(3, 1);
    Vertex* v = mesh.vertices;
    Vertex owner{};
    owner.commonIndex = 0;
    v[0].x = 3.0f, v[0].y = 0.0f, v[0].z = 100.0f, v[0].commonIndex = 0, v[0].common = c.member ? 1 : 0;
    v[1].x = 3.0f, v[1].y = 30.0f, v[1].z = 100.0f, v[1].commonIndex = -1;
    v[2].x = 3.0f, v[2].y = 0.0f, v[2].z = 130.0f, v[2].commonIndex = -1;
    gCommonVertexOwners[0] = &owner;
    Face& f = mesh.faces[0];
    f.a = 0, f.b = 1, f.c = 2, f.commonA = 0;
    f.nx = 1.0f, f.ny = 0.0f, f.nz = 0.0f;
    gEmitted[0] = Vertex{};
    gEmitted[0].sx = -12345.0f;
    ++gVertexStamp;
    drawWholeMesh(mesh, true, keepFace);
    gCommonVertexOwners[0] = nullptr;
    EXPECT_EQ(gEmitted[0].sx != -12345.0f, c.drawn);
  }
  gCommonVertexCount = 0;
}

// A record's depth is the vertex's view depth times dxZmul, 12 over its 1/w, on either side of the eye; a
// 1/w of 0 (a depth without end) is the far end of the range.
TEST(D3dRecords, TheDepthIsTheViewDepthScaled) {
  const float savedZmul = dxZmul;
  dxZmul = 0.001f;
  struct Case {
    float oow, sz;
  } const cases[] = {{12.0f / 500.0f, 0.5f}, {12.0f / -500.0f, -0.5f}, {0.0f, 1.0f}};
  for (const Case& c : cases) {
    GrVertex g{};
    g.oow = c.oow;
    PlatTLVertex v{};
    dxConvertVertex(g, &v);
    EXPECT_NEAR(v.sz, c.sz, 1e-6f) << c.oow;
    EXPECT_EQ(v.rhw, c.oow);
  }
  dxZmul = savedZmul;
}
