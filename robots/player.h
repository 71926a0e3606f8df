// The four player slots: side, funds and robot counts; which slot this machine's user controls.
#pragma once
#include <cstdint>

class Player {
 public:
  explicit Player(int id);
  virtual ~Player() = default;
  virtual bool IsKindOf(int classId) const { return classId == 2; }
  virtual int GetClassId() const { return 2; }
  virtual const char* GetClassName() const { return "Player"; }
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
  bool IsKindOf(int classId) const override { return classId == 3 || Player::IsKindOf(classId); }
  int GetClassId() const override { return 3; }
  const char* GetClassName() const override { return "HumanPlayer"; }
};

// A computer player: places the level script's pending robot orders and runs its think hook.
class ComputerPlayer : public Player {
 public:
  explicit ComputerPlayer(int id);
  bool IsKindOf(int classId) const override { return classId == 4 || Player::IsKindOf(classId); }
  int GetClassId() const override { return 4; }
  const char* GetClassName() const override { return "ComputerPlayer"; }
  void Update() override;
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
