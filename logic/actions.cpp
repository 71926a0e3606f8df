// Building, checking and executing the players' action messages.
#include <cstring>

#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "logic/world_hooks.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

// Registered with the shop's adjustables, where adjust.ini lists it.
int32_t log_enqueue = 0;

namespace {
// Writes the low byte first: -2 is stored as 0xFE then 0xFF, and get16 reads it back as -2.
void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xff);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xff);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Sign-extends through int16_t, so the bytes 0xFE 0xFF give -2, not 65534. A negative coordinate
// therefore reaches isCellInMap as negative.
int get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Searches for a zero in at most min(available, limit) bytes. This stays within the bytes that
// arrived and refuses text that fills the field with no terminator.
bool terminatedWithin(const uint8_t* text, int available, int limit) {
  const int n = available < limit ? available : limit;
  return std::memchr(text, 0, static_cast<size_t>(n)) != nullptr;
}
}  // namespace

// A number outside 0..127 is ignored without notice. Robot 10 sets bit 2 of byte 1.
void setMaskBit(uint8_t mask[ACTION_MASK_BYTES], int number) {
  if (number < 0 || number > 127) return;
  mask[number / 8] |= static_cast<uint8_t>(1u << (number % 8));
}

// Layout: byte 0 is the code, byte 1 stays zero from the memset, bytes 2-3 hold x, 4-5 hold y, and
// 6-21 hold the mask. That makes 6 + 16 = 22 bytes.
int buildMoveAction(uint8_t* out, ActionCode code, int x, int y, const uint8_t mask[ACTION_MASK_BYTES]) {
  std::memset(out, 0, ACTION_MOVE_SIZE);
  out[0] = code;
  put16(out + 2, x);
  put16(out + 4, y);
  std::memcpy(out + 6, mask, ACTION_MASK_BYTES);
  return ACTION_MOVE_SIZE;
}

// Reuses the move layout, with the target's owner and number in the x and y slots. executeAttack
// reads them back from the same offsets.
int buildAttackAction(uint8_t* out, int targetOwner, int targetNumber, const uint8_t mask[ACTION_MASK_BYTES]) {
  buildMoveAction(out, ACTION_ATTACK, targetOwner, targetNumber, mask);
  return ACTION_MOVE_SIZE;
}

// Each part is one signed byte, so ACTION_HEAD_CANCEL (100) fits. The buffer is not cleared first;
// all four bytes are written.
int buildEnqueueAction(uint8_t* out, int head, int legs, int booster) {
  out[0] = ACTION_ENQUEUE;
  out[1] = static_cast<uint8_t>(static_cast<int8_t>(head));
  out[2] = static_cast<uint8_t>(static_cast<int8_t>(legs));
  out[3] = static_cast<uint8_t>(static_cast<int8_t>(booster));
  return ACTION_ENQUEUE_SIZE;
}

// Text starts at byte 2, and at most 97 bytes are copied into the zeroed 102-byte buffer. Byte 99
// therefore stays zero, inside the 98 bytes that validateAction searches.
int buildChatAction(uint8_t* out, const char* text) {
  std::memset(out, 0, ACTION_CHAT_SIZE);
  out[0] = ACTION_CHAT;
  const size_t n = std::min<size_t>(std::strlen(text), ACTION_CHAT_TEXT_MAX);
  std::memcpy(out + 2, text, n);
  return ACTION_CHAT_SIZE;
}

// Text starts at byte 1 and is capped at 255 bytes, so byte 256 stays zero. That byte lies within
// the 256 bytes validateAction searches from byte 1.
int buildRemoteCommandAction(uint8_t* out, const char* line) {
  std::memset(out, 0, ACTION_REMOTE_SIZE);
  out[0] = ACTION_REMOTE_COMMAND;
  const size_t n = std::min<size_t>(std::strlen(line), ACTION_REMOTE_SIZE - 2);
  std::memcpy(out + 1, line, n);
  return ACTION_REMOTE_SIZE;
}

// Bytes 1-3 stay zero, 4-7 hold the frame counter, and 8-11 hold the proposed turn length that
// executeActions reads.
int buildNothingAction(uint8_t* out, uint32_t frameCounter, int32_t proposedSyncEvery) {
  std::memset(out, 0, ACTION_NOTHING_SIZE);
  out[0] = ACTION_NOTHING;
  put32(out + 4, frameCounter);
  put32(out + 8, static_cast<uint32_t>(proposedSyncEvery));
  return ACTION_NOTHING_SIZE;
}

// Writes only the code byte; nothing past it is touched.
int buildSimpleAction(uint8_t* out, ActionCode code) {
  out[0] = code;
  return 1;
}

bool isOrderCell(int x, int y) {
  // The route search asserts on a route that starts or ends on the map's outermost rows and columns.
  return x >= 1 && y >= 1 && x <= map_size_x - 2 && y <= map_size_y - 2;
}

