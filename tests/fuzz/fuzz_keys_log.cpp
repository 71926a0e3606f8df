// Arbitrary bytes as keys.log played back through the input pump, with live keys and mouse arriving
// in between: every entry is read, tracked into the key table and handed out until the file ends.
#include "ui/main_window.h"

#include <cstdint>
#include "core/startup.h"
#include "platform/input.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzkeys");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::writeFuzzFile("keys.log", data, size);
  resetInputStateForTests();
  platClearInput();
  platSetInputScriptText("1000000 quit\n");
  gInputMode = 2;
  openKeysLog();
  // Enough polls to pass the end of any input: each reads an entry of at least one byte, or takes one of
  // the live messages posted every 64 polls.
  // The end of playback is the program's stop ("Kuniec"); here it ends the input.
  fuzzsupport::guarded([&] {
    InputMessage m{};
    for (size_t poll = 0; poll <= 2 * size + 2; ++poll) {
      if (poll % 64 == 0) {
        InputMessage live{};
        live.message = MSG_KEYDOWN;
        live.param = static_cast<uint32_t>(poll);
        platPostMessage(live);
      }
      peekInputMessage(&m, true);
      int x = 0, y = 0;
      getMousePosition(&x, &y);
      if (x < 0 || x > 639 || y < 0 || y > 479) __builtin_trap();
      if (gInputMode != 2) break;
    }
  });
  if (keysLogOpen()) __builtin_trap();  // the end of playback closes the file
  closeKeysLog();
  return 0;
}
