// Parsing and playing a battle script.
#include "tools/battle/battle_script.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "ai/ai.h"
#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "battlefield/level_data.h"
#include "battlefield/soul_dust.h"
#include "battlefield/taran.h"
#include "logic/effect_models.h"
#include "logic/booster.h"
#include "core/startup.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "logic/disturber.h"
#include "logic/flying_mine.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "net/lockstep.h"
#include "net/net.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/legs.h"
#include "robots/robot.h"
#include "robots/robot_index.h"
#include "tools/battle/battle_frames.h"
#include "tools/levelview/levelview.h"
#include "ui/logicgfx.h"

namespace kv_battle {
namespace {
bool parseInt(const std::string& s, long lo, long hi, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (*end || n < lo || n > hi) return false;
  *v = n;
  return true;
}

bool parseMask(const std::string& s, uint8_t mask[ACTION_MASK_BYTES]) {
  std::memset(mask, 0, ACTION_MASK_BYTES);
  if (s == "all") {
    std::memset(mask, 0xff, ACTION_MASK_BYTES);
    return true;
  }
  std::stringstream in(s);
  std::string part;
  bool any = false;
  while (std::getline(in, part, ',')) {
    long n = 0;
    if (!parseInt(part, 0, 127, &n)) return false;
    setMaskBit(mask, static_cast<int>(n));
    any = true;
  }
  return any;
}

bool parseOrder(const std::vector<std::string>& w, const std::string& rest, TimedOrder* o, std::string* why) {
  long frame = 0, player = 0;
  if (w.size() < 4 || !parseInt(w[1], 0, 10000000, &frame) || !parseInt(w[2], 0, 3, &player)) {
    *why = "expected: at FRAME PLAYER ORDER ...";
    return false;
  }
  o->frame = static_cast<uint32_t>(frame);
  o->player = static_cast<int>(player);
  uint8_t b[ACTION_REMOTE_SIZE];
  uint8_t mask[ACTION_MASK_BYTES];
  long a = 0, c = 0, d = -1, x = 0, y = 0;
  const std::string& kind = w[3];
  int n = 0;
  if (kind == "produce" && (w.size() == 6 || w.size() == 7) && parseInt(w[4], -128, 127, &a) &&
      parseInt(w[5], -128, 127, &c) && (w.size() == 6 || parseInt(w[6], -128, 127, &d))) {
    n = buildEnqueueAction(b, static_cast<int>(a), static_cast<int>(c), static_cast<int>(d));
  } else if (kind == "cancel" && w.size() == 4) {
    n = buildEnqueueAction(b, ACTION_HEAD_CANCEL, 0, 0);
  } else if ((kind == "move" || kind == "shoot") && w.size() == 7 && parseInt(w[4], -32768, 32767, &a) &&
             parseInt(w[5], -32768, 32767, &c) && parseMask(w[6], mask)) {
    n = buildMoveAction(b, kind == "move" ? ACTION_MOVE : ACTION_SHOOT_GROUND, static_cast<int>(a), static_cast<int>(c), mask);
  } else if (kind == "attack" && w.size() == 7 && parseInt(w[4], -1, 3, &a) && parseInt(w[5], 0, 32767, &c) &&
             parseMask(w[6], mask)) {
    n = buildAttackAction(b, static_cast<int>(a), static_cast<int>(c), mask);
  } else if ((kind == "stop" || kind == "idle" || kind == "defend" || kind == "escape" || kind == "boost") &&
             w.size() == 5 &&
             parseMask(w[4], o->mask)) {
    o->behaviour = kind;
    return true;
  } else if (kind == "place" && (w.size() == 8 || w.size() == 9) && parseInt(w[4], 0, 127, &a) &&
             parseInt(w[5], 0, 127, &c) && parseInt(w[6], 0, 127, &x) && parseInt(w[7], 0, 127, &y) &&
             (w.size() == 8 || parseInt(w[8], -1, 127, &d))) {
    o->behaviour = kind;
    o->head = static_cast<int>(a);
    o->legs = static_cast<int>(c);
    o->x = static_cast<int>(x);
    o->y = static_cast<int>(y);
    o->booster = static_cast<int>(d);
    return true;
  } else if (kind == "shop" && w.size() == 4) {
    o->behaviour = kind;
    return true;
  } else if (kind == "pause" && w.size() == 4) {
    n = buildSimpleAction(b, ACTION_PAUSE);
  } else if (kind == "chat" && !rest.empty()) {
    n = buildChatAction(b, rest.c_str());
  } else {
    *why = "bad order '" + kind + "' or its arguments";
    return false;
  }
  o->message.assign(b, b + n);
  return true;
}

// Delivers each player's scripted orders, one per player and turn, in the order given.
class ScriptTransport : public Transport {
 public:
  bool Send(const uint8_t* bytes, int length) override { return SendAs(human_player_nr, bytes, length); }
  bool SendAs(int player, const uint8_t* bytes, int length) {
    if (player < 0 || player > 3 || length <= 0 || length > ACTION_MESSAGE_MAX) return false;
    queues_[player].emplace_back(bytes, bytes + length);
    return true;
  }
  bool Receive(ActionView out[4]) override {
    for (int p = 0; p < 4; ++p) {
      if (queues_[p].empty()) {
        current_[p].assign(1, ACTION_NONE);
      } else {
        current_[p] = std::move(queues_[p].front());
        queues_[p].pop_front();
      }
      out[p] = ActionView{current_[p].data(), static_cast<int>(current_[p].size())};
    }
    return true;
  }

