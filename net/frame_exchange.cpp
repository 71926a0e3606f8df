// The per-turn frame exchange: every player sends its packet of the turn to every player and waits for
// all of them; lost packets are made good by resends, and a player silent too long is dropped at a turn
// that every remaining machine agrees on through the votes in the packet headers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/startup.h"
#include "logic/actions.h"
#include "logic/world_hooks.h"
#include "net/lockstep.h"
#include "net/net.h"

std::atomic<const char*> gNetStatusText{nullptr};
int32_t gNetSeed = 0;
std::atomic<uint32_t> gNetFrame{0};

namespace {
// Send buffers: the current turn's packet and the previous one's, which a lagging player may need again.
uint8_t gSendBuffers[2][NET_PACKET_MAX];
int gSendLength[2] = {FRAME_HEADER_SIZE, FRAME_HEADER_SIZE};
int gSendIndex = 0;
int gRecvParity = 0;
// One cell per parity and player: a repeated packet of the same turn is not stored twice.
uint8_t gRecvStore[2][NET_PEER_SLOTS][FRAME_CELL_SIZE];
int gRecvLength[2][NET_PEER_SLOTS];
bool gRecvHave[2][NET_PEER_SLOTS];
uint8_t gRecvVotes[2][NET_PEER_SLOTS];
uint32_t gSilenceStart[NET_PEER_SLOTS];
std::atomic<uint8_t> gPlayerOut[NET_PEER_SLOTS];
std::atomic<int64_t> gDroppedAt[NET_PEER_SLOTS];
std::atomic<int64_t> gOutAt[NET_PEER_SLOTS];       // the last turn with the player in it
std::atomic<int64_t> gHighestSeen[NET_PEER_SLOTS];  // the latest turn of a packet from the player
uint8_t gMyVotes = 0;
int gPacketsFrom[NET_PEER_SLOTS];  // current-turn packets from each player in this exchange
bool gTurnBegun = false;
uint32_t gNextResend = 0;
uint32_t resendMs() { return net_resend_ms >= 10 && net_resend_ms <= 5000 ? static_cast<uint32_t>(net_resend_ms) : 950u; }
// The completed turn as handed to the frame slots, kept until the next one completes: the source of relays.
uint8_t gDone[NET_PEER_SLOTS][FRAME_CELL_SIZE];
int gDoneLength[NET_PEER_SLOTS];
bool gDoneReal[NET_PEER_SLOTS];  // the player's own message (not a drop, not out)
char gNetWaitText[NET_WAIT_TEXT_SIZE];
// A peer's stray packets (refused, stale, far ahead) are logged at a bounded rate; a turn far ahead only
// once a game: a machine that forges a player's packets must not fill the disk. Most of these lines go
// to DEBUG2.LOG, so the count of those not logged is written there too.
struct StrayLines : LogQuota {
  StrayLines() : LogQuota(16, 10000, true) {}
};
StrayLines gStrayLines[NET_PEER_SLOTS];
bool gFarAheadLogged[NET_PEER_SLOTS];
const char* const STRAY_LINES = "lines on stray packets";
// The wait and arrival lines of one turn: a turn takes a few datagrams, a flood many; past this many
// lines a turn's further ones are counted and the count is written when the turn ends.
constexpr int TURN_DATA_LINES = 32;
int gDataLinesLeft = TURN_DATA_LINES;
int gDataLinesSkipped = 0;
bool dataLineAllowed() {
  if (gDataLinesLeft > 0) {
    --gDataLinesLeft;
    return true;
  }
  ++gDataLinesSkipped;
  return false;
}
void flushDataLines() {
  if (gDataLinesSkipped > 0)
    debugLog2("%d more lines on waits and arrivals of turn %u not logged\n", gDataLinesSkipped, gNetFrame.load());
  gDataLinesSkipped = 0;
  gDataLinesLeft = TURN_DATA_LINES;
}

uint32_t now() { return netRealTicks(); }

void sendTo(int player, const uint8_t* data, int length) {
  if (!gNetSocket || player < 0 || player >= gNetPlayerCount) return;
  gNetSocket->SendTo(data, length, gPeers[player].address);
}

// Appends to the wait text without ever passing its end.
void appendWaitText(const char* format, const char* name, int seconds) {
  const size_t used = std::strlen(gNetWaitText);
  if (used + 1 >= sizeof gNetWaitText) return;
  const int n = std::snprintf(gNetWaitText + used, sizeof gNetWaitText - used, format, name, seconds);
  if (n < 0 || used + static_cast<size_t>(n) >= sizeof gNetWaitText) gNetWaitText[used] = 0;
}

void sendCurrent(int player) {
  uint8_t* b = gSendBuffers[gSendIndex];
  uint8_t have = 0;
  for (int p = 0; p < gNetPlayerCount; ++p)
    if (gRecvHave[gRecvParity][p]) have = static_cast<uint8_t>(have | 1u << p);
  writeFrameHeader(b, gNetFrame.load(), gNetSeed, gMyVotes, have);
  sendTo(player, b, gSendLength[gSendIndex]);
}

int findSender(const NetAddress& from) {
  for (int p = gNetPlayerCount - 1; p >= 0; --p)
    if (gPeers[p].inUse && gPeers[p].address == from) return p;
  return -1;
}

bool isOut(int p) { return gPlayerOut[p].load() != 0; }

// Player p is dropped at this turn when this machine votes so and every other player still in the game
// has voted so too in its packet of this turn. A player that holds p's message of the turn never votes
// for it, and a voter takes p's message afterwards only from such a holder (a relay), so no machine can
// have used the message at a turn where the others drop p.
bool dropAgreed(int p, int P) {
  if (!(gMyVotes & (1u << p))) return false;
  for (int r = 0; r < gNetPlayerCount; ++r) {
    if (r == p || r == gOurPlayer || isOut(r)) continue;
    if (!gRecvHave[P][r] || !(gRecvVotes[P][r] & (1u << p))) return false;
  }
  return true;
}

void storePayload(int P, int p, const uint8_t* payload, int length) {
  std::memset(gRecvStore[P][p], 0, sizeof gRecvStore[P][p]);
  if (length > 0) std::memcpy(gRecvStore[P][p], payload, static_cast<size_t>(length));
  gRecvLength[P][p] = length;
  gRecvHave[P][p] = true;
}

void handleFrame(const FramePacketView& f, int p, int P) {
  const uint32_t frame = gNetFrame.load();
  if (f.turn == frame) {
    gRecvVotes[P][p] |= f.votes;
    // A repeated packet from a sender that lacks this machine's packet of the turn (it was lost): send
    // it again at once. Without this, a packet lost in one direction between two players at the same
    // turn is never made good. The sender's first packet of the turn is not answered: ours is on its way.
    if (++gPacketsFrom[p] > 1 && !(f.have & (1u << gOurPlayer)) && p != gOurPlayer) sendCurrent(p);
    // Once this machine has voted a player out, only a relay from a player that used its message counts.
    if (!gRecvHave[P][p] && !(gMyVotes & (1u << p))) {
      debugLog2("%d: Packet for current frame\n", static_cast<int>(now()));
      storePayload(P, p, f.payload, f.payloadLength);
    }
    return;
  }
  if (f.turn + 1 == frame) {
    // A late copy from a player whose packet of this turn is stored: it has left that turn, so it needs
    // neither our packet of it nor the messages we used there.
    if (gRecvHave[P][p]) return;
    if (gStrayLines[p].Allow(now(), STRAY_LINES)) debugLog2("Transmitting packet for old frame (%u)\r\n", f.turn);
    sendTo(p, gSendBuffers[1 - gSendIndex], gSendLength[1 - gSendIndex]);
    // The lagging player misses messages of the previous turn that this machine used: pass them on.
    for (int q = 0; q < gNetPlayerCount; ++q) {
      if (!(f.votes & (1u << q)) || !gDoneReal[q]) continue;
      uint8_t relay[RELAY_HEADER_SIZE + FRAME_CELL_SIZE];
      const int n = writeRelayPacket(relay, sizeof relay, f.turn, q, gDone[q], gDoneLength[q]);
      if (n > 0) sendTo(p, relay, n);
    }
    return;
  }
  if (f.turn == frame + 1) {
    if (gStrayLines[p].Allow(now(), STRAY_LINES))
      debugLog2("Received packet for next frame! (%u, current = %u)\r\n", f.turn, frame);
    sendCurrent(p);
    gRecvVotes[1 - P][p] |= f.votes;
    if (!gRecvHave[1 - P][p]) storePayload(1 - P, p, f.payload, f.payloadLength);
    return;
  }
  if (f.turn > frame) {
    if (!gFarAheadLogged[p]) {
      gFarAheadLogged[p] = true;
      debugLog("Packet of player %d for turn %u, far ahead of turn %u, ignored (logged once)\n", p, f.turn, frame);
    }
    return;
  }
  if (gStrayLines[p].Allow(now(), STRAY_LINES))
    debugLog2("Warning! Received packet for really old frame! (%u, current = %u)\r\n", f.turn, frame);
}

void handleDatagram(const uint8_t* data, int length, const NetAddress& from, int P) {
  if (length < 1) return;
  const int p = findSender(from);
  if (data[0] == PACKET_NEW_GAME) {
    // Player 0 repeats NEW_GAME until it has this machine's echo; answer only player 0.
    NewGameMessage m;
    if (gOurPlayer != 0 && p == 0 && readNewGame(data, length, &m)) {
      uint8_t echo[NEW_GAME_SIZE];
      std::memcpy(echo, data, NEW_GAME_SIZE);
      echo[1] = static_cast<uint8_t>(gOurPlayer);
      sendTo(0, echo, NEW_GAME_SIZE);
    }
    return;
  }
  if (p < 0) return;
  if (data[0] == PACKET_RELAY) {
    RelayPacketView r;
    if (!readRelayPacket(data, length, &r) || r.turn != gNetFrame.load() || r.player >= gNetPlayerCount) return;
    if (isOut(r.player) || gRecvHave[P][r.player]) return;
    debugLog("Relay of player %d's message of turn %u from player %d\n", r.player, r.turn, p);
    storePayload(P, r.player, r.payload, r.payloadLength);
    return;
  }
  FramePacketView f;
  if (!readFramePacket(data, length, &f)) {
    if (data[0] == PACKET_FRAME && gStrayLines[p].Allow(now(), STRAY_LINES))
      debugLog("Frame packet of %d bytes from player %d refused\n", length, p);
    return;
  }
  // Machines whose seeds are both known and differ no longer play the same game.
  if (gNetSeed != 0 && f.seed != 0 && f.seed != gNetSeed) {
    quitOnError("Seed inconsistency (my seed = %d received seed %d from player %d\n", gNetSeed, f.seed, p);
    return;
  }
  if (f.turn > gHighestSeen[p].load() && f.turn <= gNetFrame.load() + 1) gHighestSeen[p] = f.turn;
  if (isOut(p)) return;
  handleFrame(f, p, P);
}

bool turnComplete(int P) {
  for (int p = 0; p < gNetPlayerCount; ++p)
    if (!isOut(p) && !gRecvHave[P][p] && !dropAgreed(p, P)) return false;
  return true;
}

void finishTurn(int P) {
  flushDataLines();
  const uint32_t frame = gNetFrame.load();
  for (int p = 0; p < NET_PEER_SLOTS; ++p) {
    std::memset(gDone[p], 0, sizeof gDone[p]);
    gDoneLength[p] = 0;
    gDoneReal[p] = false;
    if (p >= gNetPlayerCount || isOut(p)) continue;
    if (gRecvHave[P][p]) {
      std::memcpy(gDone[p], gRecvStore[P][p], FRAME_CELL_SIZE);
      gDoneLength[p] = gRecvLength[P][p];
      gDoneReal[p] = true;
      // A player's own dead notice takes it out of the exchange from the next turn on, on every machine.
      if (gDoneLength[p] > 0 && gDone[p][0] == ACTION_PLAYER_DEAD) {
        gOutAt[p] = frame;
        gPlayerOut[p] = 1;
      }
    } else {
      // Dropped at this turn: every machine hands the logic the same dead notice for it, marked as put
      // out for its silence.
      gDone[p][0] = ACTION_PLAYER_DEAD;
      gDone[p][1] = PLAYER_DEAD_SILENT;
      gDoneLength[p] = 2;
      gOutAt[p] = frame;
      gPlayerOut[p] = 1;
      gDroppedAt[p] = frame;
      debugLog("Player %d dropped at turn %u\n", p, frame);
    }
  }
  for (int p = 0; p < NET_PEER_SLOTS; ++p) {
    gRecvHave[P][p] = false;
    gRecvLength[P][p] = 0;
    gRecvVotes[P][p] = 0;
  }
  gMyVotes = 0;
  gNetFrame = frame + 1;
  gNetStatusText = nullptr;
  gSendIndex = 1 - gSendIndex;
  gSendLength[gSendIndex] = FRAME_HEADER_SIZE;
  gTurnBegun = false;
}

// An expired wait: start or advance the silence count of each missing player, vote out the first one
// (highest number first) silent too long, show the countdown, and send the packet again.
void waitExpired(int P) {
  const char* head = languageText(1123);
  std::snprintf(gNetWaitText, sizeof gNetWaitText, "%s", head);
  const uint32_t t = now();
  const int limit = net_drop_seconds > 0 ? net_drop_seconds : 60;
  for (int p = gNetPlayerCount - 1; p >= 0; --p) {
    if (isOut(p) || gRecvHave[P][p]) continue;
    if (gSilenceStart[p] == 0) gSilenceStart[p] = t ? t : 1;
    const int remaining = limit - static_cast<int>((t - gSilenceStart[p]) / 1000u);
    if (remaining >= 0) {
      appendWaitText("%s (%d)@", sessionPlayerName(p), remaining);
    } else if (!(gMyVotes & (1u << p))) {
      gMyVotes = static_cast<uint8_t>(gMyVotes | (1u << p));
      debugLog("Player %d silent for %d s at turn %u: voting it out\n", p, limit, gNetFrame.load());
      // One player a wait: the players below it are looked at when the next wait expires.
      break;
    }
  }
  gNetStatusText = gNetWaitText;
  consolePrintf("Timed out waiting for frame %ld\r\n", static_cast<long>(gNetFrame.load()));
  // While voting, every player must learn the vote, not only the missing ones.
  for (int p = gNetPlayerCount - 1; p >= 0; --p)
    if (!gRecvHave[P][p] || (gMyVotes && !isOut(p))) sendCurrent(p);
}
}  // namespace

