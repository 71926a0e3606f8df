// The scene pipeline: fixed camera, world and object transforms, point lighting, clipping, projection.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/adjust.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/render_counters.h"
#include "engine3d/scene.h"
#include "render/render.h"

// Draws a Scene's objects through a fixed camera, one object at a time, keeping the current
// transform, the frustum and the work arrays in file-level state. Scene::Update picks each
// object's keyframe. setObjectTransform builds the object-to-camera mapping and the four side
// planes of the frustum in object space, and placeLights moves the lights into that same space.
// Render then culls back faces, lights each vertex once, and rejects, keeps or clips faces against
// the planes into a face list. It hands that list to the build's transformSceneMesh and
// drawSceneMesh.
float glide_new_zmult = 0.0f;
float dx_new_zmult = 0.0f;
static FloatAdjustable gAdjGlideZ("glide_new_zmult", &glide_new_zmult);
static FloatAdjustable gAdjDxZ("dx_new_zmult", &dx_new_zmult);

int32_t gSceneUnlit = 0;
float gSceneUnlitColour[3] = {1.0f, 1.0f, 1.0f};
int32_t gSceneTriangles = 0;

// The diagonal entries of a row-major 3x3 are at indices 0, 4 and 8, the ones divisible by 4.
void matIdentity(float m[9]) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}
// Computes the row-major product a * b in a temporary, so out may be the same array as a or b.
void matMul(float out[9], const float* a, const float* b) {
  float r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::memcpy(out, r, sizeof(r));
}
// Likewise m * v goes through a temporary, so out may alias v.
void matVec(float out[3], const float* m, const float* v) {
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
  std::memcpy(out, r, sizeof(r));
}
void vecAdd(float out[3], const float* a, const float* b) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}
void vecSub(float out[3], const float* a, const float* b) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
// rotationX, rotationY and rotationZ below take an angle in radians and feed its sine and cosine
// to these builders.
void makeRotationX(float m[9], float s, float c) {
  const float r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  std::memcpy(m, r, sizeof(r));
}
void makeRotationY(float m[9], float s, float c) {
  const float r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  std::memcpy(m, r, sizeof(r));
}
void makeRotationZ(float m[9], float s, float c) {
  const float r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  std::memcpy(m, r, sizeof(r));
}
void rotationX(float m[9], float a) { makeRotationX(m, std::sin(a), std::cos(a)); }
void rotationY(float m[9], float a) { makeRotationY(m, std::sin(a), std::cos(a)); }
void rotationZ(float m[9], float a) { makeRotationZ(m, std::sin(a), std::cos(a)); }