// Codes with no case here, including ACTION_PAUSE, ACTION_PLAYER_DEAD and unknown values, pass
// unchecked. The result is true exactly when no reason was set.
bool validateAction(const ActionView& m, const char** reason) {
  *reason = nullptr;
  if (!m.bytes || m.length < 1) {
    *reason = "empty";
    return false;
  }
  const uint8_t* b = m.bytes;
  switch (b[0]) {
    case ACTION_MOVE:
    case ACTION_SHOOT_GROUND:
      if (m.length < ACTION_MOVE_SIZE) *reason = "truncated";
      else if (!isCellInMap(get16(b + 2), get16(b + 4))) *reason = "cell outside the map";
      else if (!isOrderCell(get16(b + 2), get16(b + 4))) *reason = "cell at the map's edge";
      break;
    case ACTION_ATTACK:
      if (m.length < ACTION_MOVE_SIZE) *reason = "truncated";
      break;
    case ACTION_ENQUEUE: {
      if (m.length < ACTION_ENQUEUE_SIZE) {
        *reason = "truncated";
        break;
      }
      const int head = static_cast<int8_t>(b[1]), legs = static_cast<int8_t>(b[2]);
      // A cancel skips the catalogue checks. The booster byte is never checked.
      if (head == ACTION_HEAD_CANCEL) break;
      if (!isValidHeadIndex(head)) *reason = "head not in the catalogue";
      else if (!isValidLegsIndex(legs)) *reason = "legs not in the catalogue";
      break;
    }
    case ACTION_CHAT:
      // A length of at least 3 demands one text byte. The limit of 98 is 97 text bytes plus the
      // terminator.
      if (m.length < 3 || !terminatedWithin(b + 2, m.length - 2, ACTION_CHAT_TEXT_MAX + 1)) *reason = "chat text not terminated";
      break;
    case ACTION_REMOTE_COMMAND:
      if (m.length < 2 || !terminatedWithin(b + 1, m.length - 1, ACTION_REMOTE_SIZE - 1)) *reason = "command not terminated";
      break;
    case ACTION_NOTHING:
      // Only 5 or 10 is accepted; the value is read as signed.
      if (m.length < ACTION_NOTHING_SIZE) *reason = "truncated";
      else if (static_cast<int32_t>(get32(b + 8)) != 5 && static_cast<int32_t>(get32(b + 8)) != 10)
        *reason = "turn length neither 5 nor 10";
      break;
    default:
      break;
  }
  return *reason == nullptr;
}

namespace {
// The range test comes first, so a number outside 0..127 never indexes the 16-byte mask.
bool inMask(const uint8_t* mask, int number) {
  return number >= 0 && number <= 127 && (mask[number / 8] >> (number % 8)) & 1;
}

// next is read before fn runs, so the walk goes on even if fn unlinks r.
template <typename Fn>
void forMaskedRobots(int player, const uint8_t* mask, Fn fn) {
  for (Robot* r = gRobots; r;) {
    Robot* next = r->next;
    if (r->owner == player && inMask(mask, r->number)) fn(r);
    r = next;
  }
}

// A cell within one step, in both x and y, of another player's standing base becomes a ground shot
// at that base's centre cell. For example, (10,11) next to a base at (10,10) gives a shot at
// (10,10). The player's own base is skipped, and each nearby base issues its own order.
void executeMove(int p, const uint8_t* b) {
  const int x = get16(b + 2), y = get16(b + 4);
  netLogPrintf("ACTION_MOVE from player %d (%d,%d)\n", p, x, y);
  bool base = false;
  for (int q = 0; q < MAIN_BASE_COUNT; ++q) {
    const MainBase& mb = gMainBases[q];
    if (q == p || mb.state == BASE_NONE) continue;
    if (std::abs(mb.cellX - x) > 1 || std::abs(mb.cellY - y) > 1) continue;
    base = true;
    const RoutePoint cell{static_cast<int16_t>(mb.cellX), static_cast<int16_t>(mb.cellY), 0};
    forMaskedRobots(p, b + 6, [&](Robot* r) {
      netLogPrintf("Moving robot %d,%d.\n", r->owner, r->number);
      r->OrderShootGround(cell);
    });
  }
  // A plain move is ordered only when no other player's base was near.
  if (base) return;
  const RoutePoint cell{static_cast<int16_t>(x), static_cast<int16_t>(y), 0};
  forMaskedRobots(p, b + 6, [&](Robot* r) {
    netLogPrintf("Moving robot %d,%d.\n", r->owner, r->number);
    r->OrderMove(cell);
  });
}

// The target is found by owner and number. If it is gone, the whole message does nothing.
void executeAttack(int p, const uint8_t* b) {
  const int owner = get16(b + 2), number = get16(b + 4);
  netLogPrintf("ACTION_ATTACK from player %d (%d/%d)\n", p, owner, number);
  Robot* target = nullptr;
  for (Robot* r = gRobots; r && !target; r = r->next)
    if (r->owner == owner && r->number == number) target = r;
  if (!target) {
    debugLog("Target lost during message processing\n");
    return;
  }
  forMaskedRobots(p, b + 6, [&](Robot* r) { r->OrderAttack(target); });
}

// Shop prompts appear only for this machine's player; other players' requests only change
// production.
void executeEnqueue(int p, const uint8_t* b) {
  const int head = static_cast<int8_t>(b[1]), legs = static_cast<int8_t>(b[2]), boost = static_cast<int8_t>(b[3]);
  netLogPrintf("ACTION_ENQUEUE from player %d (%d,%d,%d)\n", p, head, legs, boost);
  if (log_enqueue) debugLog("Requested enqueue (%d,%d,%d) by player (%d)\n", head, legs, boost, p);
  if (head == ACTION_HEAD_CANCEL) {
    debugLog("Canceling production.\n");
    cancelProduction(p);
    debugLog("Production cancelled.\n");
    return;
  }
  const bool queued = enqueueRobot(p, head, legs, boost);
  if (p == human_player_nr) {
    if (queued) shopPromptOrdered();
    else shopPromptRefused();
  }
}
}  // namespace