 private:
  std::deque<std::vector<uint8_t>> queues_[4];
  std::vector<uint8_t> current_[4];
};

// One line per robot in list order: where its legs stand and what route they follow.
void reportLegs() {
  netLogPrintf("legs report at frame %u\n", gLogicFrame);
  for (const Robot* r = gRobots; r; r = r->next) {
    const RobotLegs* l = r->legs;
    netLogPrintf("legs %d/%d: cell (%d,%d) goal (%d,%d) cur_route %d route_length %d segment %d wait %d since_plan %d\n",
                 r->owner, r->number, l->cell.x, l->cell.y, l->goal.x, l->goal.y, l->cur_route, l->route_length,
                 l->segment_walking, l->wait_count, l->segments_since_plan);
  }
  for (const Robot* r = gRobots; r; r = r->next)
    netLogPrintf("robot %d/%d walks on %s at z %.1f\n", r->owner, r->number, r->legs->className,
                 static_cast<double>(r->pos[2]));
  for (int i = 0; i < gBoosterPickupCount; ++i)
    netLogPrintf("booster %d at %d,%d kind %d timer %d\n", i, gBoosterPickups[i].x, gBoosterPickups[i].y,
                 boosterKindAt(gBoosterPickups[i].x, gBoosterPickups[i].y), gBoosterPickups[i].respawnTimer);
  for (FreeObject* f = gFreeObjects; f; f = f->next)
    if (const Taran* t = dynamic_cast<const Taran*>(f))
      netLogPrintf("taran on segment %d t %.4f at %.1f,%.1f\n", t->segment, static_cast<double>(t->t),
                   static_cast<double>(t->x), static_cast<double>(t->y));
  for (int p = 0; p < PLAYER_COUNT; ++p)
    if (gPlayers[p]) netLogPrintf("player %d funds %d\n", p, gPlayers[p]->funds);
}

// The area weapons' objects (nuke rings and bombs, oil slicks, disturber rings) and flying mines, each
// once, when it first stands in the active list: the game writes no line of its own for them, and the
// scripts' expected texts look for these.
void reportAreaEffects(std::set<uint32_t>* seen) {
  for (const FreeObject* f = gFreeObjects; f; f = f->next) {
    if (seen->count(f->id)) continue;
    if (const NukeBlast* n = dynamic_cast<const NukeBlast*>(f)) {
      netLogPrintf("nuke ring of player %d at %.1f,%.1f\n", n->owner, static_cast<double>(n->centre[0]),
                   static_cast<double>(n->centre[1]));
    } else if (const NukeBomb* b = dynamic_cast<const NukeBomb*>(f)) {
      netLogPrintf("nuke bomb of player %d\n", b->owner);
    } else if (const OilSplash* o = dynamic_cast<const OilSplash*>(f)) {
      netLogPrintf("oil slick of player %d at %.1f,%.1f\n", o->owner, static_cast<double>(o->pos[0]),
                   static_cast<double>(o->pos[1]));
    } else if (const Disturber* d = dynamic_cast<const Disturber*>(f)) {
      netLogPrintf("disturber ring of player %d at %.1f,%.1f (boostered %d)\n", d->shooterOwner,
                   static_cast<double>(d->centre[0]), static_cast<double>(d->centre[1]), d->boostered);
    } else if (const FlyingMine* m = dynamic_cast<const FlyingMine*>(f)) {
      const Robot* thrower = m->Owner();
      netLogPrintf("flying mine of robot %d/%d at %.1f,%.1f,%.1f\n", m->player, thrower ? thrower->number : -1,
                   static_cast<double>(m->pos[0]), static_cast<double>(m->pos[1]),
                   static_cast<double>(-m->pos[2]));
    } else {
      continue;
    }
    seen->insert(f->id);
  }
}

// What a logic frame does that the game writes no line of its own for: the area weapons' objects and
// flying mines entering the world, souls paying their robots' price home, pick-ups taken from the map.
// The runner compares the world at the start and the end of each frame and notes what it sees, inside
// the frame so that every machine of a network game writes the lines at the same place of its log; the
// scripts' expected texts look for these.
class FrameWatch {
 public:
  void Observe(bool frameEnded) {
    if (!frameEnded) {
      Before();
      return;
    }
    reportAreaEffects(&effectsSeen_);
    After();
  }

