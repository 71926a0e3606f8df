// The logic loop, the logic frame, the lockstep turn, the outcome tests and the game's abort.
#include "logic/logic_loop.h"
#include "logic/disturber.h"
#include "logic/actions.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "battlefield/switches.h"
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "platform/platform.h"
#include "robots/free_object.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "robots/robot_index.h"

#include <string>

// Drives the game world in lockstep. runLogic turns the clock into 32-tick logic frames, at most
// gSyncEvery per turn, and after gSyncEvery frames runs logicTurn. A turn waits for the transport
// to hand over every player's actions, runs the AI and the actions, decides the outcome and writes
// the synchronisation log. Input modes 1 and 2 skip the clock and run one frame per round.
// logicFrame updates weather, robots, free objects, main bases and obstacles, then runs the
// post-update and deletion passes in a fixed order. gFramesInTurn and gTurnStart carry a turn's
// progress between calls; InitLogicLoop sets them before the first, and abortGame takes the world
// down.
std::atomic<bool> gLogicRunning{false};
bool gPaused = false, gSingleStep = false, gActionPause = false;
uint32_t gLogicFrame = 0;
int32_t gFramesInTurn = 0;
uint32_t gTurnStart = 0;
// Frames per lockstep turn.
int32_t gSyncEvery = 5;
// gSpotTurnCounter paces markSpotted to every eighth turn, and gTurnCounter paces the turn's
// group-counter reset the same way.
uint32_t gTurnCounter = 0, gSpotTurnCounter = 0;
int32_t gGameResult = 0;
const char* gGameResultText = nullptr;
bool gLogPostUpdate = false;
// One flag per player, so a player running out of base and robots is told in chat only once.
bool gOutNoticed[4] = {};
// Only the first result brings hint 606; abortGame leaves this cleared.
bool gFirstResultHint = true;
int32_t gShopActive = 0;
int32_t gCreditsRunning = 0;

int32_t disable_computer_player = 0, disable_computer_ai = 0, logic_speed_booster = 0, always_sleep = 0,
        win_the_game = 0, editor_only = 0, always_win_the_game = 0;
float ping_multiply_factor = 0.0f;
static IntAdjustable adj_disable_computer_player("disable_computer_player", &disable_computer_player);
static IntAdjustable adj_disable_computer_ai("disable_computer_ai", &disable_computer_ai);
static FloatAdjustable adj_ping_multiply_factor("ping_multiply_factor", &ping_multiply_factor);
static IntAdjustable adj_logic_speed_booster("logic_speed_booster", &logic_speed_booster);
static IntAdjustable adj_always_sleep("always_sleep", &always_sleep);
static IntAdjustable adj_win_the_game("win_the_game", &win_the_game);
static IntAdjustable adj_editor_only("editor_only", &editor_only);
static IntAdjustable adj_always_win_the_game("always_win_the_game", &always_win_the_game);

void (*gRestartServer)() = nullptr;
void (*gFrameObserver)(bool frameEnded) = nullptr;

