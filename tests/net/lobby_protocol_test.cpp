// The lobby messages and LAN datagrams byte for byte, and every rule the readers enforce.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battlefield/level_data.h"
#include "net/lobby.h"
#include "net/lobby_protocol.h"

namespace {

// Copies the string's characters as bytes, with no terminating NUL, so tags and names can be
// spliced into hand-built messages.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(LobbyProtocol, PlaceholderHelloIsExact) {
  std::vector<uint8_t> out;
  writeLobbyHello(&out, ".", 0, 0);
  // Layout of a hello: four tag bytes, a name length byte, the name, a side byte and a ready byte.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x48, 0x45, 0x4C, 0x4F, 0x01, 0x2E, 0x00, 0x00}));
}

// Whatever name a caller hands over, the hello that goes out is one the server's reader takes: a
// control character would have the sender dropped as breaking the protocol.
TEST(LobbyProtocol, HelloNamesGoOutWithoutControlCharacters) {
  struct Case {
    const char* name;
    const char* sent;
  };
  // Tab, escape, carriage return, line feed and delete each go out as '?', and an empty name as
  // "?"; the byte above 127 passes unchanged.
  const Case cases[] = {
      {"alpha", "alpha"}, {"a\tb\x1b" "c", "a?b?c"}, {"\r\n", "??"}, {"del\x7f", "del?"}, {"", "?"}, {"\xe8" "ert", "\xe8" "ert"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    writeLobbyHello(&out, c.name, 1, 0);
    LobbyClientMessage m;
    size_t used = 0;
    // The server's own reader must take the whole hello, so the writer never produces a name the
    // reader refuses.
    ASSERT_EQ(readLobbyClientMessage(out.data(), out.size(), &m, &used), LOBBY_PARSE_DONE) << c.sent;
    EXPECT_EQ(used, out.size());
    EXPECT_STREQ(m.name, c.sent);
    EXPECT_EQ(m.side, 1);
  }
}

TEST(LobbyProtocol, ListExampleIsExactAndReadsBack) {
  LobbyList list;
  const std::string params = "level:dm1,speed:5,boost:1,funds:2000,units:0";
  // Pinned at 44 so the length byte 0x2C pushed below matches the text.
  ASSERT_EQ(params.size(), 44u);
  std::snprintf(list.parameters, sizeof list.parameters, "%s", params.c_str());
  list.count = 2;
  std::snprintf(list.entries[0].name, sizeof list.entries[0].name, "alpha");
  list.entries[0].side = 0;
  list.entries[0].ready = 1;
  list.entries[0].ip = 0x0A000005u;
  std::vector<uint8_t> out;
  writeLobbyList(&out, LOBBY_TAG_LIST, list);
  std::vector<uint8_t> expected = bytesOf("LIST");
  expected.push_back(0x2C);
  for (char c : params) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(0x02);
  expected.push_back(0x05);
  for (char c : std::string("alpha")) expected.push_back(static_cast<uint8_t>(c));
  // Side 0, ready 1, the IP most significant byte first, then a single zero byte for the second
  // slot, which has no name.
  for (uint8_t b : {0x00, 0x01, 0x0A, 0x00, 0x00, 0x05, 0x00}) expected.push_back(b);
  EXPECT_EQ(out, expected);

  LobbyServerMessage m;
  size_t used = 0;
  ASSERT_EQ(readLobbyServerMessage(out.data(), out.size(), &m, &used), LOBBY_PARSE_DONE);
  EXPECT_EQ(used, out.size());
  EXPECT_EQ(m.tag, LOBBY_TAG_LIST);
  EXPECT_EQ(std::string(m.list.parameters), params);
  EXPECT_EQ(m.list.count, 2);
  EXPECT_STREQ(m.list.entries[0].name, "alpha");
  EXPECT_EQ(m.list.entries[0].ready, 1);
  EXPECT_EQ(m.list.entries[0].ip, 0x0A000005u);
  // A slot sent as a lone zero byte reads back as LOBBY_READY_EMPTY.
  EXPECT_EQ(m.list.entries[1].ready, LOBBY_READY_EMPTY);
}

// Each field of a message goes out with a send of its own: the writers say where every field ends (a
// short text is its length byte and its text, and an empty text has no text field).
TEST(LobbyProtocol, MessagesAreWrittenFieldByField) {
  LobbyList list;
  list.count = 3;
  std::snprintf(list.parameters, sizeof list.parameters, "level:dm1");
  std::snprintf(list.entries[0].name, sizeof list.entries[0].name, "alpha");
  const struct {
    const char* what;
    void (*write)(LobbyFields*, const LobbyList&);
    std::vector<size_t> sizes;
  } cases[] = {
      {"announcement", [](LobbyFields* f, const LobbyList&) { writeLobbyAddress(f, 0x0A000005u); }, {4}},
      {"placeholder HELO", [](LobbyFields* f, const LobbyList&) { writeLobbyHello(f, ".", 0, 0); }, {4, 1, 1, 1, 1}},
      {"PARM", [](LobbyFields* f, const LobbyList&) { writeLobbyText(f, LOBBY_TAG_PARM, "level:dm2"); }, {4, 1, 9}},
      {"empty CHAT", [](LobbyFields* f, const LobbyList&) { writeLobbyText(f, LOBBY_TAG_CHAT, ""); }, {4, 1}},
      {"SRUN", [](LobbyFields* f, const LobbyList&) { writeLobbyTag(f, LOBBY_TAG_SRUN); }, {4}},
      {"relayed CHAT", [](LobbyFields* f, const LobbyList&) { writeLobbyChat(f, 2, "hi"); }, {4, 4, 1, 2}},
      {"LIST", [](LobbyFields* f, const LobbyList& l) { writeLobbyList(f, LOBBY_TAG_LIST, l); },
       {4, 1, 9, 1, 1, 5, 1, 1, 4, 1, 1}},
  };
  for (const auto& c : cases) {
    LobbyFields fields;
    c.write(&fields, list);
    std::vector<size_t> sizes;
    size_t start = 0;
    // Each entry of fields.ends is the end offset of one field, so the difference between
    // neighbouring ends is that field's size.
    for (const size_t end : fields.ends) {
      sizes.push_back(end - start);
      start = end;
    }
    EXPECT_EQ(sizes, c.sizes) << c.what;
    // The last end must reach the end of the bytes, or bytes would go out in no send.
    EXPECT_EQ(start, fields.bytes.size()) << c.what << ": every byte belongs to a field";
  }
  // The plain bytes are the fields' bytes.
  LobbyFields fields;
  writeLobbyList(&fields, LOBBY_TAG_LIST, list);
  std::vector<uint8_t> bytes;
  writeLobbyList(&bytes, LOBBY_TAG_LIST, list);
  // The plain-vector overload must give the same bytes as the field-by-field one.
  EXPECT_EQ(bytes, fields.bytes);
}

TEST(LobbyProtocol, EveryPrefixOfAMessageAsksForMore) {
  std::vector<std::vector<uint8_t>> client(3), server(2);
  writeLobbyHello(&client[0], "bravo", 1, 1);
  writeLobbyText(&client[1], LOBBY_TAG_CHAT, std::string(255, 'x').c_str());
  writeLobbyText(&client[2], LOBBY_TAG_PARM, "level:dm1");
  LobbyList list;
  list.count = 4;
  // 16 is the size of an entry's name buffer, which holds 15 characters and the NUL.
  std::snprintf(list.entries[0].name, 16, "a");
  std::snprintf(list.entries[1].name, 16, "c");
  writeLobbyList(&server[0], LOBBY_TAG_RUN, list);
  writeLobbyChat(&server[1], 1, "hi");
  for (const auto& msg : client) {
    LobbyClientMessage m;
    size_t used = 0;
    // Every strict prefix, including zero bytes, must give MORE rather than BAD or a half-read
    // message, since a stream may deliver a message in any number of pieces.
    for (size_t n = 0; n < msg.size(); ++n) ASSERT_EQ(readLobbyClientMessage(msg.data(), n, &m, &used), LOBBY_PARSE_MORE) << n;
    ASSERT_EQ(readLobbyClientMessage(msg.data(), msg.size(), &m, &used), LOBBY_PARSE_DONE);
    EXPECT_EQ(used, msg.size());
  }
  // A 255-character line is the longest a single length byte can announce: 4 tag bytes, 1 length
  // byte, 255 text bytes.
  EXPECT_EQ(client[1].size(), 4u + 1u + 255u);
  for (const auto& msg : server) {
    LobbyServerMessage m;
    size_t used = 0;
    for (size_t n = 0; n < msg.size(); ++n) ASSERT_EQ(readLobbyServerMessage(msg.data(), n, &m, &used), LOBBY_PARSE_MORE) << n;
    ASSERT_EQ(readLobbyServerMessage(msg.data(), msg.size(), &m, &used), LOBBY_PARSE_DONE);
    EXPECT_EQ(used, msg.size());
  }
}

// Each field that a reader takes is noted for the debug log, a length byte and its text as two: the notes
// come with a complete or a refused message, never with a part of one (read again once the rest comes).
TEST(LobbyProtocol, FieldReadsAreNotedOncePerMessage) {
  LobbyList list;
  list.count = 3;
  std::snprintf(list.parameters, sizeof list.parameters, "level:dm1");
  std::snprintf(list.entries[0].name, 16, "alpha");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool fromClient;
    LobbyParse result;
    int fields;
  };
  // Field counts follow the layouts: the count-3 list is tag (1), parameter length and text (2),
  // count (1), one entry of name length, name, side, ready and IP (5), and two one-byte empty
  // entries (2), 11 in all.
  std::vector<Case> cases = {
      {"hello: tag, name length, name, side, ready", {}, true, LOBBY_PARSE_DONE, 5},
      {"chat: tag, length, text", {}, true, LOBBY_PARSE_DONE, 3},
      {"empty parameters: tag and the length byte only", {}, true, LOBBY_PARSE_DONE, 2},
      {"unknown tag: the tag", {'Z', 'Z', 'Z', 'Z'}, true, LOBBY_PARSE_DONE, 1},
      {"hello side 2: refused at the side", {'H', 'E', 'L', 'O', 1, 'a', 2, 0}, true, LOBBY_PARSE_BAD, 4},
      {"list: tag, parameters (2), count, one entry (5), two empty entries", {}, false, LOBBY_PARSE_DONE, 11},
      {"chat from the server: tag, sender, length, text", {}, false, LOBBY_PARSE_DONE, 4},
  };
  writeLobbyHello(&cases[0].bytes, "bravo", 1, 0);
  writeLobbyText(&cases[1].bytes, LOBBY_TAG_CHAT, "hi");
  writeLobbyText(&cases[2].bytes, LOBBY_TAG_PARM, "");
  writeLobbyList(&cases[5].bytes, LOBBY_TAG_LIST, list);
  writeLobbyChat(&cases[6].bytes, 0, "hi");
  for (const Case& c : cases) {
    LobbyClientMessage cm;
    LobbyServerMessage sm;
    size_t used = 0;
    const auto read = [&](size_t n, LobbyFieldReads* reads) {
      return c.fromClient ? readLobbyClientMessage(c.bytes.data(), n, &cm, &used, reads)
                          : readLobbyServerMessage(c.bytes.data(), n, &sm, &used, reads);
    };
    if (c.result == LOBBY_PARSE_DONE) {
      LobbyFieldReads partial;
      // One byte short of a complete message, the reader asks for more and notes nothing, so the
      // same fields are not logged again on the re-read.
      ASSERT_EQ(read(c.bytes.size() - 1, &partial), LOBBY_PARSE_MORE) << c.what;
      EXPECT_EQ(partial.count, 0) << c.what;
    }
    LobbyFieldReads reads;
    ASSERT_EQ(read(c.bytes.size(), &reads), c.result) << c.what;
    EXPECT_EQ(reads.count, c.fields) << c.what;
    // Each note records a log line number, and none may be zero.
    for (int i = 0; i < reads.count; ++i) EXPECT_GT(reads.lines[i], 0) << c.what << " field " << i;
    // Reading without notes gives the same message.
    ASSERT_EQ(read(c.bytes.size(), nullptr), c.result) << c.what;
  }
}

