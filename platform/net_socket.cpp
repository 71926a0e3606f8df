// POSIX sockets behind the datagram and stream interfaces, and the seeded fault-injecting wrapper.
#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Milliseconds since the first call in the process, on the steady clock, so changes to the wall
// clock do not move it. The uint32_t count wraps after about 49.7 days, which is why the callers
// below compare times by the sign of their difference.
uint32_t netRealTicks() {
  static const auto epoch = std::chrono::steady_clock::now();
  const auto d = std::chrono::steady_clock::now() - epoch;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

bool parseIpv4(const char* text, uint32_t* ip) {
  if (!text) return false;
  uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (*p < '0' || *p > '9') return false;
    uint32_t n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + static_cast<uint32_t>(*p - '0');
      // Checked after each digit, so both "1234" and "256" fail, while "007" passes as 7.
      if (++digits > 3 || n > 255) return false;
      ++p;
    }
    value = value << 8 | n;
    if (part < 3) {
      if (*p != '.') return false;
      ++p;
    }
  }
  if (*p) return false;
  *ip = value;
  return true;
}

void formatIpv4(uint32_t ip, char* out, size_t size) {
  std::snprintf(out, size, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

// Maps an errno value to a fixed message; paired codes share a text, and any code not listed gets
// the default text.
const char* netErrorText(int error) {
  switch (error) {
    case 0:
      return "No error!";
    case EINTR:
      return "Function cancelled by WSACancelBlockingCall()";
    case EINVAL:
      return "Invalid function parameter";
    case EINPROGRESS:
    case EALREADY:
      return "A blocking network function is in progress";
    case ENOTSOCK:
    case EBADF:
      return "Socket parameter not a socket";
    case ENETDOWN:
    case ENETUNREACH:
      return "The network is down";
    default:
      return "Unknown network error";
  }
}

// The same mapping for getaddrinfo's EAI_* codes.
const char* hostErrorText(int error) {
  switch (error) {
    case 0:
      return "No error!";
    case EAI_NONAME:
      return "Host not found";
    case EAI_AGAIN:
      return "Try again later";
    case EAI_FAIL:
      return "Unrecoverable error";
    default:
      return "Unknown network error";
  }
}

namespace {

// Turns the host-order address and port into the network-order form the socket calls take.
sockaddr_in toSockaddr(const NetAddress& a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = htons(a.port);
  s.sin_addr.s_addr = htonl(a.ip);
  return s;
}

// Polls one descriptor: above 0 when ready (poll also reports hang-up and error this way), 0 on
// time-out, below 0 with errno set; a negative timeout waits without limit.
int waitFd(int fd, short events, int timeoutMs) {
  pollfd p{};
  p.fd = fd;
  p.events = events;
  return ::poll(&p, 1, timeoutMs);
}

// Owns a UDP descriptor. Each failing call stores errno in lastError and returns false or -1,
// leaving the descriptor open.
class PosixDatagramSocket : public DatagramSocket {
 public:
  explicit PosixDatagramSocket(int handle) : fd(handle) {}
  ~PosixDatagramSocket() override { Close(); }
  bool Bind(uint32_t ip, uint16_t port) override {
    const sockaddr_in s = toSockaddr(NetAddress{ip, port});
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&s), sizeof s) != 0) {
      lastError = errno;
      return false;
    }
    return true;
  }
  bool EnableBroadcast() override {
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      lastError = errno;
      return false;
    }
    return true;
  }
  // MSG_NOSIGNAL keeps a failing send from raising SIGPIPE; the result is the byte count the
  // kernel took.
  int SendTo(const uint8_t* data, int length, const NetAddress& to) override {
    const sockaddr_in s = toSockaddr(to);
    const ssize_t n = ::sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s),
                               sizeof s);
    if (n < 0) {
      lastError = errno;
      return -1;
    }
    return static_cast<int>(n);
  }
  NetWait WaitReadable(int timeoutMs) override {
    const int r = waitFd(fd, POLLIN, timeoutMs);
    if (r < 0) {
      lastError = errno;
      return NET_WAIT_ERROR;
    }
    return r == 0 ? NET_WAIT_TIMEOUT : NET_WAIT_READY;
  }
  // Never blocks: with nothing waiting it returns -1 and lastError is EAGAIN. Example: with
  // capacity 512 a 700-byte datagram makes recvfrom return 700, so truncated is true and 512 is
  // returned, and the other 188 bytes are gone.
  int ReceiveFrom(uint8_t* buffer, int capacity, NetAddress* from, bool* truncated) override {
    sockaddr_in s{};
    socklen_t len = sizeof s;
    // MSG_TRUNC makes the result the datagram's real length, so an oversized one is seen as such.
    const ssize_t n = ::recvfrom(fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&s), &len);
    if (n < 0) {
      lastError = errno;
      return -1;
    }
    if (from) *from = NetAddress{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
    if (truncated) *truncated = n > capacity;
    return n > capacity ? capacity : static_cast<int>(n);
  }
  // Safe to call twice, because the second call finds fd at -1.
  void Close() override {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  bool IsOpen() const override { return fd >= 0; }
  int Handle() const override { return fd; }

 private:
  int fd;
};

