// The lobby's TCP messages and the LAN datagrams: writers and checking readers.
#include "net/lobby_protocol.h"

#include <cstring>

#include "core/log.h"

namespace {

// Pairs each tag with its four wire bytes; the fifth byte only holds the literal's NUL, and every
// comparison and write uses just the first four.
struct TagName {
  LobbyTag tag;
  char bytes[5];
};
constexpr TagName kTags[] = {
    {LOBBY_TAG_HELO, "HELO"}, {LOBBY_TAG_PARM, "PARM"}, {LOBBY_TAG_CHAT, "CHAT"}, {LOBBY_TAG_SRUN, "SRUN"},
    {LOBBY_TAG_BYE, "BYE."},  {LOBBY_TAG_CRUN, "CRUN"}, {LOBBY_TAG_LIST, "LIST"}, {LOBBY_TAG_RUN, "RUN!"},
};

// Needs four readable bytes, which both message readers check with Need(4) first; any four bytes
// not in the table give LOBBY_TAG_UNKNOWN.
LobbyTag tagOf(const uint8_t* bytes) {
  for (const TagName& t : kTags)
    if (std::memcmp(bytes, t.bytes, 4) == 0) return t.tag;
  return LOBBY_TAG_UNKNOWN;
}

const char* bytesOf(LobbyTag tag) {
  for (const TagName& t : kTags)
    if (t.tag == tag) return t.bytes;
  return "????";
}

// Bytes 0..31 and 127 (DEL).
bool isControlByte(uint8_t c) { return c < 32 || c == 127; }

// A cursor over the received bytes. Running out means "wait for more"; a broken rule is sticky.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more = false;
  bool bad = false;
  LobbyFieldReads* reads = nullptr;

  // Notes a field about to be read (line: the reader's line that reads it).
  void Note(int line) {
    // Records only while the reader is healthy and not waiting, and stops quietly once MAX lines
    // are held, so a long message keeps its first 48 reads.
    if (reads && !bad && !more && reads->count < LobbyFieldReads::MAX) reads->lines[reads->count++] = line;
  }

  // Never underflows, because at only moves after a successful Need. Once more or bad is set,
  // every later read returns 0 without moving the cursor, so a reader can run through all fields
  // and be judged once by Result.
  bool Need(size_t n) {
    if (bad || more) return false;
    if (size - at < n) {
      more = true;
      return false;
    }
    return true;
  }
  // The default argument is taken at the call site, so each read records the line of the reader
  // function that asked for it.
  uint8_t Byte(int line = __builtin_LINE()) {
    Note(line);
    if (!Need(1)) return 0;
    return data[at++];
  }
  uint32_t Address(int line = __builtin_LINE()) {
    Note(line);
    if (!Need(4)) return 0;
    // Big-endian: the bytes 192 168 1 5 give 0xC0A80105.
    const uint32_t v = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                       static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
    at += 4;
    return v;
  }
  uint32_t Little32(int line = __builtin_LINE()) {
    Note(line);
    if (!Need(4)) return 0;
    // Little-endian: the bytes 02 00 00 00 give 2.
    const uint32_t v = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                       static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
    return v;
  }
  // A short text of minLength..maxLength bytes, none of them NUL (a NUL would cut the stored text).
  void Text(char* out, int minLength, int maxLength, int line = __builtin_LINE()) {
    const int n = Byte(line);
    // The text is noted as a field of its own only when it has bytes, as putText sends no field
    // for an empty text.
    if (n > 0) Note(line);
    if (!Need(static_cast<size_t>(n))) return;
    // Lengths are judged only once all n bytes have arrived: a name length of 200 waits for 200
    // bytes and is then refused. A length of 0 passes Need(0) and is refused at once when
    // minLength is 1. out must hold maxLength + 1 bytes.
    if (n < minLength || n > maxLength || std::memchr(data + at, 0, static_cast<size_t>(n))) {
      bad = true;
      return;
    }
    std::memcpy(out, data + at, static_cast<size_t>(n));
    out[n] = 0;
    at += static_cast<size_t>(n);
  }
  // A player's name: a short text without control characters (a line feed or an escape in a name would
  // reach every machine's log and screen).
  void Name(char* out, int line = __builtin_LINE()) {
    const size_t start = at;
    Text(out, 1, LOBBY_NAME_MAX, line);
    if (bad || more) return;
    // Starts after the length byte at start, so only the name's own bytes are checked.
    for (size_t i = start + 1; i < at; ++i)
      if (isControlByte(data[i])) bad = true;
  }
  // Side and ready: 0 or 1.
  uint8_t Flag(int line = __builtin_LINE()) {
    const uint8_t v = Byte(line);
    // The value is still returned when it is refused; Result reports the refusal.
    if (v > 1 && !more) bad = true;
    return v;
  }
  LobbyParse Result(size_t* used) const {
    if (bad) return LOBBY_PARSE_BAD;
    if (more) return LOBBY_PARSE_MORE;
    *used = at;
    return LOBBY_PARSE_DONE;
  }
};