namespace {
constexpr int SYNC_DASHES = 56;
// The deploy draw's trace names this module and a fixed site, whatever line the call stands on.
constexpr int DEPLOY_DRAW_SITE = 114;
// The 16 cells of the square ring two cells out from a base's cell (the 5 x 5 block less its 3 x 3
// middle), in order round it. A deployed robot takes one of them, drawn at random.
constexpr int16_t DEPLOY_RING[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0},  {2, 1},
                                        {2, 2},   {1, 2},   {0, 2},  {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
// Counts the two deploy hints given to the human player; abortGame does not reset it, so each hint
// comes once per process.
int gDeployHintsShown = 0;

void logPass(const char* line) {
  // abortGame sets gLogPostUpdate so its own passes are logged.
  if (gLogPostUpdate) debugLog("%s", line);
}

// Steps 9 to 15 of the frame: post-updates, removals and the last post-update.
void postUpdatePasses() {
  // Robots and free objects are post-updated twice, each in turn, so a flag one kind's pass sets
  // on the other is acted on before anything is deleted. Groups are purged before the robots go,
  // and the last free-object pass comes after all deletions.
  logPass("Post-updating robos\n");
  postUpdateRobots();
  logPass("Post-updating free objects\n");
  postUpdateFreeObjects();
  logPass("Post-updating robos 2\n");
  postUpdateRobots();
  logPass("Post-updating free objects 2\n");
  postUpdateFreeObjects();
  logPass("Post-updating groups\n");
  purgeGroups();
  logPass("Deleting robos\n");
  removeDeadRobots();
  logPass("Deleting free objects\n");
  deleteFreeObjects();
  logPass("Doing very last post-update\n");
  lastPostUpdateFreeObjects();
  logPass("Post update done.\n");
}

void announceDeployed(int p, Robot* r) {
  // Another player's robot is only heard, at that player's main base. The human's robot gets a
  // console line, a sound and, for the first two, a hint each.
  if (p != human_player_nr) {
    playSampleAt(59, 0, gMainBases[p].position, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    return;
  }
  const char* lead = languageText(562);
  const char* headName = languageText(r->head->definition->Desc);
  const char* legsName = languageText(r->legs->definition->Desc);
  // Built whole, however long the names: the console keeps what fits of it.
  std::string line = std::string(lead) + ": " + headName + " + " + legsName;
  // A booster adds its own name, text 732 plus the booster number.
  if (r->booster >= 0) line += std::string(" + ") + languageText(732 + r->booster);
  line += ".";
  gameConsolePrint(line.c_str());
  playSample(59, 0, 0, 0);
  if (gDeployHintsShown == 0) showHint("You can now click on your robo to give it orders.");
  else if (gDeployHintsShown == 1) showHint("By holding down left mouse button you can select a group of robos.");
  if (gDeployHintsShown < 2) ++gDeployHintsShown;
}

void deployFinishedRobot(int p) {
  // The robot is only peeked at: if its drawn cell is off the map or closed to its legs, it stays
  // queued and tries again next frame with a new draw.
  Robot* r = peekFinishedRobot(p);
  if (!r) return;
  // The draw comes before any check, so on every machine alike each frame with a finished robot
  // uses up one number.
  const int k = logicRandFrom("logic", DEPLOY_DRAW_SITE) & 15;
  const int base = deployBaseOfPlayer(p);
  if (base < 0 || base >= MAIN_BASE_COUNT) return;
  const int x = gMainBases[base].cellX + DEPLOY_RING[k][0];
  const int y = gMainBases[base].cellY + DEPLOY_RING[k][1];
  if (x < 0 || x >= map_size_x || y < 0 || y >= map_size_y || !r->legs->CanEnterCell(x, y)) return;
  // The robot taken off the queue must be the one peeked at; anything else ends the game with an
  // error.
  if (dequeueRobot(p) != r) quitOnError("Dequeue assertion failed\n");
  announceDeployed(p, r);
  fixDeployedRobotOwner(r);
  // Cells are 200 units wide and the robot stands at a cell's centre: cell (3, 5) gives (700,
  // 1100).
  r->pos[0] = static_cast<float>(x * 200 + 100);
  r->pos[1] = static_cast<float>(y * 200 + 100);
  r->pos[2] = -5.0f;
  robotIndexMoved(r);
  // prev_pos keeps the constructor's point: the first update sees the robot arrive at its cell, so a
  // trigger there (and the level's trigger hook) hears it come, and water there splashes.
  r->legs->Show();
  if (p == human_player_nr) ++gRobotsProducedHuman;
  else ++gRobotsProducedOther;
  r->Link();
  // The AI data is made before producer is written into it.
  r->CreateAiData();
  r->ai_data->producer = p;
  ++gStatRobotsPlaced[p];
  assignStrategy(r);
}

void markSpotted() {
  // Once set, spotted stays set. The human's robots count as spotted at once. Another robot is
  // spotted when any human robot's squared distance to it is below that human robot's head shoot
  // range value, a check over every pair.
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->spotted) continue;
    if (r->owner == human_player_nr) {
      r->spotted = 1;
      continue;
    }
    for (Robot* l = gRobots; l; l = l->next) {
      if (l->owner != human_player_nr) continue;
      if (l->DistanceSq(r) < l->head->GetShootRange()) {
        r->spotted = 1;
        break;
      }
    }
  }
}

void setResult(int result, int text) {
  gGameResult = result;
  gGameResultText = languageText(text);
  if (gFirstResultHint) {
    gFirstResultHint = false;
    showHint(languageText(606));
  }
}

void singlePlayerOutcome() {
  // Nothing is decided during the credits or after a result.
  if (gCreditsRunning || gGameResult != 0) return;
  // A nonzero win_the_game is taken as it stands; otherwise checkLevelOutcome's answer is kept
  // there. A 1 sets result 2 with text 501 and the next level's title, a 2 sets result 1 with text
  // 500, and both clear win_the_game afterwards.
  if (always_win_the_game) win_the_game = 1;
  int e = win_the_game;
  if (e == 0) {
    e = checkLevelOutcome();
    win_the_game = e;
  }
  if (e == 1) {
    win_the_game = 0;
    setResult(2, 501);
    showLevelTitle(gdata.level + 1);
    return;
  }
  if (e == 2) {
    win_the_game = 0;
    setResult(1, 500);
    return;
  }
  // editor_only stops the asset-based outcome below.
  if (editor_only) return;
  int counts[4];
  countPlayerAssets(counts);
  // The & 3 keeps the index inside the four counts.
  const int local = human_player_nr & 3;
  // A human with no base and no robots gets result 1. On level 15 nothing more is decided; on
  // other levels result 2 comes once every other player has none.
  if (counts[local] == 0) {
    setResult(1, 500);
    return;
  }
  if (gdata.level == 15) return;
  for (int p = 0; p < 4; ++p)
    if (p != local && counts[p] != 0) return;
  setResult(2, 501);
  showLevelTitle(gdata.level + 1);
}

void networkOutcome() {
  if (gGameResult != 0) return;
  int counts[4];
  countPlayerAssets(counts);
  // The session's player count is clamped to 0..4 to fit the count array.
  const int players = gMpPlayerCount < 0 ? 0 : gMpPlayerCount > 4 ? 4 : gMpPlayerCount;
  int standing = 0;
  for (int p = 0; p < players; ++p) {
    if (counts[p] > 0) {
      ++standing;
      continue;
    }
    if (!gOutNoticed[p]) {
      gOutNoticed[p] = true;
      const char* t = languageText(995);
      gameConsoleChat(p, sessionPlayerName(p), t);
    }
  }
  // The game ends when at most one player still stands. Each standing player, if any, gets text
  // 994, and result 3 is set even when nobody is left.
  if (standing > 1) return;
  for (int p = 0; p < players; ++p)
    if (counts[p] > 0) {
      const char* t = languageText(994);
      gameConsoleChat(p, sessionPlayerName(p), t);
    }
  gGameResult = 3;
  gGameResultText = languageText(993);
  // The server's machine opens its lobby again for the next game.
  if (human_player_nr == 0 && gRestartServer) gRestartServer();
}
}  // namespace

