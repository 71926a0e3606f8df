// Arbitrary bytes as a traffic file: only whole 800-byte records are read, and each of their four
// 200-byte fields goes through the checks the logic makes before it acts on a message.
#include <cstdint>

#include "logic/actions.h"
#include "net/frame_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at < size; at += TRAFFIC_RECORD_SIZE) {
    TrafficTurn t;
    const size_t n = size - at < static_cast<size_t>(TRAFFIC_RECORD_SIZE) ? size - at : TRAFFIC_RECORD_SIZE;
    if (!readTrafficRecord(data + at, n, &t)) {
      if (n == static_cast<size_t>(TRAFFIC_RECORD_SIZE)) __builtin_trap();
      break;
    }
    for (int p = 0; p < 4; ++p) {
      const char* reason = nullptr;
      validateAction(ActionView{t.field[p], TRAFFIC_FIELD_SIZE}, &reason);
    }
  }
  return 0;
}
