// Beam and band drawing of the weapon effects: laser beams clipped and projected by hand, force-field
// bands and flat effect quads through the effect-face clipper. Display pass only; no logic state changes.
#include "logic/beam_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "render/grvertex.h"
#include "render/render.h"
#include "logic/effect_models.h"
#include "logic/effect_look.h"
#include "engine3d/materials.h"

int32_t eraserTextureNo = 0, buzzerTextureNo = 0, laserTextureNo = 0, laser1TextureNo = 0, bluetrTextureNo = 0,
        forceTextureNo = 0, pulsarTextureNo = 0, clickGreenTextureNo = 0, clickRedTextureNo = 0,
        clickMarkTextureNo = 0, stopTextureNo = 0,
        shieldTextureNo = 0;
int32_t realPatchTextures[3] = {0, 0, 0};
int32_t disturbTextureNo[3] = {0, 0, 0};
float spot_texture_u1 = 0, spot_texture_v1 = 0, spot_texture_u2 = 0, spot_texture_v2 = 0, spot_texture_u3 = 0,
      spot_texture_v3 = 0, chain_gun_texture_size = 0, force_field_txt_scale = 0, force_field_width = 0;
int32_t force_field_alpha = 0, pipe_intensity = 0, pipe_int_amp = 0;
float force_field_down_level = 0, force_field_up_level = 0, force_field_speed = 0, force_field_map_scale = 0;
float pipe_len = 0, pipe_shift1 = 0, pipe_shift2 = 0;
static FloatAdjustable adj_spot_texture_u1("spot_texture_u1", &spot_texture_u1);
static FloatAdjustable adj_spot_texture_v1("spot_texture_v1", &spot_texture_v1);
static FloatAdjustable adj_spot_texture_u2("spot_texture_u2", &spot_texture_u2);
static FloatAdjustable adj_spot_texture_v2("spot_texture_v2", &spot_texture_v2);
static FloatAdjustable adj_spot_texture_u3("spot_texture_u3", &spot_texture_u3);
static FloatAdjustable adj_spot_texture_v3("spot_texture_v3", &spot_texture_v3);
static FloatAdjustable adj_chain_gun_texture_size("chain_gun_texture_size", &chain_gun_texture_size);
static FloatAdjustable adj_force_field_txt_scale("force_field_txt_scale", &force_field_txt_scale);
static FloatAdjustable adj_force_field_width("force_field_width", &force_field_width);
static IntAdjustable adj_force_field_alpha("force_field_alpha", &force_field_alpha);
static FloatAdjustable adj_force_field_down_level("force_field_down_level", &force_field_down_level);
static FloatAdjustable adj_force_field_up_level("force_field_up_level", &force_field_up_level);
static FloatAdjustable adj_force_field_speed("force_field_speed", &force_field_speed);
static FloatAdjustable adj_force_field_map_scale("force_field_map_scale", &force_field_map_scale);
static FloatAdjustable adj_pipe_len("pipe_len", &pipe_len);
static IntAdjustable adj_pipe_intensity("pipe_intensity", &pipe_intensity);
static IntAdjustable adj_pipe_int_amp("pipe_int_amp", &pipe_int_amp);
static FloatAdjustable adj_pipe_shift1("pipe_shift1", &pipe_shift1);
static FloatAdjustable adj_pipe_shift2("pipe_shift2", &pipe_shift2);

BeamCorner gBeamQuad[4];
int32_t gBeamsDrawn = 0;

int patchTextureSlot(int textureNo, bool animates) {
  if (!animates) return textureNo;
  return textureSlotOf(static_cast<uint16_t>(textureNo), static_cast<int>(gFrameCounter >> 1));
}
EffectTemplate<1, 3> gSpotTriangle;
EffectTemplate<2, 4> gForceFieldQuad;
EffectTemplate<2, 4> gLaserQuad;
EffectTemplate<6, 12> gShieldTemplate;
EffectTemplate<4, 8> gChainGunTemplate;
int32_t spotTextureNo = 0;