// Two occupied slots in a four-player lobby: two full entries, then two zero bytes, numbered 0 and 1.
TEST(LobbyProtocol, ListWithGapsCarriesOccupiedEntriesFirst) {
  LobbyList list;
  list.count = 4;
  std::snprintf(list.entries[0].name, 16, "host");
  std::snprintf(list.entries[1].name, 16, "guest");
  list.entries[1].side = 1;
  std::vector<uint8_t> out;
  writeLobbyList(&out, LOBBY_TAG_LIST, list);
  // The two empty slots are the last two bytes, one zero each, after both occupied entries.
  EXPECT_EQ(out[out.size() - 1], 0);
  EXPECT_EQ(out[out.size() - 2], 0);
  LobbyServerMessage m;
  size_t used = 0;
  ASSERT_EQ(readLobbyServerMessage(out.data(), out.size(), &m, &used), LOBBY_PARSE_DONE);
  EXPECT_STREQ(m.list.entries[1].name, "guest");
  EXPECT_EQ(m.list.entries[1].side, 1);
  EXPECT_EQ(m.list.entries[2].ready, LOBBY_READY_EMPTY);
  EXPECT_EQ(m.list.entries[3].ready, LOBBY_READY_EMPTY);
}

struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

// Joins the pieces in order into one buffer, for building malformed messages by hand.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(LobbyProtocol, ClientMessagesThatBreakARuleAreRefused) {
  const std::vector<BadCase> cases = {
      {"name over 15 bytes", cat({bytesOf("HELO"), {16}, bytesOf(std::string(16, 'n')), {0, 0}})},
      {"empty name", cat({bytesOf("HELO"), {0}, {0, 0}})},
      {"side 2", cat({bytesOf("HELO"), {1}, bytesOf("a"), {2, 0}})},
      {"ready 0xff", cat({bytesOf("HELO"), {1}, bytesOf("a"), {0, 0xff}})},
      {"NUL inside a name", cat({bytesOf("HELO"), {3}, {'a', 0, 'b'}, {0, 0}})},
      {"line feed and carriage return in a name", cat({bytesOf("HELO"), {5}, bytesOf("a\nb\rc"), {0, 0}})},
      {"escape in a name", cat({bytesOf("HELO"), {4}, bytesOf("\x1b[2J"), {0, 0}})},
      {"tab as the last byte of a name", cat({bytesOf("HELO"), {2}, bytesOf("a\t"), {0, 0}})},
      {"delete in a name", cat({bytesOf("HELO"), {2}, bytesOf("\x7f" "a"), {0, 0}})},
      {"NUL inside a chat line", cat({bytesOf("CHAT"), {2}, {'a', 0}})},
  };
  for (const BadCase& c : cases) {
    LobbyClientMessage m;
    size_t used = 0;
    EXPECT_EQ(readLobbyClientMessage(c.bytes.data(), c.bytes.size(), &m, &used), LOBBY_PARSE_BAD) << c.what;
  }
}

