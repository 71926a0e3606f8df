// The lobby's TCP messages and the LAN datagrams: byte-exact writers and bounds-checked readers that
// check every field and refuse a message that breaks a rule.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int LOBBY_SLOTS = 4;
// Names reach 16-byte tables on every machine: at most 15 bytes.
constexpr int LOBBY_NAME_MAX = 15;
// A short text: one length byte, then that many bytes (no NUL inside).
constexpr int LOBBY_TEXT_MAX = 255;
constexpr uint8_t LOBBY_READY_EMPTY = 0xff;

enum LobbyTag {
  LOBBY_TAG_UNKNOWN = 0,
  LOBBY_TAG_HELO,
  LOBBY_TAG_PARM,
  LOBBY_TAG_CHAT,
  LOBBY_TAG_SRUN,
  LOBBY_TAG_BYE,
  LOBBY_TAG_CRUN,
  LOBBY_TAG_LIST,
  LOBBY_TAG_RUN,
};

// One entry of a player list. An empty entry has an empty name.
struct LobbyEntry {
  char name[LOBBY_NAME_MAX + 1] = {};
  uint8_t side = 0;
  uint8_t ready = 0;
  uint32_t ip = 0;  // host order; 0: no address
};

struct LobbyList {
  char parameters[LOBBY_TEXT_MAX + 1] = {};
  int count = 0;  // the lobby's player limit, 1..4
  LobbyEntry entries[LOBBY_SLOTS];
};

// What a reader found at the front of its buffer.
enum LobbyParse {
  LOBBY_PARSE_BAD = -1,   // a rule is broken: the connection is dropped
  LOBBY_PARSE_MORE = 0,   // the message is not complete yet
  LOBBY_PARSE_DONE = 1,   // one message, `used` bytes long
};

// The fields a reader took for one message, in order, each by the line of the reader that took it: the
// "recvsocket" lines of the debug log. A length byte and its text are two fields.
struct LobbyFieldReads {
  static constexpr int MAX = 48;
  int lines[MAX] = {};
  int count = 0;
};
// Writes "recvsocket tesninit <line>" for the reads first..end-1 (end past the count stops at the count).
void logLobbyFieldReads(const LobbyFieldReads& reads, int first, int end);

// A client's address announcement, the first 4 bytes it sends (host order; 0: no address).
LobbyParse readLobbyAnnouncement(const uint8_t* data, size_t size, uint32_t* ip, size_t* used,
                                 LobbyFieldReads* reads = nullptr);

// A message from a client. An unknown tag is a 4-byte message of its own (it is ignored).
struct LobbyClientMessage {
  LobbyTag tag = LOBBY_TAG_UNKNOWN;
  char name[LOBBY_NAME_MAX + 1] = {};
  uint8_t side = 0;
  uint8_t ready = 0;
  char text[LOBBY_TEXT_MAX + 1] = {};  // PARM and CHAT
};
// reads (may be null) receives the fields taken, for a complete or a refused message.
LobbyParse readLobbyClientMessage(const uint8_t* data, size_t size, LobbyClientMessage* out, size_t* used,
                                  LobbyFieldReads* reads = nullptr);

// A message from the server.
struct LobbyServerMessage {
  LobbyTag tag = LOBBY_TAG_UNKNOWN;
  LobbyList list;  // LIST and RUN!
  int sender = 0;  // CHAT: the sender's entry number
  char text[LOBBY_TEXT_MAX + 1] = {};
};
LobbyParse readLobbyServerMessage(const uint8_t* data, size_t size, LobbyServerMessage* out, size_t* used,
                                  LobbyFieldReads* reads = nullptr);

// Messages as their fields: the bytes in order and where each field ends. Each field goes out with a send
// of its own; a short text is two fields, its length byte and its text (none when it is empty).
struct LobbyFields {
  std::vector<uint8_t> bytes;
  std::vector<size_t> ends;
};

// Writers (append to out). Texts longer than a field allows are cut; callers keep them short.
void writeLobbyAddress(LobbyFields* out, uint32_t ip);
void writeLobbyHello(LobbyFields* out, const char* name, int side, int ready);
void writeLobbyText(LobbyFields* out, LobbyTag tag, const char* text);  // PARM, CHAT
void writeLobbyTag(LobbyFields* out, LobbyTag tag);                      // SRUN, BYE., CRUN
// LIST or RUN!: the occupied entries first (in the order given), then a 0 byte for each empty one.
void writeLobbyList(LobbyFields* out, LobbyTag tag, const LobbyList& list);
void writeLobbyChat(LobbyFields* out, int sender, const char* text);
// The same messages as plain bytes (tests, fuzzing).
void writeLobbyAddress(std::vector<uint8_t>* out, uint32_t ip);
void writeLobbyHello(std::vector<uint8_t>* out, const char* name, int side, int ready);
void writeLobbyText(std::vector<uint8_t>* out, LobbyTag tag, const char* text);
void writeLobbyTag(std::vector<uint8_t>* out, LobbyTag tag);
void writeLobbyList(std::vector<uint8_t>* out, LobbyTag tag, const LobbyList& list);
void writeLobbyChat(std::vector<uint8_t>* out, int sender, const char* text);

// LAN datagrams (port 23000 by default).
enum DiscoveryType {
  DISCOVERY_PING = 1,
  DISCOVERY_PONG = 2,
  DISCOVERY_TEXT = 3,
  DISCOVERY_ECHO_REQUEST = 5,
  DISCOVERY_ECHO_REPLY = 6,
};
constexpr int DISCOVERY_MAX = 256;
constexpr int ECHO_SIZE = 16;
// A found server's name holds 29 characters and its NUL; a replier never sends more.
constexpr int SERVER_NAME_MAX = 29;

struct PongMessage {
  uint8_t state = 0;
  uint8_t maxPlayers = 0;
  char name[SERVER_NAME_MAX + 1] = {};
};
// [2][state][limit][name][0]: false unless the name has its NUL as the last byte, fits 29 characters, holds
// no control character and the limit is 1..4.
bool readPong(const uint8_t* data, size_t size, PongMessage* out);
int writePong(uint8_t* out, size_t capacity, uint8_t state, uint8_t maxPlayers, const char* name);
// [3][text][0]: false unless the NUL is there (the text ends at the first one).
bool readDiscoveryText(const uint8_t* data, size_t size, char* text, size_t textSize);
// [6][probe 0..2][14 bytes]: the probe number, or -1.
int readEchoReply(const uint8_t* data, size_t size);
void writeEchoRequest(uint8_t* out, int probe);
