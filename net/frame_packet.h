// The datagrams of the lockstep socket and the traffic file's record: layouts and bounds-checked readers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int NET_PACKET_MAX = 4096;        // a datagram of the lockstep socket, header included
constexpr int FRAME_HEADER_SIZE = 10;       // type, turn, seed, vote and holding masks
constexpr int FRAME_CELL_SIZE = 1024;       // one player's message of a turn
constexpr int RELAY_HEADER_SIZE = 6;        // type, turn, player
constexpr int NEW_GAME_SIZE = 15;
constexpr int TRAFFIC_FIELD_SIZE = 200;
constexpr int TRAFFIC_RECORD_SIZE = 4 * TRAFFIC_FIELD_SIZE;

enum NetPacketType : uint8_t { PACKET_FRAME = 0, PACKET_NEW_GAME = 1, PACKET_RELAY = 2 };

// A frame packet: the sender's message of a turn and the players it has given up waiting for.
struct FramePacketView {
  uint32_t turn = 0;
  int32_t seed = 0;
  uint8_t votes = 0;  // bit p: the sender votes to drop player p at this turn
  uint8_t have = 0;   // bit p: the sender holds player p's message of this turn
  const uint8_t* payload = nullptr;
  int payloadLength = 0;
};
// False for anything but a type-0 datagram of at least a header whose payload fits a frame cell.
bool readFramePacket(const uint8_t* data, int length, FramePacketView* out);
// Writes the header into a buffer of at least FRAME_HEADER_SIZE bytes.
// Byte 9 holds both masks: the votes in the low four bits, what the sender holds in the high four.
void writeFrameHeader(uint8_t* out, uint32_t turn, int32_t seed, uint8_t votes, uint8_t have = 0);

// Another player's message of a turn, passed on by a player that used it.
struct RelayPacketView {
  uint32_t turn = 0;
  int player = 0;
  const uint8_t* payload = nullptr;
  int payloadLength = 0;
};
bool readRelayPacket(const uint8_t* data, int length, RelayPacketView* out);
// Header and payload into out (capacity at least RELAY_HEADER_SIZE + length); returns the size, or 0
// when the payload is too long.
int writeRelayPacket(uint8_t* out, int capacity, uint32_t turn, int player, const uint8_t* payload, int length);

struct NewGameMessage {
  int player = 0;
  uint8_t parameterByte = 0;
  uint32_t parameterA = 0;
  uint32_t parameterB = 0;
  uint32_t seed = 0;
};
// False unless the datagram is a 15-byte (or longer) type-1 message with a player number below 8.
bool readNewGame(const uint8_t* data, int length, NewGameMessage* out);
void writeNewGame(uint8_t out[NEW_GAME_SIZE], const NewGameMessage& m);

// A traffic record: four 200-byte fields, one per player, in player order.
struct TrafficTurn {
  const uint8_t* field[4];
};
// False unless exactly one whole record is given.
bool readTrafficRecord(const uint8_t* data, size_t length, TrafficTurn* out);

uint32_t loadBig32(const uint8_t* p);
void storeBig32(uint8_t* p, uint32_t v);
