// The action transport between the players' input and the lockstep turn; the single-player form.
#pragma once
#include <cstdint>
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

// Delivers the local player's orders at once; the other three slots hold ACTION_NONE. Orders given
// faster than one per turn wait in a queue and go out one per turn, in order. Robot numbers change from
// turn to turn, so a waiting order keeps the robots it names by id and is renumbered as it goes out.
class LocalTransport : public Transport {
 public:
  static constexpr int PENDING_MAX = 64;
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
  // Per waiting order: the ids of the robots its mask names (0: none) and of an attack's target.
  uint32_t pendingRobotIds[PENDING_MAX][128] = {};
  uint32_t pendingTargetId[PENDING_MAX] = {};

 private:
  void RememberRobots(int at);
  void RenumberRobots(int at);
};

extern Transport* gTransport;
// Replaces gTransport with a new LocalTransport.
void createLocalTransport();
void destroyTransport();