void flushStrayPacketLines() {
  for (LogQuota& q : gStrayLines) q.Flush(STRAY_LINES);
  flushDataLines();
}

void resetExchange() {
  flushStrayPacketLines();
  std::memset(gSendBuffers, 0, sizeof gSendBuffers);
  gSendLength[0] = gSendLength[1] = FRAME_HEADER_SIZE;
  gSendIndex = 0;
  gNetFrame = 0;
  gRecvParity = 0;
  std::memset(gRecvLength, 0, sizeof gRecvLength);
  std::memset(gRecvHave, 0, sizeof gRecvHave);
  std::memset(gRecvVotes, 0, sizeof gRecvVotes);
  std::memset(gSilenceStart, 0, sizeof gSilenceStart);
  for (int p = 0; p < NET_PEER_SLOTS; ++p) {
    gPlayerOut[p] = 0;
    gDroppedAt[p] = -1;
    gOutAt[p] = -1;
    gHighestSeen[p] = -1;
    gFarAheadLogged[p] = false;
    gDoneLength[p] = 0;
    gDoneReal[p] = false;
  }
  gMyVotes = 0;
  gTurnBegun = false;
  gNetWaitText[0] = 0;
  gNetStatusText = nullptr;
}

bool localPlayerOut() { return gOurPlayer >= 0 && gOurPlayer < NET_PEER_SLOTS && isOut(gOurPlayer); }

