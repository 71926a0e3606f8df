// The lobby of the talk tests on loopback and on ports of the test's own, and its end: every lobby
// thread stopped, the found list emptied and the network's defaults back.
#pragma once
#include "net/lobby.h"
#include "platform/net_socket.h"

// The replier listens on `replierPort`, the lobby server on the port after it.
inline void useLoopbackLobby(int replierPort, int searchPassMs) {
  gReplierPort = replierPort;
  gLobbyPort = replierPort + 1;
  gLanBindIp = IPV4_LOOPBACK;
  setSearchTargets("127.0.0.1");
  gSearchPassMs = searchPassMs;
}

inline void endLoopbackLobby() {
  stopLobbyThreads();
  // A search that finds nothing leaves the found list empty for whatever runs next in this process.
  setSearchTargets("127.0.0.9");
  gSearchPassMs = 1;
  lookForServers();
  joinSearchThread();
  takeSearchOutcome();
  setSearchTargets("");
  gSearchPassMs = 1000;
  gLobbyPort = 23001;
  gReplierPort = 23000;
  gLanBindIp = 0;
  gIsLobbyHost = 0;
  gLobbyRequest = 0;
  gConnectState = CONNECT_NONE;
}
