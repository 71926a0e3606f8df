// Players and their campaign and network set-ups.
#include "robots/player.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"

// Owned here: each slot is deleted and cleared by deleteAllPlayers, and may be null before a
// set-up has run.
Player* gPlayers[PLAYER_COUNT] = {};
int32_t initial_funds = 0;
int32_t human_player_nr = 0;
static IntAdjustable adj_initial_funds("initial_funds", &initial_funds);
static IntAdjustable adj_human_player_nr("human_player_nr", &human_player_nr);

// Funds are copied from the adjustable initial_funds when the player is built, so a later change
// only affects players made afterwards.
Player::Player(int i) : id(i), funds(initial_funds) {}

ComputerPlayer::ComputerPlayer(int i) : Player(i) {
  isComputer = 1;
  computerPlayerCreated(i);
}

// Reading and writing share this one order of five integers, so a field added in one place must be
// added in the same position for both.
void Player::Serialize(Archive& archive) {
  archive.SerializeInt(id);
  archive.SerializeInt(side);
  archive.SerializeInt(funds);
  archive.SerializeInt(robotsAlive);
  archive.SerializeInt(robotsLost);
}

namespace {
// The archive makes players while reading; the stream then fills in their fields.
Serializable* makePlayer(Archive&) { return new Player(0); }
Serializable* makeHumanPlayer(Archive&) { return new HumanPlayer(0); }
Serializable* makeComputerPlayer(Archive&) { return new ComputerPlayer(ComputerPlayer::ForArchive{}); }
// The numbers 2, 3 and 4 are the class ids that the stream records for each player kind; reading
// an archive needs these same ids.
struct PlayerFactories {
  PlayerFactories() {
    setSerializableFactory(2, makePlayer);
    setSerializableFactory(3, makeHumanPlayer);
    setSerializableFactory(4, makeComputerPlayer);
  }
} gPlayerFactories;
}  // namespace
void ComputerPlayer::Update() { computerPlayerTurn(this); }

// An index outside 0..PLAYER_COUNT-1 gives null rather than reading past the table.
Player* playerAt(int index) { return index >= 0 && index < PLAYER_COUNT ? gPlayers[index] : nullptr; }

void deleteAllPlayers() {
  for (Player*& p : gPlayers) {
    delete p;
    p = nullptr;
  }
}

namespace {
// The set-ups write only the low byte of a player's side.
void setSideByte(Player* p, uint8_t side) { p->side = static_cast<int32_t>((static_cast<uint32_t>(p->side) & ~0xFFu) | side); }
}  // namespace

// With gdata.side 1, the human is player 1, alone on side 1 against three computers on side 0.
// Otherwise the human is player 0, keeping its constructed side, and every other player is a
// computer on side 1.
void InitPlayers() {
  deleteAllPlayers();
  const int s = gdata.side;
  if (s == 1) {
    gPlayers[0] = new ComputerPlayer(0);
    gPlayers[1] = new HumanPlayer(1);
    gPlayers[2] = new ComputerPlayer(2);
    gPlayers[3] = new ComputerPlayer(3);
    setSideByte(gPlayers[0], 0);
    setSideByte(gPlayers[1], 1);
    setSideByte(gPlayers[2], 0);
    setSideByte(gPlayers[3], 0);
    human_player_nr = 1;
  } else {
    gPlayers[0] = new HumanPlayer(0);
    for (int i = 1; i < PLAYER_COUNT; ++i) {
      gPlayers[i] = new ComputerPlayer(i);
      setSideByte(gPlayers[i], 1);
    }
    human_player_nr = 0;
  }
}

// Every slot gets a human player: slot 0 is on side 0, the others on side 1, and every main base
// is made active.
void InitNetworkPlayers(int ourPlayer) {
  deleteAllPlayers();
  for (int i = 0; i < PLAYER_COUNT; ++i) {
    gPlayers[i] = new HumanPlayer(i == 0 ? 0 : 1);
    setSideByte(gPlayers[i], i == 0 ? 0 : 1);
    gMainBases[i].state = BASE_ACTIVE;
  }
  human_player_nr = ourPlayer;
}
