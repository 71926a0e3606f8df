// UDP and TCP sockets over IPv4 with time-outs, socket error texts, and a seeded fault-injecting wrapper
// (loss, duplicates, reordering, delay) that tests choose at run time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An IPv4 address and port, both in host byte order.
struct NetAddress {
  uint32_t ip = 0;
  uint16_t port = 0;
  bool operator==(const NetAddress& o) const { return ip == o.ip && port == o.port; }
};

// "a.b.c.d" into a host-order address; false on anything else (no name lookup).
bool parseIpv4(const char* text, uint32_t* ip);
// Dotted form of a host-order address into out (at least 16 bytes).
void formatIpv4(uint32_t ip, char* out, size_t size);
constexpr uint32_t IPV4_LOOPBACK = 0x7F000001u;
// Milliseconds of a monotonic clock that tests cannot replace: network time-outs run on real time.
uint32_t netRealTicks();

// The text of a socket error number (errno), in the wording the game's logs use; 0 is "No error!".
const char* netErrorText(int error);
// The text of a host-name lookup failure (getaddrinfo's codes).
const char* hostErrorText(int error);

// What the wrapper does to outgoing datagrams: each a percentage 0..100, with a seed for its generator.
struct NetFaults {
  int drop = 0;       // datagrams never sent
  int duplicate = 0;  // datagrams sent twice
  int reorder = 0;    // datagrams held back and sent after later ones
  int delay = 0;      // datagrams held back for up to delayMs
  int delayMs = 40;
  int latencyMs = 0;  // every datagram held back this long (a slow network)
  uint32_t seed = 1;
  bool Any() const { return drop > 0 || duplicate > 0 || reorder > 0 || delay > 0 || latencyMs > 0; }
};
// "drop=20,dup=5,reorder=10,delay=10,delayms=40,latency=200,seed=7" (any subset); false with nothing changed when a
// word is unknown or a value is out of range.
bool parseNetFaults(const char* text, NetFaults* out);
// The faults that newly opened datagram sockets get; by default those of KV_NET_FAULTS, else none.
void setNetFaults(const NetFaults& faults);
NetFaults currentNetFaults();

// Results of the waits and receives.
enum NetWait { NET_WAIT_ERROR = -1, NET_WAIT_TIMEOUT = 0, NET_WAIT_READY = 1 };

class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;
  // Binds to the port on the host-order address (0: every local address). False with lastError set.
  virtual bool Bind(uint32_t ip, uint16_t port) = 0;
  // Lets the socket send to broadcast addresses; false with lastError set.
  virtual bool EnableBroadcast() = 0;
  // Bytes sent, or -1 with lastError set.
  virtual int SendTo(const uint8_t* data, int length, const NetAddress& to) = 0;
  // Waits up to timeoutMs for a datagram; NET_WAIT_ERROR with lastError set (EINTR included).
  virtual NetWait WaitReadable(int timeoutMs) = 0;
  // One datagram without waiting: its length (0 for an empty one), or -1 with lastError set
  // (EAGAIN when none is there). A longer datagram is cut to capacity; truncated reports it.
  virtual int ReceiveFrom(uint8_t* buffer, int capacity, NetAddress* from, bool* truncated) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The system's number of the socket (-1 when closed), for the logs.
  virtual int Handle() const = 0;
  int lastError = 0;
};

// A new IPv4 datagram socket, wrapped with the current faults when any are set; null with *error set
// when the system refuses one.
std::unique_ptr<DatagramSocket> openDatagramSocket(int* error);
// The wrapper around any datagram socket (tests wrap their own).
std::unique_ptr<DatagramSocket> wrapWithFaults(std::unique_ptr<DatagramSocket> inner, const NetFaults& faults);

// A TCP connection (made by Connect or by a listener's Accept) with a connect time-out; every send waits
// at most timeoutMs for room; receives never block.
class StreamConnection {
 public:
  StreamConnection() = default;
  explicit StreamConnection(int handle) : fd(handle) {}
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;
  ~StreamConnection();
  // Binds the outgoing end to a host-order address before Connect (tests speak from 127.0.0.x).
  void BindLocal(uint32_t ip) { localIp = ip; }
  // The first steps of Connect, for a caller that reports each: Create makes the socket (false with
  // lastError, and noSocket), BindOutgoing binds it to BindLocal's address (nothing to do without one;
  // false with lastError, the socket closed).
  bool Create();
  bool BindOutgoing();
  // Connects to the address, with the socket that Create made or else a fresh one; false with lastError
  // set. While it waits, `cancelled` (when given) is asked every few milliseconds; true gives up at once
  // with lastError ECANCELED.
  bool Connect(const NetAddress& to, int timeoutMs, const std::function<bool()>& cancelled = {});
  // Sends every byte, waiting at most timeoutMs for room each time; false on an error or time-out.
  // lastSent tells how many bytes went out.
  bool SendAll(const char* data, size_t length, int timeoutMs);
  // What has arrived, without waiting: the count (> 0), 0 when the peer closed, NET_RECEIVE_NONE when
  // nothing is there, -1 on an error (lastError set).
  int Receive(uint8_t* buffer, int capacity);
  NetWait WaitReadable(int timeoutMs);
  void Close();
  bool IsOpen() const { return fd >= 0; }
  int Handle() const { return fd; }
  int lastError = 0;
  size_t lastSent = 0;
  // Set when the last Connect got no socket at all (the process or system is out of them), as against
  // a connection that was refused or timed out.
  bool noSocket = false;

 private:
  int fd = -1;
  uint32_t localIp = 0;
  bool created = false;  // fd was made by Create and has not been connected yet
};
constexpr int NET_RECEIVE_NONE = -2;

// A listening TCP socket; Accept never waits.
class StreamListener {
 public:
  StreamListener() = default;
  StreamListener(const StreamListener&) = delete;
  StreamListener& operator=(const StreamListener&) = delete;
  ~StreamListener() { Close(); }
  // Binds to the host-order address (0: every local address) and port and listens; false with lastError
  // (and noSocket when the system gave no socket at all).
  bool Listen(uint32_t ip, uint16_t port, int backlog);
  // A waiting connection with the address it came from, or null when none waits (or on an error).
  std::unique_ptr<StreamConnection> Accept(NetAddress* peer);
  void Close();
  bool IsOpen() const { return fd >= 0; }
  int Handle() const { return fd; }
  int lastError = 0;
  bool noSocket = false;

 private:
  int fd = -1;
};

// Waits up to timeoutMs until one of the handles (negative ones are skipped) is readable; readable[i]
// tells which. The number readable, 0 on time-out, -1 on an error.
int waitReadableAny(const int* handles, int count, int timeoutMs, bool* readable);

// The first IPv4 address of a host name (host order); false when the lookup fails.
bool lookupHostIpv4(const char* name, uint32_t* ip);
// This machine's host name (cut to size, always terminated).
void localHostName(char* out, size_t size);
// An IPv4 address of an interface that is up.
struct LocalInterface {
  std::string name;
  uint32_t ip = 0;  // host order
  bool loopback = false;
  bool defaultRoute = false;  // the interface that the default route leaves through
};
std::vector<LocalInterface> listLocalInterfaces();
