// The robot record, its creation, the robot list and the per-side statistics.
#pragma once
#include <cmath>
#include <cstdint>
#include "robots/robot_parts.h"
#include "robots/grid_services.h"
#include "robots/robot_log.h"
#include "robots/robot_draw.h"

enum RobotBehavior : int32_t {
  BEH_IDLE = 0,
  BEH_WALK,
  BEH_STOP,
  BEH_REVENGE,
  BEH_SHOOT,
  BEH_ESCAPE,
  BEH_SEEK_AND_DESTROY,
  BEH_DEFEND,
  BEH_DEFEND_SEEK,
  BEH_FIND_AND_SHOOT_GROUND,
  BEH_TARGET_GROUND,
  BEH_SHOOT_GROUND,
};
// The behaviour names the robot marks and reports print.
extern const char* const kBehaviorNames[12];
constexpr int ENEMY_LIST_SIZE = 32;
constexpr int BLUR_RING_SIZE = 32;
// One past position of a speed-boosted robot, drawn as a fading ghost behind it.
struct BlurGhost {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint8_t headAnimation = 0, legsAnimation = 0, headFrame = 0, legsFrame = 0, heading = 0, headHeading = 0;
};
class Robot;
class Strategy;
Robot* findRobotById(uint32_t id);
// The ids given so far in this game: every robot linked since has a larger one.
uint32_t robotsLinkedSoFar();
// Stops the program when the reference is null or already removed. `file` is the short module name the
// message gives ("robot", "head", "rockets", ...), the same wherever the program was built from.
void assertRobot(const Robot* robot, const char* file, int line, const char* name);
// The robot module's name in its messages and traces.
inline constexpr const char* ROBOT_MODULE = "robot";

// The level scripts' record of a robot: the cell it started in (world position rounded to nearest,
// halves to even, then divided by the cell size), its plan step, the player whose queue built it and a
// target cell of the script's choosing.
struct AiData : GameAllocated {
  AiData(float x, float y)
      : startX(static_cast<int32_t>(std::nearbyint(x)) / 200), startY(static_cast<int32_t>(std::nearbyint(y)) / 200) {}
  // The record's one virtual operation: the robot's destructor deletes it through this.
  virtual ~AiData() = default;
  int32_t startX, startY;
  int32_t phase = -1;
  int32_t producer = 0;
  int32_t targetX = -1, targetY = 0;
};

class Robot : public Serializable {
 public:
  explicit Robot(int player);
  // A blank robot for the archive to fill: no owner's start values.
  struct ForArchive {};
  explicit Robot(ForArchive) : owner(0) {}
  ~Robot() override;
  int GetClassId() const override { return 1; }
  const char* GetClassName() const override { return "Robot"; }
  // Three vectors, the robot references with its head and legs, then one block of its state.
  void Serialize(Archive& archive) override;
  virtual void Update();
  virtual void PostUpdate();
  virtual void TakeDamage(Robot* attacker, int amount);
  virtual void ApplyDamage(Robot* attacker, int amount);
  virtual void AnalyzeGroup() {}
  virtual void OrderMove(RoutePoint cell);
  virtual void OrderShootGround(RoutePoint cell);
  virtual void OrderAttack(Robot* target);
  virtual void SetTarget(Robot* target);
  void Defend();
  void Escape();
  void SetIdle();
  void CheckCellTriggers();
  void PlanEscape();
  // Stops walking; a step under way is finished first.
  void StopLegs();
  // One behaviour step: whether it walked the legs' route, or ended the frame's update (a rogue's new order).
  enum StepResult { STEP_STOOD, STEP_FOLLOWED, STEP_ENDS_UPDATE };
  StepResult BehaviourStep();
  StepResult SeekStep();
  // A robot infected above 1 passes the infection, one weaker, to its side's uninfected robots near it.
  void SpreadInfection(int cellX, int cellY);
  // A speed-boosted robot leaves one ghost a frame in its blur ring.
  void PushBlurGhost();
  // Targeting: the enemy list of robots within shoot range, the aimed robot and the firing step.
  void UpdateEnemyList();
  Robot* ChooseTarget();
  Robot* FindNearestVisibleEnemy();
  Robot* FindNearestEnemyExceptHead10();
  bool SetPointedRobot(Robot* r);
  void AimAndFire();
  float Distance(const Robot* other) const;
  // Shot heights from the parts' logic-side data: where the head sits and the head's top.
  void UpdateShotHeights();
  // True while the robot stands in another player's oil.
  bool IsStuckInOil() const;
  Robot* Target() const { return findRobotById(target_id); }
  Robot* Pointed() const { return findRobotById(pointed_id); }

