// Switch lights: trigger glows and level switches (light, light spot, model, sound) and their lists.
#include "battlefield/switches.h"

#include <algorithm>
#include <cmath>

#include "battlefield/grid.h"
#include "battlefield/triggers.h"
#include "core/sound/sound.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "logic/base_services.h"
#include "render/render.h"
#include "robots/grid_services.h"

extern float sound_attenuation;
extern int32_t sound_start_volume;
extern int32_t sound_stop_volume;

Animat* gSwitchGlowModel = nullptr;
Animat* gDefaultSwitchModel = nullptr;
void (*gSwitchSoundObserver)(int, const float*) = nullptr;

namespace {
constexpr float CELL = 200.0f;

float cellCentre(int cell) { return (static_cast<float>(cell) + 0.5f) * CELL; }

// A dynamic light slot at the point with the switches' reach, dark until the first update.
int takeSwitchLight(float x, float y, float z) {
  // A reach this small would leave the slot looking free, so another owner could be handed it and
  // lose it when this switch goes; such a light would light nothing anyway.
  const float range2 = switch_glow_range * switch_glow_range;
  if (!(range2 > 10.0f)) return -1;
  const int slot = allocLight();
  if (slot < 0 || slot >= DYNAMIC_LIGHT_COUNT) return -1;
  DynamicLight& l = gDynamicLights[slot];
  l.x = x;
  l.y = y;
  l.z = z;
  l.range2 = range2;
  l.inner2 = 0.5625f * l.range2;
  l.r = l.g = l.b = 0.0f;
  return slot;
}

void freeSwitchLight(int slot) {
  if (slot >= 0 && slot < DYNAMIC_LIGHT_COUNT) gDynamicLights[slot].range2 = 0.0f;
}

// The sine of the phase; a phase its owner set past the fade reads as dark rather than negative.
float phaseSine(int phase) { return std::max(0.0f, gSinTable[phase & 255]); }

// The light's colour and the spot colour of a phase: green-white, red = blue = 144 s, green = 255 s.
void applyPhaseColour(int phase, int light, uint32_t* spotColour) {
  const float s = phaseSine(phase);
  if (light >= 0) {
    DynamicLight& l = gDynamicLights[light];
    l.r = l.b = 144.0f * s;
    l.g = 255.0f * s;
  }
  const uint32_t rb = static_cast<uint32_t>(std::lrint(144.0f * s)) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(std::lrint(255.0f * s)) & 0xFF;
  *spotColour = (rb << 16) | (g << 8) | rb;
}

void spotOf(float x, float y, uint32_t colour) {
  drawLightSpot(x, y, colour & 0x00FFFFFFu);
}

// The glow through the effect renderer, grey of the phase's brightness (each build sets its own device
// state around it). Nothing below brightness 1 or without a model.
void drawGlowModel(Animat* model, int phase, float x, float y, float z, int angle) {
  const long brightness = std::lrint(255.0f * phaseSine(phase));
  if (brightness < 1 || !model) return;
  const uint32_t b = static_cast<uint32_t>(std::min(brightness, 255L));
  drawSwitchGlowModel(model, b, x + switch_dx, y + switch_dy, z, (angle + switch_angle) & 255);
}
}  // namespace