// A message's field reads go to the caller once it is complete or refused; a message still coming is read
// again from its start when more arrives.
LobbyParse finish(const Reader& r, const LobbyFieldReads& taken, LobbyFieldReads* reads, size_t* used) {
  const LobbyParse result = r.Result(used);
  // A message still waiting hands back no reads, so the same fields are not reported twice when it
  // is read again from its start.
  if (reads && result != LOBBY_PARSE_MORE) *reads = taken;
  return result;
}

// A field of n bytes.
void putField(LobbyFields* out, const void* data, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  out->bytes.insert(out->bytes.end(), b, b + n);
  // ends holds each field's end offset. HELO "Ann", side 1, ready 0 gives ends 4, 5, 8, 9, 10.
  out->ends.push_back(out->bytes.size());
}

void putByte(LobbyFields* out, uint8_t v) { putField(out, &v, 1); }

void putText(LobbyFields* out, const char* text, size_t limit) {
  // A null text is sent as length 0. strnlen cuts at limit, which is at most 255, so the length
  // fits its byte.
  const size_t n = text ? strnlen(text, limit) : 0;
  putByte(out, static_cast<uint8_t>(n));
  if (n > 0) putField(out, text, n);
}

void putAddress(LobbyFields* out, uint32_t ip) {
  uint8_t b[4];
  // Big-endian, the order Reader::Address expects.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(ip >> (24 - 8 * i));
  putField(out, b, sizeof b);
}

// The plain-bytes writers: the message's fields, one after the other.
template <typename... Args>
void appendBytes(std::vector<uint8_t>* out, void (*writer)(LobbyFields*, Args...), Args... args) {
  LobbyFields f;
  // Writes into a temporary field list, then keeps only its bytes and drops the field boundaries.
  writer(&f, args...);
  out->insert(out->end(), f.bytes.begin(), f.bytes.end());
}

}  // namespace

LobbyParse readLobbyAnnouncement(const uint8_t* data, size_t size, uint32_t* ip, size_t* used, LobbyFieldReads* reads) {
  LobbyFieldReads taken;
  Reader r{data, size};
  r.reads = &taken;
  const uint32_t v = r.Address();
  // ip is left unchanged until all four bytes are there.
  if (!r.more) *ip = v;
  return finish(r, taken, reads, used);
}

LobbyParse readLobbyClientMessage(const uint8_t* data, size_t size, LobbyClientMessage* out, size_t* used,
                                  LobbyFieldReads* reads) {
  LobbyFieldReads taken;
  Reader r{data, size};
  r.reads = &taken;
  r.Note(__LINE__);
  if (!r.Need(4)) return r.Result(used);
  *out = LobbyClientMessage{};
  out->tag = tagOf(data);
  // The tag was read straight from data, so the cursor skips past it by hand.
  r.at = 4;
  switch (out->tag) {
    case LOBBY_TAG_HELO:
      r.Name(out->name);
      out->side = r.Flag();
      out->ready = r.Flag();
      break;
    case LOBBY_TAG_PARM:
    case LOBBY_TAG_CHAT:
      r.Text(out->text, 0, LOBBY_TEXT_MAX);
      break;
    case LOBBY_TAG_LIST:
    case LOBBY_TAG_RUN:
      // The server's own tags mean nothing coming from a client: unknown, and ignored like any other.
      out->tag = LOBBY_TAG_UNKNOWN;
      break;
    // Unknown tags and tags that carry no fields end right after their four bytes.
    default:
      break;
  }
  return finish(r, taken, reads, used);
}