namespace {
void templateFace(Face& f, int a, int b, int c, int texture) {
  f = Face{};
  f.a = a;
  f.b = b;
  f.c = c;
  f.texture = static_cast<uint16_t>(texture);
  f.flags = 0x40;
}

int16_t coordinate(float c) { return static_cast<int16_t>(std::lrint(c)); }

void templateColour(Vertex& v, float c) { v.r = v.g = v.b = c; }

// Quads of two faces (q, q+1, q+2) and (q, q+2, q+3) with the coordinates (0, 0), (W, 0), (W, H), (0, H).
template <int F, int V>
void buildQuads(EffectTemplate<F, V>& t, int texture, float w, float h) {
  t = EffectTemplate<F, V>{};
  for (int q = 0; q < V / 4; ++q) {
    templateFace(t.faces[2 * q], 4 * q, 4 * q + 1, 4 * q + 2, texture);
    templateFace(t.faces[2 * q + 1], 4 * q, 4 * q + 2, 4 * q + 3, texture);
    const float uv[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; ++k) {
      t.vertices[4 * q + k].tu = coordinate(uv[k][0]);
      t.vertices[4 * q + k].tv = coordinate(uv[k][1]);
    }
  }
}

void buildShieldTemplate() {
  buildQuads(gShieldTemplate, shieldTextureNo, roundedWidth(shieldTextureNo), roundedHeight(shieldTextureNo));
  for (Vertex& v : gShieldTemplate.vertices) templateColour(v, 255.0f);
}

void buildChainGunTemplate() {
  // The user sets the texture; the colours stay 0.
  const float size = std::nearbyint(chain_gun_texture_size);
  buildQuads(gChainGunTemplate, 0, size, size);
}

void buildLaserQuad() {
  buildQuads(gLaserQuad, laser1TextureNo, roundedWidth(laser1TextureNo), roundedHeight(laser1TextureNo));
  templateColour(gLaserQuad.vertices[0], 255.0f);
  for (int i = 1; i < 4; ++i) gLaserQuad.vertices[i].r = 255.0f;
}
}  // namespace

void buildEffectTemplates() {
  buildShieldTemplate();
  buildChainGunTemplate();
  recalcSpotGeometry();
  buildLaserQuad();
}

void recalcSpotGeometry() {
  const float w = roundedWidth(spotTextureNo), h = roundedHeight(spotTextureNo);
  gSpotTriangle = EffectTemplate<1, 3>{};
  templateFace(gSpotTriangle.faces[0], 0, 1, 2, spotTextureNo);
  for (Vertex& v : gSpotTriangle.vertices) templateColour(v, 255.0f);
  const float uv[3][2] = {{(spot_texture_u1 + 0.5f) * w, (spot_texture_v1 + 1.0f) * h},
                          {spot_texture_u2 * w, spot_texture_v2 * h},
                          {(spot_texture_u3 + 1.0f) * w, spot_texture_v3 * h}};
  for (int i = 0; i < 3; ++i) {
    gSpotTriangle.vertices[i].tu = coordinate(uv[i][0]);
    gSpotTriangle.vertices[i].tv = coordinate(uv[i][1]);
  }
  // The band: u is set per draw, v runs 0 at the upper edge and H at the lower.
  const float fh = roundedHeight(forceTextureNo);
  gForceFieldQuad = EffectTemplate<2, 4>{};
  templateFace(gForceFieldQuad.faces[0], 0, 1, 2, forceTextureNo);
  templateFace(gForceFieldQuad.faces[1], 0, 2, 3, forceTextureNo);
  const float v[4] = {0.0f, fh, fh, 0.0f};
  for (int i = 0; i < 4; ++i) {
    templateColour(gForceFieldQuad.vertices[i], 255.0f);
    gForceFieldQuad.vertices[i].tv = coordinate(v[i]);
  }
}