namespace {
// Camera (fixed), projection and the frustum in camera space.
float gCamPos[3] = {0.0f, 0.0f, -1200.0f};
// Camera space has +z in front, as the frustum corners and the division by z show; with this
// identity rotation the camera at z=-1200 looks along the scene's +z.
float gCamRot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// The field of view and the projection are set by the menu's camera set-up before any scene is drawn.
float gTanX = 0.0f, gTanY = 0.0f;
// Screen scale and centre of the projection: sx = gCentreX + gScaleX * x / z, and likewise for y.
float gScaleX = 0.0f, gScaleY = 0.0f, gCentreX = 0.0f, gCentreY = 0.0f;
// World transform of the whole scene: gW is rotation times scale, gWInv its inverse and gP the
// world offset, all set by setSceneTransform.
float gW[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, gWInv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
float gP[3] = {0, 0, 0};
// The current object transform.
float gC[9], gCInv[9], gQ[3], gEye[3];
// The four side planes of the frustum in the current object's space, each stored as (normal, d)
// with inside positive.
float gPlanes[4][4];
// Object space to camera space: camera point = gToCam * p + gToCamT.
float gToCam[9], gToCamT[3];

// Work arrays of one object draw.
constexpr int FACE_LIST = SCENE_MAX_FACES * 5 + 1;
constexpr int CLIP_POOL = SCENE_MAX_FACES * 8;
// A face list of 4-int records; the one record appendFace keeps spare holds the -1 terminator.
int32_t gFaceList[FACE_LIST * 4];
int gFaceListCount = 0;
// Vertices made by the clipper during one Render; the pool is reset at the start of each.
SceneVertex gPool[CLIP_POOL];
int gPoolCount = 0;
// Frustum outcode of each object vertex, with bit p set when the vertex is outside plane p. Valid
// only for vertices stamped in the current Render.
uint32_t gOutcode[SCENE_MAX_VERTICES];
// Projected vertices, indexed by the low 16 bits of their ids. A stamp equal to gProjectStamp
// marks an entry written by the latest transform call.
GrVertex gProjected[SCENE_MAX_VERTICES + CLIP_POOL];
uint32_t gProjectedStamp[SCENE_MAX_VERTICES + CLIP_POOL];
int gProjectedCount = 0;
// Both stamps are incremented before use, so a vertex or entry left at zero by allocation never
// counts as current.
uint32_t gLightStamp = 0;
uint32_t gProjectStamp = 0;
bool gPoolFull = false;

// Builds the current object's placement from its keyframe rotation R and translation T. gC = gW *
// R maps object space to scene space and gQ = gW * T + gP is the object's origin. gEye is the
// camera position in object space, used by the back-face test. The frustum planes are then built
// in object space, so each vertex can be tested in its own coordinates.
void setObjectTransform(const float* R, const float* T) {
  matMul(gC, gW, R);
  matVec(gQ, gW, T);
  vecAdd(gQ, gQ, gP);
  invertMatrix3x3(gCInv, gC);
  float d[3];
  vecSub(d, gCamPos, gQ);
  matVec(gEye, gCInv, d);
  // The frustum's apex and corners, taken from camera space into object space.
  const float cam[5][3] = {{0, 0, 0.5f},
                           {-gTanX, -gTanY, 1.5f},
                           {gTanX, -gTanY, 1.5f},
                           {gTanX, gTanY, 1.5f},
                           {-gTanX, gTanY, 1.5f}};
  float obj[5][3];
  for (int k = 0; k < 5; ++k) {
    float w[3];
    // camera rotation is orthonormal: its transpose takes camera space back to scene space
    for (int i = 0; i < 3; ++i)
      w[i] = gCamRot[i] * cam[k][0] + gCamRot[3 + i] * cam[k][1] + gCamRot[6 + i] * cam[k][2] + gCamPos[i] - gQ[i];
    matVec(obj[k], gCInv, w);
  }
  // The centre of the four far corners lies on the view axis and is used to orient the planes.
  float centre[3] = {0, 0, 0};
  for (int k = 1; k < 5; ++k)
    for (int i = 0; i < 3; ++i) centre[i] += 0.25f * obj[k][i];
  // Each side plane passes through the apex and two neighbouring corners. With the apex 0.5 in
  // front of the camera, no point nearer than that is inside all four planes, so clipped geometry
  // keeps camera z at 0.5 or more.
  for (int p = 0; p < 4; ++p) {
    const float* A = obj[0];
    const float* B = obj[1 + p];
    const float* Cc = obj[1 + (p + 1) % 4];
    float e1[3], e2[3];
    vecSub(e1, B, A);
    vecSub(e2, Cc, A);
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0.0f)
      for (float& v : n) v /= len;
    float dd = -(n[0] * A[0] + n[1] * A[1] + n[2] * A[2]);
    // Inside is positive: the centre of the far corners lies inside.
    if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] + dd < 0.0f) {
      for (float& v : n) v = -v;
      dd = -dd;
    }
    gPlanes[p][0] = n[0], gPlanes[p][1] = n[1], gPlanes[p][2] = n[2], gPlanes[p][3] = dd;
  }
  // gToCam composes the camera rotation with gC, and gToCamT is the object origin relative to the
  // camera, rotated the same way.
  matMul(gToCam, gCamRot, gC);
  float qc[3];
  vecSub(qc, gQ, gCamPos);
  matVec(gToCamT, gCamRot, qc);
}

