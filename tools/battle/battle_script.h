// The headless battle runner's script: the level, the number of logic frames and timed orders of up to
// four players, and the runner that plays it through the action transport.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "logic/actions.h"
#include "ui/view.h"

namespace kv_battle {

// One order: sent by the player in the first turn that ends at or after the frame.
struct TimedOrder {
  uint32_t frame = 0;
  int player = 0;
  std::vector<uint8_t> message;
  // A behaviour order (stop, idle, defend, escape, boost) has no action message: the runner applies it to the
  // player's masked robots when its turn is reached, the same in every run.
  std::string behaviour;
  uint8_t mask[ACTION_MASK_BYTES] = {};
  int line = 0;
  // A taran order ("taran" as its behaviour): the cell it is created by and its speed.
  int x = 0, y = 0;
  float speed = 0.0f;
  // A place order ("place" as its behaviour): the robot's parts, put on cell (x, y) at once.
  int head = 0, legs = 0, booster = -1;
};

struct BattleScript {
  std::string level;
  uint32_t frames = 0;
  std::vector<TimedOrder> orders;  // in frame order, file order within a frame
  std::vector<uint32_t> reports;   // frames after which every robot's cell and route state is logged
  int boosters = 0;                // the booster setting the level is loaded with (0..3)
};

// Reads the script text. Lines:
//   level NAME                       a campaign level of maps\levels.txt
//   frames N                         logic frames to run
//   at FRAME PLAYER produce HEAD LEGS [BOOSTER]
//   at FRAME PLAYER cancel
//   at FRAME PLAYER move X Y ROBOTS         ROBOTS: "all" or numbers joined by commas (0..127)
//   at FRAME PLAYER shoot X Y ROBOTS
//   at FRAME PLAYER attack OWNER NUMBER ROBOTS
//   at FRAME PLAYER stop|idle|defend|escape ROBOTS
//   at FRAME PLAYER boost ROBOTS     the robots' weapons fire their boostered shots from then on
//   at FRAME PLAYER shop             the player leaves the shop screen
//   at FRAME PLAYER pause
//   at FRAME PLAYER chat TEXT...
//   at FRAME report                  after that frame, each robot's cell and route state to the log,
//                                    then the booster pick-ups, the tarans and the players' funds
//   at FRAME taran X Y SPEED         a taran on the rails by cell (X, Y), as a level script makes one
//   at FRAME PLAYER place HEAD LEGS X Y [BOOSTER]
//                                    a robot of the player put on cell (X, Y) (or the nearest free one), as
//                                    a level script places one: an arena sets up its case without a walk
//   boosters N                       booster setting 0..3 (0: none; 1 never, 2 after 900 frames, 3 at once back)
// '#' starts a comment. False with "line N: reason" on the first bad line.
// Applies a behaviour order to the player's robots whose numbers are in the mask; logs each one.
void applyBehaviourOrder(const TimedOrder& order);
bool parseBattleScript(const std::string& text, BattleScript* out, std::string* error);
// The campaign form of a script: no level or frame count of its own (both come from the run).
bool parseCampaignScript(const std::string& text, const std::string& level, uint32_t frames, BattleScript* out,
                         std::string* error);

enum class DrawMode { Off, On, Repeat };

struct BattleOptions {
  DrawMode draw = DrawMode::Off;
  int repeat = 3;        // draws per turn with DrawMode::Repeat
  bool loadModels = false;
  // Logic frames after which the frame is drawn into pngDir/frame-NNNNN.png, from the camera (the
  // level's view over its centre unless one is given).
  std::vector<uint32_t> pngFrames;
  std::string pngDir;
  bool hasCamera = false;
  ViewParams camera{};
  // A campaign run: the level of that side (0 A, 1 B) and index as the game loads it, with the level
  // scripts and computer players at work, their orders and phase changes in the log and the outcome
  // ("outcome: win|loss|none") as its last line. The run ends at the outcome or after script.frames.
  int campaignSide = -1, campaignLevel = -1;
  // A network game: the players' addresses (host order, player i at i) and the local player, whose
  // orders of the script it sends; the others' orders come from their own processes.
  std::vector<uint32_t> netAddresses;
  int netPlayer = -1;
  std::string recordPath;  // -w: every turn into a traffic file until the script's last frame
  std::string replayPath;  // -r: the turns from a traffic file, no network
  uint32_t vanishAt = 0;   // the process kills itself (SIGKILL) at this logic frame: a vanished player
};

// Loads the level from the mounted packs (the caller has started the platform, the packs and the
// adjustables), plays the script and appends the network debug log to log. False with a reason.
bool runBattle(const BattleScript& script, const BattleOptions& options, std::string* log, std::string* error);

}  // namespace kv_battle