 private:
  void Before() {
    robots_.clear();
    for (const Robot* r = gRobots; r; r = r->next)
      robots_[r->id] = Boosts{r->speed_boosted, r->boostered, r->shield, r->legs->cell.x, r->legs->cell.y};
    lying_.clear();
    for (int i = 0; i < gBoosterPickupCount; ++i) {
      const BoosterPickup& p = gBoosterPickups[i];
      const int kind = boosterKindAt(p.x, p.y);
      if (kind != BOOSTER_NONE) lying_.push_back(Lying{p.x, p.y, kind});
    }
  }

  void After() {
    reportSouls();
    for (const Lying& l : lying_)
      if (const Robot* r = taker(l))
        netLogPrintf("robot %d/%d takes booster %d at %d,%d\n", r->owner, r->number, l.kind, l.x, l.y);
  }

  struct Boosts {
    int speed, weapon, shield, x, y;
  };
  struct Lying {
    int x, y, kind;
  };
  struct SoulSeen {
    int owner, price;
    bool homeward;
  };

  // A soul pays when it reaches home and leaves the world in that same frame: a soul that was flying
  // home and has gone since the last frame has paid, if its home player is still in the game.
  void reportSouls() {
    std::set<uint32_t> present;
    for (const FreeObject* f = gFreeObjects; f; f = f->next)
      if (const Soul* s = dynamic_cast<const Soul*>(f)) {
        present.insert(f->id);
        souls_[f->id] = SoulSeen{s->owner, s->price, s->returning != 0};
      }
    for (auto it = souls_.begin(); it != souls_.end();) {
      if (present.count(it->first)) {
        ++it;
        continue;
      }
      const SoulSeen& s = it->second;
      const int to = baseOfPlayer(s.owner);
      if (s.homeward && to >= 0 && to < PLAYER_COUNT && gPlayers[to])
        netLogPrintf("soul of player %d pays %d back to player %d\n", s.owner, s.price, to);
      it = souls_.erase(it);
    }
  }