bool allPlayersOut() {
  for (int p = 0; p < gNetPlayerCount; ++p)
    if (!isOut(p)) return false;
  return true;
}

bool othersHaveOurLastTurn() {
  if (gOurPlayer < 0 || !isOut(gOurPlayer)) return false;
  const int64_t last = gOutAt[gOurPlayer].load();
  for (int p = 0; p < gNetPlayerCount; ++p) {
    // A player that is out completed its last turn, so it holds every packet it needed of ours.
    if (p == gOurPlayer || isOut(p)) continue;
    if (gHighestSeen[p].load() < last + 1) return false;
  }
  return true;
}
int64_t playerDroppedAtTurn(int player) {
  return player >= 0 && player < NET_PEER_SLOTS ? gDroppedAt[player].load() : -1;
}

bool queueOutgoing(const uint8_t* data, int length) {
  int& n = gSendLength[gSendIndex];
  if (length < 0 || n + length >= NET_PACKET_MAX || n - FRAME_HEADER_SIZE + length > FRAME_CELL_SIZE) {
    // Nothing is copied past the buffer when the fatal error comes back (an exit is already under way).
    quitOnError("Network buffer overflow\n");
    return false;
  }
  std::memcpy(gSendBuffers[gSendIndex] + n, data, static_cast<size_t>(length));
  n += length;
  return true;
}