// Process-wide fault settings. currentNetFaults reads them from the environment on first use
// unless setNetFaults came first; all access goes through gFaultsMutex.
std::mutex gFaultsMutex;
bool gFaultsSet = false;
NetFaults gFaults;

// The wrapper's own generator: a fixed sequence for a seed, independent of every other generator.
struct FaultRandom {
  uint32_t state;
  int Percent() {
    // A linear congruential step; bits 16 and up, taken mod 100, give 0..99. A fault of p percent
    // fires when the draw is below p, so 0 never fires and 100 always does.
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % 100u);
  }
};

// Wraps a socket and acts on sends only: it drops, duplicates, reorders or delays datagrams, while
// receives pass straight through. Held datagrams leave only from Flush, which runs on each SendTo
// and during WaitReadable.
class FaultySocket : public DatagramSocket {
 public:
  FaultySocket(std::unique_ptr<DatagramSocket> wrapped, const NetFaults& f)
      : inner(std::move(wrapped)), faults(f), random{f.seed * 2654435761u + 1u} {}
  bool Bind(uint32_t ip, uint16_t port) override {
    const bool ok = inner->Bind(ip, port);
    // The inner error is copied so that callers reading the wrapper's lastError see it.
    lastError = inner->lastError;
    return ok;
  }
  bool EnableBroadcast() override {
    const bool ok = inner->EnableBroadcast();
    lastError = inner->lastError;
    return ok;
  }
  // The order of draws fixes each seed's results: one for drop, one for duplicate, then per copy
  // one for reorder and one for delay, plus one for a delay's length. A dropped datagram still
  // reports its full length as sent.
  int SendTo(const uint8_t* data, int length, const NetAddress& to) override {
    std::lock_guard<std::mutex> lock(mutex);
    Flush(false);
    if (random.Percent() < faults.drop) return length;
    const int copies = random.Percent() < faults.duplicate ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      const bool reorder = random.Percent() < faults.reorder;
      const bool delay = random.Percent() < faults.delay;
      // Any latency holds every copy, so reordering then shows only among held datagrams.
      if (reorder || delay || faults.latencyMs > 0) {
        Held h;
        h.bytes.assign(data, data + length);
        h.to = to;
        // A reordered datagram waits for the next one to overtake it; a delayed one for its time.
        h.afterNext = reorder;
        // Example: latencyMs 50, delayMs 200 and a delay draw of 40 give due = now + 50 + 1 +
        // 40*200/100, that is now + 131 ms.
        h.due = netRealTicks() + static_cast<uint32_t>(faults.latencyMs) +
                (delay ? 1u + static_cast<uint32_t>(random.Percent()) * faults.delayMs / 100u : 0u);
        held.push_back(std::move(h));
        continue;
      }
      // Only a copy sent straight away can report the inner socket's failure to the caller.
      const int n = inner->SendTo(data, length, to);
      if (n < 0) {
        lastError = inner->lastError;
        return -1;
      }
      // A datagram sent straight through has overtaken every held one, so their reorder wait ends
      // and each goes once its due time comes.
      for (Held& h : held) h.afterNext = false;
    }
    return length;
  }
  NetWait WaitReadable(int timeoutMs) override {
    // Sleep in short steps while datagrams are held back, so they go out on time.
    const uint32_t end = netRealTicks() + static_cast<uint32_t>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        Flush(false);
      }
      // The difference is signed so that an end already passed reads as negative even across the
      // tick counter's wrap.
      const int32_t left = static_cast<int32_t>(end - netRealTicks());
      const int step = left < 0 ? 0 : left > 10 ? 10 : left;
      // While datagrams are held it waits at most 10 ms per round so Flush runs again; otherwise
      // it waits once for the whole rest. Example: 25 ms with datagrams held waits 10, then 10,
      // then 5 before it returns.
      const NetWait w = inner->WaitReadable(HeldCount() ? step : (left < 0 ? 0 : left));
      if (w != NET_WAIT_TIMEOUT || left <= step) {
        lastError = inner->lastError;
        return w;
      }
    }
  }
  int ReceiveFrom(uint8_t* buffer, int capacity, NetAddress* from, bool* truncated) override {
    const int n = inner->ReceiveFrom(buffer, capacity, from, truncated);
    lastError = inner->lastError;
    return n;
  }
  // Held datagrams are thrown away, not sent.
  void Close() override {
    std::lock_guard<std::mutex> lock(mutex);
    held.clear();
    inner->Close();
  }
  bool IsOpen() const override { return inner->IsOpen(); }
  int Handle() const override { return inner->Handle(); }

 private:
  struct Held {
    std::vector<uint8_t> bytes;
    NetAddress to;
    uint32_t due = 0;
    bool afterNext = false;
  };
  size_t HeldCount() {
    // Takes the mutex itself, so it must not be called with the mutex held; WaitReadable calls it
    // after its Flush lock is released.
    std::lock_guard<std::mutex> lock(mutex);
    return held.size();
  }
  // Sends the held datagrams whose time has come (all of them when forced).
  void Flush(bool all) {
    // The caller holds mutex.
    const uint32_t now = netRealTicks();
    for (auto it = held.begin(); it != held.end();) {
      // A reordered datagram that nothing overtook within 30 ms goes anyway.
      const bool due = static_cast<int32_t>(now - it->due) >= 0 && (!it->afterNext || now - it->due > 30);
      // Example: a reordered datagram due at 100 stays at now 120 and goes at now 131, unless a
      // direct send has cleared afterNext first.
      if (all || due) {
        inner->SendTo(it->bytes.data(), static_cast<int>(it->bytes.size()), it->to);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::unique_ptr<DatagramSocket> inner;
  NetFaults faults;
  FaultRandom random;
  std::mutex mutex;
  std::deque<Held> held;
};

}  // namespace

// Applies comma-separated key=value words to a copy of *out. Empty words (",," or a trailing
// comma) are skipped. An unknown key, a missing '=', a non-number or a value out of range rejects
// the whole text and leaves *out untouched. Example: "drop=10,seed=7" sets only those two fields.
bool parseNetFaults(const char* text, NetFaults* out) {
  NetFaults f = *out;
  std::string s = text ? text : "";
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string word = s.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = word.substr(0, eq);
    char* stop = nullptr;
    const long v = std::strtol(word.c_str() + eq + 1, &stop, 10);
    // strtol must read at least one digit and reach the end of the word, so "drop=" and "drop=5x"
    // both fail.
    if (!stop || *stop || stop == word.c_str() + eq + 1) return false;
    // Percent keys take 0..100, delayms 1..5000, latency 0..5000 and seed 0..0x7FFFFFFF.
    const bool percent = v >= 0 && v <= 100;
    if (key == "drop" && percent) f.drop = static_cast<int>(v);
    else if (key == "dup" && percent) f.duplicate = static_cast<int>(v);
    else if (key == "reorder" && percent) f.reorder = static_cast<int>(v);
    else if (key == "delay" && percent) f.delay = static_cast<int>(v);
    else if (key == "delayms" && v >= 1 && v <= 5000) f.delayMs = static_cast<int>(v);
    else if (key == "latency" && v >= 0 && v <= 5000) f.latencyMs = static_cast<int>(v);
    else if (key == "seed" && v >= 0 && v <= 0x7FFFFFFF) f.seed = static_cast<uint32_t>(v);
    else return false;
  }
  *out = f;
  return true;
}

