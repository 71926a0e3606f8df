// The Animat renderers: one algorithm in eight variants, the visibility tests and the scattered parts' placing.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/animat_road.h"
#include "engine3d/animat_scattered.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "render/render.h"

float gAnimatHeadingSin = 0.0f, gAnimatHeadingCos = 0.0f;

namespace {
enum : unsigned {
  SHADE = 1,
  TEXTURED = 2,
  EXACT = 4,
  SCALED = 8,
  EFFECT_CLIP = 16,
};

// The placement of one draw: heading, origin and scale.
struct Placement {
  float c, s;
  float ox, oy, oz;
  float sx, sy, sz;
  float E[3];  // the eye in the model frame (unscaled)
  Point3D world(const Point3D& m) const {
    const float X = m.x * sx, Y = m.y * sy, Z = m.z * sz;
    return Point3D{ox + c * X + s * Y, oy + s * X - c * Y, oz - Z, 0};
  }
};

Placement makePlacement(const Animat& a, float x, float y, float z, int h, int anim, int f, float sx, float sy,
                        float sz) {
  Placement p;
  p.c = gCosTable[h & 255];
  p.s = gSinTable[h & 255];
  p.ox = x + (p.c * a.pivotX - p.s * a.pivotY);
  p.oy = y + (p.s * a.pivotX + p.c * a.pivotY);
  const std::optional<AnimatFrameBounds> b = a.Bounds(anim, a.baseFrame >= 0 ? a.baseFrame : f);
  p.oz = z + (b ? b->lowZ : 0.0f);
  p.sx = sx, p.sy = sy, p.sz = sz;
  const float dx = gCamEye[0] - p.ox, dy = gCamEye[1] - p.oy;
  p.E[0] = p.c * dx + p.s * dy;
  p.E[1] = p.s * dx - p.c * dy;
  p.E[2] = p.oz - gCamEye[2];
  return p;
}

// The view-volume code of the frame's sphere (0 outside, 1024 inside, else the crossed planes).
int viewCode(const Animat& a, const Placement& p, int anim, int f, bool scaled) {
  const std::optional<AnimatFrameBounds> b = a.Bounds(anim, f);
  if (!b) return 0;
  const float P[3] = {p.ox + p.c * b->cx - p.s * b->cy, p.oy + p.s * b->cx + p.c * b->cy, p.oz + b->cz};
  float r = b->radius;
  if (scaled) {
    float m = std::fmax(p.sx, std::fmax(p.sy, p.sz));
    r *= m * m;
  }
  int bits = 0;
  for (const ClipPlane& cp : gClipPlanes) {
    float dist = cp.nx * P[0] + cp.ny * P[1] + cp.nz * P[2] + cp.d;
    if (dist < -(r * cp.length)) return 0;
    if (dist < r * cp.length) bits |= cp.bit;
  }
  if (scaled) return bits ? 15 : 1024;
  return bits ? bits : 1024;
}

int placementCode(Animat& a, float x, float y, float z, int h, int anim, int frame, float sx, float sy, float sz,
                  bool scaled, Placement* out, int* reduced) {
  int f;
  if (!a.mesh || !a.FrameOf(anim, frame, &f)) return 0;
  *reduced = f;
  *out = makePlacement(a, x, y, z, h, anim, f, sx, sy, sz);
  a.headingCos = gAnimatHeadingCos = out->c;
  a.headingSin = gAnimatHeadingSin = out->s;
  a.topHeight = out->oz - a.TopZ(anim, f);
  int code = viewCode(a, *out, anim, f, scaled);
  // A scaled test never reports "wholly inside": the scale may reach past the sphere.
  if (scaled && code == 1024) code = 15;
  return code;
}

// The world positions of the vertices the current draw has processed, by vertex index. The projecting
// road leaves the mesh vertices' x, y, z alone, so the faces are judged from here.
std::vector<Point3D> gPlaced;

// One draw's vertex processing: placement, projection or world position, shading, welded copies.
struct VertexPass {
  Animat& a;
  const Placement& p;
  bool direct;  // projected into the screen fields
  bool shade;
  bool weld;  // welded vertices share their results
  Vertex* out;  // where the results go: the mesh's own vertices, or a renderer's copy of them
  Point3D* placed;
  void compute(Vertex& v, int i, const Point3D& m) const {
    const Point3D w = p.world(m);
    placed[i] = w;
    // Only the clip roads (and a renderer's copy) take the world position into the vertex.
    if (direct) {
      projectPoint(v, w.x, w.y, w.z);
      // A watcher of the drawn triangles (the tools' and tests' measuring hook, never set in a game) is
      // shown each vertex's world position as well.
      if (gTriangleObserver) v.x = w.x, v.y = w.y, v.z = w.z;
    } else {
      v.x = w.x;
      v.y = w.y;
      v.z = w.z;
    }
    if (shade) shadeAnimatVertex(&v);
  }
  void copyResults(const Vertex& from, Vertex& to) const {
    to.r = from.r, to.g = from.g, to.b = from.b;
    if (direct) {
      to.sx = from.sx, to.sy = from.sy, to.oow = from.oow;
      if (gTriangleObserver) to.x = from.x, to.y = from.y, to.z = from.z;
    } else {
      to.x = from.x, to.y = from.y, to.z = from.z;
    }
  }
  void process(int i, const Point3D& m) const {
    Vertex* verts = a.mesh->vertices;
    Vertex& v = verts[i];
    // Processed in this draw when the stamp's low 31 bits have reached the current one.
    if ((v.stamp & 0x7FFFFFFFu) >= gVertexStamp) return;
    v.stamp = gVertexStamp;
    if (out != verts) {
      out[i] = v;
      compute(out[i], i, m);
      return;
    }
    const int c = weld ? a.commonOf[i] : -1;
    if (c < 0) {
      compute(v, i, m);
    } else {
      Vertex& cv = verts[c];
      if ((cv.stamp & 0x7FFFFFFFu) < gVertexStamp) {
        cv.stamp = gVertexStamp;
        compute(v, i, m);
        placed[c] = placed[i];
        copyResults(v, cv);
        // Welded vertices share a position, not a mapping: each keeps its own texture coordinates.
        if (direct) cv.u = cv.tu, cv.v = cv.tv;
      } else {
        placed[i] = placed[c];
        copyResults(cv, v);
      }
    }
    if (direct) v.u = v.tu, v.v = v.tv;
  }
};

Point3D partPoint(const AnimatPartFrame& R, const Point3D& l) {
  return Point3D{l.x * R.m[0] + l.y * R.m[3] + l.z * R.m[6] + R.t[0],
                 l.x * R.m[1] + l.y * R.m[4] + l.z * R.m[7] + R.t[1],
                 l.x * R.m[2] + l.y * R.m[5] + l.z * R.m[8] + R.t[2], 0};
}

// Back-face test of a face in the part-wise paths; true when the face is drawn.
bool partFaceVisible(const Animat& a, const Placement& p, const AnimatPartFrame& R, const Face& f, bool exact) {
  if (exact) {
    const float nm[3] = {f.nx * R.unit[0] + f.ny * R.unit[3] + f.nz * R.unit[6],
                         f.nx * R.unit[1] + f.ny * R.unit[4] + f.nz * R.unit[7],
                         f.nx * R.unit[2] + f.ny * R.unit[5] + f.nz * R.unit[8]};
    const float nw[3] = {p.c * nm[0] + p.s * nm[1], p.s * nm[0] - p.c * nm[1], -nm[2]};
    Point3D m = partPoint(R, a.localPositions[f.a]);
    Point3D w = p.world(m);
    return nw[0] * (gCamEye[0] - w.x) + nw[1] * (gCamEye[1] - w.y) + nw[2] * (gCamEye[2] - w.z) <= 0.0f;
  }
  const float d[3] = {p.E[0] - R.t[0], p.E[1] - R.t[1], p.E[2] - R.t[2]};
  float e[3];
  for (int r = 0; r < 3; ++r) e[r] = R.unit[r * 3] * d[0] + R.unit[r * 3 + 1] * d[1] + R.unit[r * 3 + 2] * d[2];
  return f.nx * e[0] + f.ny * e[1] + f.nz * e[2] <= 0.0f;
}

// Faces of a two-sided material (a zero normal) pass every back-face test, so a closed shape drawn with
// them puts its far side on screen as well. Where the near and the far side fold into each other (the
// outline, the creases of a lumpy shape) both lie at nearly the same depth, and the depth buffer's whole
// units make them equal there: the first drawn keeps the pixel. Such faces that turn away from the eye
// therefore go after all the others, so the near side wins every tie.
bool twoSided(float nx, float ny, float nz) { return nx == 0.0f && ny == 0.0f && nz == 0.0f; }

// Whether a face turns away from the eye, from the world positions of its processed vertices. The
// normal calcFaceNormals gives a face is (c - a) x (b - a); once the faces are prepared their first two
// vertices are exchanged, so in that order it is (b - a) x (c - a). The renderers draw a face whose
// normal points away from the eye.
bool turnedAway(const Point3D* placed, const Face& f) {
  const Point3D &A = placed[f.a], &B = placed[f.b], &C = placed[f.c];
  const float e1[3] = {B.x - A.x, B.y - A.y, B.z - A.z};
  const float e2[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
  const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  return n[0] * (gCamEye[0] - A.x) + n[1] * (gCamEye[1] - A.y) + n[2] * (gCamEye[2] - A.z) > 0.0f;
}

// The faces put off to the end of one draw (indices into the mesh's faces), kept between draws so that
// drawing allocates nothing once it has grown.
std::vector<int32_t> gLaterFaces;

int drawAnimat(Animat& a, float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, float sx,
               float sy, float sz, int code, unsigned flags) {
  if (gHideAnimats) return 0;
  int f;
  // An unloaded slot has no frames to reduce by: nothing is drawn.
  if (!a.mesh || !a.FrameOf(anim, frame, &f) || !a.facesPrepared) return 0;
  ++gVertexStamp;
  const int h = (angle + 64) & 255;
  const bool scaled = (flags & SCALED) != 0;
  Placement p;
  if (code == -1) {
    code = placementCode(a, x, y, z, h, anim, f, sx, sy, sz, scaled, &p, &f);
  } else {
    p = makePlacement(a, x, y, z, h, anim, f, sx, sy, sz);
    a.topHeight = p.oz - a.TopZ(anim, f);
  }
  a.outcode = code;
  // A model outside the view leaves the light levels of the last drawn model in force.
  if (code == 0) return 0;
  a.headingCos = gAnimatHeadingCos = p.c;
  a.headingSin = gAnimatHeadingSin = p.s;
  setupAnimatLight(light, h);
  const bool rest = anim == 0 && f == a.restFrame;
  const bool direct = code == 1024;
  const bool exact = (flags & EXACT) != 0;
  // On the wholly visible road a renderer that projects for itself gets each vertex on its own.
  const bool own = direct && !animatRoadProjects();
  MeshObject& mesh = *a.mesh;
  Vertex* verts = mesh.vertices;
  // Such a renderer gets the placed vertices in a copy: the mesh vertex itself takes only its stamp.
  static std::vector<Vertex> ownRoad;
  if (own && ownRoad.size() < static_cast<size_t>(mesh.vertexCount)) ownRoad.resize(static_cast<size_t>(mesh.vertexCount));
  Vertex* const road = own ? ownRoad.data() : verts;
  if (gPlaced.size() < static_cast<size_t>(mesh.vertexCount)) gPlaced.resize(static_cast<size_t>(mesh.vertexCount));
  const VertexPass pass{a, p, direct && !own, (flags & SHADE) != 0, !own, road, gPlaced.data()};
  auto scaledRest = [&](int i) { return a.restPositions[i]; };
  gLaterFaces.clear();

  if (direct) {
    const unsigned style = ((flags & SHADE) ? ANIMAT_ROAD_LIT : 0u) | ((flags & TEXTURED) ? ANIMAT_ROAD_TEXTURED : 0u);
    // The rest pose is one run; any other pose a run per part.
    if (rest) animatRunBegin(style);
    for (int part = 0; part < a.partCount; ++part) {
      const int fb = a.faceStarts[part], fe = a.faceStarts[part + 1];
      if (rest) {
        const Vector3D& pv = a.partPivots[part];
        const float d[3] = {p.E[0] - pv.x, p.E[1] - pv.y, p.E[2] - pv.z};
        for (int u = part ? a.normalEnds[part - 1] : 0; u < a.normalEnds[part]; ++u) {
          const Vector3D& n = a.uniqueNormals[u];
          a.normalVisible[u] = n.x * d[0] + n.y * d[1] + n.z * d[2] <= 0.0f;
        }
        for (int j = fb; j < fe; ++j) {
          const AnimatFace& r = a.faceRecords[j];
          if (!a.normalVisible[r.normal]) continue;
          for (int32_t i : {r.a, r.b, r.c}) pass.process(i, scaledRest(i));
          const Vector3D& n = a.uniqueNormals[r.normal];
          if (twoSided(n.x, n.y, n.z) && turnedAway(gPlaced.data(), mesh.faces[j])) {
            gLaterFaces.push_back(j);
            continue;
          }
          animatRunFace(road, r.a, r.b, r.c, r.texture);
        }
      } else {
        const AnimatPartFrame& R = a.PartFrame(anim, f, part);
        animatRunBegin(style);
        for (int j = fb; j < fe; ++j) {
          const Face& face = mesh.faces[j];
          if (!partFaceVisible(a, p, R, face, exact)) continue;
          for (int32_t i : {face.a, face.b, face.c}) pass.process(i, partPoint(R, a.localPositions[i]));
          if (twoSided(face.nx, face.ny, face.nz) && turnedAway(gPlaced.data(), face)) {
            gLaterFaces.push_back(j);
            continue;
          }
          animatRunFace(road, face.a, face.b, face.c, face.texture);
        }
        animatRunEnd();
      }
    }
    if (!gLaterFaces.empty()) {
      if (!rest) animatRunBegin(style);
      for (int32_t j : gLaterFaces) {
        if (rest) {
          const AnimatFace& r = a.faceRecords[j];
          animatRunFace(road, r.a, r.b, r.c, r.texture);
        } else {
          const Face& face = mesh.faces[j];
          animatRunFace(road, face.a, face.b, face.c, face.texture);
        }
      }
      if (!rest) animatRunEnd();
    }
    if (rest) animatRunEnd();
    return 1;
  }

  for (int part = 0; part < a.partCount; ++part) {
    const int fb = a.faceStarts[part], fe = a.faceStarts[part + 1];
    const AnimatPartFrame& R = a.PartFrame(anim, f, part);
    const Vector3D& pv = a.partPivots[part];
    const float d[3] = {p.E[0] - pv.x, p.E[1] - pv.y, p.E[2] - pv.z};
    for (int j = fb; j < fe; ++j) {
      Face& face = mesh.faces[j];
      bool visible;
      bool noNormal;
      if (rest) {
        const Vector3D& n = a.restFaceNormals[j];
        visible = n.x * d[0] + n.y * d[1] + n.z * d[2] <= 0.0f;
        noNormal = twoSided(n.x, n.y, n.z);
      } else {
        visible = partFaceVisible(a, p, R, face, exact);
        noNormal = twoSided(face.nx, face.ny, face.nz);
      }
      face.flags = visible ? 0x40 : 0;
      if (!visible) continue;
      for (int32_t i : {face.a, face.b, face.c})
        pass.process(i, rest ? scaledRest(i) : partPoint(R, a.localPositions[i]));
      if (noNormal && turnedAway(gPlaced.data(), face)) {
        face.flags = 0;
        gLaterFaces.push_back(j);
      }
    }
  }
  auto clipAndDraw = [&] {
    ++gVertexStamp;
    gClipPhase = static_cast<int32_t>(gAnimatTextureFrame);
    if (!(flags & TEXTURED))
      clipAndDrawFaceNoTexture(mesh.faces, mesh.faceCount, verts, mesh.vertexCount, 1, code, 0, 0);
    else if (flags & EFFECT_CLIP)
      clipAndDrawEffectFace(mesh.faces, mesh.faceCount, verts, mesh.vertexCount, 1, code, 0, 0);
    else {
      gClipAnimatLight = ((flags & SHADE) && !(flags & SCALED)) ? 1 : 0;
      clipAndDrawFace(mesh.faces, mesh.faceCount, verts, mesh.vertexCount, 1, code, 0, 0);
      gClipAnimatLight = 0;
    }
    ++gVertexStamp;
  };
  clipAndDraw();
  if (!gLaterFaces.empty()) {
    // A second hand-over with only the faces put off; afterwards every drawn face carries its flag again
    // (the scattered draw reads them).
    constexpr uint8_t FIRST_PASS = 0x80;  // a mark of this draw's own: no bit the clipper reads
    for (int j = 0; j < mesh.faceCount; ++j) mesh.faces[j].flags = (mesh.faces[j].flags & 0x40) ? FIRST_PASS : 0;
    for (int32_t j : gLaterFaces) mesh.faces[j].flags = 0x40;
    clipAndDraw();
    for (int j = 0; j < mesh.faceCount; ++j)
      if (mesh.faces[j].flags & FIRST_PASS) mesh.faces[j].flags = 0x40;
  }
  return 1;
}
}  // namespace

const Point3D* animatPlacedPositions() { return gPlaced.data(); }

int Animat::Draw(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, 1, 1, 1, code, SHADE | TEXTURED);
}
int Animat::DrawMark(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, 1, 1, 1, code, SHADE | TEXTURED | EXACT);
}
int Animat::DrawShopPreview(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, 1, 1, 1, code, SHADE | TEXTURED | EXACT);
}
int Animat::DrawEffect(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, 1, 1, 1, code, TEXTURED | EFFECT_CLIP);
}
int Animat::DrawNoTexture(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, 1, 1, 1, code, 0);
}
int Animat::DrawScaled(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, float sx,
                       float sy, float sz, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, sx, sy, sz, code, SHADE | TEXTURED | SCALED);
}
int Animat::DrawScaledEffect(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light, float sx,
                             float sy, float sz, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, sx, sy, sz, code, TEXTURED | SCALED | EFFECT_CLIP);
}
int Animat::DrawScaledNoTexture(float x, float y, float z, int angle, int anim, int frame, const uint8_t* light,
                                float sx, float sy, float sz, int code) {
  return drawAnimat(*this, x, y, z, angle, anim, frame, light, sx, sy, sz, code, SCALED);
}