// Moves each light into the current object's space through gCInv, so lighting compares it with
// object-space vertices and normals. It must follow setObjectTransform for every object.
void placeLights(Scene& s) {
  for (int i = 0; i < s.lightCount; ++i) {
    SceneLight& l = s.lights[i];
    float d[3];
    vecSub(d, l.position, gQ);
    matVec(l.localPosition, gCInv, d);
  }
}

float planeValue(int p, const SceneVertex& v) {
  return gPlanes[p][0] * v.x + gPlanes[p][1] * v.y + gPlanes[p][2] * v.z + gPlanes[p][3];
}

// Starts at 0.1 per channel and adds each light that is within range and on the side where d·n is
// at most 0, d running from the vertex to the light.
void lightVertex(const SceneObject& o, SceneVertex& v) {
  if (gSceneUnlit) {
    v.r = gSceneUnlitColour[0], v.g = gSceneUnlitColour[1], v.b = gSceneUnlitColour[2];
    v.highlight = 0.0f;
    return;
  }
  float r = 0.1f, g = 0.1f, b = 0.1f, h = 0.0f;
  const float* n = o.vertexNormals + 3 * v.index;
  for (int i = 0; i < o.scene->lightCount; ++i) {
    const SceneLight& l = o.scene->lights[i];
    const float d[3] = {l.localPosition[0] - v.x, l.localPosition[1] - v.y, l.localPosition[2] - v.z};
    const float dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float range2 = l.range * l.range;
    const float s0 = -(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
    // A light on the vertex itself has no direction: it adds nothing rather than dividing by zero.
    if (dist2 <= range2 && s0 >= 0.0f && dist2 > 0.0f) {
      // s is the squared cosine between d and the unit normal, and w fades it linearly in squared
      // distance: dist2 25 with range 10 gives w = (1 - 0.25) * s. The highlight s/(64 - 63s)
      // peaks sharply, 1 at s=1 and about 0.015 at s=0.5, before it is scaled by intensity.
      const float s = s0 * s0 / dist2;
      const float w = (1.0f - dist2 / range2) * s;
      h += s / (64.0f - 64.0f * s + s) * l.intensity;
      r += w * l.colour[0];
      g += w * l.colour[1];
      b += w * l.colour[2];
    }
  }
  // Each channel and the highlight are capped at 1, from above only.
  v.r = r > 1.0f ? 1.0f : r;
  v.g = g > 1.0f ? 1.0f : g;
  v.b = b > 1.0f ? 1.0f : b;
  v.highlight = h > 1.0f ? 1.0f : h;
}

// Clipper ids index the pool after the object's vertices: with 100 vertices, id 0x10000 + 103 is
// gPool[3]. The low 16 bits are enough, since vertexCount plus the pool size is at most 4096 +
// 16384.
SceneVertex& vertexById(const SceneObject& o, uint32_t id) {
  if (id >= 0x10000u) return gPool[(id & 0xFFFF) - static_cast<uint32_t>(o.vertexCount)];
  return o.vertices[id];
}

// Refuses once FACE_LIST - 1 records are held, keeping one record for Render's terminator.
bool appendFace(int texture, uint32_t a, uint32_t b, uint32_t c) {
  if (gFaceListCount >= FACE_LIST - 1) return false;
  int32_t* e = gFaceList + gFaceListCount * 4;
  e[0] = texture, e[1] = static_cast<int32_t>(a), e[2] = static_cast<int32_t>(b), e[3] = static_cast<int32_t>(c);
  ++gFaceListCount;
  return true;
}

// Lighting and texture coordinates are interpolated rather than recomputed, so pool vertices need
// no normal; the caller sets their id and an index of -1, and the rest stays zero.
SceneVertex lerpVertex(const SceneVertex& p, const SceneVertex& c, float t) {
  SceneVertex v{};
  auto L = [t](float a, float b) { return a + (b - a) * t; };
  v.x = L(p.x, c.x), v.y = L(p.y, c.y), v.z = L(p.z, c.z);
  v.r = L(p.r, c.r), v.g = L(p.g, c.g), v.b = L(p.b, c.b);
  v.u = L(p.u, c.u), v.v = L(p.v, c.v);
  v.highlight = L(p.highlight, c.highlight);
  v.extra = L(p.extra, c.extra);
  return v;
}

// Clips one face against only the planes in mask, keeping the side where the plane value is at
// least 0. The polygon left over is fanned into the face list.
void clipFace(const SceneObject& o, const SceneFace& f, uint32_t mask) {
  // A triangle clipped by four planes has at most seven corners.
  uint32_t poly[16], next[16];
  int n = 3;
  poly[0] = static_cast<uint32_t>(f.a), poly[1] = static_cast<uint32_t>(f.b), poly[2] = static_cast<uint32_t>(f.c);
  for (int p = 0; p < 4 && n > 2; ++p) {
    if (!(mask & (1u << p))) continue;
    int m = 0;
    uint32_t prev = poly[n - 1];
    float dp = planeValue(p, vertexById(o, prev));
    for (int i = 0; i < n; ++i) {
      const uint32_t cur = poly[i];
      const float dc = planeValue(p, vertexById(o, cur));
      if ((dp >= 0.0f) != (dc >= 0.0f)) {
        // A full pool drops the whole face and sets gPoolFull, which stops Render's face loop.
        if (gPoolCount >= CLIP_POOL) {
          gPoolFull = true;
          return;
        }
        // t is where the edge crosses the plane: dp 2 and dc -1 give t = 2/3 along the edge from
        // prev to cur.
        const float t = dp / (dp - dc);
        SceneVertex v = lerpVertex(vertexById(o, prev), vertexById(o, cur), t);
        const uint32_t id = 0x10000u + static_cast<uint32_t>(o.vertexCount + gPoolCount);
        v.id = id;
        v.index = -1;
        gPool[gPoolCount++] = v;
        next[m++] = id;
      }
      if (dc >= 0.0f) next[m++] = cur;
      prev = cur;
      dp = dc;
    }
    std::memcpy(poly, next, sizeof(uint32_t) * m);
    n = m;
  }
  // A polygon of n corners becomes n - 2 triangles sharing poly[0]; once the list is full, the
  // remaining triangles are not added.
  for (int i = 2; i < n; ++i) appendFace(f.texture, poly[0], poly[i - 1], poly[i]);
}

}  // namespace

