// The platform's sockets: addresses, error texts, time-outs, and the fault-injecting wrapper.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <netdb.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_socket.h"

namespace {
// Each test its own ports, so that CTest may run them side by side.
constexpr uint16_t PORT_BASE = 25100;

std::unique_ptr<DatagramSocket> boundSocket(uint16_t port) {
  int error = 0;
  auto s = openDatagramSocket(&error);
  if (!s || !s->Bind(IPV4_LOOPBACK, port)) return nullptr;
  return s;
}

// Receives what arrives within the time (each datagram's first byte).
std::string drain(DatagramSocket& s, int ms) {
  std::string got;
  const uint32_t end = netRealTicks() + static_cast<uint32_t>(ms);
  while (static_cast<int32_t>(netRealTicks() - end) < 0) {
    if (s.WaitReadable(20) != NET_WAIT_READY) continue;
    uint8_t b[64];
    NetAddress from;
    bool truncated = false;
    while (s.ReceiveFrom(b, sizeof b, &from, &truncated) > 0) got.push_back(static_cast<char>(b[0]));
  }
  return got;
}
}  // namespace

TEST(NetAddress, ParsesDottedQuadsOnly) {
  uint32_t ip = 0;
  EXPECT_TRUE(parseIpv4("127.0.0.4", &ip));
  EXPECT_EQ(ip, 0x7F000004u);
  for (const char* bad : {"", "127.0.0", "127.0.0.256", "1.2.3.4.5", "a.b.c.d", "127.0.0.1 ", "1..2.3", "0001.2.3.4"})
    EXPECT_FALSE(parseIpv4(bad, &ip)) << bad;
  char text[16];
  formatIpv4(0xC0A80102u, text, sizeof text);
  EXPECT_STREQ(text, "192.168.1.2");
}

TEST(NetErrorText, MapsErrnoToTheLogTexts) {
  EXPECT_STREQ(netErrorText(0), "No error!");
  EXPECT_STREQ(netErrorText(EINTR), "Function cancelled by WSACancelBlockingCall()");
  EXPECT_STREQ(netErrorText(EINVAL), "Invalid function parameter");
  EXPECT_STREQ(netErrorText(EINPROGRESS), "A blocking network function is in progress");
  EXPECT_STREQ(netErrorText(ENOTSOCK), "Socket parameter not a socket");
  EXPECT_STREQ(netErrorText(ENETDOWN), "The network is down");
  // A port already in use has no text of its own.
  EXPECT_STREQ(netErrorText(EADDRINUSE), "Unknown network error");
  EXPECT_STREQ(hostErrorText(EAI_NONAME), "Host not found");
  EXPECT_STREQ(hostErrorText(EAI_AGAIN), "Try again later");
  EXPECT_STREQ(hostErrorText(EAI_FAIL), "Unrecoverable error");
}

TEST(DatagramSocket, WaitTimesOutAndABoundPortCannotBeBoundTwice) {
  auto a = boundSocket(PORT_BASE);
  ASSERT_TRUE(a);
  const uint32_t t0 = netRealTicks();
  EXPECT_EQ(a->WaitReadable(120), NET_WAIT_TIMEOUT);
  const uint32_t waited = netRealTicks() - t0;
  EXPECT_GE(waited, 100u);
  EXPECT_LT(waited, 1000u);
  uint8_t b[8];
  NetAddress from;
  bool truncated = false;
  EXPECT_EQ(a->ReceiveFrom(b, sizeof b, &from, &truncated), -1);
  EXPECT_TRUE(a->lastError == EAGAIN || a->lastError == EWOULDBLOCK);
  int error = 0;
  auto b2 = openDatagramSocket(&error);
  ASSERT_TRUE(b2);
  EXPECT_FALSE(b2->Bind(IPV4_LOOPBACK, PORT_BASE));
  EXPECT_EQ(b2->lastError, EADDRINUSE);
}

TEST(DatagramSocket, OversizedDatagramIsReportedTruncated) {
  auto a = boundSocket(PORT_BASE + 1);
  auto b = boundSocket(PORT_BASE + 2);
  ASSERT_TRUE(a && b);
  uint8_t big[4096] = {7};
  ASSERT_EQ(b->SendTo(big, sizeof big, NetAddress{IPV4_LOOPBACK, static_cast<uint16_t>(PORT_BASE + 1)}), 4096);
  ASSERT_EQ(a->WaitReadable(1000), NET_WAIT_READY);
  uint8_t small[1024];
  NetAddress from;
  bool truncated = false;
  EXPECT_EQ(a->ReceiveFrom(small, sizeof small, &from, &truncated), 1024);
  EXPECT_TRUE(truncated);
  EXPECT_EQ(from.port, PORT_BASE + 2);
}

