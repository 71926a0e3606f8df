// The four player slots: side, funds and robot counts; which slot this machine's user controls.
#pragma once
#include <cstdint>

#include "robots/archive.h"

// Kinds and class names come from the class registry (Player 2; HumanPlayer 3 and ComputerPlayer 4 derive
// from it).
class Player : public Serializable {
 public:
  explicit Player(int id);
  // id, side, funds, robotsAlive, robotsLost (the stream order, not the member order).
  void Serialize(Archive& archive) override;
  int GetClassId() const override { return 2; }
  // Once per lockstep turn; computer players act here.
  virtual void Update() {}

  int32_t id;
  int32_t side = 0;
  int32_t funds;
  int32_t robotsLost = 0;
  int32_t robotsAlive = 0;
  uint8_t isComputer = 0;
};

class HumanPlayer : public Player {
 public:
  explicit HumanPlayer(int id) : Player(id) {}
  int GetClassId() const override { return 3; }
};

// A computer player: places the level script's pending robot orders and runs its think hook.
class ComputerPlayer : public Player {
 public:
  explicit ComputerPlayer(int id);
  // The class factory's object: only the class identity, nothing told to the computer players' state
  // (the saved record read into it says the rest).
  struct ForArchive {};
  explicit ComputerPlayer(ForArchive) : Player(0) { isComputer = 1; }
  int GetClassId() const override { return 4; }
  void Update() override;
  // Turns since the player last acted (not saved).
  int32_t turnCounter = 0;
};

constexpr int PLAYER_COUNT = 4;
extern Player* gPlayers[PLAYER_COUNT];
extern int32_t initial_funds;
extern int32_t human_player_nr;

// Campaign slots from gdata.side: side A one human in slot 0, side B one human in slot 1.
void InitPlayers();
// Four human players; every base active; the local slot is ourPlayer.
void InitNetworkPlayers(int ourPlayer);
// Frees the four players and empties the slots.
void deleteAllPlayers();
// The player in the slot, or null for an empty slot or a number outside 0..3.
Player* playerAt(int index);
// The computer player's turn (the computer-player code supplies it).
void computerPlayerTurn(ComputerPlayer* player);
// A computer player was made for the slot: its pending robot order is forgotten.
void computerPlayerCreated(int id);
