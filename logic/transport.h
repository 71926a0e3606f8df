// The action transport between the players' input and the lockstep turn; the single-player form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logic/actions.h"

class Transport {
 public:
  Transport() = default;
  virtual ~Transport() = default;
  // Hands over the local player's message for the coming turn; false when it was refused.
  virtual bool Send(const uint8_t* bytes, int length) = 0;
  // Fills the four players' messages of the turn; false while they are not all there.
  virtual bool Receive(ActionView messages[4]) = 0;
  int32_t field = 0;
};

// The robots an order names, kept by id while it waits: robot numbers change from turn to turn (a robot
// that joins the list's head shifts the numbers of the robots after it).
struct OrderRobots {
  uint32_t ids[128] = {};  // the id of the robot of each mask bit (0: none)
  uint32_t target = 0;     // an attack's target
};
// One numbering of the robot list: every linked robot's owner, number and id, and how many robots had
// been linked by then (ids are given in linking order, so a robot with a larger id is newer).
struct NumberedRobot {
  int32_t owner, number;
  uint32_t id;
};
struct RobotNumbering {
  std::vector<NumberedRobot> robots;
  uint32_t linked = 0;
};

// Whether the message is an order that names robots (a move, an attack or a shot at the ground).
bool orderNamesRobots(const uint8_t* bytes, int length);
// The ids of the robots the order of `player` names by the robot list's numbers now.
void rememberOrderRobots(const uint8_t* bytes, int length, int player, OrderRobots* out);
// Renumbers the order of `player` for the robot list now: robots gone meanwhile (or no longer the
// player's) drop out of its mask; a target gone (or under another owner) is named by no number (-1).
void renumberOrderNow(uint8_t* bytes, int length, int player, const OrderRobots& robots);
// The numbering of the robot list now.
void takeRobotNumbering(RobotNumbering* out);
// Renumbers the order by a numbering, as renumberOrderNow does by the list now (any thread: it reads the
// numbering alone). False, the order untouched, when a robot it names is newer than the numbering.
bool renumberOrderBy(uint8_t* bytes, int length, int player, const OrderRobots& robots, const RobotNumbering& by);
// An order of `player` numbered by an earlier numbering, renumbered for the robot list now.
void translateOrder(uint8_t* bytes, int length, int player, const RobotNumbering& from);

// Delivers the local player's orders at once; the other three slots hold ACTION_NONE. Orders given
// faster than one per turn wait in a queue and go out one per turn, in order. Robot numbers change from
// turn to turn, so a waiting order keeps the robots it names by id and is renumbered as it goes out.
class LocalTransport : public Transport {
 public:
  static constexpr int PENDING_MAX = 64;
  // From the game's allocator, as every game record: the exit's memory line counts it, and a heap that
  // cannot give it ends the program with "Out of memory".
  static void* operator new(size_t size);
  static void operator delete(void* block);
  LocalTransport();
  bool Send(const uint8_t* bytes, int length) override;
  bool Receive(ActionView messages[4]) override;
  int PendingCount() const { return pendingCount; }

  uint8_t messages[4][ACTION_MESSAGE_MAX];
  int32_t lengths[4] = {};
  uint8_t pending[PENDING_MAX][ACTION_MESSAGE_MAX];
  int32_t pendingLength[PENDING_MAX] = {};
  int pendingFirst = 0;
  int pendingCount = 0;
  OrderRobots pendingRobots[PENDING_MAX];
};

extern Transport* gTransport;
// Replaces gTransport with a new LocalTransport.
void createLocalTransport();
void destroyTransport();