  // The robot that got the pick-up's boost this frame while standing on its cell (before or after its step).
  const Robot* taker(const Lying& l) const {
    for (const Robot* r = gRobots; r; r = r->next) {
      const auto was = robots_.find(r->id);
      if (was == robots_.end()) continue;
      const Boosts& b = was->second;
      const bool onCell = (b.x == l.x && b.y == l.y) || (r->legs->cell.x == l.x && r->legs->cell.y == l.y);
      if (!onCell) continue;
      if ((l.kind == BOOSTER_SPEED && !b.speed && r->speed_boosted) ||
          (l.kind == BOOSTER_SHIELD && b.shield == 0 && r->shield != 0) ||
          (l.kind == BOOSTER_WEAPON && !b.weapon && r->boostered))
        return r;
    }
    return nullptr;
  }

  std::map<uint32_t, Boosts> robots_;
  std::vector<Lying> lying_;
  std::map<uint32_t, SoulSeen> souls_;
  std::set<uint32_t> effectsSeen_;
};

FrameWatch* gWatch = nullptr;
void observeFrame(bool frameEnded) { gWatch->Observe(frameEnded); }

// Watches the frames of one scripted battle (none in a campaign run, which writes its scripts' trace).
class FrameWatchScope {
 public:
  explicit FrameWatchScope(bool on) {
    if (!on) return;
    gWatch = &watch_;
    gFrameObserver = observeFrame;
  }
  ~FrameWatchScope() {
    if (gWatch != &watch_) return;
    gFrameObserver = nullptr;
    gWatch = nullptr;
  }
  FrameWatchScope(const FrameWatchScope&) = delete;
  FrameWatchScope& operator=(const FrameWatchScope&) = delete;

 private:
  FrameWatch watch_;
};

void traceToLog(const char* line) { netLogPrintf("%s", line); }

uint32_t gBattleClock = 0;
uint32_t battleClock() { return gBattleClock; }
}  // namespace

void applyBehaviourOrder(const TimedOrder& o) {
  if (o.behaviour == "taran") {
    Taran* t = createTaran(o.x, o.y);
    if (!t) {
      netLogPrintf("No taran for %d,%d: the level has no rails\n", o.x, o.y);
      return;
    }
    t->SetSpeed(o.speed);
    netLogPrintf("Taran created on segment %d at %d,%d\n", t->segment, o.x, o.y);
    return;
  }
  if (o.behaviour == "place") {
    const Robot* r = placeScriptRobot(o.player, o.x, o.y, o.head, o.legs, o.booster);
    if (r)
      netLogPrintf("Robot %d/%d placed: head %d legs %d booster %d at %d,%d\n", r->owner, r->number, o.head, o.legs,
                   o.booster, r->legs->cell.x, r->legs->cell.y);
    else
      netLogPrintf("No robot placed for player %d at %d,%d\n", o.player, o.x, o.y);
    return;
  }
  if (o.behaviour == "shop") {
    // The player has been to the shop screen and left it (what a level may act on).
    netLogPrintf("Shop left by player %d\n", o.player);
    if (o.player == human_player_nr) noteShopLeft();
    return;
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != o.player || r->to_be_removed || r->number < 0 || r->number > 127) continue;
    if (!(o.mask[r->number >> 3] & (1u << (r->number & 7)))) continue;
    netLogPrintf("Behaviour order %s from player %d: robot %d\n", o.behaviour.c_str(), o.player, r->number);
    if (o.behaviour == "stop") {
      r->StopLegs();
      r->behavior = BEH_STOP;
    } else if (o.behaviour == "idle") {
      r->SetIdle();
    } else if (o.behaviour == "defend") {
      r->Defend();
    } else if (o.behaviour == "boost") {
      r->boostered = 1;
    } else {
      r->Escape();
    }
  }
}