// The code page's letters above 127 are name characters; only control characters are refused.
TEST(LobbyProtocol, NamesKeepTheCodePagesLetters) {
  // 0xf8, 0xed and 0xff are above 127 and stay in the name; the side here is 1.
  const std::vector<uint8_t> bytes = cat({bytesOf("HELO"), {5}, {'J', 'i', 0xf8, 0xed, 0xff}, {1, 0}});
  LobbyClientMessage m;
  size_t used = 0;
  ASSERT_EQ(readLobbyClientMessage(bytes.data(), bytes.size(), &m, &used), LOBBY_PARSE_DONE);
  EXPECT_STREQ(m.name, "Ji\xf8\xed\xff");
  EXPECT_EQ(used, bytes.size());
}

TEST(LobbyProtocol, ServerMessagesThatBreakARuleAreRefused) {
  // The same entry as in the list example: name length 5, "alpha", side 0, ready 1 and a 4-byte
  // IP.
  const std::vector<uint8_t> alpha = cat({{5}, bytesOf("alpha"), {0, 1, 10, 0, 0, 5}});
  const std::vector<BadCase> cases = {
      {"count over four", cat({bytesOf("LIST"), {0}, {5}, alpha, {0, 0, 0, 0}})},
      {"count 0", cat({bytesOf("LIST"), {0}, {0}})},
      {"entry name over 15", cat({bytesOf("RUN!"), {0}, {1}, {16}, bytesOf(std::string(16, 'n')), {0, 1, 1, 2, 3, 4}})},
      {"occupied entry after an empty one", cat({bytesOf("LIST"), {0}, {2}, {0}, alpha})},
      {"line feed in an entry's name", cat({bytesOf("LIST"), {0}, {1}, {3}, bytesOf("a\nb"), {0, 0, 1, 2, 3, 4}})},
      {"entry side 7", cat({bytesOf("LIST"), {0}, {1}, {1}, bytesOf("a"), {7, 0, 1, 2, 3, 4}})},
      {"chat sender 4", cat({bytesOf("CHAT"), {4, 0, 0, 0}, {2}, bytesOf("hi")})},
      {"chat sender negative", cat({bytesOf("CHAT"), {0xff, 0xff, 0xff, 0xff}, {2}, bytesOf("hi")})},
      {"parameters with a NUL", cat({bytesOf("LIST"), {2}, {'a', 0}, {1}, {0}})},
  };
  for (const BadCase& c : cases) {
    LobbyServerMessage m;
    size_t used = 0;
    EXPECT_EQ(readLobbyServerMessage(c.bytes.data(), c.bytes.size(), &m, &used), LOBBY_PARSE_BAD) << c.what;
  }
}