int Animat::SetPlacement(float x, float y, float z, int heading, int anim, int frame) {
  if (gHideAnimats) return 0;
  ++gVertexStamp;  // the placement is a new transform: no vertex keeps its old one
  Placement p;
  int f = 0;
  return placementCode(*this, x, y, z, heading & 255, anim, frame, 1, 1, 1, false, &p, &f);
}

int Animat::SetPlacementScaled(float x, float y, float z, int heading, int anim, int frame, float sx, float sy,
                               float sz) {
  if (gHideAnimats) return 0;
  ++gVertexStamp;  // the placement is a new transform: no vertex keeps its old one
  Placement p;
  int f = 0;
  return placementCode(*this, x, y, z, heading & 255, anim, frame, sx, sy, sz, true, &p, &f);
}

bool Animat::PlacedFaces(float x, float y, float z, int angle, int anim, int frame, float scale,
                         std::vector<AnimatPlacedFace>* out) const {
  out->clear();
  int f;
  if (!mesh || !FrameOf(anim, frame, &f) || !facesPrepared) return false;
  const Placement p = makePlacement(*this, x, y, z, (angle + 64) & 255, anim, f, scale, scale, scale);
  const bool rest = anim == 0 && f == restFrame;
  out->reserve(static_cast<size_t>(mesh->faceCount));
  for (int part = 0; part < partCount; ++part) {
    const AnimatPartFrame& R = PartFrame(anim, f, part);
    for (int j = faceStarts[part]; j < faceStarts[part + 1]; ++j) {
      const Face& face = mesh->faces[j];
      AnimatPlacedFace pf;
      float* corners[3] = {pf.a, pf.b, pf.c};
      const int32_t index[3] = {face.a, face.b, face.c};
      for (int k = 0; k < 3; ++k) {
        const Point3D w = p.world(rest ? restPositions[index[k]] : partPoint(R, localPositions[index[k]]));
        corners[k][0] = w.x, corners[k][1] = w.y, corners[k][2] = w.z;
      }
      // The plane of the placed corners, of unit length (a face of no area keeps a zero normal).
      const float e1[3] = {pf.b[0] - pf.a[0], pf.b[1] - pf.a[1], pf.b[2] - pf.a[2]};
      const float e2[3] = {pf.c[0] - pf.a[0], pf.c[1] - pf.a[1], pf.c[2] - pf.a[2]};
      pf.n[0] = e1[1] * e2[2] - e1[2] * e2[1];
      pf.n[1] = e1[2] * e2[0] - e1[0] * e2[2];
      pf.n[2] = e1[0] * e2[1] - e1[1] * e2[0];
      const float len = std::sqrt(pf.n[0] * pf.n[0] + pf.n[1] * pf.n[1] + pf.n[2] * pf.n[2]);
      for (float& c : pf.n) c = len > 0.0f ? c / len : 0.0f;
      out->push_back(pf);
    }
  }
  return true;
}

