// The local transport.
#include <cstring>

#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "battlefield/level_data.h"
#include "core/log.h"
#include "robots/player.h"
#include "robots/robot.h"

Transport* gTransport = nullptr;

LocalTransport::LocalTransport() { gSyncEvery = 5; }

bool LocalTransport::Send(const uint8_t* bytes, int length) {
  if (length <= 0 || length > ACTION_MESSAGE_MAX) {
    debugLog("Local transport: refused a message of %d bytes\n", length);
    return false;
  }
  if (pendingCount == PENDING_MAX) {
    debugLog("Local transport: %d orders already wait; refused\n", PENDING_MAX);
    return false;
  }
  const int at = (pendingFirst + pendingCount) % PENDING_MAX;
  std::memcpy(pending[at], bytes, static_cast<size_t>(length));
  pendingLength[at] = length;
  ++pendingCount;
  RememberRobots(at);
  return true;
}

namespace {
constexpr int MASK_OFFSET = 6;

bool namesRobots(const uint8_t* b, int length) {
  return length >= ACTION_MOVE_SIZE && (b[0] == ACTION_MOVE || b[0] == ACTION_ATTACK || b[0] == ACTION_SHOOT_GROUND);
}

int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

Robot* robotNumbered(int owner, int number) {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == owner && r->number == number && !r->to_be_removed) return r;
  return nullptr;
}

// The robot of an id while it is still on the map and still the owner's.
Robot* robotStill(uint32_t id, int owner) {
  Robot* r = findRobotById(id);
  return r && !r->deleted && !r->to_be_removed && r->owner == owner ? r : nullptr;
}
}  // namespace

void LocalTransport::RememberRobots(int at) {
  std::memset(pendingRobotIds[at], 0, sizeof pendingRobotIds[at]);
  pendingTargetId[at] = 0;
  const uint8_t* b = pending[at];
  if (!namesRobots(b, pendingLength[at])) return;
  for (int n = 0; n < 128; ++n)
    if ((b[MASK_OFFSET + n / 8] >> (n % 8)) & 1)
      if (Robot* r = robotNumbered(human_player_nr, n)) pendingRobotIds[at][n] = r->id;
  if (b[0] == ACTION_ATTACK)
    if (Robot* t = robotNumbered(get16(b + 2), get16(b + 4))) pendingTargetId[at] = t->id;
}

void LocalTransport::RenumberRobots(int at) {
  uint8_t* b = pending[at];
  if (!namesRobots(b, pendingLength[at])) return;
  uint8_t mask[ACTION_MASK_BYTES] = {};
  for (int n = 0; n < 128; ++n)
    if (const Robot* r = pendingRobotIds[at][n] ? robotStill(pendingRobotIds[at][n], human_player_nr) : nullptr)
      setMaskBit(mask, r->number);
  std::memcpy(b + MASK_OFFSET, mask, ACTION_MASK_BYTES);
  if (b[0] == ACTION_ATTACK) {
    // A target gone meanwhile is named by no number, so the order finds no target.
    const Robot* t = pendingTargetId[at] ? robotStill(pendingTargetId[at], get16(b + 2)) : nullptr;
    put16(b + 4, t ? t->number : -1);
  }
}

bool LocalTransport::Receive(ActionView out[4]) {
  for (int i = 0; i < 4; ++i) {
    messages[i][0] = 0;
    lengths[i] = 1;
  }
  if (pendingCount > 0 && human_player_nr >= 0 && human_player_nr < 4) {
    const int n = pendingLength[pendingFirst];
    RenumberRobots(pendingFirst);
    std::memcpy(messages[human_player_nr], pending[pendingFirst], static_cast<size_t>(n));
    lengths[human_player_nr] = n;
    pendingFirst = (pendingFirst + 1) % PENDING_MAX;
    --pendingCount;
  }
  for (int i = 0; i < 4; ++i) out[i] = ActionView{messages[i], lengths[i]};
  return true;
}

void destroyTransport() {
  delete gTransport;
  gTransport = nullptr;
}

void createLocalTransport() {
  destroyTransport();
  gTransport = new LocalTransport();
  gNetworkGame = 0;
  // Pick-ups belong to network games: every single-player start (a campaign level, a restart, the
  // credits scene, the console's tests) begins without the setting the last network game left.
  gMpBoosters = 0;
}
