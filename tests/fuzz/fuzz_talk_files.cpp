// Arbitrary bytes as a talk script and as a camera sequence: sections by label and by number, their
// choices, commands and jumps, and the .seq reader.
#include "battlefield/level_data.h"
#include "frontend/camera_sequence.h"
#include "frontend/talk_script.h"

#include <cstdint>
#include <cstring>
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzztalk");
  // Scripts may host, search and join: none of it leaves the process here.
  gTalkNetworkOff = 1;
  return 0;
}

namespace {
// The window's texts stay terminated within their fields whatever the script held.
void checkWindow() {
  const TalkWindow& w = gTalkWindow;
  if (!std::memchr(w.label, 0, sizeof w.label) || !std::memchr(w.speech, 0, sizeof w.speech) ||
      !std::memchr(w.pendingTarget, 0, sizeof w.pendingTarget))
    __builtin_trap();
  if (w.choiceCount < -TALK_CHOICES || w.choiceCount > TALK_CHOICES) __builtin_trap();
  for (const TalkChoice& c : w.choices)
    if (!std::memchr(c.text, 0, sizeof c.text) || !std::memchr(c.target, 0, sizeof c.target)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdata.side = 0;
  fuzzsupport::writeFuzzFile("a-presid.dlg", data, size);
  clearDialogVariables();
  for (int32_t n = 1; n <= 4; ++n) {
    fuzzsupport::guarded([n] {
      int32_t counter = n;
      runTalkScript("a-presid.dlg", "notexistent", &counter);
    });
    checkWindow();
  }
  for (const char* label : {"first", "menu", "a"}) {
    fuzzsupport::guarded([label] { runTalkSection(label); });
    checkWindow();
  }
  fuzzsupport::writeFuzzFile("in.seq", data, size);
  resetCameraSequence();
  fuzzsupport::guarded([] { loadCameraSequence("in.seq"); });
  if (gCameraSequence.count < 0 || gCameraSequence.count > CAMERA_SEQUENCE_MAX) __builtin_trap();
  return 0;
}