LobbyParse readLobbyServerMessage(const uint8_t* data, size_t size, LobbyServerMessage* out, size_t* used,
                                  LobbyFieldReads* reads) {
  LobbyFieldReads taken;
  Reader r{data, size};
  r.reads = &taken;
  r.Note(__LINE__);
  if (!r.Need(4)) return r.Result(used);
  *out = LobbyServerMessage{};
  out->tag = tagOf(data);
  r.at = 4;
  switch (out->tag) {
    case LOBBY_TAG_LIST:
    case LOBBY_TAG_RUN: {
      LobbyList& l = out->list;
      r.Text(l.parameters, 0, LOBBY_TEXT_MAX);
      l.count = r.Byte();
      // The count is checked only once its byte has arrived; a count outside 1..LOBBY_SLOTS makes
      // the whole list bad.
      if (!r.more && (l.count < 1 || l.count > LOBBY_SLOTS)) r.bad = true;
      bool emptySeen = false;
      for (int e = 0; e < l.count && !r.bad && !r.more; ++e) {
        LobbyEntry& entry = l.entries[e];
        const size_t start = r.at;
        if (!r.Need(1)) break;
        // Looks at the next byte without taking it. A 0 there is an empty entry (a name of length
        // 0), which takes exactly one byte.
        if (data[start] == 0) {
          r.Note(__LINE__);
          r.at++;
          emptySeen = true;
          entry.ready = LOBBY_READY_EMPTY;
          continue;
        }
        // The occupied entries come first.
        if (emptySeen) {
          r.bad = true;
          break;
        }
        // An occupied entry is a length byte and name, side, ready and a 4-byte address: 3 + 1 + 1
        // + 1 + 4 = 10 bytes for "Ann".
        r.Name(entry.name);
        entry.side = r.Flag();
        entry.ready = r.Flag();
        entry.ip = r.Address();
      }
      // Entries past the count are marked empty so a caller walking all four slots finds no stale
      // players.
      for (int e = l.count; e < LOBBY_SLOTS; ++e) l.entries[e].ready = LOBBY_READY_EMPTY;
      break;
    }
    case LOBBY_TAG_CHAT: {
      const uint32_t sender = r.Little32();
      if (!r.more && sender >= static_cast<uint32_t>(LOBBY_SLOTS)) r.bad = true;
      // The mask keeps sender in 0..3 whatever arrived; a value of 4 or more has already made the
      // message bad.
      out->sender = static_cast<int>(sender & 3u);
      r.Text(out->text, 0, LOBBY_TEXT_MAX);
      break;
    }
    case LOBBY_TAG_HELO:
    case LOBBY_TAG_PARM:
    case LOBBY_TAG_SRUN:
    case LOBBY_TAG_BYE:
    case LOBBY_TAG_CRUN:
      // A client's tags mean nothing coming from the server: unknown, and ignored like any other.
      out->tag = LOBBY_TAG_UNKNOWN;
      break;
    default:
      break;
  }
  return finish(r, taken, reads, used);
}

void logLobbyFieldReads(const LobbyFieldReads& reads, int first, int end) {
  // An end past the count is cut to it, and a negative first starts at 0.
  if (end > reads.count) end = reads.count;
  for (int i = first < 0 ? 0 : first; i < end; ++i) debugLog("recvsocket %s %d\n", "tesninit", reads.lines[i]);
}

void writeLobbyAddress(LobbyFields* out, uint32_t ip) { putAddress(out, ip); }

void writeLobbyHello(LobbyFields* out, const char* name, int side, int ready) {
  writeLobbyTag(out, LOBBY_TAG_HELO);
  // The server drops a client whose name holds a control character: whatever the name came from, what
  // goes out is one the server takes ('?' for each control character, "?" for no name at all).
  char clean[LOBBY_NAME_MAX + 1];
  // A null or empty name goes out as "?". Longer names are cut to 15 bytes.
  const char* from = name && name[0] ? name : "?";
  const size_t n = strnlen(from, LOBBY_NAME_MAX);
  // For example, "A\tB" goes out as "A?B".
  for (size_t i = 0; i < n; ++i) clean[i] = isControlByte(static_cast<uint8_t>(from[i])) ? '?' : from[i];
  clean[n] = 0;
  putText(out, clean, LOBBY_NAME_MAX);
  // Side and ready are cut to a byte each; the readers accept only 0 or 1 for them.
  putByte(out, static_cast<uint8_t>(side));
  putByte(out, static_cast<uint8_t>(ready));
}

void writeLobbyText(LobbyFields* out, LobbyTag tag, const char* text) {
  writeLobbyTag(out, tag);
  putText(out, text, LOBBY_TEXT_MAX);
}

void writeLobbyTag(LobbyFields* out, LobbyTag tag) { putField(out, bytesOf(tag), 4); }

void writeLobbyList(LobbyFields* out, LobbyTag tag, const LobbyList& list) {
  writeLobbyTag(out, tag);
  putText(out, list.parameters, LOBBY_TEXT_MAX);
  // The count is clamped to 1..LOBBY_SLOTS, the range the reader accepts, and entries past it are
  // not written.
  const int count = list.count < 1 ? 1 : list.count > LOBBY_SLOTS ? LOBBY_SLOTS : list.count;
  putByte(out, static_cast<uint8_t>(count));
  int empty = 0;
  // Entries with a name go out in their given order, and empties are counted and sent as trailing
  // 0 bytes. For example, "A", "", "B" with count 3 goes out as A, B, 0, which keeps the reader's
  // rule that occupied entries come first.
  for (int e = 0; e < count; ++e) {
    const LobbyEntry& entry = list.entries[e];
    if (entry.name[0] == 0) {
      ++empty;
      continue;
    }
    putText(out, entry.name, LOBBY_NAME_MAX);
    putByte(out, entry.side);
    putByte(out, entry.ready);
    putAddress(out, entry.ip);
  }
  for (int e = 0; e < empty; ++e) putByte(out, 0);
}

