// Animat vertex shading: the product and ramp tables, the per-draw light rows and the vertex shader.
#include "engine3d/animat_shading.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/adjust.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/mesh_types.h"

// Entry a*32+b is the product of a and b read as five-bit signed numbers (16..31 stand for
// -16..-1), divided by 15 and cut toward zero. Each 32-entry row therefore multiplies by its
// value/15: row 15 at index 15 gives 15, and row 31 (that is, -1) at index 15 gives -1.
int8_t gShadeProduct[1024];
// The index is the sum of three axis terms, each up to 15. Entries 0..14 step by 17 (7 gives 119),
// and every entry from 15 up is 255.
uint8_t gLightRamp[45];
int32_t gLightRampInt[45];
int32_t gAnimatLight[18];
int32_t gAnimatAmbient[3] = {0, 0, 0};
uint32_t gAnimatTextureFrame = 0;

float minAnimatLight = 0.0f;
int32_t gHideAnimats = 0;
float shop_light_x = 0.0f, shop_light_y = 0.0f, shop_light_z = 0.0f, shop_light_intensity = 0.0f,
      shop_light_ambient = 0.0f;
float animat_dynamic_light_multiplicator = 0.0f;
float animat_ambient = 0.0f;
static FloatAdjustable gAdjMinLight("minAnimatLight", &minAnimatLight);
static IntAdjustable gAdjHide("hide_animats", &gHideAnimats);
static FloatAdjustable gAdjShopX("shop_light_x", &shop_light_x);
static FloatAdjustable gAdjShopY("shop_light_y", &shop_light_y);
static FloatAdjustable gAdjShopZ("shop_light_z", &shop_light_z);
static FloatAdjustable gAdjShopI("shop_light_intensity", &shop_light_intensity);
static FloatAdjustable gAdjShopA("shop_light_ambient", &shop_light_ambient);
static FloatAdjustable gAdjDynMult("animat_dynamic_light_multiplicator", &animat_dynamic_light_multiplicator);
static FloatAdjustable gAdjAmbient("animat_ambient", &animat_ambient);

namespace {
// Light rows per (axis, colour): positive (the even group) and negative (minus the odd group).
const int8_t* gPositiveRow[9];
const int8_t* gNegativeRow[9];
// Both rows start at row 0, which is all zeros, so until setupAnimatLight runs the turned x and y
// components of every normal are zero.
const int8_t* gSinRow = gShadeProduct;
const int8_t* gCosRow = gShadeProduct;

int fiveBit(int a) { return a >= 16 ? a - 32 : a; }
// value & 31 takes a negative value to its five-bit form: row(-5) is row 27, which fiveBit reads
// back as -5.
const int8_t* row(int value) { return gShadeProduct + ((value & 31) * 32); }
}  // namespace

void initShadingTables() {
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) gShadeProduct[a * 32 + b] = static_cast<int8_t>((fiveBit(a) * fiveBit(b)) / 15);
  for (int i = 0; i < 45; ++i) {
    int v = i < 15 ? static_cast<int>(std::lrint(i * 255.0 * (1.0 / 15))) : 255;
    gLightRamp[i] = static_cast<uint8_t>(v);
    gLightRampInt[i] = v;
  }
}

void setupAnimatLight(const uint8_t* light, int heading) {
  // Keeping the top four bits gives a level of 0..15 that can serve as a row multiplier, so 0xF0
  // becomes 15.
  for (int k = 0; k < 18; ++k) gAnimatLight[k] = light ? light[k] >> 4 : 15;
  for (int axis = 0; axis < 3; ++axis)
    for (int c = 0; c < 3; ++c) {
      gPositiveRow[axis * 3 + c] = row(gAnimatLight[(axis * 2) * 3 + c]);
      // The negative row multiplies by minus the odd group's level, so a negative component still
      // adds a positive term. Each axis thus adds |component| x level / 15 from the group on the
      // component's side.
      gNegativeRow[axis * 3 + c] = row(-gAnimatLight[(axis * 2 + 1) * 3 + c]);
    }
  int h = heading & 255;
  // Sine and cosine are scaled to -15..15, so one look-up in these rows multiplies a quantised
  // normal component by them.
  gSinRow = row(static_cast<int>(std::lrint(15.0f * gSinTable[h])));
  gCosRow = row(static_cast<int>(std::lrint(15.0f * gCosTable[h])));
}

AnimatLighting saveAnimatLighting() {
  AnimatLighting s{};
  std::copy(std::begin(gAnimatLight), std::end(gAnimatLight), s.light);
  std::copy(std::begin(gAnimatAmbient), std::end(gAnimatAmbient), s.ambient);
  std::copy(std::begin(gPositiveRow), std::end(gPositiveRow), s.positive);
  std::copy(std::begin(gNegativeRow), std::end(gNegativeRow), s.negative);
  s.sinRow = gSinRow;
  s.cosRow = gCosRow;
  return s;
}