void countPlayerAssets(int counts[4]) {
  // A standing base counts 1, and each robot not to be removed counts 1 more for its
  // StatisticsOwner; owners outside 0..3 are dropped. A base and three robots give 4.
  for (int p = 0; p < 4; ++p) counts[p] = gMainBases[p].state != BASE_NONE ? 1 : 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->to_be_removed) continue;
    const int p = r->StatisticsOwner();
    if (p >= 0 && p < 4) ++counts[p];
  }
}

void updateRobots() {
  // Finished robots are deployed even after a result; only the robot updates stop then.
  for (int p = 0; p < 4; ++p)
    if (gMainBases[p].state != BASE_NONE) deployFinishedRobot(p);
  prepareRobotsDraw();
  if (gGameResult != 0) return;
  for (Robot* r = gRobots; r; r = r->next) {
    // disable_computer_player freezes other players' robots only outside network games.
    if (!gNetworkGame && disable_computer_player && r->owner != human_player_nr) continue;
    // A robot walking a segment without a route ends the game after its leg state is logged.
    if (r->legs->cur_route < 0 && r->legs->segment_walking) {
      debugLog("r->legs->cur_route = %d\n", r->legs->cur_route);
      debugLog("r->legs->segment_walking = %d\n", r->legs->segment_walking);
      debugLog("r->legs->shown = %d,%d\n", r->legs->cell.x, r->legs->cell.y);
      quitOnError("BUBUBUBL\n");
      return;
    }
    r->Update();
  }
}

void postUpdateWorld() { postUpdatePasses(); }