void sceneCameraPoint(const SceneVertex& v, float out[3]) {
  const float p[3] = {v.x, v.y, v.z};
  matVec(out, gToCam, p);
  for (int i = 0; i < 3; ++i) out[i] += gToCamT[i];
}

// Divides by camera z, which clipping keeps at 0.5 or more for drawn vertices.
void sceneScreenPoint(const float camera[3], float* sx, float* sy) {
  const float r = 1.0f / camera[2];
  *sx = gCentreX + gScaleX * camera[0] * r;
  *sy = gCentreY + gScaleY * camera[1] * r;
}

// A face's texture word as a slot: an animated id becomes its current frame's slot (taken as it stands it
// would index past the 512-slot tables), and a word past the table falls back to slot 0. The transform
// and the draw resolve it alike, so a face is drawn with the texture whose scales placed it.
int sceneFaceSlot(int32_t textureId) {
  // The id's low 16 bits and half the frame counter pick the slot.
  const int slot = textureSlotOf(static_cast<uint16_t>(textureId), gFrameCounter / 2);
  return slot < 0 || slot >= 512 ? 0 : slot;
}

const SceneVertex& sceneFaceVertex(const SceneObject& o, uint32_t id) { return vertexById(o, id); }

// Projects each vertex the list uses once per call, using the stamp to skip repeats. Texture
// coordinates come from the slot of the first face that reaches a vertex, so a vertex shared by
// faces of two textures keeps that first face's scale.
void transformSceneMeshEngine(const SceneObject& o, const int32_t* faceList) {
  ++gProjectStamp;
  for (const int32_t* e = faceList; e[0] >= 0; e += 4) {
    const float* tc = gTextureScale[sceneFaceSlot(e[0])];
    for (int j = 1; j < 4; ++j) {
      const uint32_t id = static_cast<uint32_t>(e[j]);
      const uint32_t index = id & 0xFFFF;
      if (gProjectedStamp[index] == gProjectStamp) continue;
      gProjectedStamp[index] = gProjectStamp;
      const SceneVertex& v = vertexById(o, id);
      float X[3];
      sceneCameraPoint(v, X);
      // oow is glide_new_zmult / z, colours are scaled to 0..255, and u and v are scaled and
      // offset by the slot's row, e.g. sow = tc[0] * u + tc[2].
      const float r = 1.0f / X[2];
      GrVertex& g = gProjected[index];
      g = GrVertex{};
      g.x = gCentreX + gScaleX * X[0] * r;
      g.y = gCentreY + gScaleY * X[1] * r;
      g.r = 255.0f * v.r, g.g = 255.0f * v.g, g.b = 255.0f * v.b;
      g.a = 255.0f;
      g.oow = glide_new_zmult * r;
      g.tmuvtx[0].sow = tc[0] * v.u + tc[2];
      g.tmuvtx[0].tow = tc[1] * v.v + tc[3];
      // gProjectedCount is a high-water mark across calls; sceneProjectedVertex also checks the
      // stamp.
      if (static_cast<int>(index) + 1 > gProjectedCount) gProjectedCount = static_cast<int>(index) + 1;
    }
  }
}

