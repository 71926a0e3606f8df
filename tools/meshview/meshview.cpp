// The mesh viewer: material lists, meshes and level lights loaded as the game loads them, lit, and
// drawn with MeshObject::Draw into the software renderer's memory frame.
#include "tools/meshview/meshview.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_stream.h"
#include "engine3d/texture_slots.h"
#include "platform/window.h"
#include "engine3d/texture_bank.h"
#include "render/render.h"
#include "render/render_state.h"
#include "render/soft/soft_internal.h"
#include "tools/formats/png_writer.h"
#include "ui/view.h"

namespace {
// The engine's depth for a view depth d is wuc_zbuffer_multiplicator x d / 12; the buffer holds 32767.
constexpr float DEPTH_LIMIT = 30000.0f;

bool canOpen(const std::string& path) {
  VfsFile f;
  return f.Open(path.c_str(), "rb") != 0;
}

bool loadMeshFile(const MeshViewItem& item, std::vector<std::unique_ptr<MeshObject>>* out, std::string* error) {
  VfsFile f;
  if (!f.Open(item.mesh.c_str(), "rb")) {
    *error = "cannot open the mesh file " + item.mesh;
    return false;
  }
  MSHBegin(f);
  char name[MSH_SECTION_NAME];
  int code;
  int sections = 0;
  bool ok = true;
  while ((code = MSHNextSection(f, name)) != MSH_END) {
    if (code != MSH_MESH) continue;
    auto mesh = std::make_unique<MeshObject>();
    if (!mesh->Load(f)) {
      *error = "the mesh file " + item.mesh + " was refused (see DEBUG.LOG)";
      ok = false;
      break;
    }
    if (item.rotation & 255) mesh->Rotate(item.rotation);
    if (item.x != 0.0f || item.y != 0.0f) mesh->Translate(item.x, item.y, 0.0f);
    mesh->Update();
    mesh->MapTextures();
    out->push_back(std::move(mesh));
    ++sections;
  }
  MSHEnd(f);
  if (ok && MSHFailed()) {
    *error = "the mesh file " + item.mesh + " was refused (see DEBUG.LOG)";
    ok = false;
  }
  if (ok && sections == 0) {
    *error = "the mesh file " + item.mesh + " holds no mesh";
    ok = false;
  }
  return ok;
}
}  // namespace

bool meshSurfaceZ(const MeshObject& ground, float x, float y, float* z) {
  bool found = false;
  for (int j = 0; j < ground.faceCount; ++j) {
    const Face& f = ground.faces[j];
    if (!faceIndicesValid(f, ground.vertexCount)) continue;
    const Vertex& a = ground.vertices[f.a];
    const Vertex& b = ground.vertices[f.b];
    const Vertex& c = ground.vertices[f.c];
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(det) < 1e-6f) continue;
    const float s = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
    const float t = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
    if (s < -1e-4f || t < -1e-4f || s + t > 1.0001f) continue;
    const float h = a.z + s * (b.z - a.z) + t * (c.z - a.z);
    if (!found || h < *z) *z = h;
    found = true;
  }
  return found;
}

namespace {
// Moves the meshes of one item up or down so that their lowest vertices rest on the ground and none
// of them floats (on a slope the uphill side sinks a little).
void seatOnGround(const MeshObject& ground, std::vector<std::unique_ptr<MeshObject>>& all, size_t first) {
  float bottom = -1e30f;
  for (size_t k = first; k < all.size(); ++k) bottom = std::max(bottom, all[k]->maxZ);
  float seat = -1e30f;
  for (size_t k = first; k < all.size(); ++k)
    for (int i = 0; i < all[k]->vertexCount; ++i) {
      const Vertex& v = all[k]->vertices[i];
      float z;
      if (v.z >= bottom - 1.0f && meshSurfaceZ(ground, v.x, v.y, &z)) seat = std::max(seat, z);
    }
  if (seat <= -1e30f) return;  // not over the ground: left where it is
  for (size_t k = first; k < all.size(); ++k) {
    all[k]->Translate(0.0f, 0.0f, seat - bottom);
    all[k]->Update();
  }
}
}  // namespace

std::vector<uint8_t> MeshViewFrame::rgb() const {
  return kv_formats::rgbFromPixels16(pixels.data(), width, height, width, redMask, greenMask, blueMask);
}

MeshView::MeshView() = default;
MeshView::~MeshView() {
  meshes_.clear();
  if (open_) closeDisplay();
  gLevelLightCount = 0;
  resetDynamicLightsForTests();
}