bool parseBattleScript(const std::string& text, BattleScript* out, std::string* error) {
  *out = BattleScript{};
  std::stringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::stringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    std::string why;
    long n = 0;
    if (w[0] == "level" && w.size() == 2) {
      out->level = w[1];
    } else if (w[0] == "frames" && w.size() == 2 && parseInt(w[1], 1, 10000000, &n)) {
      out->frames = static_cast<uint32_t>(n);
    } else if (w[0] == "boosters" && w.size() == 2 && parseInt(w[1], 0, 3, &n)) {
      out->boosters = static_cast<int>(n);
    } else if (w[0] == "at" && w.size() >= 3 && w[2] == "taran") {
      TimedOrder o;
      long fr = 0, x = 0, y = 0;
      char* end = nullptr;
      const float speed = w.size() == 6 ? std::strtof(w[5].c_str(), &end) : 0.0f;
      if (w.size() != 6 || !parseInt(w[1], 0, 10000000, &fr) || !parseInt(w[3], 0, 127, &x) ||
          !parseInt(w[4], 0, 127, &y) || !end || *end != 0 || !(speed >= 0.0f && speed <= 1.0f)) {
        *error = "line " + std::to_string(number) + ": expected: at FRAME taran X Y SPEED (0..1)";
        return false;
      }
      o.frame = static_cast<uint32_t>(fr);
      o.behaviour = "taran";
      o.x = static_cast<int>(x);
      o.y = static_cast<int>(y);
      o.speed = speed;
      o.line = number;
      out->orders.push_back(std::move(o));
    } else if (w[0] == "at") {
      if (w.size() == 3 && w[2] == "report") {
        if (!parseInt(w[1], 0, 10000000, &n)) {
          *error = "line " + std::to_string(number) + ": expected: at FRAME report";
          return false;
        }
        out->reports.push_back(static_cast<uint32_t>(n));
        continue;
      }
      TimedOrder o;
      std::string rest;
      if (w.size() >= 4 && w[3] == "chat") {
        const size_t at = line.find("chat");
        rest = line.substr(at + 4);
        rest.erase(0, rest.find_first_not_of(" \t"));
        rest.erase(rest.find_last_not_of(" \t\r") + 1);
      }
      if (!parseOrder(w, rest, &o, &why)) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
      }
      o.line = number;
      out->orders.push_back(std::move(o));
    } else {
      *error = "line " + std::to_string(number) + ": unknown line '" + w[0] + "'";
      return false;
    }
  }
  if (out->level.empty() || out->frames == 0) {
    *error = "the script needs a level and a frame count";
    return false;
  }
  std::sort(out->reports.begin(), out->reports.end());
  std::stable_sort(out->orders.begin(), out->orders.end(),
                   [](const TimedOrder& a, const TimedOrder& b) { return a.frame < b.frame; });
  return true;
}

bool parseCampaignScript(const std::string& text, const std::string& level, uint32_t frames, BattleScript* out,
                         std::string* error) {
  if (!parseBattleScript(text + "\nlevel " + level + "\nframes " + std::to_string(frames) + "\n", out, error))
    return false;
  if (out->level != level || out->frames != frames) {
    *error = "a campaign script names no level and no frame count: the run gives them";
    return false;
  }
  return true;
}

namespace {
// A network turn that has not come yet: wait for it a little instead of spinning, and give up when the
// game has not moved for two minutes or a replay has reached its end.
bool waitForStalledTurn(uint32_t frameBefore, uint32_t* stalledSince, std::string* error) {
  if (gLogicFrame != frameBefore) {
    *stalledSince = netRealTicks();
    return true;
  }
  if (gFramesInTurn < gSyncEvery) return true;
  if (trafficReplayEnded()) {
    *error = "the traffic file ended at logic frame " + std::to_string(gLogicFrame);
    return false;
  }
  if (!waitForNextTurn(50) && netRealTicks() - *stalledSince > 120000u) {
    *error = "the network game stalled at logic frame " + std::to_string(gLogicFrame);
    return false;
  }
  return true;
}

// The end of the script in a network game: the dead notice goes out and the logic runs until it comes
// back in a turn, then the session ends once the others hold this machine's last packets.
void leaveBattleGame(int player) {
  uint8_t m[1];
  gTransport->Send(m, buildSimpleAction(m, ACTION_PLAYER_DEAD));
  const uint32_t end = netRealTicks() + 60000u;
  while (!isPlayerOut(player) && static_cast<int32_t>(netRealTicks() - end) < 0 && !platSignalReceived()) {
    gBattleClock += 32;
    runLogic();
    if (gFramesInTurn >= gSyncEvery) waitForNextTurn(50);
  }
  leaveNetworkGame();
}
}  // namespace