// After this, currentNetFaults never reads the environment. The settings apply to sockets opened
// later, because a FaultySocket keeps its own copy.
void setNetFaults(const NetFaults& faults) {
  std::lock_guard<std::mutex> lock(gFaultsMutex);
  gFaults = faults;
  gFaultsSet = true;
}

NetFaults currentNetFaults() {
  std::lock_guard<std::mutex> lock(gFaultsMutex);
  // Only the first call made without setNetFaults reads KV_NET_FAULTS. An unreadable value is
  // reported and the defaults stay; later changes to the variable are not seen.
  if (!gFaultsSet) {
    gFaultsSet = true;
    const char* env = std::getenv("KV_NET_FAULTS");
    NetFaults f;
    if (env && !parseNetFaults(env, &f)) std::fprintf(stderr, "KV_NET_FAULTS: cannot read '%s'; no faults\n", env);
    else gFaults = f;
  }
  return gFaults;
}

std::unique_ptr<DatagramSocket> wrapWithFaults(std::unique_ptr<DatagramSocket> inner, const NetFaults& faults) {
  return std::make_unique<FaultySocket>(std::move(inner), faults);
}

std::unique_ptr<DatagramSocket> openDatagramSocket(int* error) {
  // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  std::unique_ptr<DatagramSocket> s = std::make_unique<PosixDatagramSocket>(fd);
  const NetFaults f = currentNetFaults();
  // The wrapper is added only when some fault is set, so sockets without faults are plain.
  if (f.Any()) s = wrapWithFaults(std::move(s), f);
  if (error) *error = 0;
  return s;
}