void InitEffectTextures() {
  // Each into the next slot down. The weather draws with the snow and rain slots taken here (it loads
  // them itself only when these are gone, after a reset of the weather).
  struct Entry {
    int32_t* slot;
    const char* path;
  };
  const Entry entries[] = {
      {&eraserTextureNo, "effect\\eraser.3df"},     {&buzzerTextureNo, "effect\\buzzer.3df"},
      {&laserTextureNo, "effect\\laser.3df"},       {&laser1TextureNo, "effect\\laser1.3df"},
      {&bluetrTextureNo, "effect\\bluetr.3df"},     {&clickGreenTextureNo, "effect\\click_g.3df"},
      {&clickRedTextureNo, "effect\\click_r.3df"},  {&forceTextureNo, "effect\\force.3df"},
      {&realOilTextureNo, "effect\\oil.3df"},     {&realGlueTextureNo, "effect\\glue.3df"},
      {&realIceTextureNo, "effect\\ice.3df"},     {&stopTextureNo, "effect\\stop.3df"},
      {&disturbTextureNo[2], "txt\\disturb1.3df"},  {&disturbTextureNo[1], "txt\\disturb2.3df"},
      {&disturbTextureNo[0], "txt\\disturb3.3df"},  {&snowTextureNo, "effect\\snow.3df"},
      {&rainTextureNo, "effect\\rain.3df"},        {&shieldTextureNo, "effect\\shield.3df"},
      {&pulsarTextureNo, "effect\\pulsar.3df"},   {&clickMarkTextureNo, "effect\\click.3df"},
  };
  // Pulsar is the last for every build; only the hardware builds go on to the click ring.
  const bool clickRing = effectTexturesLoadClickRing();
  for (const Entry& e : entries) {
    if (e.slot == &clickMarkTextureNo && !clickRing) continue;
    // Slot 0 is the last there is: loaded over a texture in use, the effect would show another picture.
    if (gTopTextureSlot < 0) {
      quitOnError("Too many effect textures (%s)\n", e.path);
      return;
    }
    *e.slot = gTopTextureSlot--;
    loadTexture(*e.slot, e.path);
    if (e.slot == &shieldTextureNo) buildShieldTemplate();
    if (e.slot == &pulsarTextureNo) buildChainGunTemplate();
  }
  recalcSpotGeometry();
  buildLaserQuad();
}

// Slot 0 (the spot's) has a size like any other; 256 only for a slot never loaded.
float effectTextureWidth(int slot) {
  const float w = slot >= 0 && slot < 512 ? gTextureScale[slot][0] : 0.0f;
  return w > 0.0f ? w : 256.0f;
}

float effectTextureHeight(int slot) {
  const float h = slot >= 0 && slot < 512 ? gTextureScale[slot][1] : 0.0f;
  return h > 0.0f ? h : 256.0f;
}

float roundedWidth(int slot) { return std::nearbyint(effectTextureWidth(slot)); }
float roundedHeight(int slot) { return std::nearbyint(effectTextureHeight(slot)); }

namespace {

bool inside(const CompactPlane& c, const float p[3]) { return c.nx * p[0] + c.ny * p[1] + c.nz * p[2] + c.d >= 0.0f; }

// Clips one edge to the side planes; false when both ends lie outside one of them.
bool clipEdge(BeamEdgeEnd& a, BeamEdgeEnd& b) {
  for (int i = 0; i < 4; ++i) {
    const CompactPlane& c = left_clip_plane[i];
    const bool ia = inside(c, a.p), ib = inside(c, b.p);
    if (!ia && !ib) return false;
    if (ia && ib) continue;
    const float da = c.nx * a.p[0] + c.ny * a.p[1] + c.nz * a.p[2] + c.d;
    const float db = c.nx * b.p[0] + c.ny * b.p[1] + c.nz * b.p[2] + c.d;
    const float t = da / (da - db);
    BeamEdgeEnd& out = ia ? b : a;
    for (int k = 0; k < 3; ++k) out.p[k] = a.p[k] + t * (b.p[k] - a.p[k]);
    out.u = a.u + t * (b.u - a.u);
  }
  return true;
}

BeamCorner project(const BeamEdgeEnd& e, int slot, float v) {
  Vertex p{};
  p.x = e.p[0];
  p.y = e.p[1];
  p.z = e.p[2];
  projectVertex(p);
  return BeamCorner{p.sx, p.sy, p.oow, e.u, e.u * effectTextureWidth(slot), v * effectTextureHeight(slot)};
}
}  // namespace

bool beamHalfSide(const float e[3], const float d[3], float width, float side[3]) {
  const float n[3] = {e[1] * d[2] - e[2] * d[1], e[2] * d[0] - e[0] * d[2], e[0] * d[1] - e[1] * d[0]};
  const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // fastInvSqrt(0) is large but finite: a segment lined up with the eye gets a zero side.
  const float k = fastInvSqrt(len2) * width * 0.5f;
  for (int c = 0; c < 3; ++c) side[c] = n[c] * k;
  return len2 > 0.0f;
}