void drawSceneMeshEngine(const int32_t* faceList) {
  for (const int32_t* e = faceList; e[0] >= 0; e += 4) {
    const int slot = sceneFaceSlot(e[0]);
    // The texture is selected only when the slot changes, which the load's sort by texture keeps
    // rare.
    if (slot != gCurrentTexture) selectTexture(slot);
    drawTriangle(&gProjected[e[1] & 0xFFFF], &gProjected[e[2] & 0xFFFF], &gProjected[e[3] & 0xFFFF]);
    ++gTrianglesPerFrame;
    ++gSceneTriangles;
  }
}

// Takes a viewport and a field of view in degrees. With x0 0, width 1 and fovX 90, tan 45° is 1,
// so gScaleX is 318 and gCentreX is 0.5 * 638 + 1 = 320.
void setSceneViewport(float x0, float y0, float width, float height, float fovX, float fovY) {
  gScaleX = width / std::tan(fovX * 3.14159265f / 360.0f) * 318.0f;
  gScaleY = height / std::tan(fovY * 3.14159265f / 360.0f) * 238.0f;
  gCentreX = (0.5f * width + x0) * 638.0f + 1.0f;
  gCentreY = (0.5f * height + y0) * 478.0f + 1.0f;
}

// Half-angle tangents of the field of view in degrees (90 gives 1); they size the frustum's side
// planes.
void setSceneFov(float fovX, float fovY) {
  gTanX = std::tan(fovX * 3.14159265f / 360.0f);
  gTanY = std::tan(fovY * 3.14159265f / 360.0f);
}

void setupSceneCamera() {
  gCamPos[0] = 0.0f, gCamPos[1] = 0.0f, gCamPos[2] = -1200.0f;
  matIdentity(gCamRot);
}

// gW = Rx * Ry * Rz scaled uniformly, so a vector sees the Z rotation first; gP is the scene
// offset.
void setSceneTransform(float x, float y, float z, float ax, float ay, float az, float scale) {
  float rx[9], ry[9], rz[9], t[9];
  rotationX(rx, ax);
  rotationY(ry, ay);
  rotationZ(rz, az);
  matMul(t, rx, ry);
  matMul(gW, t, rz);
  for (float& v : gW) v *= scale;
  gP[0] = x, gP[1] = y, gP[2] = z;
  invertMatrix3x3(gWInv, gW);
}

