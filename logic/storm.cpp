// Storm flashes and smoke clouds of the rain: free objects of the world that the rain tick starts.
#include "core/cosmetic_rand.h"
#include <algorithm>
#include <cstdint>
#include <new>

#include "battlefield/weather.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "logic/effect_models.h"
#include "robots/free_object.h"

namespace {

int gLiveFlashes = 0;
int gLiveSmokes = 0;

// A lightning flash: a flickering light high above the map and a tint of the visible ground.
class StormFlash : public FreeObject {
 public:
  StormFlash() {
    ++gLiveFlashes;
    light = allocLight();
    // A full light table leaves the flash dark (the thunder and the ground tint still come).
    if (light >= 0) {
      DynamicLight& l = gDynamicLights[light];
      l.x = storm_light_x;
      l.y = storm_light_y;
      l.z = storm_light_z;
      // A slot at 10 or less counts as free: a flash of smaller reach keeps its slot at 11 (which lights
      // nothing, as its own reach would), or the next light taken would share it and the flash's end would
      // put that light out.
      l.range2 = storm_light_range > 11.0f ? storm_light_range : 11.0f;
      l.inner2 = 0.5625f * storm_light_range;
      l.r = l.g = l.b = 0.0f;
    }
    playSample((cosmeticRand() & 1) ? SND_THUNDER1 : SND_THUNDER2, thunder_volume, 0, 0);
  }
  ~StormFlash() override {
    --gLiveFlashes;
    // Intensity 0 gives the slot back.
    if (light >= 0) gDynamicLights[light].range2 = 0.0f;
  }
  void Draw() override {}
  void DrawGround() override {}
  void AddLights(int*) override {
    if (flashColor != 0) brightenVisibleGround(flashColor);
  }
  void UpdatePos() override {
    if (age >= storm_timeout) {
      deleteCountdown = 1;
      return;
    }
    if (storm_freq == 0) storm_freq = 1;
    // The number is drawn whatever the frequency, so the weather's sequence runs on alike; by -1 every
    // remainder is 0, a flicker in every frame.
    const int draw = cosmeticRand();
    const bool flicker = storm_freq == -1 || draw % storm_freq == 0;
    float v = 0.0f;
    flashColor = 0;
    if (flicker) {
      const int bright = cosmeticRand() % 30;
      const uint32_t half = static_cast<uint32_t>(bright >> 1);
      v = static_cast<float>(bright);
      flashColor = half << 16 | half << 8 | storm_flash_color[2];
    }
    if (light >= 0) {
      DynamicLight& l = gDynamicLights[light];
      l.r = v;
      l.g = v;
      l.b = flicker ? static_cast<float>(storm_light_color[2]) : 0.0f;
    }
    ++age;
  }

  int32_t age = 0;
  int32_t light = -1;
  uint32_t flashColor = 0;
};

// A cloud over one cell that grows and fades.
class StormSmoke : public FreeObject {
 public:
  StormSmoke(int cellX, int cellY) {
    ++gLiveSmokes;
    x = (static_cast<float>(cellX) + 0.5f) * 200.0f;
    y = (static_cast<float>(cellY) + 0.5f) * 200.0f;
    z = smoke_level;
    scale = smoke_start_scale;
  }
  ~StormSmoke() override { --gLiveSmokes; }
  // Fades with its age; each build draws it its own way (the software build shows no weather).
  void Draw() override {
    // A timeout of 0 would divide by zero.
    if (smoke_timeout == 0) return;
    const int64_t faded = static_cast<int64_t>(smoke_alpha) * (smoke_timeout - age) / smoke_timeout;
    // The tint's strength is held at 256: past it each channel's (byte × strength) >> 8 would pass 255
    // and carry into the next channel and the alpha.
    const int alpha = static_cast<int>(std::min<int64_t>(faded, 256));
    if (alpha > 2) drawStormSmoke(x, y, z, scale, alpha);
  }
  void DrawGround() override {}
  void UpdatePos() override {
    if (age < smoke_timeout) ++age;
    else deleteCountdown = 1;
    scale += smoke_scale_add;
  }

  int32_t age = 0;
  float scale = 0.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
}  // namespace

// Both kinds come from the game allocator under the name storm; the deletion pass gives the blocks back
// through FreeObject's delete (freeMemory).
void startStorm() {
  // Flashes that outlive the recharge time would pile up and hold a light each: the oldest ones must
  // end before another starts.
  if (gLiveFlashes >= MAX_STORM_FLASHES) return;
  addFreeObject(::new (allocMemory(sizeof(StormFlash), "storm", __LINE__)) StormFlash);
}

void startSmoke() {
  addFreeObject(::new (allocMemory(sizeof(StormSmoke), "storm", __LINE__)) StormSmoke(smoke_pos[0], smoke_pos[1]));
}

int liveStormFlashes() { return gLiveFlashes; }

// The nuke's cloud is one of the effect models; the storm's smoke is drawn with it too.
bool loadNukeCloudModel() { return loadEffectModel(EffectModel::Nuke); }

Animat* nukeCloudModel() { return effectModel(EffectModel::Nuke); }
int liveStormSmokes() { return gLiveSmokes; }
