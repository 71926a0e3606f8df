// Taran rails and the rams on them: segments from the track obstacles, their linking into chains, the
// ram's run along a chain, its crush and its hits on main bases.
#include "battlefield/taran.h"

#include <cmath>
#include <cstdlib>

#include "battlefield/main_bases.h"
#include "battlefield/obstacle_hooks.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/startup.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "engine3d/pixel_format.h"
#include "engine3d/mesh_draw.h"
#include "battlefield/grid.h"
#include "render/render.h"
#include "ui/view.h"
#include "logic/rockets.h"
#include "robots/robot.h"

// Fixed table of rail segments filled in map order by the add*Track functions; gTaranTrackCount is
// how many are in use and gTaranTracksDropped counts the pieces refused once it was full.
// initTaranTracks zeroes both counters.
TaranTrack gTaranTracks[TARAN_TRACK_CAPACITY];
int32_t gTaranTrackCount = 0;
int32_t gTaranTracksDropped = 0;

int32_t hide_taran = 0;
float taran_speed = 0.0f;
float taran_radius = 0.0f;
int32_t bounce_taran = 0;
float taran_level = 0.0f;

namespace {
float taran_light_radius = 0.0f, taran_static_light_mult = 0.0f;
int32_t taran_ambient = 0;
float taran_shadow_scale = 0.0f, taran_shadow_dx = 0.0f, taran_shadow_dy = 0.0f;
float taran_shadow_size_x = 0.0f, taran_shadow_size_y = 0.0f, taran_shadow_level = 0.0f;
int32_t taran_view = 0, taran_view_angle = 0, taran_rot_angle = 0;
float taran_disp = 0.0f, taran_camera_level = 0.0f;
int32_t gTaranModelIndex = -1;
bool gMissingTaranModelAllowed = false;

IntAdjustable a01("hide_taran", &hide_taran);
FloatAdjustable a02("taran_speed", &taran_speed);
FloatAdjustable a03("taran_radius", &taran_radius);
IntAdjustable a04("bounce_taran", &bounce_taran);
FloatAdjustable a05("taran_level", &taran_level);
FloatAdjustable a06("taran_light_radius", &taran_light_radius);
FloatAdjustable a07("taran_static_light_mult", &taran_static_light_mult);
IntAdjustable a08("taran_ambient", &taran_ambient);
FloatAdjustable a09("taran_shadow_scale", &taran_shadow_scale);
FloatAdjustable a10("taran_shadow_dx", &taran_shadow_dx);
FloatAdjustable a11("taran_shadow_dy", &taran_shadow_dy);
FloatAdjustable a12("taran_shadow_size_x", &taran_shadow_size_x);
FloatAdjustable a13("taran_shadow_size_y", &taran_shadow_size_y);
FloatAdjustable a14("taran_shadow_level", &taran_shadow_level);
IntAdjustable a15("taran_view", &taran_view);
IntAdjustable a16("taran_view_angle", &taran_view_angle);
FloatAdjustable a17("taran_disp", &taran_disp);
FloatAdjustable a18("taran_camera_level", &taran_camera_level);
IntAdjustable a19("taran_rot_angle", &taran_rot_angle);

// Squared distances, compared against squared offsets with no square root: 22500 is a 150-unit
// crush reach and 2500 a 50-unit base reach.
constexpr float CRUSH_RANGE_SQ = 22500.0f;
constexpr int CRUSH_DAMAGE = 12345678;
constexpr float BASE_REACH_SQ = 2500.0f;
constexpr int BASE_DAMAGE_PERCENT = 100000;

// The next free record, or null (logged) when the map holds more track obstacles than the table.
TaranTrack* newTrack(int kind, int rotation) {
  // Only the first refused piece is logged; the counter keeps rising so the map's overflow can
  // still be seen.
  if (gTaranTrackCount >= TARAN_TRACK_CAPACITY) {
    if (gTaranTracksDropped++ == 0)
      debugLog("Taran tracks: more than %d track pieces; the rest lay no rails\n", TARAN_TRACK_CAPACITY);
    return nullptr;
  }
  TaranTrack* t = &gTaranTracks[gTaranTrackCount++];
  *t = TaranTrack{};
  t->next = t->prev = -1;
  t->kind = kind;
  // Only the low two bits count, so rotation 5 behaves as 1.
  t->rotation = rotation & 3;
  return t;
}

void setEnds(TaranTrack* t, int c1x, int c1y, int c2x, int c2y, float w1x, float w1y, float w2x, float w2y) {
  t->end1CellX = c1x;
  t->end1CellY = c1y;
  t->end2CellX = c2x;
  t->end2CellY = c2y;
  t->end1X = w1x;
  t->end1Y = w1y;
  t->end2X = w2x;
  t->end2Y = w2y;
}

float f(int v) { return static_cast<float>(v); }

struct CellRect {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

CellRect endRect(const TaranTrack& t) {
  CellRect r{std::min(t.end1CellX, t.end2CellX), std::min(t.end1CellY, t.end2CellY),
             std::max(t.end1CellX, t.end2CellX), std::max(t.end1CellY, t.end2CellY)};
  return r;
}

// A neighbour's catch area: curves widen on both axes, straights along their direction only.
CellRect linkRect(const TaranTrack& t) {
  CellRect r = endRect(t);
  const bool alongX = t.rotation == 0 || t.rotation == 2;
  if (t.kind == TRACK_CURVE || alongX) {
    --r.x0;
    ++r.x1;
  }
  if (t.kind == TRACK_CURVE || !alongX) {
    --r.y0;
    ++r.y1;
  }
  return r;
}

// Shortest way round a 256-step circle, e.g. headings 250 and 10 are 16 apart, not 240.
int angularDistance(int a, int b) {
  const int d = std::abs(a - b);
  return d < 256 - d ? d : 256 - d;
}
}  // namespace

Animat* gTaranModel = nullptr;
int32_t taranShadowTextureNo = -1;
static KeptTextureSlot keptTaranShadowSlot(&taranShadowTextureNo);

void allowMissingTaranModelForTests(bool allow) { gMissingTaranModelAllowed = allow; }
bool missingTaranModelAllowed() { return gMissingTaranModelAllowed; }

void useTaranModelForTests(Animat* model, int registryIndex) {
  gTaranModel = model;
  gTaranModelIndex = registryIndex;
}

// The pointer alone is not enough: the registry entry must still hold this model, so a registry
// reset makes this false and the next loadTaranModel reloads it.
bool taranModelLoaded() {
  return gTaranModel && gTaranModelIndex >= 0 && gTaranModelIndex < MAX_ANIMATED_OBJECTS &&
         gAnimatRegistry[gTaranModelIndex] == gTaranModel;
}

bool loadTaranModel() {
  // Loaded before: only the shadow slot may need casting again.
  if (taranModelLoaded()) {
    // The slots were handed out afresh since (tests): the shadow is cast again into a slot of its own.
    if (taranShadowTextureNo == -1) prepareTaranTexture();
    return true;
  }
  // Cleared first so a failed load leaves taranModelLoaded false rather than pointing at a model
  // that is gone.
  gTaranModel = nullptr;
  gTaranModelIndex = -1;
  // A missing model ends the program in the mesh reader, as any missing model does; only tests whose maps
  // come without the effect models let it pass, and their tarans then run undrawn.
  if (gMissingTaranModelAllowed && !VfsFile("effect\\taran.msh", "rb").IsOpen()) {
    debugLog("Taran model: effect\\taran.msh not found, tarans are not drawn\n");
    return false;
  }
  gLoadScale = 1.0f;
  loadMaterials("effect\\taran.txt", 0);
  Animat* model = createAnimat("effect\\taran.msh", "effect\\taran.msa", 1.0f);
  if (!model) return false;
  model->pivotX = 0.0f;
  model->pivotY = 300.0f;
  gTaranModel = model;
  gTaranModelIndex = model->registryIndex;
  prepareTaranTexture();
  return true;
}

void prepareTaranTexture() {
  if (!taranModelLoaded()) return;
  // A slot is taken from the top of the texture slots only when none is held; castAnimatShadow's
  // return value then becomes the stored id.
  if (taranShadowTextureNo == -1) taranShadowTextureNo = gTopTextureSlot--;
  debugLog("Preparing taran texture\n");
  taranShadowTextureNo = castAnimatShadow(gTaranModel, 0, 0, taran_shadow_scale, taran_shadow_dx, taran_shadow_dy,
                                          taranShadowTextureNo);
  debugLog("%s = %d\n", "taranShadowTextureNo", static_cast<int>(taranShadowTextureNo));
}

void initTaranTracks() {
  // The model and its shadow picture are made on the first call, and again only when a reset of the
  // model registry dropped them.
  if (!taranModelLoaded()) loadTaranModel();
  gTaranTrackCount = 0;
  gTaranTracksDropped = 0;
}

// A straight piece spans four cells (800 units) with its rail on the centre line of the second row
// or column. Example: x=2, y=5, rotation 0 gives end cells (2,6) and (5,6) at world (400,1300) and
// (1200,1300); rotation 2 swaps the ends.
void addStraightTrack(int x, int y, int rotation) {
  debugLog("adding line1 %d, %d, %d\n", x, y, rotation);
  TaranTrack* t = newTrack(TRACK_STRAIGHT, rotation);
  if (!t) return;
  const float ax = f(200 * x), bx = f(200 * x + 800), my = f(200 * (y + 1) + 100);
  const float ay = f(200 * y), by = f(200 * y + 800), mx = f(200 * (x + 1) + 100);
  switch (t->rotation) {
    case 0: setEnds(t, x, y + 1, x + 3, y + 1, ax, my, bx, my); break;
    case 1: setEnds(t, x + 1, y, x + 1, y + 3, mx, ay, mx, by); break;
    case 2: setEnds(t, x + 3, y + 1, x, y + 1, bx, my, ax, my); break;
    default: setEnds(t, x + 1, y + 3, x + 1, y, mx, by, mx, ay); break;
  }
}

// A short piece is one cell long, so both end cells are the same cell and only the world ends
// differ; linkTaranTracks may swap them later.
void addShortTrack(int x, int y, int rotation) {
  debugLog("adding line2 %d, %d, %d\n", x, y, rotation);
  TaranTrack* t = newTrack(TRACK_SHORT, rotation);
  if (!t) return;
  const float ax = f(200 * x), bx = f(200 * x + 200), my = f(200 * (y + 1) + 100);
  const float ay = f(200 * y), by = f(200 * y + 200), mx = f(200 * (x + 1) + 100);
  switch (t->rotation) {
    case 0: setEnds(t, x, y + 1, x, y + 1, ax, my, bx, my); break;
    case 1: setEnds(t, x + 1, y, x + 1, y, mx, ay, mx, by); break;
    case 2: setEnds(t, x, y + 1, x, y + 1, bx, my, ax, my); break;
    default: setEnds(t, x + 1, y, x + 1, y, mx, by, mx, ay); break;
  }
}

// A quarter arc of radius 500 round a corner of the 4x4 block. Example rotation 0: centre (X+800,
// Y+800), end 1 at (X+300, Y+800), end 2 at (X+800, Y+300).
void addCurveTrack(int x, int y, int rotation) {
  TaranTrack* t = newTrack(TRACK_CURVE, rotation);
  if (!t) return;
  const int X = 200 * x, Y = 200 * y;
  switch (t->rotation) {
    case 0:
      setEnds(t, x + 1, y + 3, x + 3, y + 1, f(X + 300), f(Y + 800), f(X + 800), f(Y + 300));
      t->centreX = f(X + 800), t->centreY = f(Y + 800);
      break;
    case 1:
      setEnds(t, x, y + 1, x + 2, y + 3, f(X), f(Y + 300), f(X + 500), f(Y + 800));
      t->centreX = f(X), t->centreY = f(Y + 800);
      break;
    case 2:
      setEnds(t, x + 2, y, x, y + 2, f(X + 500), f(Y), f(X), f(Y + 500));
      t->centreX = f(X), t->centreY = f(Y);
      break;
    default:
      setEnds(t, x + 3, y + 2, x + 1, y, f(X + 800), f(Y + 500), f(X + 300), f(Y));
      t->centreX = f(X + 800), t->centreY = f(Y);
      break;
  }
}

void linkTaranTracks() {
  // Links are cleared first so linking again after more pieces were added starts fresh.
  for (int i = 0; i < gTaranTrackCount; ++i) gTaranTracks[i].next = gTaranTracks[i].prev = -1;
  for (int i = 0; i < gTaranTrackCount; ++i) {
    TaranTrack& a = gTaranTracks[i];
    debugLog("Looking for neighbour tarans %d,%d %d,%d %d\n", a.end1CellX, a.end1CellY, a.end2CellX,
                  a.end2CellY, a.rotation);
    for (int j = 0; j < gTaranTrackCount; ++j) {
      if (j == i) continue;
      const CellRect r = linkRect(gTaranTracks[j]);
      // End 1 falling in another piece's catch area makes that piece prev, unless prev is taken or
      // that piece is already next. The continue keeps one neighbour from filling both ends.
      if (r.Holds(a.end1CellX, a.end1CellY)) {
        if (a.prev == -1 && a.next != j) {
          a.prev = static_cast<int16_t>(j);
          debugLog("%d,%d hits into %d,%d,%d,%d\n", a.end1CellX, a.end1CellY, r.x0, r.y0, r.x1, r.y1);
          continue;
        }
        if (a.next != -1)
          debugLog("ambiguous %d,%d hit into prev %d,%d,%d,%d\n", a.end1CellX, a.end1CellY, r.x0, r.y0, r.x1,
                        r.y1);
      }
      // End 2 looks for next the same way. Pieces scanned later never replace a link already made,
      // so the lowest index wins.
      if (r.Holds(a.end2CellX, a.end2CellY)) {
        if (a.next == -1 && a.prev != j) {
          a.next = static_cast<int16_t>(j);
          debugLog("%d,%d hits into next %d,%d,%d,%d\n", a.end2CellX, a.end2CellY, r.x0, r.y0, r.x1, r.y1);
        } else {
          debugLog("ambiguous %d,%d hit into prev %d,%d,%d,%d\n", a.end2CellX, a.end2CellY, r.x0, r.y0, r.x1,
                        r.y1);
        }
      }
    }
    // A one-cell piece may lie either way round: turn it so that its end 1 meets the piece before it.
    if (a.end1CellX == a.end2CellX && a.end1CellY == a.end2CellY && a.prev >= 0 && a.next >= 0) {
      const TaranTrack& p = gTaranTracks[a.prev];
      // Manhattan distances from this piece's end 1 to both ends of its prev. If neither is within
      // 10 units, end 1 sits on the far side, and swapping the world ends makes t run away from
      // prev.
      const float d2 = std::fabs(a.end1X - p.end2X) + std::fabs(a.end1Y - p.end2Y);
      const float d1 = std::fabs(a.end1X - p.end1X) + std::fabs(a.end1Y - p.end1Y);
      if (std::min(d1, d2) > 10.0f) {
        std::swap(a.end1X, a.end2X);
        std::swap(a.end1Y, a.end2Y);
      }
    }
  }
}

void* Taran::operator new(size_t size) { return allocMemory(size, "..\\taran", __LINE__); }

Taran::Taran(int seg) : segment(seg), speed(taran_speed) {
  // lastBase is set after Place, so the first update can strike a base the ram starts inside.
  Place();
  lastBase = -1;
}

void Taran::Place() {
  if (segment < 0 || segment >= gTaranTrackCount) return;
  const TaranTrack& s = gTaranTracks[segment];
  // The old heading is kept so that a jump of more than 100 steps (entering a curve or reversing
  // piece) turns the model a half turn through flip.
  const int before = heading;
  if (s.kind == TRACK_CURVE) {
    static const int kBase[4] = {128, 192, 0, 64};
    // The curve angle is in 256 steps per turn: kBase picks the quarter and t sweeps 64 steps. For
    // rotation 0 with taran_radius 500, t=0 gives angle 128 (pi), so the point is (centreX-500,
    // centreY), which is end 1; t=1 gives 192 and end 2.
    const float a = static_cast<float>(kBase[s.rotation]) + 64.0f * t;
    const double angle = static_cast<double>(a) * 3.14159265358979323846 / 128.0;
    x = s.centreX + taran_radius * static_cast<float>(std::cos(angle));
    y = s.centreY + taran_radius * static_cast<float>(std::sin(angle));
    heading = static_cast<int32_t>(std::nearbyint(a + 128.0f));
  } else {
    static const int kHeading[4] = {64, 128, 192, 0};
    x = s.end1X + t * (s.end2X - s.end1X);
    y = s.end1Y + t * (s.end2Y - s.end1Y);
    heading = kHeading[s.rotation];
  }
  // Headings are compared by their low byte: a curve stores round(a + 128), which runs 128..384, and only
  // the low byte of a heading is a direction.
  if (angularDistance(heading & 255, before & 255) > 100) flip += 128;
}

void Taran::UpdatePos() {
  if (segment < 0 || segment >= gTaranTrackCount) return;
  // A shared count of pending reversals: each taran update that sees it non-zero turns back and
  // uses one up.
  if (bounce_taran != 0) {
    direction = -direction;
    --bounce_taran;
  }
  // A short piece is a quarter of a straight one's length, so t runs four times as fast to keep
  // ground speed.
  const float step = gTaranTracks[segment].kind == TRACK_SHORT ? speed * 4.0f : speed;
  t += step * direction;
  if (t > 1.0f) {
    const int n = gTaranTracks[segment].next;
    if (n < 0) {
      t = 1.0f;
      direction = -direction;
    } else {
      // The overshoot carries into the next piece. If that piece is not joined back to this one by
      // prev, it is entered from its end 2: t is mirrored and direction flips. Example: t=1.03
      // becomes 0.03, or 0.97 running back.
      t -= 1.0f;
      if (gTaranTracks[n].prev != segment) {
        t = 1.0f - t;
        direction = -direction;
      }
      segment = n;
    }
  }
  // Running off the start is the mirror case: with no prev the ram stops at 0 and turns back,
  // otherwise it enters prev from its end 2, or mirrored if prev's next is not this piece.
  if (t < 0.0f) {
    const int p = gTaranTracks[segment].prev;
    if (p < 0) {
      t = 0.0f;
      direction = -direction;
    } else {
      t += 1.0f;
      if (gTaranTracks[p].next != segment) {
        t = 1.0f - t;
        direction = -direction;
      }
      segment = p;
    }
  }
  Place();
  // A stopped ram crushes nothing; a moving one hits only the nearest enemy and only within the
  // crush reach.
  if (speed > 0.000001f) {
    float d2 = 0.0f;
    Robot* r = findNearestEnemyRobot(5, x, y, &d2);
    if (r && d2 < CRUSH_RANGE_SQ) r->TakeDamage(nullptr, CRUSH_DAMAGE);
  }
  int hit = -1;
  for (int i = 0; i < MAIN_BASE_COUNT && hit < 0; ++i) {
    const MainBase& b = gMainBases[i];
    if (b.state == BASE_NONE) continue;
    const float dx = b.position[0] - x, dy = b.position[1] - y;
    if (dx * dx + dy * dy < BASE_REACH_SQ) hit = i;
  }
  // lastBase keeps the ram from hitting the same base every frame while inside its reach. Leaving
  // every base's reach clears it, so a later pass hits again.
  if (hit < 0) {
    lastBase = -1;
  } else if (hit != lastBase) {
    lastBase = hit;
    const float point[3] = {x, y, 0.0f};
    // The damage call gets the base index with its low bit flipped (0 and 1 swap, 2 and 3 swap).
    mainBaseDamage(point, hit ^ 1, BASE_DAMAGE_PERCENT);
  }
}

// Eighteen bytes of face light. The four side faces each take the ground light taran_light_radius
// away on their side, scaled. The top face (+z) averages those four, and the bottom face (-z)
// starts dark. Active lights are then added and every channel is kept between the ambient floor
// and 255.
void taranFaceLights(float x, float y, uint8_t out[18]) {
  float sums[18] = {};
  // Faces +x, -x, +y, -y, +z, -z (three channels each): the ground light beside each side.
  const float r = taran_light_radius;
  const float at[4][2] = {{x + r, y}, {x - r, y}, {x, y + r}, {x, y - r}};
  for (int face = 0; face < 4; ++face) {
    float c[3] = {};
    getGroundLight(at[face][0], at[face][1], &c[0], &c[1], &c[2]);
    for (int ch = 0; ch < 3; ++ch) {
      sums[face * 3 + ch] = c[ch] * taran_static_light_mult;
      sums[12 + ch] += 0.25f * sums[face * 3 + ch];
    }
  }
  const float p[3] = {x, y, taran_level};
  addActiveLightsToAnimat(p, 1.0f, sums);
  const float floor = static_cast<float>(taran_ambient) + obstacle_ambient;
  for (int k = 0; k < 18; ++k) {
    const float v = sums[k] < floor ? floor : sums[k];
    out[k] = v > 255.0f ? 255 : static_cast<uint8_t>(std::lrint(v));
  }
}

void Taran::Draw() {
  // Hidden or without a model nothing is drawn, and the shadow flag keeps what the last drawing left.
  if (hide_taran || !taranModelLoaded()) return;
  // flip adds the half turns Place counted, so the model faces its direction of travel after
  // reversals.
  const int angle = (heading + flip) & 255;
  // SetPlacement's result is kept in visible, which also gates DrawShadow for this frame.
  visible = gTaranModel->SetPlacement(x, y, taran_level, angle, 0, 0);
  if (!visible) return;
  uint8_t light[18];
  taranFaceLights(x, y, light);
  gRenderState &= ~0x3FF00u;
  taranBoardState(false);
  gTaranModel->DrawMark(x, y, taran_level, angle, 0, 0, light, visible);
}

void Taran::DrawShadow() {
  // No shadow when the view tilts 62 or more either way, or when the ram was not visible at its
  // last drawing.
  if (hide_taran || !visible || !(view.tilt > -62 && view.tilt < 62)) return;
  // An animated shadow id runs through its frames every second display frame, as the stop lights do.
  if (taranShadowTextureNo < 0) return;
  const int slot = textureSlotOf(static_cast<uint16_t>(taranShadowTextureNo), gFrameCounter / 2);
  if (slot < 0 || slot >= TEXTURE_SLOT_COUNT) return;
  // The shadow rectangle is turned a quarter turn from the heading. a and b are the half-size
  // projections, and the four corners are the centre plus and minus those offsets.
  const int h = (heading + 64) & 255;
  const float a = taran_shadow_size_y * gCosTable[h], b = taran_shadow_size_x * gSinTable[h];
  const float corners[4][2] = {{x - a + b, y - b - a}, {x + a + b, y + b - a}, {x + a - b, y + b + a},
                               {x - a - b, y - b + a}};
  placeShadowQuad(corners, taran_shadow_level, slot);
  ++gVertexStamp;
  gConstantColor = 0xFFFFFFFFu;
  taranBoardState(true);
  // A failed selection names the call as written for an animated id or for a plain one.
  static constexpr DxCallSite SHADOW_SITE{
      "..\\taran", 714, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[taranShadowTextureNo])"};
  static constexpr DxCallSite ANIMATED_SHADOW_SITE{
      "..\\taran", 714, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"};
  const TextureSelectionSite site((taranShadowTextureNo & 0x4000) ? ANIMATED_SHADOW_SITE : SHADOW_SITE);
  if (gCurrentTexture != slot) selectTexture(slot);
  clipAndDrawFaceNoTexture(gShadowQuadFaces, 2, gShadowQuadVertices, 4, 1, 15, 0, 0);
}

Taran* createTaran(int cx, int cy) {
  debugLog("looking for taran object for %d,%d\n", cx, cy);
  if (gTaranTrackCount <= 0) {
    // A level without rails has no segment 0 to put a taran on.
    debugLog("createTaran (%d, %d): the map has no taran tracks\n", cx, cy);
    return nullptr;
  }
  // The ram goes on the first piece whose end-cell box, widened by one cell, holds the given cell.
  // If none does, it goes on segment 0.
  int chosen = 0;
  for (int i = 0; i < gTaranTrackCount; ++i) {
    CellRect r = endRect(gTaranTracks[i]);
    --r.x0, --r.y0, ++r.x1, ++r.y1;
    if (r.Holds(cx, cy)) {
      debugLog("found taran object %d (%d,%d,%d,%d) for %d %d\n", i, r.x0, r.y0, r.x1, r.y1, cx, cy);
      chosen = i;
      break;
    }
  }
  Taran* taran = new Taran(chosen);
  addFreeObject(taran);
  return taran;
}
