// Readers and writers of the lockstep datagrams and traffic records; every length is checked first.
#include "net/frame_packet.h"

#include <cstring>

// Reads four bytes most significant first: bytes 00 00 01 02 give 258.
uint32_t loadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void storeBig32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The view's payload points into data, so it is only valid while that buffer lives; the longest
// accepted datagram is 10 + 1024 = 1034 bytes.
bool readFramePacket(const uint8_t* data, int length, FramePacketView* out) {
  if (!data || length < FRAME_HEADER_SIZE || data[0] != PACKET_FRAME) return false;
  const int n = length - FRAME_HEADER_SIZE;
  if (n > FRAME_CELL_SIZE) return false;
  out->turn = loadBig32(data + 1);
  uint32_t seed = 0;
  // The seed is copied in the machine's own byte order, the same way writeFrameHeader stores it,
  // rather than through loadBig32.
  std::memcpy(&seed, data + 5, 4);
  out->seed = static_cast<int32_t>(seed);
  // Byte 9 splits into two masks: 0x3A gives votes 0x0A (players 1 and 3) and have 0x03.
  out->votes = data[9] & 0x0F;
  out->have = static_cast<uint8_t>(data[9] >> 4);
  out->payload = data + FRAME_HEADER_SIZE;
  out->payloadLength = n;
  return true;
}

void writeFrameHeader(uint8_t* out, uint32_t turn, int32_t seed, uint8_t votes, uint8_t have) {
  out[0] = PACKET_FRAME;
  storeBig32(out + 1, turn);
  std::memcpy(out + 5, &seed, 4);
  // Each mask is cut to four bits, so a bit for player 4 or above is dropped.
  out[9] = static_cast<uint8_t>((votes & 0x0F) | (have & 0x0F) << 4);
}

bool readRelayPacket(const uint8_t* data, int length, RelayPacketView* out) {
  if (!data || length < RELAY_HEADER_SIZE || data[0] != PACKET_RELAY) return false;
  const int n = length - RELAY_HEADER_SIZE;
  // The player byte must be below 8, the same bound writeRelayPacket applies.
  if (n > FRAME_CELL_SIZE || data[5] >= 8) return false;
  out->turn = loadBig32(data + 1);
  out->player = data[5];
  out->payload = data + RELAY_HEADER_SIZE;
  out->payloadLength = n;
  return true;
}

int writeRelayPacket(uint8_t* out, int capacity, uint32_t turn, int player, const uint8_t* payload, int length) {
  // Nothing is written when a check fails. A null payload with length 0 is allowed because the
  // copy is skipped.
  if (length < 0 || length > FRAME_CELL_SIZE || player < 0 || player >= 8 || capacity < RELAY_HEADER_SIZE + length)
    return 0;
  out[0] = PACKET_RELAY;
  storeBig32(out + 1, turn);
  out[5] = static_cast<uint8_t>(player);
  if (length > 0) std::memcpy(out + RELAY_HEADER_SIZE, payload, static_cast<size_t>(length));
  return RELAY_HEADER_SIZE + length;
}

bool readNewGame(const uint8_t* data, int length, NewGameMessage* out) {
  // Bytes past the fifteenth are ignored; the three words sit big-endian at offsets 3, 7 and 11.
  if (!data || length < NEW_GAME_SIZE || data[0] != PACKET_NEW_GAME || data[1] >= 8) return false;
  out->player = data[1];
  out->parameterByte = data[2];
  out->parameterA = loadBig32(data + 3);
  out->parameterB = loadBig32(data + 7);
  out->seed = loadBig32(data + 11);
  return true;
}

void writeNewGame(uint8_t out[NEW_GAME_SIZE], const NewGameMessage& m) {
  out[0] = PACKET_NEW_GAME;
  out[1] = static_cast<uint8_t>(m.player);
  out[2] = m.parameterByte;
  storeBig32(out + 3, m.parameterA);
  storeBig32(out + 7, m.parameterB);
  storeBig32(out + 11, m.seed);
}

bool readTrafficRecord(const uint8_t* data, size_t length, TrafficTurn* out) {
  if (!data || length != TRAFFIC_RECORD_SIZE) return false;
  // The fields point into data at offsets 0, 200, 400 and 600; nothing is copied.
  for (int p = 0; p < 4; ++p) out->field[p] = data + p * TRAFFIC_FIELD_SIZE;
  return true;
}