void writeLobbyChat(LobbyFields* out, int sender, const char* text) {
  writeLobbyTag(out, LOBBY_TAG_CHAT);
  uint8_t b[4];
  // Little-endian, the order Reader::Little32 reads.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(sender) >> (8 * i));
  putField(out, b, sizeof b);
  putText(out, text, LOBBY_TEXT_MAX);
}

// The explicit template arguments pick the LobbyFields overload of the writer out of the
// same-named pair.
void writeLobbyAddress(std::vector<uint8_t>* out, uint32_t ip) { appendBytes<uint32_t>(out, writeLobbyAddress, ip); }
void writeLobbyHello(std::vector<uint8_t>* out, const char* name, int side, int ready) {
  appendBytes<const char*, int, int>(out, writeLobbyHello, name, side, ready);
}
void writeLobbyText(std::vector<uint8_t>* out, LobbyTag tag, const char* text) {
  appendBytes<LobbyTag, const char*>(out, writeLobbyText, tag, text);
}
void writeLobbyTag(std::vector<uint8_t>* out, LobbyTag tag) { appendBytes<LobbyTag>(out, writeLobbyTag, tag); }
void writeLobbyList(std::vector<uint8_t>* out, LobbyTag tag, const LobbyList& list) {
  appendBytes<LobbyTag, const LobbyList&>(out, writeLobbyList, tag, list);
}
void writeLobbyChat(std::vector<uint8_t>* out, int sender, const char* text) {
  appendBytes<int, const char*>(out, writeLobbyChat, sender, text);
}

bool readPong(const uint8_t* data, size_t size, PongMessage* out) {
  // A pong is at least 4 bytes (type, state, limit, NUL) and at most 3 + 29 + 1 = 33, and it must
  // end in its NUL.
  if (size < 4 || size > 3 + SERVER_NAME_MAX + 1 || data[0] != DISCOVERY_PONG || data[size - 1] != 0) return false;
  // This checks the name bytes before the final NUL. An inner NUL counts as a control byte, so the
  // name is one whole text.
  for (size_t i = 3; i + 1 < size; ++i)
    if (isControlByte(data[i])) return false;
  if (data[2] < 1 || data[2] > LOBBY_SLOTS) return false;
  *out = PongMessage{};
  out->state = data[1];
  out->maxPlayers = data[2];
  // Copies the name together with its NUL; at most 30 bytes, which fits name.
  std::memcpy(out->name, data + 3, size - 3);
  return true;
}

int writePong(uint8_t* out, size_t capacity, uint8_t state, uint8_t maxPlayers, const char* name) {
  // The name is cut to 29 bytes. Returns 0, writing nothing, when out cannot hold the type, state,
  // limit, name and NUL.
  const size_t n = strnlen(name, SERVER_NAME_MAX);
  if (capacity < n + 4) return 0;
  out[0] = DISCOVERY_PONG;
  out[1] = state;
  out[2] = maxPlayers;
  std::memcpy(out + 3, name, n);
  out[3 + n] = 0;
  return static_cast<int>(n + 4);
}

bool readDiscoveryText(const uint8_t* data, size_t size, char* text, size_t textSize) {
  if (size < 2 || data[0] != DISCOVERY_TEXT || textSize == 0) return false;
  const void* end = std::memchr(data + 1, 0, size - 1);
  if (!end) return false;
  const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + 1));
  // The text ends at the first NUL after the type byte and is cut to fit textSize, which must be
  // at least 1.
  const size_t kept = n < textSize - 1 ? n : textSize - 1;
  std::memcpy(text, data + 1, kept);
  text[kept] = 0;
  return true;
}

int readEchoReply(const uint8_t* data, size_t size) {
  // Only an exact 16-byte reply with probe 0..2 counts; anything else gives -1.
  if (size != ECHO_SIZE || data[0] != DISCOVERY_ECHO_REPLY || data[1] > 2) return -1;
  return data[1];
}

void writeEchoRequest(uint8_t* out, int probe) {
  // out must hold ECHO_SIZE bytes; the 14 trailing bytes are sent as zeros.
  std::memset(out, 0, ECHO_SIZE);
  out[0] = DISCOVERY_ECHO_REQUEST;
  out[1] = static_cast<uint8_t>(probe);
}