StreamConnection::~StreamConnection() { Close(); }

// Closes any earlier descriptor first. The new one is non-blocking, so Connect's connect usually
// returns EINPROGRESS and the wait goes through poll. created marks a socket that Connect reuses
// instead of replacing.
bool StreamConnection::Create() {
  Close();
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  noSocket = fd < 0;
  if (fd < 0) {
    lastError = errno;
    return false;
  }
  created = true;
  return true;
}

bool StreamConnection::BindOutgoing() {
  // With localIp 0 nothing is bound and the kernel chooses the source address at connect. A failed
  // bind closes the socket.
  if (fd < 0) return false;
  if (localIp != 0) {
    // The port is chosen at connect, per destination, and the connection's TIME_WAIT after it ends does
    // not keep a lobby on this machine from listening on that port: a machine that connected often (a
    // search, a rejoin) can still host.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#ifdef IP_BIND_ADDRESS_NO_PORT
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
#endif
    const sockaddr_in local = toSockaddr(NetAddress{localIp, 0});
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      lastError = errno;
      Close();
      return false;
    }
  }
  return true;
}

bool StreamConnection::Connect(const NetAddress& to, int timeoutMs, const std::function<bool()>& cancelled) {
  // A socket the caller made (and bound) for this connect is used; otherwise a fresh one.
  if (!created || fd < 0) {
    if (!Create() || !BindOutgoing()) return false;
  }
  // Cleared at once, so a later Connect on this object opens a fresh socket rather than reusing
  // this one.
  created = false;
  const sockaddr_in s = toSockaddr(to);
  // An immediate success, as can happen on loopback, returns true without any wait.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&s), sizeof s) != 0) {
    if (errno != EINPROGRESS) {
      lastError = errno;
      Close();
      return false;
    }
    // Waited in short steps when the caller may give up: whoever asks it to stop does not wait for the
    // rest of the time-out.
    const uint32_t end = netRealTicks() + static_cast<uint32_t>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
      if (cancelled && cancelled()) {
        lastError = ECANCELED;
        Close();
        return false;
      }
      const int32_t left = static_cast<int32_t>(end - netRealTicks());
      // With a cancel callback the wait comes in slices of at most 20 ms so the callback is asked
      // often; without one, a single poll covers the rest. An interrupted poll is simply retried.
      const int r = left <= 0 ? 0 : waitFd(fd, POLLOUT, cancelled && left > 20 ? 20 : left);
      if (r > 0) break;
      if (r < 0 && errno == EINTR) continue;
      // Fails on a poll error, or once no time is left, either before the wait or after a slice
      // ends.
      if (r < 0 || left <= 0 || static_cast<int32_t>(end - netRealTicks()) <= 0) {
        lastError = r < 0 ? errno : ETIMEDOUT;
        Close();
        return false;
      }
    }
    // POLLOUT says only that the attempt finished; SO_ERROR tells whether it worked, for example
    // ECONNREFUSED.
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) {
      lastError = soError;
      Close();
      return false;
    }
  }
  return true;
}

bool StreamConnection::SendAll(const char* data, size_t length, int timeoutMs) {
  // Progress is kept in lastSent, so after a failure the caller can see how much went out.
  // timeoutMs limits each wait, not the total time.
  size_t& done = lastSent;
  done = 0;
  while (done < length) {
    if (fd < 0) return false;
    if (waitFd(fd, POLLOUT, timeoutMs) <= 0) {
      lastError = ETIMEDOUT;
      return false;
    }
    const ssize_t n = ::send(fd, data + done, length - done, MSG_NOSIGNAL);
    if (n <= 0) {
      // EAGAIN after POLLOUT means the buffer filled in between, so the loop waits again. A send
      // of zero bytes is reported as EPIPE.
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      lastError = n < 0 ? errno : EPIPE;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void StreamConnection::Close() {
  // Also clears created, so a closed socket is never reused by Connect.
  if (fd >= 0) ::close(fd);
  fd = -1;
  created = false;
}

// Non-blocking: nothing waiting gives NET_RECEIVE_NONE, and an error gives -1 with lastError set.
// Otherwise recv's count comes back as it is, including 0 at the end of the stream.
int StreamConnection::Receive(uint8_t* buffer, int capacity) {
  if (fd < 0) return -1;
  const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return NET_RECEIVE_NONE;
    lastError = errno;
    return -1;
  }
  return static_cast<int>(n);
}

NetWait StreamConnection::WaitReadable(int timeoutMs) {
  const int r = waitFd(fd, POLLIN, timeoutMs);
  if (r < 0) {
    lastError = errno;
    // An interrupted wait counts as a time-out so callers just wait again; lastError still holds
    // EINTR.
    return errno == EINTR ? NET_WAIT_TIMEOUT : NET_WAIT_ERROR;
  }
  return r == 0 ? NET_WAIT_TIMEOUT : NET_WAIT_READY;
}

// Address 0 listens on every interface. The socket is non-blocking, so Accept returns nullptr with
// EAGAIN when nobody is waiting. A failed bind or listen closes it.
bool StreamListener::Listen(uint32_t ip, uint16_t port, int backlog) {
  Close();
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  noSocket = fd < 0;
  if (fd < 0) {
    lastError = errno;
    return false;
  }
  // A lobby hosted again soon after the last one must not wait for the old connections' TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in s = toSockaddr(NetAddress{ip, port});
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&s), sizeof s) != 0 || ::listen(fd, backlog) != 0) {
    lastError = errno;
    Close();
    return false;
  }
  return true;
}