  // Drawing (robots/robot_draw.cpp; the shadow in the Glide-style and Direct3D-style renderers).
  // PrepareDraw places both models and answers whether the robot is in view; Draw is the robot pass
  // (legs and head, teleport fade, highlight, birth flash, frozen look); DrawEffects the second pass of
  // its overlays, among them the shield's rings and the pulsing glow of a boostered robot that ends the
  // pass; DrawShadow each hardware build's shadow inside its frame's shadow pass.
  bool PrepareDraw();
  void Draw();
  void DrawEffects();
  void DrawShieldRings();
  void DrawGlowSprite();
  void DrawShadow();
  // Stores the screen rectangle of the head's square (the robot stops being visible when it lies
  // behind the camera).
  void UpdateScreenRect();
  // True when the robot is visible and the rectangle spanned by the two screen points overlaps its
  // screen rectangle (strictly: a point on its edge does not).
  bool ScreenHitTest(const int p1[2], const int p2[2]) const;

  void Link();
  void CreateAiData();
  void Destroy();
  void Die();
  void RecordLifetime();
  // Inline: the enemy lists ask it for every robot near every robot each frame. A null or removed
  // robot is fatal (the robot assertion, argument "other").
  float DistanceSq(const Robot* other) const {
    if (!other || other->deleted) assertRobot(other, ROBOT_MODULE, __LINE__, "other");
    const float dx = other->pos[0] - pos[0];
    const float dy = other->pos[1] - pos[1];
    return dx * dx + dy * dy;
  }
  // The player the robot counts for: owner, or saved_owner while a foreign owner holds it.
  int StatisticsOwner() const { return owner < 0 ? saved_owner : owner; }

  Robot* prev = nullptr;
  Robot* next = nullptr;
  // Other robots are remembered by id (findRobotById), never by pointer.
  uint32_t id = 0;
  uint32_t target_id = 0;
  uint32_t pointed_id = 0;
  RobotHead* head = nullptr;
  RobotLegs* legs = nullptr;
  int32_t rogue_timer = 0, disturbed_timer = 0, saved_owner = 0, camouflaged = 0, target_engaged = 0;
  int32_t nuke_countdown = -1, last_hit_frame = 0, invulnerable_timer = 0;
  uint32_t creation_tick = 0;
  RoutePoint last_target_cell = {0, 0, 0};
  int32_t kills = 0, group = 0;
  uint8_t to_be_removed = 0, spotted = 0, dying = 0;
  int32_t reorder_countdown = 0;
  // Whether the robot was placed in the view this frame is its drawing state's (draw.visible).
  uint8_t selected = 0;
  // The selection as it was at the last Ctrl press (this machine's interface only, like `selected`).
  uint8_t selectedAtPress = 0;
  int32_t frozen_timer = 0;
  uint8_t stop_counter = 30;
  int32_t number = 0;
  int32_t owner;
  float ground_target[4] = {0, 0, 0, 0};
  int32_t behavior = BEH_IDLE, behavior_timer = 0, last_target_dist2 = 0;
  AiData* ai_data = nullptr;
  // The strategy that took the robot when it left its base (strategies live for the whole process).
  Strategy* strategy = nullptr;
  RobotDebugLog debug_log;
  float pos[4] = {3.0f, 3.0f, 3.0f, 0.0f};
  float prev_pos[4] = {3.0f, 3.0f, 3.0f, 0.0f};
  uint8_t heading = 0;
  int8_t teleport_phase = 0;
  int32_t booster = -1;
  int32_t price = 0;
  int32_t energy = 0, max_energy = 1;
  int32_t passive = 0, shield = 0;
  uint8_t boostered = 0, caught = 0;
  int32_t oil_slot = -1, oil_amount = 100;
  int32_t defended_cell[2] = {0, 0};
  int32_t mine_timer = 0;
  uint8_t deleted = 0;
  // Combat: enemies within shoot range (pruned of removed robots every frame), chain-gun display state.
  EnemyListEntry enemies[ENEMY_LIST_SIZE] = {};
  int32_t enemy_count = 0;
  uint8_t chaingun_hit = 0, chaingun_firing = 0, chaingun_stop_pending = 0, speed_boosted = 0;
  uint8_t chaingun_jitter[2] = {0, 0};
  // Motion blur of a speed-boosted robot: the newest ghost is at blur_index, which counts down and wraps.
  uint8_t blur_synced = 0;
  BlurGhost blur_ring[BLUR_RING_SIZE] = {};
  int32_t blur_index = 0;
  int32_t chaingun_hit_frames = 0, firing_frames = 0;
  // Infection strength (above 1 it spreads); a byte, so a boostered shot's radius setting keeps its low byte.
  uint8_t infected = 0;
  // The looping sound of an infected robot (a sound handle; 0 = none): it follows the robot and ends with it.
  uint32_t infection_sound = 0;
  uint32_t chaingun_stop_tick = 0;
  // World z of the head's seat and of the head's top (z grows downwards), kept by the logic; 0 until the
  // robot's first update that computes them.
  float head_height = 0.0f, pivot_top = 0.0f;
  // What the display passes computed for this robot (never read by the logic).
  RobotDrawState draw;
  // Where the robot index files it (robots/robot_index.h); -1 while not linked.
  int32_t index_bucket = -1, index_slot = -1;
};