int logicFrame() {
  // Group counters are cleared on every call, even one that runs no frame.
  resetGroupCounters();
  if (!gLogicRunning) return 0;
  // While paused, a single-step request lets exactly one frame through and is used up.
  if (gPaused) {
    if (!gSingleStep) return 0;
    gSingleStep = false;
  }
  ++gLogicFrame;
  if (gFrameObserver) gFrameObserver(false);
  if (!gShopActive) updateRain();
  updateSnow();
  // An action pause skips the world updates but still counts the frame, updates the weather and
  // runs the hooks after it.
  if (!gActionPause) {
    // Each step is bracketed by a netLogSeed call with its own site number.
    netLogSeed("logic", 846);
    prepareRobotsDraw();
    netLogSeed("logic", 847);
    updateRobots();
    netLogSeed("logic", 848);
    updateFreeObjects();
    netLogSeed("logic", 849);
    updateMainBases();
    netLogSeed("logic", 850);
    updateObstacles();
    netLogSeed("logic", 851);
    postUpdatePasses();
  }
  frameB12();
  frameA13();
  tickBoosterPickups();
  frameAlien();
  if (gFrameObserver) gFrameObserver(true);
  return 1;
}

void writeSyncLog() {
  // 56 dashes, the newline and the terminator fill the 58 bytes.
  char dashes[SYNC_DASHES + 2];
  for (int i = 0; i < SYNC_DASHES; ++i) dashes[i] = '-';
  dashes[SYNC_DASHES] = '\n';
  dashes[SYNC_DASHES + 1] = 0;
  netLogPrintf("%s", dashes);
  // One line per main base and per robot, then the battlefield checksum's two words, all go to the
  // network log.
  for (int i = 0; i < MAIN_BASE_COUNT; ++i)
    netLogPrintf("main base %d:%d:%d:%d\n", i, gMainBases[i].state, gMainBases[i].energy, gMainBases[i].lives);
  for (const Robot* r = gRobots; r; r = r->next) {
    const char* headName = languageText(r->head->definition->Desc);
    const char* legsName = languageText(r->legs->definition->Desc);
    netLogPrintf("robot %d/%d: %f,%f,%f (%d,%d,%d, %d) (%s/%s) %d, %d, (%d,%d)\n", r->owner, r->number,
                 static_cast<double>(r->pos[0]), static_cast<double>(r->pos[1]), static_cast<double>(r->pos[2]),
                 r->to_be_removed, r->legs->cur_route, r->legs->segment_walking, r->energy, headName,
                 legsName, r->legs->wait_count, r->legs->segments_since_plan, r->legs->cell.x,
                 r->legs->cell.y);
  }
  netLogPrintf("%s", dashes);
  const BattlefieldChecksum c = battlefieldChecksum();
  netLogPrintf("Battlefield checksum: %d %d\n", static_cast<int32_t>(c.xorWord), static_cast<int32_t>(c.sumWord));
}

int logicTurn() {
  ActionView messages[4] = {};
  // Without every player's actions for the turn nothing happens and 0 comes back; the caller tries
  // again later.
  if (!gTransport || !gTransport->Receive(messages)) return 0;
  // The increment comes after the test, so spotting runs on turns 0, 8, 16 and so on.
  if (gSpotTurnCounter++ % 8 == 0) markSpotted();
  findRobotGroups();
  if (!disable_computer_ai)
    for (Player* p : gPlayers)
      if (p) p->Update();
  // AI players update before the received actions run, and robots are renumbered before the
  // outcome checks.
  executeActions(messages);
  numberRobots();
  if (gNetworkGame) networkOutcome();
  else singlePlayerOutcome();
  writeSyncLog();
  return 1;
}