bool MeshView::Load(const MeshViewSettings& settings, std::string* error) {
  settings_ = settings;
  if (settings.pixelFormat != 565 && settings.pixelFormat != 555) {
    *error = "the pixel format is 565 or 555";
    return false;
  }
  initLookupTables();
  gMmxPresent = static_cast<uint8_t>(settings.mmx != 0);
  platSetDisplayMasks(settings.pixelFormat == 555 ? PlatPixelMasks{0x7C00, 0x03E0, 0x001F}
                                                  : PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  // A linear gamma shows the texels as the lighting leaves them.
  gGamma = 1.0f;
  initGammaTable();
  nommx_light_mult = 1.0f;
  gRenderState = RS_TEXTURED;
  gConstantColor = 0xffffffff;
  gAlphaIntensity = 0;
  gHalfResolution = 0;
  // Textures go to the renderer as the material lists load them, so the display opens first.
  openDisplay();
  // The start-up bank on the device, so that each texture goes up as its material list loads it. The
  // display holds nothing of earlier views, so neither does the bank.
  clearTextureBank();
  switchTextureBank(1);
  open_ = true;

  for (const MeshViewItem& item : settings.items) {
    if (!item.materials.empty()) {
      if (!canOpen(item.materials)) {
        *error = "cannot open the material list " + item.materials;
        return false;
      }
      if (!loadMaterials(item.materials.c_str(), item.elementTextures)) {
        *error = "the material list " + item.materials + " was refused (see DEBUG.LOG)";
        return false;
      }
    }
    const size_t first = meshes_.size();
    if (!loadMeshFile(item, &meshes_, error)) return false;
    if (item.seat && first > 0) seatOnGround(*meshes_[0], meshes_, first);
  }

  // A named light file must exist here: the game tolerates a missing one, a viewer user made a typo.
  gLevelLightCount = 0;
  if (!settings.lights.empty()) {
    if (!canOpen(settings.lights)) {
      *error = "cannot open the light file " + settings.lights;
      return false;
    }
    if (!loadLevelLights(settings.lights.c_str())) {
      *error = "the light file " + settings.lights + " was refused (see DEBUG.LOG)";
      return false;
    }
  }
  obstacle_ambient = settings.ambient;
  obstacle_static_light_multiplicator = settings.staticMultiplier;
  obstacle_shadow_intensity = settings.shadowIntensity;
  obstacle_max_dim = settings.maxDim;
  gSunPosition[0] = settings.sunX;
  gSunPosition[1] = settings.sunY;
  gSunPosition[2] = settings.sunZ;
  for (auto& m : meshes_) m->CalcLighting(1.0f);

  resetDynamicLightsForTests();
  for (const MeshViewFlash& f : settings.flashes) {
    const int slot = allocLight();
    if (slot < 0) break;  // the table is full: the further flashes go without a light
    DynamicLight& l = gDynamicLights[slot];
    l.x = f.x, l.y = f.y, l.z = f.z;
    l.r = f.r, l.g = f.g, l.b = f.b;
    const float reach = std::max(f.reach, 11.0f);  // at most 10 would read as a free slot
    l.range2 = reach * reach;
    l.inner2 = l.range2 / 9.0f;
  }
  buildActiveLightList();
  obstacle_lights = settings.flashes.empty() ? 0 : 1;
  obstacla_dynamic_light_multiplicator = 1.0f;
  return true;
}

MeshViewCamera MeshView::FramingCamera(int rotation, int tilt) const {
  MeshViewCamera cam;
  cam.rotation = rotation & 255;
  // Straight down to nearly level: a camera at or past the horizon sees no ground point.
  cam.tilt = std::clamp(tilt, -56, 56);
  float x0 = 1e30f, y0 = 1e30f, z0 = 1e30f, x1 = -1e30f, y1 = -1e30f, z1 = -1e30f;
  for (const auto& m : meshes_) m->ExtendBounds(&x0, &y0, &z0, &x1, &y1, &z1);
  if (meshes_.empty()) x0 = y0 = z0 = x1 = y1 = z1 = 0.0f;
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, cz = (z0 + z1) * 0.5f;
  const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  const float radius = std::max(50.0f, 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz));
  // The view direction of setupCamera; the ground point looked at lies on the line through the centre.
  const float raS = gSinTable[cam.rotation], raC = gCosTable[cam.rotation];
  const float vaS = gSinTable[cam.tilt & 255], vaC = gCosTable[cam.tilt & 255];
  const float fx = vaS * raS, fy = vaS * raC, fz = vaC;
  const float t = cz / fz;
  const float halfFov = std::min(std::atan(0.5f * 1.0f), std::atan(0.5f * 0.8f));
  const float distance = radius / std::sin(halfFov) * 1.05f;
  cam.x = cx - t * fx;
  cam.y = cy - t * fy;
  cam.z = t - distance;
  return cam;
}

void MeshView::Draw(const MeshViewCamera& camera, MeshViewFrame* out) {
  gViewSize = 256;
  updateViewport();
  gFovScaleX = 1.0f;
  gFovScaleY = 0.8f;
  initClipping();
  // Every switch the frame depends on is set here, so a frame does not depend on what ran before.
  clipping = 1;
  clipping_first_part_only = 0;
  gClipFaceMask = 0;
  gClipClassifyVertices = 1;
  disable_wuc_triangle = 0;
  gFrameCounter = 0;
  obstacle_no_clipping = 0;
  obstacle_no_real_clipping = 0;
  gCamFreeAngles = 0;
  view = ViewParams{static_cast<uint8_t>(camera.rotation & 255), static_cast<int8_t>(camera.tilt), camera.x, camera.y,
                    camera.z};
  setupCamera();
  gViewChanged = 1;

  // The farthest depth of the scene decides the depth scale, so a whole level still sorts.
  float farthest = 0.0f;
  for (const auto& m : meshes_) farthest = std::max(farthest, cameraDepth(m->cx, m->cy, m->cz) + m->radius);
  wuc_zbuffer_multiplicator = farthest > DEPTH_LIMIT ? 12.0f * DEPTH_LIMIT / farthest : 12.0f;

  gRenderState = RS_TEXTURED;
  clearFrame();
  const int before = gTrianglesPerFrame;
  for (auto& m : meshes_) m->Draw();
  triangles_ = gTrianglesPerFrame - before;
  beginScene(0);
  if (lockFrame()) unlockFrame();
  presentFrame();
  out->width = platLastFrameWidth();
  out->height = platLastFrameHeight();
  out->pixels = platLastFrame();
  const PlatPixelMasks masks = platDisplayMasks();
  out->redMask = masks.red;
  out->greenMask = masks.green;
  out->blueMask = masks.blue;
}