// Answers only for an index written by the latest transform call.
bool sceneProjectedVertex(int id, float* x, float* y, float* oow) {
  if (id < 0 || id >= gProjectedCount || gProjectedStamp[id] != gProjectStamp) return false;
  *x = gProjected[id].x, *y = gProjected[id].y, *oow = gProjected[id].oow;
  return true;
}

// Builds this object's face list against the current transform, then hands it to the build's
// transform and draw.
void SceneObject::Render() {
  // A new stamp makes each vertex lit and outcoded once per draw, however many faces share it.
  // Resetting the list and the pool drops the previous object's entries.
  ++gLightStamp;
  gFaceListCount = 0;
  gPoolCount = 0;
  gPoolFull = false;
  for (int j = 0; j < faceCount && !gPoolFull; ++j) {
    const SceneFace& f = faces[j];
    const float* n = faceNormals + 3 * j;
    const SceneVertex& A = vertices[f.a];
    // Back-face test in object space: a face is skipped when the eye lies on the positive side of
    // its normal.
    if ((gEye[0] - A.x) * n[0] + (gEye[1] - A.y) * n[1] + (gEye[2] - A.z) * n[2] > 0.0f) continue;
    for (int32_t idx : {f.a, f.b, f.c}) {
      SceneVertex& v = vertices[idx];
      if (v.stamp == gLightStamp) continue;
      v.stamp = gLightStamp;
      uint32_t code = 0;
      for (int p = 0; p < 4; ++p)
        if (planeValue(p, v) < 0.0f) code |= 1u << p;
      // Outcodes and lighting are written only for vertices of faces that pass the back-face test.
      gOutcode[idx] = code;
      lightVertex(*this, v);
    }
    const uint32_t oa = gOutcode[f.a], ob = gOutcode[f.b], oc = gOutcode[f.c];
    // All three corners outside one plane: the face is rejected. None outside: it is kept whole.
    // Otherwise it is clipped against only the planes that some corner crosses.
    if (oa & ob & oc) continue;
    if ((oa | ob | oc) == 0) {
      if (!appendFace(f.texture, static_cast<uint32_t>(f.a), static_cast<uint32_t>(f.b), static_cast<uint32_t>(f.c)))
        break;
    } else {
      clipFace(*this, f, oa | ob | oc);
    }
  }
  // Terminates the list; appendFace's spare record keeps this write inside gFaceList.
  gFaceList[gFaceListCount * 4] = -1;
  transformSceneMesh(*this, gFaceList);
  drawSceneMesh(gFaceList);
}

// Without an animation in slot 0, or with one that has no frames, every object is drawn at
// identity and first and last are ignored.
void Scene::Update(int frame, int first, int last) {
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static const float zero[3] = {0, 0, 0};
  SceneAnimation* anim = animations[0];
  if (!anim || anim->frameCount <= 0) {
    setObjectTransform(identity, zero);
    placeLights(*this);
    for (int o = 0; o < objectCount; ++o) objects[o]->Render();
    return;
  }
  // -1 stands for the last object; any other negative end leaves the range empty.
  if (last == -1) last = objectCount - 1;
  if (first < 0) first = 0;
  if (last >= objectCount) last = objectCount - 1;
  // The frame wraps both ways: frame -1 with 10 frames gives 9.
  int f = frame % anim->frameCount;
  if (f < 0) f += anim->frameCount;
  for (int o = first; o <= last; ++o) {
    // Objects beyond the animation's parts have no keyframe: they are drawn as the file placed them.
    if (o < anim->partCount) {
      const SceneKeyframe& k = anim->frames[static_cast<size_t>(f) * anim->partCount + o];
      setObjectTransform(k.r, k.t);
    } else {
      setObjectTransform(identity, zero);
    }
    // Lights are placed again after each object's transform, since placeLights reads it.
    placeLights(*this);
    objects[o]->Render();
  }
  // Leaves the identity pose, with the lights placed for it, as the current transform after
  // Update.
  setObjectTransform(identity, zero);
  placeLights(*this);
}