void runLogic() {
  // Network games and always_sleep give up 5 ms per call unless paused.
  if (!gPaused && (gNetworkGame || always_sleep)) platSleep(5);
  // The door steps even while the logic is not running.
  stepDoor();
  if (!gLogicRunning) return;
  const int rounds = logic_speed_booster > 0 ? logic_speed_booster : 1;
  for (int round = 0; round < rounds; ++round) {
    // Input modes 1 and 2 run one frame per round with no clock. The turn comes after every
    // gSyncEvery frames, and the count starts again whether or not the turn ran.
    if (gInputMode == 1 || gInputMode == 2) {
      if (!logicFrame()) return;
      if (++gFramesInTurn == gSyncEvery) {
        gFramesInTurn = 0;
        logicTurn();
      }
      continue;
    }
    // Frames due since the turn began, one per 32 ticks rounded up, so a single tick already makes
    // one due: 70 ticks give (70 + 31) / 32 = 3. The unsigned difference stays right when the tick
    // counter wraps.
    uint32_t due = (platTicks() - gTurnStart + 31u) / 32u;
    if (due == 0) continue;
    // A turn never runs more than gSyncEvery frames: 200 ticks give 7, cut to 5.
    if (due > static_cast<uint32_t>(gSyncEvery)) due = static_cast<uint32_t>(gSyncEvery);
    bool stopped = false;
    while (static_cast<uint32_t>(gFramesInTurn) < due) {
      if (!logicFrame()) {
        stopped = true;
        break;
      }
      ++gFramesInTurn;
    }
    if (stopped) continue;
    // If all the turn's frames are done but no actions have arrived, gFramesInTurn stays at
    // gSyncEvery. Later rounds then run no frames and only retry the turn, which holds this
    // machine in step with the rest.
    if (gFramesInTurn == gSyncEvery) {
      // The time is read before the turn, so the turn's own length counts toward the next turn.
      const uint32_t t = platTicks();
      if (logicTurn()) {
        if (gTurnCounter % 8 == 0) resetGroupCounters();
        ++gTurnCounter;
        gTurnStart = t;
        gFramesInTurn = 0;
      }
    }
  }
}

void InitLogicLoop() {
  // The first turn's frames are measured from here.
  gTurnStart = platTicks();
  gFramesInTurn = 0;
}

void abortGame() {
  resetRobotNumbering();
  gLogPostUpdate = true;
  debugLog("Aborting game...\n");
  gLogicRunning = false;
  win_the_game = 0;
  gGameResult = 0;
  gGameResultText = nullptr;
  debugLog("Hiding all robos...\n");
  // Everything is marked first, and the post-update passes then remove it while the players still
  // exist.
  for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
  debugLog("Hiding all free objects...\n");
  markAllFreeObjectsDeleted();
  debugLog("Post-updating...\n");
  postUpdatePasses();
  debugLog("Deleting all players...\n");
  deleteAllPlayers();
  // What the level's set-up wrote into process-wide adjustables (funds, production times) ends with
  // its game: the next game's players are made from the file's values, and every machine of a network
  // game starts from the same ones whatever it played before.
  restoreLevelAdjustables();
  for (MainBase& b : gMainBases) b.state = BASE_NONE;
  debugLog("Deleting multiplayer engine...\n");
  destroyTransport();
  debugLog("Deleting all obstacles from the battlefield...\n");
  deleteAllObstacles();
  debugLog("Deleting all pending robos...\n");
  clearProductionQueues();
  resetRobotNumbering();
  // The groups keep robot ids, and the next game numbers its robots from 1 again: with the robots gone,
  // the purge empties them, or a stored group would recall whoever carries those ids next.
  purgeGroups();
  debugLog("Game Aborted...\n");
  gLogicFrame = 0;
  // A level starts from the same berserk owner numbers whatever was played before in the process (they
  // are robot state), and never paused: a game left while paused would leave nobody to lift the pause.
  gNextRogueOwner = ROGUE_OWNER_START;
  gActionPause = false;
  gLogPostUpdate = false;
}

void leaveNetworkGame() {
  if (!gNetworkGame) return;
  // isPlayerOut bounds its own table, so the number is taken as it stands.
  const int local = human_player_nr;
  // Up to 60 tries, stopping once the local player is out. Each try sends the player-dead action,
  // runs the logic so a turn can carry the action, and sleeps 20 ms.
  for (int round = 0; round < 60 && !isPlayerOut(local); ++round) {
    uint8_t m[1];
    if (gTransport) gTransport->Send(m, buildSimpleAction(m, ACTION_PLAYER_DEAD));
    runLogic();
    platSleep(20);
  }
  debugLog(isPlayerOut(local) ? "Player dead. OK.\n" : "Player not dead.\n");
  endNetworkSession();
  gNetworkGame = 0;
}

void ShutdownLogic() {}
