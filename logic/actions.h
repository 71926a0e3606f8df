// Player actions: the ActionMessage byte layouts and their execution in the lockstep turn.
#pragma once
#include <cstddef>
#include <cstdint>

enum ActionCode : uint8_t {
  ACTION_NONE = 0,
  ACTION_MOVE = 1,
  ACTION_ATTACK = 2,
  ACTION_SHOOT_GROUND = 4,
  ACTION_ENQUEUE = 5,
  ACTION_CHAT = 7,
  ACTION_PLAYER_DEAD = 9,
  ACTION_REMOTE_COMMAND = 10,
  ACTION_NOTHING = 11,
  ACTION_PAUSE = 12,
};

constexpr int ACTION_MESSAGE_MAX = 10240;
constexpr int ACTION_MASK_BYTES = 16;
constexpr int ACTION_MOVE_SIZE = 22;
constexpr int ACTION_ENQUEUE_SIZE = 4;
constexpr int ACTION_CHAT_SIZE = 102;
constexpr int ACTION_CHAT_TEXT_MAX = 97;
constexpr int ACTION_REMOTE_SIZE = 257;
constexpr int ACTION_NOTHING_SIZE = 12;
constexpr int ACTION_HEAD_CANCEL = 100;
// Byte 1 of a dead notice that the network game made for a player it put out for its silence (the
// player's own notice is the code alone).
constexpr uint8_t PLAYER_DEAD_SILENT = 1;

// One received message: its bytes and how many of them arrived.
struct ActionView {
  const uint8_t* bytes;
  int length;
};

// Builders: each writes the message into out (at least its size) and returns its length.
int buildMoveAction(uint8_t* out, ActionCode code, int x, int y, const uint8_t mask[ACTION_MASK_BYTES]);
int buildAttackAction(uint8_t* out, int targetOwner, int targetNumber, const uint8_t mask[ACTION_MASK_BYTES]);
int buildEnqueueAction(uint8_t* out, int head, int legs, int booster);
int buildChatAction(uint8_t* out, const char* text);
int buildRemoteCommandAction(uint8_t* out, const char* line);
int buildNothingAction(uint8_t* out, uint32_t frameCounter, int32_t proposedSyncEvery);
int buildSimpleAction(uint8_t* out, ActionCode code);
// Sets robot number n's bit (numbers above 127 are left out).
void setMaskBit(uint8_t mask[ACTION_MASK_BYTES], int number);

// Checks a message's fields before anything acts on it; false with a reason when it is refused.
// Whether a move or a shot at the ground may name the cell: never one on the map's outermost rows and
// columns, which the interface does not let a player click either.
bool isOrderCell(int x, int y);
bool validateAction(const ActionView& message, const char** reason);
// Carries out one turn's four messages in player order.
void executeActions(const ActionView messages[4]);