std::unique_ptr<StreamConnection> StreamListener::Accept(NetAddress* peer) {
  if (fd < 0) return nullptr;
  sockaddr_in s{};
  socklen_t len = sizeof s;
  // The accepted descriptor is non-blocking and close-on-exec, and the returned StreamConnection
  // owns it.
  const int c = ::accept4(fd, reinterpret_cast<sockaddr*>(&s), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) {
    lastError = errno;
    return nullptr;
  }
  if (peer) *peer = NetAddress{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
  return std::make_unique<StreamConnection>(c);
}

void StreamListener::Close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Resets readable[0..count-1] and polls only non-negative handles; index maps each poll slot back
// to its handle. Hang-up and error count as readable, so the receive that follows sees the end or
// the error. Example: handles {5,-1,7} with only 7 ready give {false,false,true} and return 1. An
// interrupted poll returns 0, like a time-out.
int waitReadableAny(const int* handles, int count, int timeoutMs, bool* readable) {
  std::vector<pollfd> p;
  std::vector<int> index;
  for (int i = 0; i < count; ++i) {
    readable[i] = false;
    if (handles[i] < 0) continue;
    pollfd one{};
    one.fd = handles[i];
    one.events = POLLIN;
    p.push_back(one);
    index.push_back(i);
  }
  const int r = ::poll(p.data(), p.size(), timeoutMs);
  if (r < 0) return errno == EINTR ? 0 : -1;
  int ready = 0;
  for (size_t k = 0; k < p.size(); ++k)
    if (p[k].revents & (POLLIN | POLLHUP | POLLERR)) {
      readable[index[k]] = true;
      ++ready;
    }
  return ready;
}

void localHostName(char* out, size_t size) {
  if (size == 0) return;
  char name[256] = {};
  // Passing one byte less than the buffer leaves a final zero even when the name is cut; on
  // failure the result is empty. Nothing is written when size is 0.
  if (::gethostname(name, sizeof name - 1) != 0) name[0] = 0;
  std::snprintf(out, size, "%s", name);
}

std::vector<LocalInterface> listLocalInterfaces() {
  // The interface of the default route: the line of /proc/net/route whose destination is 0.
  std::string defaultName;
  // The first line is the column header. The fields are hexadecimal, and flag bit 1 marks a route
  // that is up. Without the file no interface is marked as the default.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);
  while (std::getline(routes, line)) {
    char name[64] = {};
    unsigned destination = 1, gateway = 0, flags = 0;
    if (std::sscanf(line.c_str(), "%63s %x %x %x", name, &destination, &gateway, &flags) == 4 && destination == 0 &&
        (flags & 1u)) {
      defaultName = name;
      break;
    }
  }
  std::vector<LocalInterface> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // Takes only IPv4 addresses of interfaces that are up, loopback included but flagged. An
    // interface with several addresses gives one entry for each.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
    LocalInterface i;
    i.name = a->ifa_name ? a->ifa_name : "";
    i.ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    i.defaultRoute = !defaultName.empty() && i.name == defaultName;
    result.push_back(i);
  }
  ::freeifaddrs(list);
  return result;
}

// Takes only the first IPv4 result, in host order, and leaves *ip unchanged on failure;
// getaddrinfo may block while the name is resolved.
bool lookupHostIpv4(const char* name, uint32_t* ip) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (!name || ::getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
  *ip = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(result);
  return true;
}
