// The part catalogue: tessel.ini into gHeadDefs and gLegsDefs, the head and legs factories.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_parts.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "engine3d/materials.h"
#include "engine3d/texture_bank.h"

HeadDefinition* gHeadDefs[MAX_PART_DEFS] = {};
LegsDefinition* gLegsDefs[MAX_PART_DEFS] = {};
int32_t gHeadDefCount = 0;
int32_t gLegsDefCount = 0;
float shadow_scale = 0.0f, alien_shadow_scale = 0.0f, alien_shadow_dy = 0.0f;
bool gLoadPartModels = true;
static FloatAdjustable adj_shadow_scale("shadow_scale", &shadow_scale);
static FloatAdjustable adj_alien_shadow_scale("alien_shadow_scale", &alien_shadow_scale);
static FloatAdjustable adj_alien_shadow_dy("alien_shadow_dy", &alien_shadow_dy);

const char* const kHeadClassNames[17] = {
    "Head_UltraChainGun", "Head_RocketLauncher", "Head_HeatGuided", "Head_MineSpreader", "Head_Oiler",
    "Head_Magnetic",      "Head_ForceField",     "Head_Nuke",       "Head_Laser",        "Head_PulseGun",
    "Head_Eraser",        "Head_Buzzer",         "Head_NitrogenGrenades", "Head_Disturber", "Head_Holo",
    "Head_Infector",      "Head_Alien"};
const char* const kLegsClassNames[17] = {
    "Legs_2LegsA",  "Legs_4Legs",    "Legs_Kangaroo", "Legs_Caterpillar", "Legs_4Tires",  "Legs_Amphibian",
    "Legs_Propeller", "Legs_Snail",  "Legs_2LegsB",   "Legs_Teleport",    "Legs_JetPack", "Legs_Spider",
    "Legs_JetCar",  "Legs_Hovercraft", "Legs_Antigrav", "Legs_Cube",      "Legs_Alien"};

namespace {
// A part value the game cannot work with (a price whose sum with the others overflows, a turn speed that
// overflows when boosted, a range whose square overflows, a speed that carries a robot past a whole
// cell in one step or backwards off its route, a scale that leaves no model, an energy of 0 that the
// energy bars divide by) is logged with its file, section and key, and brought to the nearest value
// that works. Every other value, however unusual, is taken as it stands.
int clampedInt(IniFile& ini, const char* section, const char* key, int defaultValue, int low, int high) {
  const int v = ini.GetInt(key, defaultValue);
  if (v >= low && v <= high) return v;
  const int kept = v < low ? low : high;
  debugLog("%s: [%s] %s = %d is outside %d..%d; %d is used\n", ini.Path(), section, key, v, low, high, kept);
  return kept;
}

float clampedFloat(IniFile& ini, const char* section, const char* key, float defaultValue, float low, float high) {
  const float v = ini.GetFloat(key, defaultValue);
  if (v >= low && v <= high) return v;
  // A value that is no number at all keeps the default.
  const float kept = v != v ? defaultValue : (v < low ? low : high);
  debugLog("%s: [%s] %s = %g is outside %g..%g; %g is used\n", ini.Path(), section, key, static_cast<double>(v),
           static_cast<double>(low), static_cast<double>(high), static_cast<double>(kept));
  return kept;
}

// Robot prices add the head's, the legs' and the booster's: each must leave room for the others.
constexpr int PRICE_LIMIT = INT32_MAX / 4;
// A boosted part turns three times as fast.
constexpr int TURN_SPEED_LIMIT = INT32_MAX / 3;
// One step may carry a robot at most one cell.
constexpr float WALK_SPEED_LIMIT = 200.0f;
// The energy is the value times initial_energy_base, kept in 32 bits.
constexpr int ENERGY_LIMIT = 1 << 24;
constexpr float SMALLEST_LOAD_SCALE = 1e-6f;
}  // namespace

uint32_t partTextureBanks(int catalogueIndex) {
  const int n = catalogueIndex % LEGS_INDEX_BASE;
  if (n == 16) return 6;
  return n < 8 ? 3 : 5;
}