bool placeScatteredParts(Animat& model, float x, float y, float z, int angle, const Point3D* offsets,
                         const uint8_t* alpha, float spin, bool alphaIntoVertices) {
  MeshObject* mesh = model.mesh;
  if (!mesh || !model.facesPrepared) return false;
  ++gVertexStamp;
  const float ang = static_cast<float>((angle + 64) & 255) * 3.141592653f * 0.0078125f + spin;
  const float sa = std::sin(ang), ca = std::cos(ang);
  gAnimatHeadingSin = sa;
  gAnimatHeadingCos = ca;
  float ss = std::sin(spin);
  const float cs = std::cos(spin);
  for (int part = 0; part < model.partCount; ++part) {
    ss = -ss;
    const float av = static_cast<float>(alpha[part]);
    for (int j = model.faceStarts[part]; j < model.faceStarts[part + 1]; ++j) {
      const Face& f = mesh->faces[j];
      for (int32_t i : {f.a, f.b, f.c}) {
        Vertex& v = mesh->vertices[i];
        if (v.stamp == gVertexStamp) continue;
        v.stamp = gVertexStamp;
        const Point3D& m = model.restPositions[i];
        const float R = ca * m.x + sa * m.y;
        v.x = x + offsets[part].x + cs * R + ss * m.z;
        v.y = y + offsets[part].y + sa * m.x - ca * m.y;
        v.z = z + offsets[part].z - cs * m.z + ss * R;
        if (alphaIntoVertices) std::memcpy(&v.commonIndex, &av, 4);
      }
    }
  }
  return true;
}
