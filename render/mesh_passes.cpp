// The static meshes' passes of the software and Direct3D-style builds: a blended mesh goes through the
// engine's translucent render state, every triangle through the engine's emission.
#include <algorithm>

#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/pixel_format.h"
#include "render/render.h"
#include "render/render_state.h"

namespace {
void beginTranslucent(uint32_t colour) {
  gRenderState = (gRenderState & ~0xFF00u) | 0x100u;
  gConstantColor = colour;
  gRasterOptionByte = 0;
  gMeshBlendPass = 1;
}
void endTranslucent() {
  gRenderState &= ~0xFF00u;
  gMeshBlendPass = 0;
  endMeshBlendDevice();
}

void emitFace(const Face& f, Vertex* vertices) {
  selectMeshFaceTexture(f.texture);
  emitTriangle(vertices[f.a], vertices[f.b], vertices[f.c]);
}

// The wholly-inside road of one mesh, its vertices marked as that road's.
void drawDirect(MeshObject& mesh, bool commonVertices) {
  gMeshDirectRoad = 1;
  drawWholeMesh(mesh, commonVertices, emitFace);
  gMeshDirectRoad = 0;
}
}  // namespace

// A failed texture change of the mesh passes reports from the mesh module's selections.
constexpr DxCallSite MESH_DRAW_SITE{"..\\geom", 718,
                                    "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[lastTextureNo])"};
constexpr DxCallSite MESH_PASS_SITE{"..\\geom", 253, MESH_DRAW_SITE.text};
// A refused draw of the mesh passes: at a change of texture, or the last of the mesh.
constexpr DxDrawSite MESH_DRAW_CALLS{"..\\geom", 712, 729,
                                     "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,"
                                     "goodVertNo,dxIndices,indNo,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"};
constexpr DxDrawSite MESH_PASS_CALLS{"..\\geom", 247, 271,
                                     "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, dxVertices,"
                                     "vertex_count,dxIndices,indNo,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"};

void MeshObject::Draw() {
  const TextureSelectionSite site(MESH_DRAW_SITE);
  ++gVertexStamp;
  testMeshVisibility(*this);
  if (!outcode || faceCount <= 0) return;
  const DrawSiteScope calls(MESH_DRAW_CALLS);
  bool blended = (faces[0].texture & ANIMATED_TEXTURE_BIT) != 0;
  if (blended) {
    beginMeshBlendDevice(false);
    beginTranslucent(0xFFFFFF);
  }
  applyMeshDynamicLight(cx, cy, cz);
  if (outcode == 0x400) {
    drawDirect(*this, false);
  } else if (!obstacle_no_clipping) {
    prepareMeshClipping(*this);
    if (!obstacle_no_real_clipping) clipAndDrawFace(faces, faceCount, vertices, vertexCount, 0, outcode, 0, 0);
  }
  if (blended) endTranslucent();
}

void MeshObject::DrawPass(int pass) {
  const TextureSelectionSite site(MESH_PASS_SITE);
  ++gDrawPassCounter;
  if (faceCount <= 0 || static_cast<int>(faces[0].texture & ANIMATED_TEXTURE_BIT) != pass) return;
  testMeshVisibility(*this);
  if (!outcode) return;
  const DrawSiteScope calls(MESH_PASS_CALLS);
  bool blended = pass != 0;
  if (blended) {
    beginMeshBlendDevice(true);
    uint32_t level = static_cast<uint32_t>(std::clamp(blended_obstacle_intensity, 0, 255));
    beginTranslucent(0xFF000000u | level << 16 | level << 8 | level);
  }
  applyMeshDynamicLight(cx, cy, cz);
  if (outcode == 0x400) {
    drawDirect(*this, true);
  } else if (!obstacle_no_clipping && !obstacle_no_real_clipping) {
    drawMeshFaces(faces, faceCount, vertices, vertexCount, outcode);
  }
  if (blended) endTranslucent();
}