PartDefinition::PartDefinition(int index, IniFile& ini, const char* section) : catalogueIndex(index) {
  std::snprintf(sectionName, sizeof sectionName, "%s", section);
  // The part's textures belong only to the banks of the levels that can show it (the alien parts to the
  // final levels'); the bank mask is all bits again once the part is in.
  gTextureBankMask = partTextureBanks(index);
  ini.SelectSection(section);
  Desc = ini.GetInt("Desc", 999);
  ini.GetString("Class", Class, sizeof Class, "");
  ini.GetString("PartFile", PartFile, sizeof PartFile, "");
  ShopLoopBegin = ini.GetInt("ShopLoopBegin", 1);
  ShopLoopEnd = ini.GetInt("ShopLoopEnd", 30);
  MetalCost = clampedInt(ini, section, "MetalCost", 10, -PRICE_LIMIT, PRICE_LIMIT);
  PowerConsumption = ini.GetInt("PowerConsumption", 10);
  TurnSpeed = clampedInt(ini, section, "TurnSpeed", 10, -TURN_SPEED_LIMIT, TURN_SPEED_LIMIT);
  char materials[96], mesh[96], vue[96];
  std::snprintf(materials, sizeof materials, "robots\\%s.txt", PartFile);
  std::snprintf(mesh, sizeof mesh, "robots\\%s.msh", PartFile);
  std::snprintf(vue, sizeof vue, "robots\\%s.vue", PartFile);
  // The keys and the model's files are read in turn: each key just before the step that uses it.
  if (gLoadPartModels) {
    loadMaterials(materials, 0);
    model = newAnimatInBlock(gLoadScale);
    // A full model table is reported by the record itself; the part then has no model.
    if (model->registryIndex < 0) {
      destroyAnimat(model);
      model = nullptr;
    }
  }
  AnimatRef ref;
  ref.Hold(model);
  gLoadScale = clampedFloat(ini, section, "LoadScale", 0.6f, SMALLEST_LOAD_SCALE, 1e30f);
  bool loaded = model && model->LoadMesh(mesh);
  const float centerX = ini.GetFloat("CenterX", 0.0f);
  const float centerY = ini.GetFloat("CenterY", 0.0f);
  // The model stands this far from the robot's placement point, turned with its heading.
  if (loaded) model->pivotX = centerX, model->pivotY = centerY;
  PivotZ = ini.GetFloat("PivotZ", 0.0f);
  loaded = loaded && model->LoadAnimation(0, vue, 0);
  if (model && !loaded) {
    // A refused file has been reported; the exit path may already have destroyed the model (tests only).
    ref.Release();
    model = nullptr;
  }
  modelEntry = ref.index;
  modelSerial = ref.serial;
  gTextureBankMask = 0xFFFFFFFFu;
}

PartDefinition::~PartDefinition() {
  // The catalogue owns its models: a catalogue read again must not leave the old ones registered.
  AnimatRef{model, modelEntry, modelSerial}.Release();
  model = nullptr;
}

void PartDefinition::KeepConstantHeightFrame(IniFile& ini) {
  const int frame = ini.GetInt("ConstantHeightFrame", -1);
  // The model measures its height at this frame whatever frame it shows (-1: the frame it shows).
  if (model) model->baseFrame = frame;
}

void PartDefinition::CreateShadow() {
  // The alien walker's shadow has a scale and offset of its own.
  const bool alien = Desc == ALIEN_LEGS_DESC;
  castAnimatShadow(model, 0, 0, alien ? alien_shadow_scale : shadow_scale, 0.0f, alien ? alien_shadow_dy : 0.0f,
                   shadowTexture);
  debugLog("%s = %d\n", "shadowTextureNo", shadowTexture);
}

namespace {
// Each catalogue entry's shadow slot, taken from the top once: a catalogue read again renders into the
// same slots instead of taking new ones.
int32_t gPartShadowSlots[2][MAX_PART_DEFS];
struct PartShadowSlotsKept {
  PartShadowSlotsKept() {
    for (auto& row : gPartShadowSlots)
      for (int32_t& slot : row) {
        slot = -1;
        KeptTextureSlot kept(&slot);
      }
  }
} gPartShadowSlotsKept;

// The kept slot of a catalogue entry (heads below LEGS_INDEX_BASE, legs above); null out of the table.
int32_t* keptShadowSlot(int catalogueIndex) {
  const int kind = catalogueIndex >= LEGS_INDEX_BASE ? 1 : 0, n = catalogueIndex % LEGS_INDEX_BASE;
  return n >= 0 && n < MAX_PART_DEFS ? &gPartShadowSlots[kind][n] : nullptr;
}
}  // namespace

void PartDefinition::TakeShadowSlot() {
  // A part read without its model (the logic's runs) casts nothing and keeps the slots free.
  int32_t* slot = keptShadowSlot(catalogueIndex);
  if (!model || !slot) return;
  int32_t& kept = *slot;
  if (kept < 0) {
    // Past slot 0 there is none left: the part casts no shadow rather than rendering before the table.
    if (gTopTextureSlot < 0) {
      debugLog("Part %s: no texture slot left for its shadow\n", sectionName);
      return;
    }
    kept = gTopTextureSlot--;
  }
  shadowTexture = kept;
  CreateShadow();
}

void PartDefinition::RenewShadow() {
  if (shadowTexture < 0) return;
  // Into the slot the entry keeps. When the texture table was emptied since the catalogue was read, the
  // old number may belong to another texture by now (a ground tile): the entry then takes a new slot.
  TakeShadowSlot();
}

void createPartShadows() {
  for (int i = 0; i < gHeadDefCount; ++i)
    if (gHeadDefs[i]) gHeadDefs[i]->RenewShadow();
  for (int i = 0; i < gLegsDefCount; ++i)
    if (gLegsDefs[i]) gLegsDefs[i]->RenewShadow();
}

