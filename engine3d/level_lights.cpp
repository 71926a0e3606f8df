// Level lights: the .lts reader and writer, the ground shadow map and the shadow-quad template.
#include "engine3d/level_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_object.h"
#include "engine3d/spans.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"
#include "platform/files.h"

LightSource gLevelLights[LEVEL_LIGHT_MAX];
int32_t gLevelLightCount = 0;
float gSunPosition[3] = {8000.0f, -32000.0f, -20000.0f};
float gShadowPlaneZ = -4.0f;
uint8_t gShadeMap[256][256];
uint8_t* gShadowBuffer = nullptr;
Vertex gShadowQuadVertices[4];
// The template's two faces, (0, 1, 2) and (0, 2, 3), marked 1 in the spare byte like every quad template
// of the engine; initShadowQuads selects them for drawing and the drawers set the texture.
Face gShadowQuadFaces[2] = {{0, 1, 2, 0.0f, 0.0f, 0.0f, 0, 0, 1, 0}, {0, 2, 3, 0.0f, 0.0f, 0.0f, 0, 0, 1, 0}};
int32_t shadow_level = 0;
static IntAdjustable gAdjShadowLevel("shadow_level", &shadow_level);
int32_t gShadowMapWidth = 128, gShadowMapHeight = 128;
LevelLightingHooks gLevelLightingHooks;

namespace {
bool readLine(VfsFile& file, char* line, int size) {
  if (!file.Gets(line, size)) return false;
  size_t n = std::strlen(line);
  if (n == static_cast<size_t>(size - 1) && line[n - 1] != '\n') {
    int c;
    while ((c = file.GetChar()) >= 0 && c != '\n') {
    }
  }
  return true;
}
}  // namespace

bool loadLevelLights(const char* path) {
  gLevelLightCount = 0;
  VfsFile file;
  if (!file.Open(path, "rb")) {
    debugLog("No light file %s: the level has no static lights\n", path);
    return true;
  }
  char line[300];
  int count = -1;
  if (!readLine(file, line, sizeof(line)) || std::sscanf(line, "LightNo=%d", &count) != 1 || count < 0) {
    quitOnError("Error loading light file (%d)\n", 0);
    return false;
  }
  if (count > LEVEL_LIGHT_MAX) {
    quitOnError("Too many lights\n");
    return false;
  }
  for (int i = 0; i < count; ++i) {
    LightSource l{};
    int shadow = 0;
    line[0] = 0;
    readLine(file, line, sizeof(line));
    if (std::sscanf(line, "x=%f  y=%f  z=%f  r=%f  g=%f  b=%f  intensity=%f  range=%f  shadow=%d", &l.x, &l.y, &l.z,
                    &l.r, &l.g, &l.b, &l.intensity, &l.range, &shadow) < 9) {
      gLevelLightCount = 0;
      quitOnError("Error loading light file (%d)\n", i);
      return false;
    }
    l.shadow = static_cast<uint8_t>(shadow);
    l.UpdateReach();
    gLevelLights[i] = l;
  }
  gLevelLightCount = count;
  file.Close();
  return true;
}

bool saveLevelLights(const char* path) {
  std::string text;
  char line[400];
  std::snprintf(line, sizeof(line), "LightNo=%d\n", gLevelLightCount);
  text += line;
  for (int i = 0; i < gLevelLightCount; ++i) {
    const LightSource& l = gLevelLights[i];
    std::snprintf(line, sizeof(line),
                  "x=%f  y=%f  z=%f  r=%f  g=%f  b=%f  intensity=%f  range=%f  shadow=%d\n", l.x, l.y, l.z, l.r, l.g,
                  l.b, l.intensity, l.range, l.shadow);
    text += line;
  }
  // A level save reports a file it could not write instead of ending the program (the editor keeps its
  // work); the old file stays whole.
  if (!platWriteFileAtomic(path, text.data(), text.size())) {
    debugLog("Can't open %s file\n", path);
    return false;
  }
  return true;
}

namespace {
// One face's shadow into a 256 x 256 mask through the span converter; the ground shadows and the
// animated models' shadow pictures both come this way, so they follow one rule.
void fillShadowTriangle(uint8_t* mask, const float (&p)[3][2]) {
  int x[3], y[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = spanCoord(p[k][0] + 0.5f);
    y[k] = spanCoord(p[k][1] + 0.5f);
  }
  scanTriangle(x[0], y[0], x[1], y[1], x[2], y[2]);
  fillSpans(mask, 256);
}
}  // namespace

