// The local transport, and the numbering by which a waiting order keeps the robots it names.
#include <cstring>

#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "battlefield/level_data.h"
#include "core/log.h"
#include "core/memory.h"
#include "robots/player.h"
#include "robots/robot.h"

// Replaced by createLocalTransport and deleted and nulled by destroyTransport.
Transport* gTransport = nullptr;

void* LocalTransport::operator new(size_t size) { return allocMemory(size, "mplayer", __LINE__); }
void LocalTransport::operator delete(void* block) { freeMemory(block); }

LocalTransport::LocalTransport() { gSyncEvery = 5; }

// Appends to a ring of PENDING_MAX slots; with pendingFirst 62 and pendingCount 3 the new order
// lands at (62 + 3) % 64 = 1.
bool LocalTransport::Send(const uint8_t* bytes, int length) {
  // A zero or negative length, or one too long for a slot, is refused before any copy.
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
  // Records the named robots by id under today's numbering; the bytes keep their numbers until
  // Receive renumbers them.
  rememberOrderRobots(pending[at], length, human_player_nr, &pendingRobots[at]);
  return true;
}

namespace {
// In an order that names robots, the robot mask starts at byte 6; for an attack, bytes 2..3 hold
// the target's owner and bytes 4..5 its number.
constexpr int MASK_OFFSET = 6;

// Little-endian and signed: the bytes 0xFF 0xFF read as -1, which is what put16 writes for no
// target.
int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Bit n sits in byte MASK_OFFSET + n / 8 at bit n % 8; n = 9 reads bit 1 of byte 7.
bool maskBit(const uint8_t* b, int n) { return (b[MASK_OFFSET + n / 8] >> (n % 8)) & 1; }

// Linear walk of the robot list; robots marked for removal never match, and no match gives null.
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

const NumberedRobot* numberedById(const RobotNumbering& n, uint32_t id) {
  for (const NumberedRobot& r : n.robots)
    if (r.id == id) return &r;
  return nullptr;
}

// Gives 0, the id meaning none, when the numbering holds no such robot.
uint32_t idNumbered(const RobotNumbering& n, int owner, int number) {
  for (const NumberedRobot& r : n.robots)
    if (r.owner == owner && r.number == number) return r.id;
  return 0;
}
}  // namespace

bool orderNamesRobots(const uint8_t* b, int length) {
  return length >= ACTION_MOVE_SIZE && (b[0] == ACTION_MOVE || b[0] == ACTION_ATTACK || b[0] == ACTION_SHOOT_GROUND);
}

void rememberOrderRobots(const uint8_t* b, int length, int player, OrderRobots* out) {
  *out = OrderRobots{};
  if (!orderNamesRobots(b, length)) return;
  for (int n = 0; n < 128; ++n)
    if (maskBit(b, n))
      if (Robot* r = robotNumbered(player, n)) out->ids[n] = r->id;
  if (b[0] == ACTION_ATTACK)
    if (Robot* t = robotNumbered(get16(b + 2), get16(b + 4))) out->target = t->id;
}

void renumberOrderNow(uint8_t* b, int length, int player, const OrderRobots& robots) {
  if (!orderNamesRobots(b, length)) return;
  uint8_t mask[ACTION_MASK_BYTES] = {};
  // The mask is rebuilt from nothing, so a robot that is gone or has changed owner simply loses
  // its bit.
  for (uint32_t id : robots.ids)
    if (const Robot* r = id ? robotStill(id, player) : nullptr) setMaskBit(mask, r->number);
  std::memcpy(b + MASK_OFFSET, mask, ACTION_MASK_BYTES);
  if (b[0] == ACTION_ATTACK) {
    // A target gone meanwhile is named by no number, so the order finds no target.
    const Robot* t = robots.target ? robotStill(robots.target, get16(b + 2)) : nullptr;
    put16(b + 4, t ? t->number : -1);
  }
}

void takeRobotNumbering(RobotNumbering* out) {
  out->robots.clear();
  for (const Robot* r = gRobots; r; r = r->next)
    if (!r->to_be_removed) out->robots.push_back(NumberedRobot{r->owner, r->number, r->id});
  out->linked = robotsLinkedSoFar();
}

bool renumberOrderBy(uint8_t* b, int length, int player, const OrderRobots& robots, const RobotNumbering& by) {
  if (!orderNamesRobots(b, length)) return true;
  // An id above the count linked at the numbering belongs to a robot it cannot number; id 0 always
  // passes. The check comes before any write, so a refused order is left as it was.
  for (uint32_t id : robots.ids)
    if (id > by.linked) return false;
  if (b[0] == ACTION_ATTACK && robots.target > by.linked) return false;
  uint8_t mask[ACTION_MASK_BYTES] = {};
  for (uint32_t id : robots.ids) {
    const NumberedRobot* r = id ? numberedById(by, id) : nullptr;
    if (r && r->owner == player) setMaskBit(mask, r->number);
  }
  std::memcpy(b + MASK_OFFSET, mask, ACTION_MASK_BYTES);
  if (b[0] == ACTION_ATTACK) {
    const NumberedRobot* t = robots.target ? numberedById(by, robots.target) : nullptr;
    put16(b + 4, t && t->owner == get16(b + 2) ? t->number : -1);
  }
  return true;
}

// A number missing from `from` maps to id 0 and so drops out of the renumbered mask.
void translateOrder(uint8_t* b, int length, int player, const RobotNumbering& from) {
  if (!orderNamesRobots(b, length)) return;
  OrderRobots robots;
  for (int n = 0; n < 128; ++n)
    if (maskBit(b, n)) robots.ids[n] = idNumbered(from, player, n);
  if (b[0] == ACTION_ATTACK) robots.target = idNumbered(from, get16(b + 2), get16(b + 4));
  renumberOrderNow(b, length, player, robots);
}

// Every slot is reset to one zero byte first, so players without an order get an empty action. The
// views point into `messages` and stay valid only until the next call.
bool LocalTransport::Receive(ActionView out[4]) {
  for (int i = 0; i < 4; ++i) {
    messages[i][0] = 0;
    lengths[i] = 1;
  }
  // At most one waiting order goes out per call; with no valid local player slot, the queue keeps
  // waiting.
  if (pendingCount > 0 && human_player_nr >= 0 && human_player_nr < 4) {
    const int n = pendingLength[pendingFirst];
    // The order is renumbered in place, just before delivery, so its numbers match the robot list
    // of this turn.
    renumberOrderNow(pending[pendingFirst], n, human_player_nr, pendingRobots[pendingFirst]);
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
  // Frees any earlier transport before the new one takes its place.
  destroyTransport();
  gTransport = new LocalTransport();
  gNetworkGame = 0;
  // Pick-ups belong to network games: every single-player start (a campaign level, a restart, the
  // credits scene, the console's tests) begins without the setting the last network game left.
  gMpBoosters = 0;
}
