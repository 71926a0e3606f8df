// The robot-part catalogue read from tessel.ini, and the part base class shared by heads and legs.
#pragma once
#include <cstdint>

#include "robots/archive.h"

class Animat;
class IniFile;
class Robot;
class RobotHead;
class RobotLegs;

constexpr int MAX_PART_DEFS = 20;
constexpr int LEGS_INDEX_BASE = 128;
// A head's shooting range is squared into a 32-bit integer, the range booster's 400 added first.
constexpr float SHOOT_RANGE_LIMIT = 46340.0f - 400.0f;
// Part codes (Desc) with their own shadow rules: a head that turns the whole body casts none; the alien
// walker's legs cast one of their own.
constexpr int WHOLE_BODY_HEAD_DESC = 116;
constexpr int ALIEN_LEGS_DESC = 216;

class PartDefinition {
 public:
  PartDefinition(int index, IniFile& ini, const char* section);
  // A definition with every key at its default (code-built catalogues: tests, benchmarks).
  explicit PartDefinition(int index) : catalogueIndex(index) {}
  // Destroys the part's model, unless a reset of every model has already done so.
  virtual ~PartDefinition();
  // Renders the model's top-view shadow into shadowTexture (again after a texture bank switch).
  virtual void CreateShadow();
  // Takes the next slot from the top for the shadow and renders it.
  void TakeShadowSlot();
  // Renders the shadow again into its kept slot, or a new one if the texture table forgot it (a bank
  // switch emptied the device's memory).
  void RenewShadow();
  // Reads ConstantHeightFrame of the selected section into the model.
  void KeepConstantHeightFrame(IniFile& ini);

  char sectionName[20] = {};
  int32_t Desc = 999;
  char Class[32] = {};
  char PartFile[64] = {};
  Animat* model = nullptr;
  int32_t modelEntry = -1;      // the model's registry entry and its serial, taken when it was loaded
  uint32_t modelSerial = 0;
  int32_t shadowTexture = -1;
  int32_t catalogueIndex = 0;
  int32_t ShopLoopBegin = 1, ShopLoopEnd = 30, MetalCost = 10, PowerConsumption = 10;
  int32_t TurnSpeed = 10;
  int32_t reserved[2] = {0, 0};
  float PivotZ = 0.0f;
};

class HeadDefinition : public PartDefinition {
 public:
  HeadDefinition(int index, IniFile& ini, const char* section);
  explicit HeadDefinition(int index) : PartDefinition(index) {}
  // Builds the head named by Class; an unknown name is fatal.
  RobotHead* CreateHead();
  float ShootRange = 500.0f;
  int32_t ReloadTime = 30;
  int32_t BoosteredReloadTime = 30;
  // Read from the catalogue and kept with the head's entry, but the sight tests (RobotHead::CanSeeCell,
  // HasLineOfFire) ignore it: every head looks through the battlefield's obstacles alike.
  uint8_t CanSeeThroughWalls = 0;
};

class LegsDefinition : public PartDefinition {
 public:
  LegsDefinition(int index, IniFile& ini, const char* section);
  explicit LegsDefinition(int index) : PartDefinition(index) {}
  // Builds the legs named by Class; an unknown name is fatal.
  RobotLegs* CreateLegs();
  float WalkSpeed = 3.0f;
  int32_t MaxWaterLevel = 0;
  int32_t InitialEnergy = 500;
};

extern HeadDefinition* gHeadDefs[MAX_PART_DEFS];
extern LegsDefinition* gLegsDefs[MAX_PART_DEFS];
extern int32_t gHeadDefCount;
extern int32_t gLegsDefCount;
extern float shadow_scale, alien_shadow_scale, alien_shadow_dy;
// When clear, the catalogue is read without its models (the headless battle runner, tests).
extern bool gLoadPartModels;

// Reads tessel.ini into the two tables (at most 20 of each; more are refused with a log line).
void InitPartDefinitions();
// The same from a named file; false when it cannot be opened.
bool loadPartDefinitions(const char* path);
void freePartDefinitions();
// Renders every part's shadow again into its slot (the slots' textures were released).
void createPartShadows();
// The texture banks a part's textures are registered in: 6 for the alien parts (catalogue entry 16),
// 3 for entries below 8, 5 for the others.
uint32_t partTextureBanks(int catalogueIndex);
// True when the index names a catalogue entry.
bool isValidHeadIndex(int index);
bool isValidLegsIndex(int index);

// Class names the factories know, in the order they are tried.
extern const char* const kHeadClassNames[17];
extern const char* const kLegsClassNames[17];

// The common base of heads and legs. A part made for restoring from an archive has no definition until
// its Serialize reads one.
class RobotPart : public Serializable {
 public:
  explicit RobotPart(PartDefinition* def);
  ~RobotPart() override = default;
  int GetClassId() const override { return 5; }
  // Catalogue index, animation, frame and the owning robot.
  void Serialize(Archive& archive) override;
  virtual void Update() {}
  virtual void PostUpdate() {}
  // TurnSpeed, tripled for the turn-speed and maximum-defence boosters.
  int GetTurnSpeed() const;

  Animat* model;
  PartDefinition* definition;
  Robot* robot = nullptr;
  uint8_t animation = 0;
  int32_t frame = 0;
  const char* className = "";
};
