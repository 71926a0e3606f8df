// What the thrown and area weapons share: sounds at a point, ring lights, fading and the lobbed throw.
#pragma once
#include <cstdint>

// Plays a sample at a world point with the sound adjustables; the handle is not kept.
void effectSoundAt(int sample, const float point[3]);
// 0x00RRGGBB from a colour adjustable's three bytes.
uint32_t packRgb(const uint8_t rgb[3]);
// Takes a light slot lit in a colour with the outer reach scale² (full strength 0.5625 of that);
// -1 when every slot is taken (the effect then goes without its light).
int takeRingLight(const float centre[3], uint32_t rgb, float reach);
// Sets a taken light's colour, each byte times alpha / 256, and its reach; nothing for slot -1.
void setRingLight(int slot, uint32_t rgb, int alpha, float reach);
// Frees a taken light (its reach goes to 0); nothing for slot -1.
void freeRingLight(int slot);
// round(alpha0 × (1 - (scale - start) / (end - start))); 0 when start and end are equal.
int fadedAlpha(int alpha0, float scale, float start, float end);
// LogicRand() mod n for a divisor that may be 0 or negative in adjust.ini: 0 then (the draw is still made,
// traced with the caller's file and line).
int logicRandMod(int n, const char* file, int line);
#define LogicRandMod(n) logicRandMod((n), __FILE__, __LINE__)

// The flat picture of a ring model until the effect models exist: a textured band lying flat round a
// circle of the radius, `width` wide inside it (z in the stored convention), translucent and additive
// with the colour 0xAARRGGBB (the software renderer shades by its alpha; the texture gives the hue).
void drawRingBand(const float centre[3], float radius, float width, int texture, uint32_t colour);

// A lobbed throw from S at T: the unit direction (ground or three-dimensional), the ground speed and the
// vertical speed (stored z, gravity 3.0 per frame). A target on the start point throws straight up.
struct LobbedThrow {
  float dir[3];
  float hSpeed;
  float vSpeed;
};
LobbedThrow lobThrow(const float start[3], const float target[3], bool threeD);
constexpr float THROW_GRAVITY = 3.0f;