int syncFrame() {
  if (!gNetSocket) return -1;
  if (!gTurnBegun) {
    gTurnBegun = true;
    gRecvParity = 1 - gRecvParity;
    debugLog2("--------------------------------------------------------------------------\n");
    debugLog2("%d: Synchorizing frame %d\n", static_cast<int>(now()), static_cast<int>(gNetFrame.load()));
    std::memset(gSilenceStart, 0, sizeof gSilenceStart);
    std::memset(gPacketsFrom, 0, sizeof gPacketsFrom);
    gNetStatusText = nullptr;
    gNextResend = now() + resendMs();
  }
  const int P = gRecvParity;
  debugLog2("%d: Sending my packet to everyone else.\n", static_cast<int>(now()));
  for (int p = 0; p < gNetPlayerCount; ++p) {
    debugLog2("%d: Player %d:", static_cast<int>(now()), p);
    sendCurrent(p);
    debugLog2("%d: Sent.\n", static_cast<int>(now()));
  }
  debugLog2("%d: Waiting for acknowledgements\n", static_cast<int>(now()));
  uint8_t buffer[NET_PACKET_MAX];
  for (;;) {
    if (turnComplete(P)) {
      finishTurn(P);
      return 0;
    }
    // The resends come 0.95 s (net_resend_ms) apart whatever arrives meanwhile: a stream of other players' packets must
    // not put off the resend of a packet that was lost (this machine's own one included). Waited in
    // steps so that a stop is seen at once.
    const uint32_t waitStart = now();
    if (dataLineAllowed()) debugLog2("%d: Waiting for the data\n", static_cast<int>(waitStart));
    // A failed wait, and a receive that finds nothing after all, go back to the wait without the
    // completion test; a handled datagram or an expired wait goes on to it.
    for (;;) {
      NetWait w = NET_WAIT_TIMEOUT;
      for (;;) {
        if (stopRequested()) return -2;
        const int32_t left = static_cast<int32_t>(gNextResend - now());
        if (left <= 0) break;
        w = gNetSocket->WaitReadable(left < 100 ? left : 100);
        if (w != NET_WAIT_TIMEOUT) break;
      }
      if (w != NET_WAIT_READY) consolePrintf("frame_time = %d\n", static_cast<int>(now() - waitStart));
      if (w == NET_WAIT_READY) {
        if (dataLineAllowed()) debugLog2("%d: Data is available\n", static_cast<int>(now()));
        NetAddress from;
        bool truncated = false;
        int n = 0, e = 0;
        // An interrupted receive is made again.
        do {
          n = gNetSocket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated);
          e = n < 0 ? gNetSocket->lastError : 0;
        } while (n < 0 && e == EINTR);
        if (n < 0) {
          if (e == EAGAIN || e == EWOULDBLOCK) continue;
          reportNetError("Network error: recvfrom()", e);
          return -1;
        }
        // A datagram longer than the largest packet is nobody's packet.
        if (!truncated) handleDatagram(buffer, n, from, P);
        break;
      }
      if (w == NET_WAIT_ERROR) {
        const int e = gNetSocket->lastError;
        if (e == EINTR || e == EAGAIN) continue;
        reportNetError("select() error", e);
        return -1;
      }
      waitExpired(P);
      gNextResend = now() + resendMs();
      break;
    }
  }
}

bool exchangeDatagramForTests(const uint8_t* data, int length, const NetAddress& from) {
  if (!gTurnBegun) {
    gTurnBegun = true;
    gRecvParity = 1 - gRecvParity;
  }
  handleDatagram(data, length, from, gRecvParity);
  if (!turnComplete(gRecvParity)) return false;
  finishTurn(gRecvParity);
  return true;
}

int takePlayerPacket(int player, uint8_t* out) {
  if (player < 0 || player >= NET_PEER_SLOTS) return 0;
  const int n = gDoneLength[player];
  if (n > 0) std::memcpy(out, gDone[player], static_cast<size_t>(n));
  // The completed turn stays for relays until the next one completes.
  return n;
}