void castShadow(MeshObject* mesh, float lx, float ly, float lz, float scaleU, float scaleV) {
  if (!gShadowBuffer) {
    quitOnError("castShadow\n");
    return;
  }
  const float spanX = static_cast<float>((gShadowMapWidth - 1) * 200);
  const float spanY = static_cast<float>((gShadowMapHeight - 1) * 200);
  for (int i = 0; i < mesh->vertexCount; ++i) {
    Vertex& v = mesh->vertices[i];
    // A vertex at the light's height (or above it) casts nothing.
    if (v.z == lz) {
      v.sx = -100000.0f;
      continue;
    }
    float t = (gShadowPlaneZ - lz) / (v.z - lz);
    if (t < 0.0f) {
      v.sx = -100000.0f;
      continue;
    }
    v.sx = (lx + t * (v.x - lx)) * scaleU / spanX;
    v.sy = (ly + t * (v.y - ly)) * scaleV / spanY;
  }
  for (int j = 0; j < mesh->faceCount; ++j) {
    const Face& f = mesh->faces[j];
    if (!faceIndicesValid(f, mesh->vertexCount)) continue;
    const Vertex* p[3] = {&mesh->vertices[f.a], &mesh->vertices[f.b], &mesh->vertices[f.c]};
    bool valid = true, u0 = false, v0 = false, u1 = false, v1 = false;
    for (const Vertex* q : p) {
      if (!(q->sx > -100000.0f)) valid = false;
      u0 |= q->sx >= 0;
      v0 |= q->sy >= 0;
      u1 |= q->sx <= 255;
      v1 |= q->sy <= 255;
    }
    if (!valid || !(u0 && v0 && u1 && v1)) continue;
    const float points[3][2] = {{p[0]->sx, p[0]->sy}, {p[1]->sx, p[1]->sy}, {p[2]->sx, p[2]->sy}};
    fillShadowTriangle(gShadowBuffer, points);
  }
}

void initShadowBuffer() {
  std::memset(gShadeMap, 255, sizeof(gShadeMap));
  gShadowBuffer = static_cast<uint8_t*>(allocMemory(256 * 256, "..\\shadow", __LINE__));
  if (!gShadowBuffer) {
    quitOnError("Can't allocate shadow buffer\n");
    return;
  }
  std::memset(gShadowBuffer, 0, 256 * 256);
  if (gLevelLightingHooks.castObstacleShadows) gLevelLightingHooks.castObstacleShadows();
  for (int i = 0; i < 256 * 256; ++i)
    if (gShadowBuffer[i]) gShadeMap[i / 256][i % 256] = static_cast<uint8_t>(shadow_level);
  freeMemory(gShadowBuffer);
  gShadowBuffer = nullptr;
  if (gLevelLightingHooks.shadeGround) gLevelLightingHooks.shadeGround(gShadeMap);
  gViewChangeCountdown = 1;
}

void initShadowQuads() {
  std::memset(static_cast<void*>(gShadowQuadVertices), 0, sizeof(gShadowQuadVertices));
  const int16_t corners[4][2] = {{4, 4}, {252, 4}, {252, 252}, {4, 252}};
  for (int i = 0; i < 4; ++i) {
    Vertex& v = gShadowQuadVertices[i];
    v.r = v.g = v.b = 255.0f;
    v.tu = corners[i][0];
    v.tv = corners[i][1];
  }
  for (Face& f : gShadowQuadFaces) f.flags = 0x40;
}

void placeShadowQuad(const float corners[4][2], float z, int slot) {
  static const int16_t kCorner[4][2] = {{4, 4}, {252, 4}, {252, 252}, {4, 252}};
  const bool valid = slot >= 0 && slot < TEXTURE_SLOT_COUNT;
  const float su = valid ? gTextureScale[slot][0] / 256.0f : 0.0f, sv = valid ? gTextureScale[slot][1] / 256.0f : 0.0f;
  for (int k = 0; k < 4; ++k) {
    Vertex& v = gShadowQuadVertices[k];
    v.stamp = 0;
    v.x = corners[k][0];
    v.y = corners[k][1];
    v.z = z;
    v.r = v.g = v.b = 255.0f;
    v.tu = static_cast<int16_t>(std::lrint(kCorner[k][0] * su));
    v.tv = static_cast<int16_t>(std::lrint(kCorner[k][1] * sv));
  }
  for (Face& f : gShadowQuadFaces) {
    f.texture = static_cast<uint16_t>(valid ? slot : 0);
    f.flags = 0x40;
  }
}

