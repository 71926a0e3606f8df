// NetLogic, the transport of a network game: the local player's orders go out one per turn through the
// frame thread, which leaves each completed turn in one of four frame slots for the logic; -w records
// every turn handed to the logic, -r plays them back from the file.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "net/lockstep.h"
#include "platform/threads.h"
#include "robots/player.h"

// Set by the lobby's ping measurement (and the menu map) before a game's first turn.
int32_t gSyncProposal = 0;
int gTrafficMode = 0;

namespace {
struct FrameSlot {
  int64_t frame = -1;
  uint8_t data[NET_PLAYERS_MAX][FRAME_CELL_SIZE];
  int length[NET_PLAYERS_MAX] = {};
};

std::mutex gOutgoingMutex;
uint8_t gPending[NetLogic::QUEUE_MAX][NET_PENDING_SIZE];
int gPendingLength[NetLogic::QUEUE_MAX];
// The robots each waiting order names, by id: numbers change from turn to turn.
OrderRobots gPendingRobots[NetLogic::QUEUE_MAX];
int gPendingFirst = 0, gPendingCount = 0;
int gLocalPlayer = 0;

// Robot numbers change every turn, and the order this machine sends for turn i is taken while turn i - 2
// or i - 1 is played. So every order goes out numbered by the robot list as turn i - 2 began (the last
// numbering the frame thread is sure to have by then), and every machine renumbers the orders of turn i
// from that numbering to its robot list as it hands the turn out. The numbering of each turn's start,
// the last four turns' kept.
struct TurnNumbering {
  int64_t turn = -1;
  RobotNumbering numbering;
};
std::mutex gNumberingMutex;
TurnNumbering gNumberings[4];
constexpr int64_t ORDER_NUMBERING_LAG = 2;

// The turn's messages as handed to the logic, renumbered (the slots and the traffic file keep the bytes
// as they were sent).
uint8_t gTurnCells[4][FRAME_CELL_SIZE];

std::mutex gSlotMutex;
std::condition_variable gSlotFilled;
FrameSlot gFrameSlots[4];
int64_t gReceiveFrame = 0;

// The semaphore of capacity one that keeps the frame thread at most one turn ahead of the logic.
std::mutex gSemaphoreMutex;
std::condition_variable gSemaphoreCv;
int gSemaphoreCount = 1;

PlatThread gFrameThread;
std::atomic<bool> gStop{false};
std::atomic<bool> gLinger{false};
uint8_t gCycleCounter = 0;

FILE* gTrafficFile = nullptr;
uint8_t gReplayRecord[TRAFFIC_RECORD_SIZE];
bool gReplayEnded = false;

// Takes the semaphore; false when a stop was asked for meanwhile.
bool acquireSemaphore() {
  std::unique_lock<std::mutex> lock(gSemaphoreMutex);
  while (gSemaphoreCount == 0) {
    if (gStop.load() || gLinger.load()) return false;
    gSemaphoreCv.wait_for(lock, std::chrono::milliseconds(100));
  }
  --gSemaphoreCount;
  return true;
}

void releaseSemaphore() {
  {
    std::lock_guard<std::mutex> lock(gSemaphoreMutex);
    if (gSemaphoreCount < 1) ++gSemaphoreCount;
  }
  gSemaphoreCv.notify_one();
}

void stoppableSleep(int ms) {
  for (int t = 0; t < ms && !gStop.load(); t += 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void frameThreadBody() {
  {
    std::lock_guard<std::mutex> lock(gSlotMutex);
    for (FrameSlot& s : gFrameSlots) s.frame = -1;
  }
  {
    std::lock_guard<std::mutex> lock(gSemaphoreMutex);
    gSemaphoreCount = 1;
  }
  // The first exchange waits for the handshake, which shares the socket.
  while (handshakeState() == 1) {
    if (gStop.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int64_t i = 0;
  uint8_t message[NET_PENDING_SIZE];
  uint8_t cell[FRAME_CELL_SIZE];
  while (!gStop.load()) {
    ++gCycleCounter;
    const int n = takeOutgoingMessage(message, i);
    if (!queueOutgoing(message, n)) return;
    const uint32_t start = netRealTicks();
    // A failed exchange is retried for the same turn: filling the missing players in would let this
    // machine go on without messages that the others may have used.
    int r;
    while ((r = syncFrame()) == -1) stoppableSleep(100);
    if (r == -2) return;
    consolePrintf("adding ping value %d\n", static_cast<int>(netRealTicks() - start));
    if (gLinger.load()) {
      // Leaving: the logic takes no more turns; the exchange only answers the others a while longer.
      if (allPlayersOut()) stoppableSleep(20);
      continue;
    }
    if (!acquireSemaphore()) {
      if (gStop.load()) return;
      continue;
    }
    {
      std::unique_lock<std::mutex> lock(gSlotMutex);
      FrameSlot* slot = nullptr;
      for (FrameSlot& s : gFrameSlots)
        if (s.frame == -1 || (s.frame != i - 1 && s.frame != i - 2)) {
          slot = &s;
          break;
        }
      if (!slot) {
        // The exit runs on the main thread, which may be waiting for this lock; and a fatal error that
        // comes back (an exit is already under way) ends the thread.
        lock.unlock();
        quitOnError("Free index not found\n");
        return;
      }
      slot->frame = i;
      ++i;
      for (int p = 0; p < NET_PLAYERS_MAX; ++p) {
        std::memset(cell, 0, sizeof cell);
        slot->length[p] = p < gNetPlayerCount ? takePlayerPacket(p, cell) : 0;
        std::memcpy(slot->data[p], cell, sizeof cell);
      }
    }
    gSlotFilled.notify_all();
  }
}
}  // namespace

namespace {
// Numbers the order for the exchange of a turn by the numbering two turns before it; false when that
// numbering is not there yet (the first two turns) or is older than a robot the order names: it waits.
bool numberForExchange(uint8_t* bytes, int length, const OrderRobots& robots, int64_t exchange) {
  if (!orderNamesRobots(bytes, length)) return true;
  std::lock_guard<std::mutex> lock(gNumberingMutex);
  const TurnNumbering& n = gNumberings[(exchange - ORDER_NUMBERING_LAG) & 3];
  if (exchange < ORDER_NUMBERING_LAG || n.turn != exchange - ORDER_NUMBERING_LAG) return false;
  return renumberOrderBy(bytes, length, gLocalPlayer, robots, n.numbering);
}

// Renumbers the turn's orders from the numbering they were sent by, then keeps the numbering of this
// turn's start for the orders of the turn two later. Main thread, as the turn is handed out.
void renumberTurn(ActionView messages[4], int64_t turn) {
  {
    std::lock_guard<std::mutex> lock(gNumberingMutex);
    const TurnNumbering& from = gNumberings[(turn - ORDER_NUMBERING_LAG) & 3];
    for (int p = 0; p < 4; ++p) {
      const int length = messages[p].length < FRAME_CELL_SIZE ? messages[p].length : FRAME_CELL_SIZE;
      std::memcpy(gTurnCells[p], messages[p].bytes, static_cast<size_t>(length));
      if (turn >= ORDER_NUMBERING_LAG && from.turn == turn - ORDER_NUMBERING_LAG)
        translateOrder(gTurnCells[p], length, p, from.numbering);
      messages[p] = ActionView{gTurnCells[p], length};
    }
  }
  RobotNumbering now;
  takeRobotNumbering(&now);
  std::lock_guard<std::mutex> lock(gNumberingMutex);
  TurnNumbering& kept = gNumberings[turn & 3];
  kept.turn = turn;
  kept.numbering = std::move(now);
}
}  // namespace

int takeOutgoingMessage(uint8_t* out, int64_t exchange) {
  std::lock_guard<std::mutex> lock(gOutgoingMutex);
  if (gPendingCount > 0) {
    const int n = gPendingLength[gPendingFirst];
    std::memcpy(out, gPending[gPendingFirst], static_cast<size_t>(n));
    if (numberForExchange(out, n, gPendingRobots[gPendingFirst], exchange)) {
      gPendingFirst = (gPendingFirst + 1) % NetLogic::QUEUE_MAX;
      --gPendingCount;
      return n;
    }
  }
  return buildNothingAction(out, gCycleCounter, gSyncProposal);
}

NetLogic::NetLogic() {
  // A length of 0 (adjust.ini without the line) would run turns without logic frames, a negative one
  // logic frames without turns: those start at 5, the fast network's length.
  gSyncEvery = multiplayer_sync_every > 0 ? multiplayer_sync_every : 5;
  human_player_nr = gOurPlayer;
  {
    std::lock_guard<std::mutex> lock(gNumberingMutex);
    for (TurnNumbering& n : gNumberings) n = TurnNumbering{};
  }
  std::lock_guard<std::mutex> lock(gOutgoingMutex);
  gPendingFirst = gPendingCount = 0;
  gLocalPlayer = gOurPlayer;
}

NetLogic::~NetLogic() = default;

bool NetLogic::Send(const uint8_t* bytes, int length) {
  if (gTrafficMode == 1) return false;  // a replay plays the recorded orders only
  // An empty message goes out as such and reads as ACTION_NONE on every machine.
  if (length < 0 || length > NET_PENDING_SIZE) {
    debugLog("NetLogic: refused a message of %d bytes\n", length);
    return false;
  }
  std::lock_guard<std::mutex> lock(gOutgoingMutex);
  if (gPendingCount == QUEUE_MAX) {
    debugLog("NetLogic: %d orders already wait; refused\n", QUEUE_MAX);
    return false;
  }
  const int at = (gPendingFirst + gPendingCount) % QUEUE_MAX;
  if (length > 0) std::memcpy(gPending[at], bytes, static_cast<size_t>(length));
  gPendingLength[at] = length;
  rememberOrderRobots(bytes, length, gLocalPlayer, &gPendingRobots[at]);
  ++gPendingCount;
  return true;
}

bool NetLogic::Receive(ActionView messages[4]) {
  if (gTrafficMode == 1) {
    if (gReplayEnded || !gTrafficFile) return false;
    if (std::fread(gReplayRecord, 1, sizeof gReplayRecord, gTrafficFile) != sizeof gReplayRecord) {
      // The end of the recording ends the replay: nothing more is handed out.
      gReplayEnded = true;
      debugLog("Traffic file replayed to its end\n");
      return false;
    }
    TrafficTurn t;
    readTrafficRecord(gReplayRecord, sizeof gReplayRecord, &t);
    for (int p = 0; p < 4; ++p) messages[p] = ActionView{t.field[p], TRAFFIC_FIELD_SIZE};
    renumberTurn(messages, gReceiveFrame);
    ++gReceiveFrame;
    return true;
  }
  FrameSlot* slot = nullptr;
  {
    std::lock_guard<std::mutex> lock(gSlotMutex);
    for (FrameSlot& s : gFrameSlots)
      if (s.frame == gReceiveFrame) {
        slot = &s;
        break;
      }
    if (!slot) return false;
    for (int p = 0; p < 4; ++p) {
      if (p >= gNetPlayerCount || slot->length[p] == 0) slot->data[p][0] = ACTION_NONE;
      messages[p] = ActionView{slot->data[p], slot->length[p] > 0 ? slot->length[p] : 1};
    }
  }
  // Before the frame thread may go on to take the order of two turns later, which this turn's numbering
  // numbers.
  renumberTurn(messages, gReceiveFrame);
  releaseSemaphore();
  if (gTrafficMode == 2 && gTrafficFile) {
    uint8_t record[TRAFFIC_RECORD_SIZE];
    for (int p = 0; p < 4; ++p) std::memcpy(record + p * TRAFFIC_FIELD_SIZE, slot->data[p], TRAFFIC_FIELD_SIZE);
    // Each turn reaches the file at once: a game that ends by a kill keeps its recording up to there.
    if (std::fwrite(record, 1, sizeof record, gTrafficFile) != sizeof record || std::fflush(gTrafficFile) != 0) {
      debugLog("Cannot write the traffic file: recording stopped\n");
      closeTrafficFile();
    }
  }
  ++gReceiveFrame;
  return true;
}

void* NetLogic::operator new(size_t size) { return allocMemory(size, "..\\winsock", __LINE__); }
void NetLogic::operator delete(void* block) { freeMemory(block); }

void createNetLogic() {
  destroyTransport();
  gTransport = new NetLogic();
  std::lock_guard<std::mutex> lock(gSlotMutex);
  gReceiveFrame = 0;
  // Turns an earlier game left in the slots are not this game's, though they carry the same numbers.
  for (FrameSlot& s : gFrameSlots) s.frame = -1;
}

bool waitForNextTurn(int timeoutMs) {
  if (gTrafficMode == 1) return !gReplayEnded;
  std::unique_lock<std::mutex> lock(gSlotMutex);
  auto ready = [] {
    for (const FrameSlot& s : gFrameSlots)
      if (s.frame == gReceiveFrame) return true;
    return false;
  };
  return gSlotFilled.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

bool openTrafficFile(int mode, const std::string& path) {
  closeTrafficFile();
  gReplayEnded = false;
  gTrafficMode = mode;
  if (mode == 0) return true;
  gTrafficFile = std::fopen(path.c_str(), mode == 1 ? "rb" : "wb");
  if (!gTrafficFile) {
    // Without its file the game is played live and not recorded; the log says so.
    debugLog("Cannot open the traffic file %s: %s\n", path.c_str(),
             mode == 1 ? "nothing to replay, the game is played live" : "the game is not recorded");
    gTrafficMode = 0;
    return false;
  }
  return true;
}

void closeTrafficFile() {
  if (gTrafficFile) std::fclose(gTrafficFile);
  gTrafficFile = nullptr;
  if (gTrafficMode == 2) gTrafficMode = 0;
}

bool trafficReplayEnded() { return gTrafficMode == 1 && gReplayEnded; }

bool stopRequested() { return gStop.load(); }
void clearStopRequest() {
  gStop = false;
  gLinger = false;
}
void lingerFrameThread() {
  gLinger = true;
  gSemaphoreCv.notify_all();
}

bool startFrameThread() {
  if (gFrameThread.Joinable()) return true;
  if (gFrameThread.Start(frameThreadBody)) return true;
  debugLog("Unable to create frame thread\n");
  return false;
}

bool frameThreadRunning() { return gFrameThread.Joinable(); }

void stopFrameThreadOnly() {
  gStop = true;
  gSemaphoreCv.notify_all();
  gFrameThread.Join();
}