HeadDefinition::HeadDefinition(int index, IniFile& ini, const char* section) : PartDefinition(index, ini, section) {
  ini.SelectSection(section);
  // The whole-body turner's shadow would turn with nothing: it has none.
  if (Desc != WHOLE_BODY_HEAD_DESC) TakeShadowSlot();
  ShootRange = clampedFloat(ini, section, "ShootRange", 500.0f, 0.0f, SHOOT_RANGE_LIMIT);
  ReloadTime = ini.GetInt("ReloadTime", 30);
  CanSeeThroughWalls = static_cast<uint8_t>(ini.GetInt("CanSeeThroughWalls", 0));
  BoosteredReloadTime = ini.GetInt("BoosteredReloadTime", ReloadTime);
  KeepConstantHeightFrame(ini);
}

LegsDefinition::LegsDefinition(int index, IniFile& ini, const char* section) : PartDefinition(index, ini, section) {
  ini.SelectSection(section);
  // Other legs stand under their head's shadow; only the headless alien walker casts its own.
  if (Desc == ALIEN_LEGS_DESC) TakeShadowSlot();
  // World units a step.
  WalkSpeed = clampedFloat(ini, section, "WalkSpeed", 3.0f, 0.0f, WALK_SPEED_LIMIT);
  MaxWaterLevel = static_cast<int32_t>(std::lrint(ini.GetFloat("MaxWaterLevel", 0.0f)));
  InitialEnergy = clampedInt(ini, section, "InitialEnergy", 500, 1, ENERGY_LIMIT);
  KeepConstantHeightFrame(ini);
}

RobotHead* HeadDefinition::CreateHead() {
  for (const char* name : kHeadClassNames)
    if (std::strcmp(Class, name) == 0) return createHeadOfClass(this, name);
  quitOnError("BUBU 2\n");
  return nullptr;
}

RobotLegs* LegsDefinition::CreateLegs() {
  if (RobotLegs* legs = createLegsOfClass(this, Class)) return legs;
  quitOnError("BUBU\n");
  return nullptr;
}

void freePartDefinitions() {
  for (int i = 0; i < MAX_PART_DEFS; ++i) {
    delete gHeadDefs[i];
    gHeadDefs[i] = nullptr;
    delete gLegsDefs[i];
    gLegsDefs[i] = nullptr;
  }
  gHeadDefCount = gLegsDefCount = 0;
}

namespace {
void readPartDefinitions(IniFile& ini) {
  ini.SelectSection("Parts");
  int heads = ini.GetInt("HeadCount", 0);
  int legs = ini.GetInt("LegCount", 0);
  // More sections than the tables hold are left out rather than written past the tables; a count below
  // 0 reads no section, as an empty loop would.
  if (heads > MAX_PART_DEFS || legs > MAX_PART_DEFS)
    debugLog("tessel.ini: %d heads and %d legs; only 0..%d of each are read\n", heads, legs, MAX_PART_DEFS);
  heads = heads < 0 ? 0 : heads > MAX_PART_DEFS ? MAX_PART_DEFS : heads;
  legs = legs < 0 ? 0 : legs > MAX_PART_DEFS ? MAX_PART_DEFS : legs;
  char section[20];
  for (int n = 0; n < heads; ++n) {
    std::snprintf(section, sizeof section, "Head%d", n);
    gHeadDefs[n] = new HeadDefinition(n, ini, section);
  }
  for (int n = 0; n < legs; ++n) {
    std::snprintf(section, sizeof section, "Legs%d", n);
    gLegsDefs[n] = new LegsDefinition(LEGS_INDEX_BASE + n, ini, section);
  }
  gHeadDefCount = heads;
  gLegsDefCount = legs;
}
}  // namespace

bool loadPartDefinitions(const char* path) {
  freePartDefinitions();
  if (!iniFileExists(path)) {
    debugLog("Unable to open %s\n", path);
    return false;
  }
  IniFile ini(path);
  readPartDefinitions(ini);
  return true;
}

void InitPartDefinitions() {
  debugLog("Initializing part definitions...\n");
  freePartDefinitions();
  // A missing catalogue ends the program in the ini reader, with its own message.
  IniFile ini("tessel.ini");
  readPartDefinitions(ini);
  debugLog("Done\n");
}

bool isValidHeadIndex(int index) { return index >= 0 && index < gHeadDefCount && gHeadDefs[index]; }
bool isValidLegsIndex(int index) { return index >= 0 && index < gLegsDefCount && gLegsDefs[index]; }

RobotPart::RobotPart(PartDefinition* def) : model(def ? def->model : nullptr), definition(def) {}

int RobotPart::GetTurnSpeed() const {
  const int s = definition->TurnSpeed;
  return robot && (robot->booster == 1 || robot->booster == 8) ? s * 3 : s;
}