void playSwitchSample(int sample, const float position[3]) {
  playSampleAt(sample, 0, position, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  if (gSwitchSoundObserver) gSwitchSoundObserver(sample, position);
}

namespace {
AnimatRef gSwitchGlowRef;  // the model useSwitchGlowModel took last
}  // namespace

bool useSwitchGlowModel(Animat* made) {
  // A model made anew (the effect models loaded again after the registry was emptied): the switches
  // standing take it in place of the one that went.
  if (gSwitchGlowRef.Alive()) {
    Animat* old = gSwitchGlowRef.model;
    if (old == made) return made != nullptr;
    for (LevelSwitch* s : levelSwitches())
      if (s->model == old) s->model = made;
  }
  gSwitchGlowRef = AnimatRef{};
  if (made) gSwitchGlowRef.Hold(made);
  gSwitchGlowModel = made;
  gDefaultSwitchModel = gSwitchGlowModel;
  return gSwitchGlowModel != nullptr;
}

// Trigger glow

SwitchGlow::SwitchGlow(int cx, int cy, int a) : x(cellCentre(cx)), y(cellCentre(cy)), cellX(cx), cellY(cy), angle(a) {
  light = takeSwitchLight(x, y, switch_glow_level);
  groundHeight = GetGroundHeight(x, y);
}

SwitchGlow::~SwitchGlow() { freeSwitchLight(light); }

void SwitchGlow::UpdatePos() {
  phase += switch_glow_update_speed;
  // The trigger's state caps the glow: a held plate stays at the peak, a released one lets it fade.
  if (const Trigger* t = triggerAt(cellX, cellY))
    if (t->state < phase) phase = t->state;
  if (phase >= 128) {
    if (deleteCountdown <= 0) deleteCountdown = 1;
    phase = 128;
  }
  if (phase < 0) phase = 0;
  applyPhaseColour(phase, light, &spotColour);
}

void SwitchGlow::Draw() { drawGlowModel(gSwitchGlowModel, phase, x, y, groundHeight + switch_glow_level, angle); }

void SwitchGlow::AddLights(int*) { spotOf(x, y, spotColour); }

// Level switch

LevelSwitch::LevelSwitch(int cx, int cy, int a)
    : x(cellCentre(cx)), y(cellCentre(cy)), cellX(cx), cellY(cy), angle(a), model(gDefaultSwitchModel) {
  lightZ = switch_glow_level;
  light = takeSwitchLight(x, y, lightZ);
}

LevelSwitch::LevelSwitch(int cx, int cy, Animat* m, float dx, float dy)
    : x(cellCentre(cx) + dx), y(cellCentre(cy) + dy), cellX(cx), cellY(cy), angle(0), model(m) {
  lightZ = getCellLevelHeight(cx, cy) + switch_glow_level;
  light = takeSwitchLight(x, y, lightZ);
}

LevelSwitch::~LevelSwitch() { freeSwitchLight(light); }

void LevelSwitch::UpdatePos() { applyPhaseColour(phase, light, &spotColour); }

void LevelSwitch::Draw() {
  drawGlowModel(model, phase, x, y, getCellLevelHeight(cellX, cellY) + switch_glow_level, angle);
}

void LevelSwitch::AddLights(int*) { spotOf(x, y, spotColour); }

void LevelSwitch::PlaySwitchSound(int on) {
  // Without a light slot the sound comes from where the light would be.
  float position[3] = {x, y, lightZ};
  if (light >= 0) {
    const DynamicLight& l = gDynamicLights[light];
    position[0] = l.x;
    position[1] = l.y;
    position[2] = l.z;
  }
  playSwitchSample(on ? 110 : 111, position);
}

// Lists

namespace {
// The members of a kind on the active-object list, oldest first (the list holds the newest first).
template <class Kind>
std::vector<Kind*> membersOfKind(bool withMarked) {
  std::vector<Kind*> found;
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (Kind* k = dynamic_cast<Kind*>(o); k && (withMarked || k->deleteCountdown <= 0)) found.push_back(k);
  return std::vector<Kind*>(found.rbegin(), found.rend());
}
}  // namespace

std::vector<SwitchGlow*> switchGlows() { return membersOfKind<SwitchGlow>(false); }
std::vector<LevelSwitch*> levelSwitches() { return membersOfKind<LevelSwitch>(false); }

LevelSwitch* addLevelSwitch(std::unique_ptr<LevelSwitch> levelSwitch) {
  if (!levelSwitch) return nullptr;
  LevelSwitch* s = levelSwitch.release();
  addFreeObject(s);
  return s;
}

void removeLevelSwitch(LevelSwitch* levelSwitch) {
  if (levelSwitch && levelSwitch->deleteCountdown <= 0) levelSwitch->deleteCountdown = 1;
}

void clearSwitchObjects() {
  for (SwitchGlow* g : membersOfKind<SwitchGlow>(true)) {
    unlinkFreeObject(g);
    delete g;
  }
  for (LevelSwitch* s : membersOfKind<LevelSwitch>(true)) {
    unlinkFreeObject(s);
    delete s;
  }
}

void addSwitchLights() {
  int count = 0;
  for (SwitchGlow* g : switchGlows()) g->AddLights(&count);
  for (LevelSwitch* s : levelSwitches()) s->AddLights(&count);
}

void drawSwitchObjects() {
  for (SwitchGlow* g : switchGlows()) g->Draw();
  for (LevelSwitch* s : levelSwitches()) s->Draw();
}