// One logic random draw is taken every turn, whatever the messages hold.
void executeActions(const ActionView messages[4]) {
  (void)LogicRand();
  // The turn length changes only in a network game from frame 200 on, and only in a turn where
  // every message is either absent or a valid ACTION_NOTHING. The largest proposal wins: 5 and 10
  // with the rest absent gives 10. Any other message, including an invalid ACTION_NOTHING, keeps
  // the current length.
  if (gNetworkGame && gLogicFrame >= 200) {
    bool quiet = true;
    int32_t proposal = 0;
    for (int p = 0; p < 4; ++p) {
      const ActionView& m = messages[p];
      const int code = m.length > 0 ? static_cast<int>(m.bytes[0]) : static_cast<int>(ACTION_NONE);
      const char* reason = nullptr;
      if (code == ACTION_NOTHING && validateAction(m, &reason)) {
        const int32_t v = static_cast<int32_t>(get32(m.bytes + 8));
        if (v > proposal) proposal = v;
      } else if (code != ACTION_NONE) {
        quiet = false;
      }
    }
    if (quiet && proposal != 0) gSyncEvery = proposal;
  }
  for (int p = 0; p < 4; ++p) {
    const ActionView& m = messages[p];
    // A missing or empty message is logged as ACTION_NONE and skipped.
    if (!m.bytes || m.length < 1 || m.bytes[0] == ACTION_NONE) {
      netLogPrintf("ACTION_NONE from player %d\n", p);
      continue;
    }
    const char* reason = nullptr;
    // A refused message is logged and dropped; the other players' messages still run.
    if (!validateAction(m, &reason)) {
      netLogPrintf("Refused action %d from player %d: %s\n", m.bytes[0], p, reason);
      debugLog("Refused action %d from player %d: %s\n", m.bytes[0], p, reason);
      continue;
    }
    const uint8_t* b = m.bytes;
    switch (b[0]) {
      case ACTION_MOVE:
        executeMove(p, b);
        break;
      case ACTION_ATTACK:
        executeAttack(p, b);
        break;
      case ACTION_SHOOT_GROUND: {
        const int x = get16(b + 2), y = get16(b + 4);
        netLogPrintf("ACTION_SHOOT_GROUND from player %d (%d,%d)\n", p, x, y);
        const RoutePoint cell{static_cast<int16_t>(x), static_cast<int16_t>(y), 0};
        forMaskedRobots(p, b + 6, [&](Robot* r) { r->OrderShootGround(cell); });
        break;
      }
      case ACTION_ENQUEUE:
        executeEnqueue(p, b);
        break;
      case ACTION_CHAT: {
        char sender[64];
        // A game without a lobby has no session names: its only sender is this machine's player.
        std::snprintf(sender, sizeof sender, "%s:", gNetworkGame ? sessionPlayerName(p) : localPlayerName());
        gameConsoleChat(p, sender, reinterpret_cast<const char*>(b + 2));
        break;
      }
      case ACTION_PLAYER_DEAD:
        // Only the first notice for a player sets it out and prints; later ones do nothing.
        if (!isPlayerOut(p)) {
          setPlayerOut(p);
          // A player put out for its silence is told apart from one that left.
          const char* t = languageText(m.length >= 2 && b[1] == PLAYER_DEAD_SILENT ? 1124 : 992);
          gameConsoleChat(p, sessionPlayerName(p), t);
        }
        break;
      case ACTION_REMOTE_COMMAND:
        // The flag tells the command runner whether this is a network game.
        executeRemoteCommand(reinterpret_cast<const char*>(b + 1), gNetworkGame != 0);
        break;
      case ACTION_NOTHING:
        netLogPrintf("ACTION_NOTHING from player %d\n", p);
        break;
      case ACTION_PAUSE:
        // Each pause message toggles, so two pauses in the same turn cancel out.
        gActionPause = !gActionPause;
        netLogPrintf("ACTION_PAUSE from player %d\n", p);
        break;
      default:
        break;
    }
  }
}