TEST(LobbyProtocol, UnknownTagIsSkippedAlone) {
  const std::vector<uint8_t> bytes = cat({bytesOf("ABCD"), bytesOf("SRUN")});
  LobbyClientMessage m;
  size_t used = 0;
  // An unknown tag is a complete message of just its four bytes, so the caller resumes at offset 4
  // and reads the SRUN that follows.
  ASSERT_EQ(readLobbyClientMessage(bytes.data(), bytes.size(), &m, &used), LOBBY_PARSE_DONE);
  EXPECT_EQ(m.tag, LOBBY_TAG_UNKNOWN);
  EXPECT_EQ(used, 4u);
  ASSERT_EQ(readLobbyClientMessage(bytes.data() + 4, 4, &m, &used), LOBBY_PARSE_DONE);
  EXPECT_EQ(m.tag, LOBBY_TAG_SRUN);
}

// A tag of the other direction is one its receiver does not know: the tag alone is taken, nothing after
// it is read as its fields, and the next bytes are read as the next message.
TEST(LobbyProtocol, TheOtherEndsTagsAreUnknownToTheReceiver) {
  // LIST and RUN! are server-to-client tags, so the client-side reader treats them as unknown and
  // does not read past the tag.
  for (const char* tag : {"LIST", "RUN!"}) {
    const std::vector<uint8_t> bytes = cat({bytesOf(tag), bytesOf("HELO"), {1}, bytesOf("a"), {1, 1}});
    LobbyClientMessage m;
    size_t used = 0;
    ASSERT_EQ(readLobbyClientMessage(bytes.data(), bytes.size(), &m, &used), LOBBY_PARSE_DONE) << tag;
    EXPECT_EQ(m.tag, LOBBY_TAG_UNKNOWN) << tag;
    EXPECT_EQ(used, 4u) << tag;
    ASSERT_EQ(readLobbyClientMessage(bytes.data() + 4, bytes.size() - 4, &m, &used), LOBBY_PARSE_DONE) << tag;
    EXPECT_EQ(m.tag, LOBBY_TAG_HELO) << tag;
    EXPECT_STREQ(m.name, "a") << tag;
  }
  // These are client-to-server tags; CHAT exists in both directions, but the server version
  // carries a sender before the text.
  for (const char* tag : {"HELO", "PARM", "SRUN", "BYE.", "CRUN"}) {
    // The trailing bytes form a server CHAT: sender 0, length 2, "hi".
    const std::vector<uint8_t> bytes = cat({bytesOf(tag), bytesOf("CHAT"), {0, 0, 0, 0}, {2}, bytesOf("hi")});
    LobbyServerMessage m;
    size_t used = 0;
    ASSERT_EQ(readLobbyServerMessage(bytes.data(), bytes.size(), &m, &used), LOBBY_PARSE_DONE) << tag;
    EXPECT_EQ(m.tag, LOBBY_TAG_UNKNOWN) << tag;
    EXPECT_EQ(used, 4u) << tag;
    ASSERT_EQ(readLobbyServerMessage(bytes.data() + 4, bytes.size() - 4, &m, &used), LOBBY_PARSE_DONE) << tag;
    EXPECT_EQ(m.tag, LOBBY_TAG_CHAT) << tag;
    EXPECT_STREQ(m.text, "hi") << tag;
  }
}

