// The local transport.
#include <cstring>

#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "battlefield/level_data.h"
#include "core/log.h"
#include "robots/player.h"

Transport* gTransport = nullptr;

LocalTransport::LocalTransport() { gSyncEvery = 5; }

bool LocalTransport::Send(const uint8_t* bytes, int length) {
  if (length <= 0 || length > ACTION_MESSAGE_MAX) {
    debugLog("Local transport: refused a message of %d bytes\n", length);
    return false;
  }
  if (pendingCount == PENDING_MAX) {
    debugLog("Local transport: %d orders already wait; refused\n", PENDING_MAX);
    return false;
  }
  const int at = (pendingFirst + pendingCount) % PENDING_MAX;
  std::memcpy(pending[at], bytes, static_cast<size_t>(length));
  pendingLength[at] = length;
  ++pendingCount;
  return true;
}

bool LocalTransport::Receive(ActionView out[4]) {
  for (int i = 0; i < 4; ++i) {
    messages[i][0] = 0;
    lengths[i] = 1;
  }
  if (pendingCount > 0 && human_player_nr >= 0 && human_player_nr < 4) {
    const int n = pendingLength[pendingFirst];
    std::memcpy(messages[human_player_nr], pending[pendingFirst], static_cast<size_t>(n));
    lengths[human_player_nr] = n;
    pendingFirst = (pendingFirst + 1) % PENDING_MAX;
    --pendingCount;
  }
  for (int i = 0; i < 4; ++i) out[i] = ActionView{messages[i], lengths[i]};
  return true;
}

void destroyTransport() {
  delete gTransport;
  gTransport = nullptr;
}

void createLocalTransport() {
  destroyTransport();
  gTransport = new LocalTransport();
  gNetworkGame = 0;
}