void restoreAnimatLighting(const AnimatLighting& s) {
  std::copy(std::begin(s.light), std::end(s.light), gAnimatLight);
  std::copy(std::begin(s.ambient), std::end(s.ambient), gAnimatAmbient);
  std::copy(std::begin(s.positive), std::end(s.positive), gPositiveRow);
  std::copy(std::begin(s.negative), std::end(s.negative), gNegativeRow);
  gSinRow = s.sinRow;
  gCosRow = s.cosRow;
}

void shadeAnimatVertex(Vertex* v) {
  const int qx = v->cr & 31, qy = v->cg & 31;
  // u and w1 are the normal's x and y turned by the heading, each built from two look-ups. cb is
  // taken whole as z: its sign picks the row and its low five bits index it.
  const int8_t u = static_cast<int8_t>(gCosRow[qx] - gSinRow[qy]);
  const int8_t w1 = static_cast<int8_t>(gSinRow[qx] + gCosRow[qy]);
  const int8_t w2 = static_cast<int8_t>(v->cb);
  const int8_t comp[3] = {u, w1, w2};
  float* out[3] = {&v->r, &v->g, &v->b};
  for (int c = 0; c < 3; ++c) {
    int8_t sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const int8_t q = comp[axis];
      const int8_t* r = q >= 0 ? gPositiveRow[axis * 3 + c] : gNegativeRow[axis * 3 + c];
      // Worked example: component 15 against a group at level 15 adds 15*15/15 = 15, and the ramp
      // gives 255. Component 7 adds 7, and the ramp gives 119.
      sum = static_cast<int8_t>(sum + r[q & 31]);
    }
    // A wrapped component can give a sum outside the ramp; it is held inside the table.
    int index = sum < 0 ? 0 : sum > 44 ? 44 : sum;
    // Only the ambient's low byte is added, and the total is capped at 255 before the gFloatClamp
    // look-up.
    int value = gLightRamp[index] + (gAnimatAmbient[c] & 0xFF);
    if (value > 255) value = 255;
    *out[c] = gFloatClamp[value < 0 ? 0 : value > 255 ? 255 : value];
  }
}

void addAnimatDirectionalLight(float sums[18], float r, float g, float b, const float u[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    // A component of exactly zero picks the odd group but adds nothing, since its weight c is
    // zero.
    const int group = axis * 2 + (u[axis] > 0.0f ? 0 : 1);
    const float c = std::fabs(u[axis]);
    sums[group * 3 + 0] += r * c;
    sums[group * 3 + 1] += g * c;
    sums[group * 3 + 2] += b * c;
  }
}

void addActiveLightsToAnimat(const float p[3], float multiplier, float sums[18]) {
  for (int i = 0; i < gActiveLightCount && i < DYNAMIC_LIGHT_COUNT; ++i) {
    DynamicLight* l = gActiveLights[i];
    if (!l) continue;
    const float v[3] = {l->x - p[0], l->y - p[1], l->z - p[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // The negated test also skips a NaN distance.
    if (!(d2 < l->range2)) continue;
    float f = 1.0f;
    if (d2 >= l->inner2) {
      const float span = l->range2 - l->inner2;
      // The fade is linear in squared distance: with inner2 100, range2 200 and d2 150, f is 0.5.
      // A span of zero or less gives 0, which is skipped below.
      f = span > 0.0f ? 1.0f - (d2 - l->inner2) / span : 0.0f;
    }
    if (f < 0.05f) continue;
    // A light at the point itself has no direction: the zero vector stays zero.
    const float k = multiplier * fastInvSqrt(d2);
    const float u[3] = {v[0] * k, v[1] * k, v[2] * k};
    // These fields are overwritten by every point passed in, so they hold the last point's values.
    // The direction includes the multiplier.
    l->counted[0] = l->r * f;
    l->counted[1] = l->g * f;
    l->counted[2] = l->b * f;
    for (int axis = 0; axis < 3; ++axis) l->direction[axis] = u[axis];
    addAnimatDirectionalLight(sums, l->counted[0], l->counted[1], l->counted[2], u);
  }
}

void packAnimatLight(const float sums[18], uint8_t out[18], bool nearest) {
  for (int k = 0; k < 18; ++k) {
    // A NaN sum fails both comparisons and packs as 0.
    const float s = sums[k] > 255.0f ? 255.0f : (sums[k] > 0.0f ? sums[k] : 0.0f);
    // With nearest, 254.6 packs as 255; without it, 254.
    out[k] = static_cast<uint8_t>(nearest ? std::lrint(s) : static_cast<long>(s));
  }
}