TEST(Discovery, PongNameMustFitAndEndWithItsNul) {
  uint8_t out[64];
  const int n = writePong(out, sizeof out, 0, 4, "gamehost");
  // "gamehost" is 8 characters; the 4 extra bytes are three header bytes (type, a second byte,
  // player limit) and the name's NUL.
  ASSERT_EQ(n, 8 + 4);
  PongMessage p;
  ASSERT_TRUE(readPong(out, static_cast<size_t>(n), &p));
  EXPECT_STREQ(p.name, "gamehost");
  EXPECT_EQ(p.maxPlayers, 4);
  // A long host name is cut to what a found server keeps.
  const int cut = writePong(out, sizeof out, 0, 2, std::string(60, 'h').c_str());
  // The 60-character name is cut to SERVER_NAME_MAX characters, and the result still passes
  // readPong.
  EXPECT_EQ(cut, SERVER_NAME_MAX + 4);
  EXPECT_TRUE(readPong(out, static_cast<size_t>(cut), &p));

  std::vector<uint8_t> tooLong = {2, 0, 4};
  tooLong.insert(tooLong.end(), 30, 'x');
  tooLong.push_back(0);
  // 30 characters exceed what a found server keeps, so the reader refuses the datagram instead of
  // cutting the name.
  EXPECT_FALSE(readPong(tooLong.data(), tooLong.size(), &p)) << "30 characters";
  const std::vector<uint8_t> noNul = {2, 0, 4, 'a', 'b'};
  EXPECT_FALSE(readPong(noNul.data(), noNul.size(), &p));
  const std::vector<uint8_t> nulInside = {2, 0, 4, 'a', 0, 'b', 0};
  EXPECT_FALSE(readPong(nulInside.data(), nulInside.size(), &p));
  const std::vector<uint8_t> lineFeed = {2, 0, 4, 'a', '\n', 'b', 0};
  EXPECT_FALSE(readPong(lineFeed.data(), lineFeed.size(), &p)) << "a control character in the name";
  const std::vector<uint8_t> escape = {2, 0, 4, 0x1b, 0};
  EXPECT_FALSE(readPong(escape.data(), escape.size(), &p));
  const std::vector<uint8_t> limit9 = {2, 0, 9, 'a', 0};
  // Player limit 9 is refused where 4 and 2 were accepted; type 1 in byte 0 is not a pong.
  EXPECT_FALSE(readPong(limit9.data(), limit9.size(), &p));
  const std::vector<uint8_t> notPong = {1, 0, 4, 'a', 0};
  EXPECT_FALSE(readPong(notPong.data(), notPong.size(), &p));
}