TEST(NetFaults, ParsesItsSettingAndRefusesNonsense) {
  NetFaults f;
  ASSERT_TRUE(parseNetFaults("drop=20,dup=5,reorder=10,delay=3,delayms=50,seed=9", &f));
  EXPECT_EQ(f.drop, 20);
  EXPECT_EQ(f.duplicate, 5);
  EXPECT_EQ(f.reorder, 10);
  EXPECT_EQ(f.delay, 3);
  EXPECT_EQ(f.delayMs, 50);
  EXPECT_EQ(f.seed, 9u);
  for (const char* bad : {"drop=101", "drop=-1", "loss=5", "drop", "drop=5x", "delayms=0"}) {
    NetFaults g;
    EXPECT_FALSE(parseNetFaults(bad, &g)) << bad;
    EXPECT_EQ(g.drop, 0) << bad;
  }
}

// The same seed loses and repeats the same datagrams; another seed others; the shares are near the
// percentages asked for; held-back datagrams still arrive.
TEST(NetFaults, SeededLossDuplicatesAndReorderingAreRepeatable) {
  auto run = [](uint32_t seed, uint16_t port) {
    auto rx = boundSocket(port);
    int error = 0;
    auto raw = openDatagramSocket(&error);
    EXPECT_TRUE(rx && raw);
    NetFaults f;
    f.drop = 20;
    f.duplicate = 5;
    f.reorder = 10;
    f.seed = seed;
    auto tx = wrapWithFaults(std::move(raw), f);
    for (int i = 0; i < 200; ++i) {
      const uint8_t b = static_cast<uint8_t>(i);
      tx->SendTo(&b, 1, NetAddress{IPV4_LOOPBACK, port});
    }
    // Held-back datagrams go out while the sender waits.
    tx->WaitReadable(100);
    return drain(*rx, 200);
  };
  const std::string a = run(3, PORT_BASE + 3);
  const std::string b = run(3, PORT_BASE + 4);
  const std::string c = run(4, PORT_BASE + 5);
  // Arrival order on loopback follows the send order, so the same seed gives the same string.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_GT(a.size(), 140u);
  EXPECT_LT(a.size(), 185u);
  bool reordered = false, repeated = false;
  for (size_t i = 1; i < a.size(); ++i) {
    if (static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(a[i - 1])) reordered = true;
    if (a[i] == a[i - 1]) repeated = true;
  }
  EXPECT_TRUE(reordered);
  EXPECT_TRUE(repeated);
}

TEST(StreamConnection, ConnectFailsFastWhenNobodyListens) {
  StreamConnection c;
  const uint32_t t0 = netRealTicks();
  EXPECT_FALSE(c.Connect(NetAddress{IPV4_LOOPBACK, static_cast<uint16_t>(PORT_BASE + 6)}, 1000));
  EXPECT_LT(netRealTicks() - t0, 1500u);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_FALSE(c.SendAll("x", 1, 100));
}

// A peer that takes nothing: the send stops when the room runs out, and says how much went out.
TEST(StreamConnection, ASendThatStopsShortTellsHowMuchWentOut) {
  StreamListener listener;
  ASSERT_TRUE(listener.Listen(0x7F000001u, PORT_BASE + 40, 1));
  StreamConnection client;
  ASSERT_TRUE(client.Connect(NetAddress{0x7F000001u, static_cast<uint16_t>(PORT_BASE + 40)}, 1000));
  std::unique_ptr<StreamConnection> peer;
  for (int i = 0; i < 100 && !peer; ++i) {
    peer = listener.Accept(nullptr);
    if (!peer) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(peer);
  const std::vector<char> bytes(64u << 20, 'x');
  EXPECT_FALSE(client.SendAll(bytes.data(), bytes.size(), 200));
  EXPECT_GT(client.lastSent, 0u);
  EXPECT_LT(client.lastSent, bytes.size());
  ASSERT_TRUE(client.SendAll(bytes.data(), 0, 200));
  EXPECT_EQ(client.lastSent, 0u);
}

// A connect to a listener whose queue is full gets no answer: it ends with its time-out, or as soon as
// the caller's question says to give up, and the connection is closed either way.
TEST(StreamConnection, AConnectWithoutAnswerEndsByTimeOutOrWhenCancelled) {
  const uint16_t port = PORT_BASE + 41;
  StreamListener deaf;
  ASSERT_TRUE(deaf.Listen(IPV4_LOOPBACK, port, 0));
  StreamConnection fillers[4];
  for (StreamConnection& f : fillers)
    if (!f.Connect(NetAddress{IPV4_LOOPBACK, port}, 300)) break;
  int asked = 0;
  const struct {
    const char* what;
    std::function<bool()> cancelled;
    int error;
  } cases[] = {
      {"no question: the time-out", {}, ETIMEDOUT},
      {"never cancelled: the time-out", [] { return false; }, ETIMEDOUT},
      {"cancelled while it waits", [&asked] { return ++asked > 3; }, ECANCELED},
  };
  for (const auto& c : cases) {
    StreamConnection client;
    EXPECT_FALSE(client.Connect(NetAddress{IPV4_LOOPBACK, port}, 300, c.cancelled)) << c.what;
    EXPECT_EQ(client.lastError, c.error) << c.what;
    EXPECT_FALSE(client.IsOpen()) << c.what;
  }
  EXPECT_EQ(asked, 4) << "asked each step until it said yes";
}