extern Robot* gRobots;
extern float initial_energy_base;
// Adjustables of the robot's update: the infection's reach in cells, acid and deep-water damage and spin.
extern int32_t infector_infect_range, acid_damage, acid_dangle;

// Builds a robot (not linked, placed or shown). Indices must be valid catalogue entries.
Robot* CreateRobot(int player, int headIndex, int legsIndex, int booster);
// The live robot with that id, or null (also for a removed robot).
Robot* findRobotById(uint32_t id);
int robotCount();
// The robot-list removal pass of the logic frame: unlinks and deletes every robot marked to be removed.
void removeDeadRobots();
void postUpdateRobots();
// Clears the numbering counters (a game's abort); the id table is cleared too once no robot is linked.
void resetRobotNumbering();
// Renumbers the robots within their owners in list order.
void numberRobots();
// Creates, places, shows and links a robot at a cell's centre, with its AiData. A head or legs the
// catalogue lacks places nothing (null).
Robot* placeRobot(int player, int cellX, int cellY, int head, int legs, int booster);
// The cell a map coordinate lies in: rounded to the nearest whole number, then / 200.
int positionCell(float v);
// Whether the robot has just come to the surface of water or acid from a dry cell (the splash sound).
bool splashes(const Robot* robot);
#define ROBOT_ASSERT(r) assertRobot((r), ROBOT_MODULE, __LINE__, #r)
// Legs that fold into a cube and carry their head inside it.
constexpr int LEGS_DESC_CUBE = 215;
// Where the head of a robot standing at height z sits: on the legs' pivot, both parts' PivotZ above z
// (heights grow towards -z), except that the cube carries its head at z. The shots leave from here and
// the drawing seats the head here.
float headSeatHeight(const Robot* r, float z);

// Per-side statistics. gKillsByPlayer and gDeathsByPlayer are also the network statistics' robots
// destroyed (kills credited to the player) and robots lost.
extern int32_t gKillsByPlayer[4], gDeathsByPlayer[4];
extern int32_t gHumanDeaths, gOtherDeaths;
extern int32_t gHumanMinLifetime, gHumanMaxLifetime, gOtherMinLifetime, gOtherMaxLifetime;
extern int32_t gHumanMaxKills, gOtherMaxKills, gHumanShots, gOtherShots;
extern int32_t gDeathHintShown;
extern int32_t base_damage;
// The kills, deaths, lifetimes, most kills, shots and placed robots back to 0 (a level's start). The death
// hint stays shown for the process; the produced-robot counters are the level statistics' to reset.
void resetRobotStatistics();
// Level-statistics counters of produced robots.
extern int32_t gRobotsProducedHuman, gRobotsProducedOther;
// Robots each player's production put on the battlefield in this level.
extern int32_t gStatRobotsPlaced[4];
