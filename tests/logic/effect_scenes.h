// The weapon scenes both renderers' effect pictures are made of: robots that fire each weapon on a
// generated campaign level, the camera over them and the logic frames of the two pictures (in flight and at
// impact), with the game state the scenes need (players, parts, effect bitmaps and models).
#pragma once
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/soul_dust.h"
#include "battlefield/taran.h"
#include "core/cosmetic_rand.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "logic/alien_weapons.h"
#include "logic/area_common.h"
#include "logic/base_services.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/disturber.h"
#include "logic/effect_models.h"
#include "logic/effects.h"
#include "logic/explosions.h"
#include "logic/flying_mine.h"
#include "logic/frost.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/magnet.h"
#include "logic/nitrogen.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "logic/rockets.h"
#include "logic/transport.h"
#include "logic/weapons2.h"
#include "robots/free_object.h"
#include "render/render.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tools/battle/battle_frames.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/view.h"

namespace effectscenes {
// Heads of the weapons the scenes below fire.
constexpr int HEAD_MINES = 3, HEAD_MAGNET = 5, HEAD_FIELD = 6, HEAD_LASER = 8, HEAD_PULSE = 9, HEAD_ERASER = 10,
              HEAD_BUZZER = 11, HEAD_DISTURB = 13, HEAD_HOLO = 14, HEAD_INFECT = 15;

inline float cellCentre(int c) { return c * 200.0f + 100.0f; }

// A standing robot that never picks a target of its own, so only what a scene fires flies.
inline Robot* standing(int player, int x, int y, int head = 0, int legs = 3) {
  Robot* r = placeRobot(player, x, y, head, legs, -1);
  if (!r) return nullptr;
  markRobotLongBuilt(r);
  r->passive = 1;
  r->heading = player == 0 ? 0 : 128;  // facing east and west: the shots fly along the rows
  return r;
}

// A shooter on the west side of a row and its target on the east side; the shot's start at the gun.
struct Duel {
  Robot* shooter;
  Robot* target;
  float start[4];
  float aim[4];
  int heading;
};
inline Duel duel(int row, int head, int fromX = 9, int toX = 15) {
  Duel d{};
  d.shooter = standing(0, fromX, row, head);
  d.target = standing(1, toX, row);
  if (!d.shooter || !d.target) return d;
  d.shooter->UpdateShotHeights();
  d.start[0] = d.shooter->pos[0] + 80.0f;
  d.start[1] = d.shooter->pos[1];
  d.start[2] = -80.0f;
  d.aim[0] = d.target->pos[0];
  d.aim[1] = d.target->pos[1];
  d.aim[2] = -60.0f;
  d.heading = direction256(d.start[0], d.start[1], d.aim[0], d.aim[1]);
  return d;
}


struct EffectScene {
  const char* name;
  const char* level;
  float cellX, cellY, height;  // the camera
  void (*fire)();
  int flight, impact;  // logic frames from the firing to the two pictures
};

inline const EffectScene kEffectScenes[] = {
    // Laser bolts, pulses, erasers and infector shots, one row each.
    {"shots-bolts", "lev_01", 12.0f, 12.0f, 2600.0f,
     [] {
       Duel a = duel(9, HEAD_LASER), b = duel(11, HEAD_PULSE), c = duel(13, HEAD_ERASER), d = duel(15, HEAD_INFECT);
       fireLaser(a.shooter, a.aim, false);
       firePulsar(b.shooter, b.aim, false);
       fireEraser(c.shooter, 0, c.start, c.heading, c.aim, false);
       fireInfector1(0, d.start, d.heading, d.aim, 0);
     },
     4, 30},
    // The alien head's fan of red bolts, their shot model drawn lit. The alien head and its shot keep
    // their textures in the alien level's banks: the hardware builds hold them only while one of those is
    // resident, as on the alien level (loaded as bank 2).
    {"shots-alien-bolts", "lev_01", 12.0f, 12.0f, 2600.0f,
     [] {
       switchTextureBank(2);
       Duel a = duel(12, 16);  // the alien head
       if (a.shooter) fireAlienLaser(a.shooter, a.aim, 0);
     },
     6, 14},
    // The boostered laser's beam, the buzzer beam, a force-field band and a tornado.
    {"shots-beams", "lev_01", 12.0f, 12.0f, 2600.0f,
     [] {
       Duel a = duel(9, HEAD_LASER), b = duel(11, HEAD_BUZZER);
       fireLaser(a.shooter, a.aim, true);
       fireBuzzer(b.shooter, b.aim);
       activateForceField(standing(0, 10, 13, HEAD_FIELD), standing(0, 14, 13, HEAD_FIELD));
       Duel d = duel(15, HEAD_HOLO, 9, 11);
       fireTornadoAtRobot(d.shooter, 0, d.start, d.heading, d.target, false);
     },
     20, 40},
    // A nitrogen grenade, an oil can, a magnet throw and a flying mine.
    {"shots-thrown", "lev_01", 12.0f, 12.0f, 2600.0f,
     [] {
       Duel a = duel(11, 0, 9, 11), b = duel(17, 0, 9, 12), c = duel(13, HEAD_MAGNET, 11, 12), d = duel(15, HEAD_MINES);
       throwGrenade(0, a.start, a.heading, a.aim, 0);
       throwOil(0, b.start, 0, b.aim, 0);
       fireMagnet(c.shooter, c.target, 0);
       d.shooter->boostered = 1;
       // The target has had no update that sets its shot heights: the mine is aimed about its head's top.
       const float aim[3] = {d.target->pos[0], d.target->pos[1], -100.0f};
       launchFlyingMine(d.shooter, aim);
     },
     10, 58},
    // A nuke's rings and a disturber's rings.
    {"blasts-rings", "lev_01", 12.0f, 12.0f, 2800.0f,
     [] {
       const float nuke[3] = {cellCentre(9), cellCentre(12), 0.0f};
       fireNuke(0, nuke, 0);
       Robot* s = standing(0, 13, 15, HEAD_DISTURB);
       const float point[3] = {cellCentre(15), cellCentre(12), 0.0f};
       fireDisturber(s, point, 0);
     },
     4, 12},
    // The boostered nuke: bombs thrown out in a cross, each coming down as a ring.
    {"blasts-bomb-rain", "lev_01", 12.0f, 12.0f, 3200.0f,
     [] {
       const float at[3] = {cellCentre(12), cellCentre(12), 0.0f};
       fireNuke(0, at, 1);
     },
     30, 40},
    // A main base losing a life: its three blast waves and the explosions on it.
    {"blasts-base-wave", "lev_01", 12.0f, 12.0f, 2800.0f,
     [] {
       placeMainBase(1, 12, 12, 1000, 0);
       const float* at = gMainBases[1].position;
       const float waves[3][2] = {{-10.0f, 2.0f}, {-15.0f, 1.8f}, {-20.0f, 1.6f}};
       for (const auto& w : waves) megaDisturberBlast(at[0], at[1], at[2], 1, w[0], w[1], 0);
       explodeMainBase(1);
     },
     2, 4},
    // Souls rising from robots and flying home to their base; dust clouds on the ground.
    {"souls-and-dust", "lev_01", 12.0f, 12.0f, 2600.0f,
     [] {
       placeMainBase(0, 9, 9, 1000, 0);
       for (int x = 11; x <= 15; x += 2) {
         Robot* r = standing(0, x, 14);
         r->price = 100;
         createSoul(r);
         r->to_be_removed = 1;
       }
       for (int i = 0; i < 3; ++i) createDust(cellCentre(10 + i * 2), cellCentre(11), 0.0f, 64 * i, 1.0f + 0.5f * i);
     },
     4, 30},
    // Frost spreading over the river and a grenade bursting in it.
    {"frost-on-water", "lev_b1", 9.5f, 6.0f, 2600.0f,
     [] {
       const float at[2] = {cellCentre(9), cellCentre(3)};
       freezeAt(at);
       const float start[3] = {cellCentre(7), cellCentre(9), -80.0f}, target[3] = {cellCentre(10), cellCentre(9), 0.0f};
       throwGrenade(0, start, direction256(start[0], start[1], target[0], target[1]), target, 0);
     },
     4, 40},
    // A taran running along the rail line of the road.
    {"taran-on-rails", "lev_a2", 7.0f, 6.0f, 2600.0f,
     [] {
       Taran* t = createTaran(7, 7);
       if (t) t->SetSpeed(0.05f);
     },
     2, 20},
};

// The game state the scenes need, on top of the generated adjustables, levels and pack: lev_01 loaded in
// the viewer with the battle's passes, the players, part models, effect bitmaps and models, no robots or
// shots of earlier tests, and every generator at its start.
inline void setUpEffectWorld(LevelView& viewer) {
  LoadLevelInfo();
  int side = 0, index = 0;
  ASSERT_TRUE(findCampaignLevel("lev_01", &side, &index));
  abortGame();
  gdata = GameData{};
  gdata.side = side;
  gdata.level = index;
  gNetworkGame = 0;
  InitPlayers();
  createLocalTransport();
  gLoadPartModels = true;
  InitPartDefinitions();
  LevelViewSettings settings;
  settings.level = "lev_01";
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  InitEffectBitmaps();
  InitEffectTextures();
  ASSERT_TRUE(loadAreaEffectModels());
  loadEffectModels();
  kv_battle::installBattlePasses(viewer);
  // Only the robots a test places, no shots or lights that tests before left in the process.
  // The robots go through the frame's removal passes first: a force-field head ends its links as its
  // robot goes, and only then may the remaining objects be deleted.
  for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
  postUpdateWorld();
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  resetDynamicLightsForTests();
  gLogicFrame = 200;
  // The game's field of view and every frame from the same generators, whatever ran before in the process.
  gFovScaleX = 1.0f;
  gFovScaleY = 0.8f;
  updateHalfFov();
  gLogicRandState = 0;
  seedCosmeticRand(1);
  // The smoke circles of the rockets and the glows' animations turn with the display frame.
  resetEffectDisplayFrameForTests();
  resetFrameHistoryForTests();
}

inline void tearDownEffectWorld() {
  // The level's own bank again, whatever bank the scene switched to.
  switchTextureBank(1);
  // Removes the robots (their heads ending their links) and then every object.
  abortGame();
  freeEffectBitmaps();
  freePartDefinitions();
}

// Plays a scene: its level (lev_01 is loaded already), the firing, then the logic frames up to each
// picture, handed to `picture` with its name (the scene's, then "-flight" or "-impact") and the camera.
inline void playEffectScene(LevelView& viewer, const EffectScene& s,
                            const std::function<void(const std::string&, const ViewParams&)>& picture) {
  if (std::string(s.level) != "lev_01") {
    LevelViewSettings settings;
    settings.level = s.level;
    std::string error;
    ASSERT_TRUE(viewer.Load(settings, &error)) << error;
    kv_battle::installBattlePasses(viewer);
    for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
  }
  // Lights left by the scenes before in the same process.
  resetDynamicLightsForTests();
  gLogicRunning = true;
  gGameResult = 0;
  s.fire();
  // The game's start camera turn and tilt (camera_view_angle), set here so the pictures do not follow
  // changes of the start view.
  ViewParams camera{};
  camera.rotation = 0;
  camera.tilt = -30;
  camera.x = s.cellX * 200.0f + 100.0f;
  camera.y = s.cellY * 200.0f + 100.0f;
  camera.z = -s.height;
  const int marks[2] = {s.flight, s.impact};
  const char* const suffix[2] = {"-flight", "-impact"};
  int frame = 0;
  for (int k = 0; k < 2; ++k) {
    for (; frame < marks[k]; ++frame) logicFrame();
    EXPECT_GT(freeObjectCount(), 0) << "nothing left to draw after " << frame << " frames";
    picture(std::string(s.name) + suffix[k], camera);
  }
}

// The test name of a scene.
inline std::string effectSceneName(const ::testing::TestParamInfo<EffectScene>& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}
}  // namespace effectscenes