TEST(Discovery, TextAndEchoReplyChecks) {
  char text[8];
  const std::vector<uint8_t> good = {3, 'h', 'i', 0, 'x'};
  // The text runs from byte 1 up to the first NUL; the 'x' after the NUL is ignored.
  ASSERT_TRUE(readDiscoveryText(good.data(), good.size(), text, sizeof text));
  EXPECT_STREQ(text, "hi");
  const std::vector<uint8_t> unterminated = {3, 'h', 'i'};
  EXPECT_FALSE(readDiscoveryText(unterminated.data(), unterminated.size(), text, sizeof text));

  uint8_t echo[ECHO_SIZE];
  writeEchoRequest(echo, 2);
  // An echo request is type 5 followed by the slot byte; a reply is type 6 with the slot byte
  // kept.
  EXPECT_EQ(echo[0], 5);
  EXPECT_EQ(echo[1], 2);
  echo[0] = 6;
  // readEchoReply returns the slot byte, or -1 for a short buffer or a slot byte of 3.
  EXPECT_EQ(readEchoReply(echo, ECHO_SIZE), 2);
  EXPECT_EQ(readEchoReply(echo, ECHO_SIZE - 1), -1);
  echo[1] = 3;
  EXPECT_EQ(readEchoReply(echo, ECHO_SIZE), -1);
}