int beamEdges(const float start[3], const float end[3], float width, float uPerLength, float scrollSpeed,
              BeamEdgeEnd edges[4]) {
  const int f = gFrameCounter;
  const float u0 = std::fmod(256.0f - static_cast<float>(((f % 32) + 32) % 32) * scrollSpeed, 1.0f);
  const float d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  const float u1 = u0 + std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * uPerLength;
  const float e[3] = {gCamEye[0] - start[0], gCamEye[1] - start[1], gCamEye[2] - start[2]};
  float n[3];
  // A beam lined up with the eye has no side: it goes on as a quad of no width, which covers no pixel.
  beamHalfSide(e, d, width, n);
  edges[0] = {{start[0] - n[0], start[1] - n[1], start[2] - n[2]}, u0};
  edges[1] = {{end[0] - n[0], end[1] - n[1], end[2] - n[2]}, u1};
  edges[2] = {{start[0] + n[0], start[1] + n[1], start[2] + n[2]}, u0};
  edges[3] = {{end[0] + n[0], end[1] + n[1], end[2] + n[2]}, u1};
  return clipEdge(edges[0], edges[1]) && clipEdge(edges[2], edges[3]) ? 1 : 0;
}

int projectBeamQuad(const float start[3], const float end[3], float width, int slot, float texScale,
                    float scrollSpeed, float vStart, float vEnd) {
  BeamEdgeEnd edge[4];
  if (!beamEdges(start, end, width, texScale, scrollSpeed, edge)) return 0;
  // Both edges must lie in front of the eye to be projected: a corner within one unit of the eye's plane
  // (or behind it) would be divided by a depth of nearly zero or less.
  for (const BeamEdgeEnd& p : edge)
    if (!(cameraDepth(p.p[0], p.p[1], p.p[2]) > 1.0f)) return 0;
  gBeamQuad[0] = project(edge[3], slot, vEnd);
  gBeamQuad[1] = project(edge[2], slot, vEnd);
  gBeamQuad[2] = project(edge[1], slot, vStart);
  gBeamQuad[3] = project(edge[0], slot, vStart);
  return 1;
}

namespace {
Face gQuadFaces[2];
Vertex gQuadVertices[4];
constexpr int STRIP_MAX_VERTICES = 32;
Face gStripFaces[STRIP_MAX_VERTICES - 2];

void face(Face& f, int a, int b, int c, int texture) {
  f = Face{};
  f.a = a;
  f.b = b;
  f.c = c;
  f.texture = static_cast<uint16_t>(texture);
  f.flags = 0x40;
}

void setVertex(Vertex& v, const float p[3], float u, float t) {
  v = Vertex{};
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
  v.r = v.g = v.b = 255.0f;
  // Texture coordinates are 16-bit: a very long band repeats within that range.
  v.tu = static_cast<int16_t>(std::fmod(std::nearbyint(u), 32768.0f));
  v.tv = static_cast<int16_t>(std::fmod(std::nearbyint(t), 32768.0f));
}

// Translucent (the 0x100 code in bits 8-15) and additive (0x20000 in bits 16-17), whatever codes those
// bits held; both fields cleared again after the draw.
void beginEffect(uint32_t colour) {
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = colour;
  beginEffectLook(EffectLook::Faces);
}

void endEffect() {
  endEffectLook(EffectLook::Faces);
  gRenderState &= ~0x3FF00u;
}
}  // namespace

void drawEffectQuad(const float corners[4][3], uint32_t colour, int texture, float uSize, float vSize,
                    float brightness) {
  const float uv[4][2] = {{0, 0}, {uSize, 0}, {uSize, vSize}, {0, vSize}};
  for (int i = 0; i < 4; ++i) {
    setVertex(gQuadVertices[i], corners[i], uv[i][0], uv[i][1]);
    gQuadVertices[i].r = gQuadVertices[i].g = gQuadVertices[i].b = brightness;
  }
  face(gQuadFaces[0], 0, 1, 2, texture);
  face(gQuadFaces[1], 0, 2, 3, texture);
  beginEffect(colour);
  clipAndDrawEffectFace(gQuadFaces, 2, gQuadVertices, 4, 1, 0xF, 0, 0);
  ++gBeamsDrawn;
  endEffect();
  // The pulse's quad (the laser bolt has its own, below): it ends in the lit combine.
  endLitEffect();
}

void drawLaserQuad(const float corners[4][3], uint32_t colour) {
  // Only the corners change: the faces, texture coordinates and colours are the quad's own.
  for (int i = 0; i < 4; ++i) {
    Vertex& v = gLaserQuad.vertices[i];
    v.x = corners[i][0];
    v.y = corners[i][1];
    v.z = corners[i][2];
    // A cleared stamp has the clipper project the rewritten corner again; the engine's stamp stays.
    v.stamp = 0;
  }
  beginEffect(colour);
  clipAndDrawEffectFace(gLaserQuad.faces, 2, gLaserQuad.vertices, 4, 1, 0xF, 0, 0);
  ++gBeamsDrawn;
  endEffect();
  endLitEffect();
}

