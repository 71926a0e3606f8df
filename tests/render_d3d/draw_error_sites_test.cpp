// The Direct3D-style build's error report of a refused draw or frame lock: each names the drawing module's
// place and the call as the device's interface writes it, never a path of the machine that built it.
#include "tests/render_d3d/d3d_box_fixture.h"
#include "tests/render_d3d/d3d_model_fixture.h"

#include <string>

#include "engine3d/pixel_format.h"
#include "tests/support/fatal_capture.h"

namespace draw_error_sites_test {
// DDERR_SURFACELOST: the report prints its low 16 bits, 450.
constexpr uint32_t SURFACE_LOST = 0x887601C2u;

std::string tail(const char* text) {
  return std::string(") ") + text + " Error code 450: " + dxErrorName(static_cast<int32_t>(SURFACE_LOST)) + ": \n";
}
std::string report(const char* file, int line, const char* text) {
  return std::string(file) + " (" + std::to_string(line) + tail(text);
}
// The message begins with the module's name and ends with the call's text and the code.
void expectReport(const std::string& message, const char* file, const char* text) {
  EXPECT_EQ(message.rfind("render/d3d/" + std::string(file) + " (", 0), 0u) << message;
  const std::string end = tail(text);
  EXPECT_TRUE(message.size() >= end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0)
      << message;
}

constexpr const char* MESH_DRAW =
    "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,goodVertNo,dxIndices,indNo,"
    "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)";
constexpr const char* MESH_PASS =
    "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,vertex_count,dxIndices,indNo,"
    "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)";

class D3dDrawErrors : public D3dBoxMesh {
 protected:
  void TearDown() override {
    dev().drawResult = 0;
    D3dBoxMesh::TearDown();
  }
  // Each side of the box in its own texture, or all in one.
  void textures(bool several) {
    for (int f = 0; f < box_.mesh.faceCount; ++f) box_.mesh.faces[f].texture = static_cast<uint16_t>(several ? 1 + f / 2 : 1);
  }
};

// A refused batch of a mesh reports the mesh module's line of the draw that was refused: the one at a
// change of texture, or the last of the mesh.
TEST_F(D3dDrawErrors, TheMeshDrawingsReportTheirRefusedDraws) {
  struct Case {
    const char* name;
    int pass;  // -1: Draw
    bool twoTextures;
    int line;
    const char* text;
  } cases[] = {{"Draw, one texture", -1, false, 729, MESH_DRAW},
               {"Draw, at the change", -1, true, 712, MESH_DRAW},
               {"DrawPass, one texture", 0, false, 271, MESH_PASS},
               {"DrawPass, at the change", 0, true, 247, MESH_PASS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textures(c.twoTextures);
    lastTextureNo = gCurrentTexture = -1;
    dxFlushTriangles();
    FatalCapture fatal;
    dev().drawResult = static_cast<int32_t>(SURFACE_LOST);
    if (c.pass < 0) box_.mesh.Draw();
    else box_.mesh.DrawPass(c.pass);
    dxFlushTriangles();
    dev().drawResult = 0;
    EXPECT_GE(fatal.exitCount(), 1);
    EXPECT_EQ(fatal.fatalMessage(), report("..\\geom", c.line, c.text));
  }
}

// Triangles queued by drawing that names no place are reported from the renderer's queue.
TEST_F(D3dDrawErrors, AQueuedBatchWithoutAPlaceReportsFromTheQueue) {
  FatalCapture fatal;
  GrVertex v[3] = {};
  v[0].x = 10, v[1].x = 20, v[2].y = 20;
  for (GrVertex& g : v) g.oow = 1.0f;
  drawTriangle(&v[0], &v[1], &v[2]);
  dev().drawResult = static_cast<int32_t>(SURFACE_LOST);
  dxFlushTriangles();
  dev().drawResult = 0;
  expectReport(fatal.fatalMessage(), "draw.cpp", MESH_DRAW);
}

// A checked call reports the path of its source file below the source tree's root, whether the compiler
// was handed the file relative to the build directory or with its whole path.
TEST_F(D3dDrawErrors, CheckedCallsNameTheirSourcesPath) {
  const std::string root(dxsource::OWN_PATH, dxsource::ROOT_LENGTH);
  const std::string whole = root + "render/d3d/ground.cpp";
  struct Case {
    const char* given;
    const char* reported;
  } const cases[] = {{"../render/d3d/ground.cpp", "render/d3d/ground.cpp"},
                     {"../../render/d3d/ground.cpp", "render/d3d/ground.cpp"},
                     {"./render/d3d/ground.cpp", "render/d3d/ground.cpp"},
                     {whole.c_str(), "render/d3d/ground.cpp"},
                     {"render/d3d/ground.cpp", "render/d3d/ground.cpp"}};
  for (const Case& c : cases) EXPECT_STREQ(dxsource::below(c.given), c.reported) << c.given;
  // The report itself.
  FatalCapture fatal;
  DX_CHECK(static_cast<int32_t>(SURFACE_LOST));
  const std::string message = fatal.fatalMessage();
  EXPECT_EQ(message.rfind(std::string(DX_SOURCE_PATH) + " (", 0), 0u) << message;
  EXPECT_NE(message.find("tests/render_d3d/draw_error_sites_test.cpp ("), std::string::npos) << message;
}

// The filter and perspective states report the device calls they stand for.
TEST_F(D3dDrawErrors, RefusedFilterAndPerspectiveStatesNameTheirCalls) {
  const uint8_t savedFiltering = gFiltering, savedMipmapping = gMipmapping;
  const bool savedNoBilinear = noBilinear;
  const int savedNoMip = disable_mipmaps;
  noBilinear = false;
  disable_mipmaps = 0;
  struct Case {
    uint32_t state;
    void (*call)();
    const char* text;
  } cases[] = {
      {PRS_TEXTUREMAG, [] { dxSetFiltering(1); }, "device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG,D3DFILTER_LINEAR)"},
      {PRS_TEXTUREMAG, [] { dxSetFiltering(0); }, "device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG,D3DFILTER_NEAREST)"},
      {PRS_TEXTUREMIN, [] { gFiltering = 1, dxSetMipmapping(1); },
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_MIPLINEAR)"},
      {PRS_TEXTUREMIN, [] { gFiltering = 1, dxSetMipmapping(0); },
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_LINEAR)"},
      {PRS_TEXTUREMIN, [] { gFiltering = 0, dxSetMipmapping(1); },
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_MIPNEAREST)"},
      {PRS_TEXTUREMIN, [] { gFiltering = 0, dxSetMipmapping(0); },
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_NEAREST)"},
      {PRS_TEXTUREPERSPECTIVE, [] { dxSetPerspective(0); }, "device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE,0)"},
      {PRS_TEXTUREPERSPECTIVE, [] { dxSetPerspective(1); }, "device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE,1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FatalCapture fatal;
    dev().failingState = c.state;
    dev().stateResult = static_cast<int32_t>(SURFACE_LOST);
    c.call();
    dev().stateResult = 0;
    expectReport(fatal.fatalMessage(), "states.cpp", c.text);
  }
  gFiltering = savedFiltering;
  gMipmapping = savedMipmapping;
  noBilinear = savedNoBilinear;
  disable_mipmaps = savedNoMip;
}

// A static mesh's clipped faces carry their own light as 0x00RRGGBB, whatever the constant-colour state
// says.
TEST_F(D3dDrawErrors, ClippedMeshFacesCarryTheirOwnLightWithAlphaZero) {
  auto colours = [this] {
    for (int i = 0; i < box_.mesh.vertexCount; ++i) box_.mesh.vertices[i].stamp = 0;
    ++gVertexStamp;
    dev().calls.clear();
    drawMeshFaces(box_.mesh.faces, box_.mesh.faceCount, box_.mesh.vertices, box_.mesh.vertexCount, 15);
    std::vector<uint32_t> out;
    for (const PlatDeviceCall& c : dev().calls)
      if (c.kind == PlatDeviceCall::Draw)
        for (uint16_t i : c.indices) out.push_back(c.vertices[i].color);
    return out;
  };
  dxRgbFromVertices();
  dxSetConstantColor(0x00000000u);
  const std::vector<uint32_t> lit = colours();
  ASSERT_FALSE(lit.empty());
  dxSetConstantColor(0x80123456u);
  dxRgbFromConstant();
  EXPECT_EQ(colours(), lit);
  for (uint32_t c : lit) EXPECT_EQ(c >> 24, 0u);
}

class D3dFrameErrors : public D3dRecording {
 protected:
  void TearDown() override {
    if (frameLocked) unlockFrame();
    dev().readFrameResult = dev().writeFrameResult = 0;
    D3dRecording::TearDown();
  }
};

// The unlock and the locks report the surface calls they stand for.
TEST_F(D3dFrameErrors, RefusedLocksAndUnlocksNameTheirCalls) {
  {
    FatalCapture fatal;
    ASSERT_EQ(lockFrame(), 1);
    dev().writeFrameResult = static_cast<int32_t>(SURFACE_LOST);
    unlockFrame();
    dev().writeFrameResult = 0;
    expectReport(fatal.fatalMessage(), "frames.cpp", "renderSurface->Unlock(NULL)");
  }
  {
    FatalCapture fatal;
    dev().readFrameResult = static_cast<int32_t>(SURFACE_LOST);
    lockFrameForRead();
    dev().readFrameResult = 0;
    expectReport(fatal.fatalMessage(), "frames.cpp", "renderSurface->Lock(NULL,&ddsd,DDLOCK_WAIT|DDLOCK_READONLY,NULL)");
    unlockFrameForRead();
  }
  {
    FatalCapture fatal;
    dev().readFrameResult = static_cast<int32_t>(SURFACE_LOST);
    lockFrameMode(0);
    dev().readFrameResult = 0;
    expectReport(fatal.fatalMessage(), "frames.cpp",
                 "renderSurface->Lock(NULL,&ddsd,DDLOCK_WAIT|DDLOCK_WRITEONLY,NULL)");
    if (frameLocked) unlockFrame();
  }
}

// The screens' lock fails quietly when the frame cannot be read back: nothing may be drawn into it.
TEST_F(D3dFrameErrors, AFrameLockWhoseReadBackIsRefusedAnswersNothing) {
  FatalCapture fatal;
  dev().readFrameResult = static_cast<int32_t>(SURFACE_LOST);
  EXPECT_EQ(lockFrame(), 0);
  dev().readFrameResult = 0;
  EXPECT_FALSE(frameLocked);
  EXPECT_EQ(fatal.exitCount(), 0);
  EXPECT_EQ(lockFrame(), 1);
}

// A frame lock taken over a read lock writes its 2D drawing back at its unlock; the reader's own unlock
// then leaves that lock to its writer.
TEST_F(D3dFrameErrors, ALockOverAReadLockWritesItsDrawingBack) {
  lockFrameForRead();
  ASSERT_TRUE(frameLocked);
  ASSERT_EQ(lockFrame(), 1);
  gScreenPtr[100 * 640 + 200] = 0xF800;
  unlockFrameForRead();
  EXPECT_TRUE(frameLocked) << "the writer's lock stays";
  gScreenPtr[100 * 640 + 201] = 0x07E0;
  dev().calls.clear();
  unlockFrame();
  EXPECT_EQ(dev().of(PlatDeviceCall::WriteFrame).size(), 1u);
  lockFrameForRead();
  EXPECT_EQ(gScreenPtr[100 * 640 + 200], 0xF800);
  EXPECT_EQ(gScreenPtr[100 * 640 + 201], 0x07E0);
  unlockFrameForRead();
}

class D3dModelDrawErrors : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadWalker());
  }
  void TearDown() override {
    dev().drawResult = 0;
    D3dModel::TearDown();
  }
};

// A refused batch of a model wholly in view is reported, as is one of a model at the view's edge.
TEST_F(D3dModelDrawErrors, RefusedModelBatchesAreReported) {
  float edge = 0.0f;
  while (edge < 10000.0f && model_->SetPlacement(edge, 0.0f, 0.0f, 20, 0, 5) == 1024) edge += 50.0f;
  struct Case {
    float x;
    const char* file;
  } cases[] = {{0.0f, "animat_d3d.cpp"}, {edge, "draw.cpp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int code = model_->SetPlacement(c.x, 0.0f, 0.0f, 20, 0, 5);
    ASSERT_NE(code, 0);
    ASSERT_EQ(code == 1024, c.x == 0.0f);
    FatalCapture fatal;
    dev().drawResult = static_cast<int32_t>(SURFACE_LOST);
    model_->Draw(c.x, 0.0f, 0.0f, 20, 0, 5, nullptr, -1);
    dev().drawResult = 0;
    expectReport(fatal.fatalMessage(), c.file, MESH_DRAW);
  }
}
}  // namespace draw_error_sites_test
