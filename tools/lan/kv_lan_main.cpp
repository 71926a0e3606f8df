// kv_lan: one machine of the LAN lobby, headless, for whole-program tests on loopback addresses: runs
// the replier, optionally hosts a lobby, searches for servers and measures reply times, and prints
// what it found.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "net/lobby.h"
#include "net/lockstep.h"
#include "platform/net_socket.h"

namespace {

// Goes to stderr; main returns its 2 as the exit code for every rejected or unknown argument.
int usage() {
  std::fprintf(stderr,
               "kv_lan --address IP [--port-base P] [--name HOST] [--host N] [--search IP,IP] [--pass-ms MS]\n"
               "       [--ping IP,IP,..] [--faults SPEC] [--stay-ms MS] [--log-dir DIR]\n"
               "  --address: this machine's address; the replier and the lobby bind to it\n"
               "  --port-base: the replier's port (the lobby's is the next one)\n");
  return 2;
}

bool parseAddresses(const char* text, std::vector<uint32_t>* out) {
  std::string s = text;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    uint32_t ip = 0;
    if (!parseIpv4(s.substr(at, end - at).c_str(), &ip)) return false;
    out->push_back(ip);
    at = end + 1;
  }
  return !out->empty() && out->size() <= 4;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t address = 0;
  // A host of 0 means no lobby server is started; a stay of 0 ends the run right after the results
  // print.
  int portBase = 23000, host = 0, passMs = 1000, stayMs = 0;
  std::string name = "kv_lan", search, logDir;
  std::vector<uint32_t> ping;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every option takes a value, so an option given last without one falls through to usage.
    const bool more = i + 1 < argc;
    if (a == "--address" && more) {
      if (!parseIpv4(argv[++i], &address)) return usage();
    } else if (a == "--port-base" && more) {
      portBase = std::atoi(argv[++i]);
      // The upper bound leaves room for the lobby's port, portBase + 1.
      if (portBase < 1024 || portBase > 65000) return usage();
    } else if (a == "--name" && more) {
      name = argv[++i];
    } else if (a == "--host" && more) {
      host = std::atoi(argv[++i]);
      if (host < 1 || host > 4) return usage();
    } else if (a == "--search" && more) {
      search = argv[++i];
    } else if (a == "--pass-ms" && more) {
      passMs = std::atoi(argv[++i]);
      if (passMs < 10 || passMs > 5000) return usage();
    } else if (a == "--ping" && more) {
      if (!parseAddresses(argv[++i], &ping)) return usage();
    } else if (a == "--faults" && more) {
      NetFaults f;
      if (!parseNetFaults(argv[++i], &f)) return usage();
      setNetFaults(f);
    } else if (a == "--stay-ms" && more) {
      stayMs = std::atoi(argv[++i]);
      if (stayMs < 0 || stayMs > 60000) return usage();
    } else if (a == "--log-dir" && more) {
      logDir = argv[++i];
    } else {
      return usage();
    }
  }
  if (address == 0) return usage();
  if (!logDir.empty()) openDebugLogsIn(logDir);
  // The stay time is counted from here, so start-up and search time use up part of it.
  const uint32_t start = netRealTicks();
  // These globals are set before startReplier and startServer run.
  gReplierPort = portBase;
  gLobbyPort = portBase + 1;
  gLanBindIp = address;
  gLocalIp = address;
  std::snprintf(gLocalHostName, sizeof gLocalHostName, "%s", name.c_str());
  if (!startReplier()) {
    std::printf("no replier\n");
    return 1;
  }
  if (host && !startServer(host)) {
    std::printf("no lobby server\n");
    // Stops the lobby threads before the failure exit.
    stopLobbyThreads();
    return 1;
  }
  if (!search.empty()) {
    setSearchTargets(search.c_str());
    gSearchPassMs = passMs;
    lookForServers();
    int outcome = 0;
    while ((outcome = takeSearchOutcome()) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const FoundServer& f : foundServers()) {
      char dotted[16];
      formatIpv4(f.ip, dotted, sizeof dotted);
      std::printf("found %s %s %d\n", dotted, f.name, f.maxPlayers);
    }
    if (outcome == 2) std::printf("No servers found.\n");
  }
  if (!ping.empty()) std::printf("proposal %d\n", measurePings(ping.data(), static_cast<int>(ping.size())));
  // Flushes before the stay loop so the results are readable while the process is still running.
  std::fflush(stdout);
  while (static_cast<int32_t>(netRealTicks() - start) < stayMs) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stopLobbyThreads();
  return 0;
}