TEST(LocalAddress, ChoosesTheSettingThenTheOnlyOrDefaultRouteAddress) {
  std::vector<uint32_t> choices;
  const LocalInterface lo{"lo", 0x7F000001u, true, false};
  const LocalInterface eth{"eth0", 0x0A000005u, false, false};
  const LocalInterface wlan{"wlan0", 0xC0A80102u, false, false};
  LocalInterface ethDefault = eth;
  ethDefault.defaultRoute = true;
  EXPECT_EQ(chooseLocalAddress("192.168.7.9", {lo, eth}, &choices), 0xC0A80709u);
  // With no setting, the one interface besides lo is taken; with two, the one marked as the
  // default route is taken.
  EXPECT_EQ(chooseLocalAddress("", {lo, eth}, &choices), 0x0A000005u);
  EXPECT_EQ(chooseLocalAddress("", {lo, wlan, ethDefault}, &choices), 0x0A000005u);
  // choices is cleared whenever an address is chosen.
  EXPECT_TRUE(choices.empty());
  // With an unparsable setting and two candidates but no default route, the result is 0, and
  // choices lists the candidates' addresses in interface order, lo left out.
  EXPECT_EQ(chooseLocalAddress("not an address", {lo, wlan, eth}, &choices), 0u);
  EXPECT_EQ(choices, (std::vector<uint32_t>{0xC0A80102u, 0x0A000005u}));
  // Only lo present: no address is chosen and choices stays empty.
  EXPECT_EQ(chooseLocalAddress("", {lo}, &choices), 0u);
  EXPECT_TRUE(choices.empty());
}

TEST(LobbyRules, ParameterLevelAndStartRule) {
  // The level is the value after "level:" in the comma-separated parameters, wherever it stands;
  // with no level key the result is empty.
  EXPECT_EQ(lobbyParameterLevel("speed:5,level:duel,boost:1"), "duel");
  EXPECT_EQ(lobbyParameterLevel("speed:5"), "");
  LobbyEntry players[LOBBY_SLOTS];
  for (LobbyEntry& e : players) e.ready = LOBBY_READY_EMPTY;
  // gMpMaps is shared state, so it is cleared before the cases and again at the end, leaving no
  // entry for later tests.
  gMpMaps.clear();
  MpMapEntry duel;
  duel.name = "Duel";
  duel.maxPlayers = 2;
  gMpMaps.push_back(duel);
  players[0].ready = 1;
  // A start needs at least two occupied slots, all of them ready, and no more players than the
  // map's limit.
  EXPECT_FALSE(lobbyCanStart(players, "duel")) << "one player";
  players[1].ready = 0;
  EXPECT_FALSE(lobbyCanStart(players, "duel")) << "one not ready";
  players[1].ready = 1;
  EXPECT_TRUE(lobbyCanStart(players, "duel")) << "the map is matched without regard to case";
  EXPECT_FALSE(lobbyCanStart(players, "other")) << "a map outside the list has limit 0";
  players[2].ready = 1;
  EXPECT_FALSE(lobbyCanStart(players, "duel")) << "three in a two-player map";
  gMpMaps.clear();
}

// A level mpmaps.dat lists is taken over from the host whatever its entry's player limit (a game there
// cannot start, but the players see the map the host chose); an unlisted one never is.
TEST(LobbyRules, TheHostsParametersOfAnyListedLevelAreTakenOver) {
  gMpMaps.clear();
  MpMapEntry none;
  none.name = "Closed";
  none.maxPlayers = 0;
  gMpMaps.push_back(none);
  const struct {
    const char* parameters;
    const char* expected;
  } cases[] = {{"level:closed,speed:5", "level:closed,speed:5"}, {"level:other,speed:5", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    // The snapshot is reset before each case so a case cannot see parameters the previous one took
    // over.
    setLobbySnapshotForTests(LobbySnapshot{});
    LobbyServerMessage m;
    m.tag = LOBBY_TAG_LIST;
    m.list.count = 1;
    // Every slot is marked empty first, so only slot 0 is occupied in the list.
    for (int i = 0; i < LOBBY_SLOTS; ++i) m.list.entries[i].ready = LOBBY_READY_EMPTY;
    std::snprintf(m.list.entries[0].name, sizeof m.list.entries[0].name, "%s", "alpha");
    m.list.entries[0].ready = 1;
    std::snprintf(m.list.parameters, sizeof m.list.parameters, "%s", c.parameters);
    LogQuota lines;
    applyLobbyServerMessage(m, false, &lines);
    // The listed level is taken over even though its limit is 0; the unlisted one leaves the
    // parameters empty.
    EXPECT_EQ(lobbySnapshot().parameters, c.expected);
  }
  setLobbySnapshotForTests(LobbySnapshot{});
  gMpMaps.clear();
}

}  // namespace