void computeLevelLighting() {
  if (gLevelLightingHooks.calcObstacleLighting) gLevelLightingHooks.calcObstacleLighting();
  if (gLevelLightingHooks.fetchObstacleColours) gLevelLightingHooks.fetchObstacleColours();
  debugLog("Battlefield lights\n");
  if (gLevelLightingHooks.calcGroundLights) gLevelLightingHooks.calcGroundLights();
  debugLog("Computing shadow\n");
  initShadowBuffer();
  debugLog("Done\n");
}

void animatShadowMask(const Animat* model, int animation, int frame, float scale, float offsetU, float offsetV,
                      uint8_t* mask) {
  std::memset(mask, 0, 256 * 256);
  if (!model || !model->mesh) return;
  const MeshObject& mesh = *model->mesh;
  for (int f = 0; f < mesh.faceCount; ++f) {
    const Face& face = mesh.faces[f];
    const int corner[3] = {face.a, face.b, face.c};
    float p[3][2];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      if (corner[k] < 0 || corner[k] >= mesh.vertexCount) inside = false;
      // Where the frame places the vertex (its part-local position under the part's transform). Turning the
      // rest position by the frame's transform again would move every part that sits off the model's origin
      // by its own offset a second time, and its shadow away from it.
      const Point3D b = inside ? model->PlacedVertex(corner[k], animation, frame) : Point3D{0, 0, 0, 0};
      p[k][0] = (0.5f - b.x * scale) * 32.0f + offsetU;
      p[k][1] = (b.y * scale + 0.5f) * 32.0f + offsetV;
    }
    if (inside) fillShadowTriangle(mask, p);
  }
}

void animatShadowTexels(const uint8_t* mask, uint8_t* texels) {
  // 0x80 under the model, 0xFF elsewhere.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) texels[y * 32 + x] = mask[y * 256 + x] ? 0x80 : 0xFF;
  // A 2 x 2 box blur from row and column 1 on, done in place: the left and upper neighbours are already
  // blurred when a texel takes their mean, so the soft edge trails a little further down and right.
  for (int y = 1; y < 32; ++y)
    for (int x = 1; x < 32; ++x)
      texels[y * 32 + x] = static_cast<uint8_t>((texels[y * 32 + x] + texels[y * 32 + x - 1] +
                                                 texels[(y - 1) * 32 + x] + texels[(y - 1) * 32 + x - 1]) / 4);
  // Inverted, so the shadow is bright where it darkens.
  for (int i = 0; i < 32 * 32; ++i) texels[i] = static_cast<uint8_t>(255 - texels[i]);
}

int castAnimatShadow(Animat* model, int animation, int frame, float scale, float offsetU, float offsetV, int slot) {
  if (!model || !model->mesh || slot < 0 || slot >= TEXTURE_SLOT_COUNT) return slot;
  uint8_t* mask = static_cast<uint8_t*>(allocMemory(256 * 256, "..\\shadow", __LINE__));
  animatShadowMask(model, animation, frame, scale, offsetU, offsetV, mask);
  uint8_t* texels = static_cast<uint8_t*>(allocMemory(32 * 32, "..\\shadow", __LINE__));
  animatShadowTexels(mask, texels);
  freeMemory(mask);
  TextureSlot& t = gTextureSlots[slot];
  t.width = 32;
  t.height = 32;
  t.smallLod = 3;
  t.largeLod = 3;
  t.aspect = 3;
  t.format = TEXFMT_INTENSITY_8;
  t.memRequired = 32 * 32;
  createDynamicTexture(slot);
  updateDynamicTexture(slot, texels);
  // The renderer has its own copy: the buffer goes, and a slot record left naming it names nothing.
  if (gTextureSlots[slot].data == texels) gTextureSlots[slot].data = nullptr;
  freeMemory(texels);
  return slot;
}