void drawEffectStrip(Vertex* vertices, int vertexCount, uint32_t colour, int texture) {
  if (vertexCount < 3) return;
  if (vertexCount > STRIP_MAX_VERTICES) vertexCount = STRIP_MAX_VERTICES;
  for (int i = 0; i + 2 < vertexCount; ++i) face(gStripFaces[i], i, i + 1, i + 2, texture);
  beginEffect(colour);
  gAlphaIntensity = 0;
  ++gEffectCount;
  // The strip's vertices are written anew for each draw: they must be projected again.
  ++gVertexStamp;
  clipAndDrawEffectFace(gStripFaces, vertexCount - 2, vertices, vertexCount, 1, 0xF, 0, 0);
  ++gBeamsDrawn;
  gConstantColor = 0xFFFFFFFFu;
  endEffect();
  endWhiteEffect();
}

void drawPipe(const float p1[3], const float p2[3], float z) {
  Animat* pipe = effectModel(EffectModel::Pipe);
  if (!pipe) return;
  const int step = (4 * gFrameCounter) & 255;
  const bool cosine = pipePulsesByCosine();
  const float pulse = static_cast<float>(pipe_intensity) +
                      static_cast<float>(pipe_int_amp) * (cosine ? gCosTable[step] : gSinTable[step]);
  // Kept to a byte: past 255 the brightness would carry into the neighbouring colour bytes and the alpha.
  const float held = std::min(std::max(pulse, -1.0f), 256.0f);
  const long b = cosine ? static_cast<long>(held) : std::lrint(held);
  const uint32_t grey = static_cast<uint32_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
  const float dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  const float length = std::sqrt(dx * dx + dy * dy) * pipe_len;
  const int a = static_cast<int>(std::lrint(std::atan2(dy, dx) * 128.0 / 3.14159265358979)) & 255;
  const float c = gCosTable[a], s = gSinTable[a];
  const float x = p1[0] + pipe_shift1 * c - pipe_shift2 * s, y = p1[1] + pipe_shift1 * s + pipe_shift2 * c;
  beginEffect(0xFF000000u + grey * 0x010101u);
  // The model runs along its own +y, which the heading turns towards p2: stretched along, not across.
  pipe->DrawScaledEffect(x, y, z, a, 0, 0, nullptr, 1.0f, length, 1.0f, 0xF);
  // The pipe's grey stays set after it; only the blend bits are cleared.
  endEffect();
}

void drawForceFieldBeam(const float p1[3], const float p2[3], int intensity) {
  const float W = effectTextureWidth(forceTextureNo);
  const float u0 = std::nearbyint(std::fmod(static_cast<float>(gFrameCounter) * W * force_field_speed, W));
  const float dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  const float L = std::sqrt(dx * dx + dy * dy) * force_field_map_scale;
  const float u1 = std::nearbyint(L * W + u0);
  const float c[4][3] = {{p1[0], p1[1], p1[2] + force_field_up_level},
                         {p1[0], p1[1], p1[2] + force_field_down_level},
                         {p2[0], p2[1], p2[2] + force_field_down_level},
                         {p2[0], p2[1], p2[2] + force_field_up_level}};
  const float u[4] = {u0, u0, u1, u1};
  // Built with the effect textures; a band drawn before them, or after its texture moved, builds it anew.
  if (gForceFieldQuad.faces[1].c != 3 || gForceFieldQuad.faces[0].texture != forceTextureNo) recalcSpotGeometry();
  // The template keeps faces, colours and v; the clipper may have written the rest last time.
  Vertex* v = gForceFieldQuad.vertices;
  for (int i = 0; i < 4; ++i) {
    const int16_t tv = v[i].tv;
    setVertex(v[i], c[i], u[i], 0.0f);
    v[i].tv = tv;
  }
  const uint32_t grey = static_cast<uint32_t>(intensity < 0 ? 0 : (intensity > 255 ? 255 : intensity));
  // The corners' own stamps were cleared by the rewrite, so they are projected again; the engine's stamp
  // stays as the passes set it.
  beginEffect(0xFF000000u + grey * 0x010101u);
  gAlphaIntensity = 0;
  ++gEffectCount;
  clipAndDrawEffectFace(gForceFieldQuad.faces, 2, v, 4, 1, 0xF, 0, 0);
  ++gBeamsDrawn;
  endEffect();
}
