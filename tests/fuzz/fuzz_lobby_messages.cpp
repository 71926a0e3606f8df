// Arbitrary bytes as a lobby connection's stream, read by the server's reader (first byte even) or the
// client's (odd): every message a reader accepts writes back to exactly the bytes it took.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/lobby_protocol.h"

namespace {
// Sizes are compared first, so the memcmp never reads past either buffer.
void same(const std::vector<uint8_t>& again, const uint8_t* data, size_t used) {
  if (again.size() != used || std::memcmp(again.data(), data, used) != 0) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // An even first byte feeds the server's reader of client messages; an odd one feeds the client's
  // reader of server messages.
  const bool server = (data[0] & 1) == 0;
  size_t at = 1;
  // Messages are read back to back; any result other than DONE, whether incomplete or refused,
  // ends the walk.
  while (at < size) {
    size_t used = 0;
    std::vector<uint8_t> again;
    if (server) {
      LobbyClientMessage m;
      const LobbyParse r = readLobbyClientMessage(data + at, size - at, &m, &used);
      if (r != LOBBY_PARSE_DONE) break;
      if (used < 4 || used > size - at) __builtin_trap();
      switch (m.tag) {
        case LOBBY_TAG_HELO:
          if (m.name[0] == 0 || m.side > 1 || m.ready > 1) __builtin_trap();
          writeLobbyHello(&again, m.name, m.side, m.ready);
          break;
        case LOBBY_TAG_PARM:
        case LOBBY_TAG_CHAT:
          writeLobbyText(&again, m.tag, m.text);
          break;
        // Nothing is decoded from an unknown tag, so it must have taken exactly its 4 header
        // bytes, which are echoed raw.
        case LOBBY_TAG_UNKNOWN:
          if (used != 4) __builtin_trap();
          again.assign(data + at, data + at + 4);
          break;
        default:
          writeLobbyTag(&again, m.tag);
          break;
      }
    } else {
      LobbyServerMessage m;
      const LobbyParse r = readLobbyServerMessage(data + at, size - at, &m, &used);
      if (r != LOBBY_PARSE_DONE) break;
      if (used < 4 || used > size - at) __builtin_trap();
      // LIST and RUN share one list body.
      if (m.tag == LOBBY_TAG_LIST || m.tag == LOBBY_TAG_RUN) {
        if (m.list.count < 1 || m.list.count > LOBBY_SLOTS) __builtin_trap();
        writeLobbyList(&again, m.tag, m.list);
      } else if (m.tag == LOBBY_TAG_CHAT) {
        if (m.sender < 0 || m.sender >= LOBBY_SLOTS) __builtin_trap();
        writeLobbyChat(&again, m.sender, m.text);
      } else {
        // Other server tags carry no body: the echo is 4 raw bytes, so same() requires used to be
        // 4.
        again.assign(data + at, data + at + 4);
      }
    }
    same(again, data + at, used);
    // Because used is at least 4, each pass moves forward and the loop ends.
    at += used;
  }
  return 0;
}
