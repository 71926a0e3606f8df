// Texture slots: 3DF files into slots and on to the renderer, NCC packing, gamma and the graphics start-up.
#include "engine3d/texture_slots.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/texture_bank.h"
#include "core/texture_file.h"
#include "engine3d/engine.h"
#include "render/device_hooks.h"
#include "render/render.h"
#include "ui/viewport.h"

#include <cmath>
#include <cstring>
#include <vector>

TextureSlot gTextureSlots[TEXTURE_SLOT_COUNT];
int32_t gTopTextureSlot = 511;
uint8_t gGraphicsStarted = 0;
int32_t gTexturesLoaded = 0;
int32_t gTrianglesPerFrame = 0, gClippedTriangles = 0, gEffectCount = 0, gRenderCounter4 = 0;

int32_t wireframe = 0;
// korvane.ini's Gamma and the gamma table's value: one variable in every build.
float& gamma_correction = gGamma;
float fog_table_scale = 0.0f;
uint8_t fog_color[3] = {0, 0, 0};

static IntAdjustable adj_wireframe("wireframe", &wireframe);
static FloatAdjustable adj_gamma_correction("gamma_correction", &gamma_correction);
static FloatAdjustable adj_fog_table_scale("fog_table_scale", &fog_table_scale);
static ColorAdjustable adj_fog_color("fog_color", fog_color);

namespace {
TextureDownloadObserver gDownloadObserver = nullptr;

// Built on first use: the holders register from static initialisers of other files.
std::vector<int32_t*>& keptSlots() {
  static std::vector<int32_t*> slots;
  return slots;
}

// The tests' reset hands every slot out again, so no loader may keep one from before.
void forgetKeptSlots() {
  for (int32_t* slot : keptSlots()) *slot = -1;
}

bool validSlot(int slot) {
  if (slot >= 0 && slot < TEXTURE_SLOT_COUNT) return true;
  quitOnError("MAX_TEXTURES - za malo\n");
  return false;
}

uint32_t packSigned9(const int16_t* v) {
  return ((static_cast<uint32_t>(v[0]) & 0x1FF) << 18) | ((static_cast<uint32_t>(v[1]) & 0x1FF) << 9) |
         (static_cast<uint32_t>(v[2]) & 0x1FF);
}
}  // namespace

void packNccTable(NccTable* t) {
  for (int i = 0; i < 4; ++i)
    t->packed[i] = static_cast<uint32_t>(t->yRGB[i * 4]) | (static_cast<uint32_t>(t->yRGB[i * 4 + 1]) << 8) |
                   (static_cast<uint32_t>(t->yRGB[i * 4 + 2]) << 16) |
                   (static_cast<uint32_t>(t->yRGB[i * 4 + 3]) << 24);
  for (int i = 0; i < 4; ++i) t->packed[4 + i] = packSigned9(t->iRGB[i]);
  for (int i = 0; i < 4; ++i) t->packed[8 + i] = packSigned9(t->qRGB[i]);
}

void loadTexture(int slot, const char* path) {
  debugLog("Loading texture no %d from file: %s       (%d)\n", slot, path, gTexturesLoaded);
  ++gTexturesLoaded;
  // The slot is checked before its record is written, not only when the bank records it.
  if (!validSlot(slot)) return;
  TextureSlot record;
  std::memset(&record, 0, sizeof record);
  if (!read3dfHeader(path, &record)) return;
  gTextureSlots[slot] = record;
  const int savedKey = textureLoadColorKey(path);
  setTextureScale(slot);
  addTextureToBank(slot, path);
  textureLoadColorKeyDone(savedKey);
}

void uploadTexture(int slot, const char* path) {
  debugLog("Loading texture into 3d card (%d,%s)\n", slot, path);
  if (!validSlot(slot)) return;
  TextureSlot record = gTextureSlots[slot];
  record.data = allocMemory(record.memRequired, "..\\veridavu", __LINE__);
  if (!load3dfTexture(path, &record)) {
    freeMemory(record.data);
    return;
  }
  // Only an NCC table is packed: the packed words share their bytes with palette entries 16 to 27.
  if (record.format == TEXFMT_YIQ_422) packNccTable(&record.table.ncc);
  // The slot keeps the header and table as read; the renderer converts its own copy of the record
  // (it may rewrite texels and palette in place), so a later upload starts from the file's values.
  TextureSlot& stored = gTextureSlots[slot];
  stored = record;
  stored.data = nullptr;
  if (gDownloadObserver) gDownloadObserver(slot, &record);
  downloadTexture(slot, &record);
  freeMemory(record.data);
}

void applyGammaCorrection(float gamma) {
  // -0.0 passes unchanged (it is not below 0); NaN would reach the gamma code, so it becomes 0.
  if (std::isnan(gamma) || gamma < 0.0f) gamma = 0.0f;
  if (gamma > 20.0f) gamma = 20.0f;
  gamma_correction = gamma;
  setDisplayGamma(gamma);
}

void resetRenderCounters() { gTrianglesPerFrame = gClippedTriangles = gEffectCount = gRenderCounter4 = 0; }

void resetViewportAndSlots() {
  setViewport(1, 1, 638, 478);
  std::memset(gTextureSlots, 0, sizeof gTextureSlots);
  gTopTextureSlot = 511;
}

void InitGFX() {
  InitCdAudio();
  if (gGraphicsStarted) return;
  gGraphicsStarted = 1;
  gFiltering = 1;
  gMipmapping = 1;
  openDisplay();
  // The viewport and the empty slot table (resetViewportAndSlots), or a board's own steps in their place
  // (its clip window and texture memory), then its filter states.
  startDeviceState();
  // The clamp of applyGammaCorrection; its hand-over to the display does something only where a board
  // takes the gamma (the Glide-style build's start-up hands it over right here).
  applyGammaCorrection(gamma_correction);
  clearTextureBank();
}

void resetTextureSlotsForTests() {
  gGraphicsStarted = 0;
  gTexturesLoaded = 0;
  std::memset(gTextureSlots, 0, sizeof gTextureSlots);
  gTopTextureSlot = 511;
  resetRenderCounters();
  clearTextureBank();
  forgetKeptSlots();
}

KeptTextureSlot::KeptTextureSlot(int32_t* slot) { keptSlots().push_back(slot); }

void setTextureDownloadObserverForTests(TextureDownloadObserver observer) { gDownloadObserver = observer; }
