// The static meshes' drawings of the software and Direct3D-style builds: the sphere test, the light
// set-up and the two roads (wholly inside the view, or through the clipper); each build sets its blended
// state and draws the wholly-inside road its own way (render/mesh_passes_soft.cpp,
// render/d3d/mesh_passes_d3d.cpp).
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/pixel_format.h"
#include "render/render.h"
#include "render/render_state.h"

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
  // A mesh without faces has no first face to tell its blending.
  if (!outcode || faceCount <= 0) return;
  const DrawSiteScope calls(MESH_DRAW_CALLS);
  const bool blended = (faces[0].texture & ANIMATED_TEXTURE_BIT) != 0;
  beginMeshDrawing(blended, false);
  applyMeshDynamicLight(cx, cy, cz);
  if (outcode == 0x400) {
    drawWholeMeshRoad(*this, false);
  } else if (!obstacle_no_clipping) {
    prepareMeshClipping(*this);
    if (!obstacle_no_real_clipping) clipAndDrawFace(faces, faceCount, vertices, vertexCount, 0, outcode, 0, 0);
  }
  endMeshDrawing(blended);
}

void MeshObject::DrawPass(int pass) {
  const TextureSelectionSite site(MESH_PASS_SITE);
  ++gDrawPassCounter;
  if (faceCount <= 0 || static_cast<int>(faces[0].texture & ANIMATED_TEXTURE_BIT) != pass) return;
  testMeshVisibility(*this);
  if (!outcode) return;
  const DrawSiteScope calls(MESH_PASS_CALLS);
  const bool blended = pass != 0;
  beginMeshDrawing(blended, true);
  applyMeshDynamicLight(cx, cy, cz);
  if (outcode == 0x400) {
    drawWholeMeshRoad(*this, true);
  } else if (!obstacle_no_clipping && !obstacle_no_real_clipping) {
    drawMeshFaces(faces, faceCount, vertices, vertexCount, outcode);
  }
  endMeshDrawing(blended);
}