bool runBattle(const BattleScript& script, const BattleOptions& options, std::string* log, std::string* error) {
  // The level's side decides the players; they exist before the level places its robots.
  LoadLevelInfo();
  int side = 0, index = 0;
  if (!findCampaignLevel(script.level, &side, &index)) {
    *error = "maps\\levels.txt names no campaign level " + script.level;
    return false;
  }
  const bool campaign = options.campaignSide >= 0;
  if (campaign && (side != options.campaignSide || index != options.campaignLevel)) {
    *error = "the campaign list names " + script.level + " at another place too";
    return false;
  }
  // A scripted battle is four scripted players on a level; a campaign run plays the level's own scripts.
  gLevelScriptsOn = campaign;
  gAiTrace = campaign ? traceToLog : nullptr;
  abortGame();
  gLogicRandState = 0;
  gdata.side = side;
  gdata.level = index;
  InitPlayers();
  const bool net = !options.netAddresses.empty();
  const bool replay = !options.replayPath.empty();
  ScriptTransport* transport = nullptr;
  if (net) {
    if (!startNetworkSession(options.netAddresses.data(), static_cast<int>(options.netAddresses.size()),
                             options.netPlayer)) {
      *error = "the network game did not start (see DEBUG.LOG)";
      endNetworkSession();
      return false;
    }
    // The tool's sessions start without the lobby's ping measurement: the fast turn length it would
    // propose.
    gSyncProposal = 5;
    createNetLogic();
  } else if (replay) {
    gOurPlayer = options.netPlayer < 0 ? 0 : options.netPlayer;
    if (!openTrafficFile(1, options.replayPath)) {
      *error = "cannot read the traffic file " + options.replayPath;
      return false;
    }
    createNetLogic();
    gNetworkGame = 1;
  } else {
    transport = new ScriptTransport();
    gTransport = transport;
    gNetworkGame = 0;
  }
  gSyncEvery = 5;
  gLoadPartModels = options.loadModels;
  gMpBoosters = script.boosters;
  InitPartDefinitions();
  LevelView viewer;
  LevelViewSettings settings;
  settings.level = script.level;
  if (!viewer.Load(settings, error)) return false;
  // Drawn robots wear their players' colours, as in the game.
  if (options.loadModels) loadPlayerColours();
  const ViewParams camera = options.hasCamera ? options.camera : viewer.InitialView(1);
  // The effect bitmaps are loaded whatever is drawn: how long an effect lives is in its bitmap.
  InitEffectBitmaps();
  InitEffectTextures();
  loadEffectModels();
  installBattlePasses(viewer);

  // The level load starts a local game; these runs are network games.
  if (net || replay) gNetworkGame = 1;
  if (net) {
    if (!options.recordPath.empty() && !openTrafficFile(2, options.recordPath)) {
      *error = "cannot write the traffic file " + options.recordPath;
      endNetworkSession();
      return false;
    }
    gLogicRunning = true;
    if (!startFrameThread()) {
      *error = "the network game's frame thread could not be created";
      endNetworkSession();
      return false;
    }
  }
  netLogToString(log);
  gBattleClock = 0;
  platSetClock(battleClock);
  InitLogicLoop();
  gTurnCounter = 0;
  gLogicRunning = true;
  size_t next = 0, nextReport = 0;
  const FrameWatchScope watchFrames(!campaign);
  uint32_t stalledSince = netRealTicks();
  LevelViewFrame frame;
  // One runLogic call per 32 ms of the injected clock: one logic frame per call, the turn with every
  // gSyncEvery-th frame, as the live loop runs them.
  while ((gLogicFrame < script.frames || gFramesInTurn >= gSyncEvery) && !(campaign && gGameResult != 0)) {
    // Orders due by the end of the coming turn go into the transport before it is received.
    const uint32_t turnEnd = gLogicFrame - static_cast<uint32_t>(gFramesInTurn) + static_cast<uint32_t>(gSyncEvery);
    while (next < script.orders.size() && script.orders[next].frame <= turnEnd) {
      const TimedOrder& o = script.orders[next++];
      if (!o.behaviour.empty()) {
        applyBehaviourOrder(o);
        continue;
      }
      if (transport) transport->SendAs(o.player, o.message.data(), static_cast<int>(o.message.size()));
      else if (net && o.player == options.netPlayer) gTransport->Send(o.message.data(), static_cast<int>(o.message.size()));
    }
    if (options.vanishAt != 0 && gLogicFrame >= options.vanishAt) std::raise(SIGKILL);
    // SIGTERM or SIGINT ends the run at once: a network game may wait minutes for a peer that is gone.
    if (platSignalReceived()) {
      *error = "stopped by a signal at logic frame " + std::to_string(gLogicFrame);
      if (net) endNetworkSession();
      else if (replay) closeTrafficFile();
      platSetClock(nullptr);
      return false;
    }
    gBattleClock += 32;
    // The display counter of the run follows the logic (a robot's fade-in counts from it).
    gFrameCounter = static_cast<int>(gLogicFrame);
    const uint32_t before = gLogicFrame;
    runLogic();
    // Every write of a robot's position must re-file it in the robot index, or enemy lists miss it.
    if (const Robot* r = robotIndexMisfiled()) {
      *error = "logic frame " + std::to_string(gLogicFrame) + ": robot " + std::to_string(r->owner) + "/" +
               std::to_string(r->number) + " is not filed where it stands in the robot index";
      if (net) endNetworkSession();
      else if (replay) closeTrafficFile();
      platSetClock(nullptr);
      return false;
    }
    if ((net || replay) && !waitForStalledTurn(before, &stalledSince, error)) {
      endNetworkSession();
      return false;
    }
    // A turn that waits for the network is not yet part of the frame: the report comes after it.
    while (nextReport < script.reports.size() && script.reports[nextReport] <= gLogicFrame &&
           gFramesInTurn < gSyncEvery) {
      reportLegs();
      ++nextReport;
    }
    if (gFramesInTurn == 0 && options.draw != DrawMode::Off) {
      const int draws = options.draw == DrawMode::Repeat ? options.repeat : 1;
      for (int i = 0; i < draws; ++i) viewer.Draw(camera, &frame);
    }
    if (std::find(options.pngFrames.begin(), options.pngFrames.end(), gLogicFrame) != options.pngFrames.end()) {
      viewer.Draw(camera, &frame);
      if (!writeFramePng(options.pngDir, gLogicFrame, frame, error)) return false;
    }
  }
  if (campaign) netLogPrintf("outcome: %s\n", gGameResult == 2 ? "win" : gGameResult == 1 ? "loss" : "none");
  netLogDisable();
  gAiTrace = nullptr;
  gLevelScriptsOn = true;
  if (net) {
    closeTrafficFile();
    leaveBattleGame(options.netPlayer);
  }
  platSetClock(nullptr);
  abortGame();
  gMpBoosters = 0;
  freeEffectBitmaps();
  freePartDefinitions();
  // A signal while leaving the network game cut the leave short: the run did not end as a whole.
  if (net && platSignalReceived()) {
    *error = "stopped by a signal while leaving the network game";
    return false;
  }
  return true;
}

}  // namespace kv_battle
