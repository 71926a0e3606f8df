// The input pump: live input, or every poll recorded into keys.log, or the polls played back from it.
#include "ui/main_window.h"

#include "core/byte_order.h"
#include "core/log.h"
#include "core/startup.h"
#include "logic/logic.h"
#include "platform/files.h"
#include "platform/input.h"

#include <cstring>

bool gReplaying = false;

namespace {
FILE* gKeysLog = nullptr;

bool isMouseMessage(uint32_t message) { return message >= 0x200 && message <= 0x209; }

void writeEntry(const uint8_t* bytes, size_t size) {
  if (!gKeysLog) return;
  if (std::fwrite(bytes, 1, size, gKeysLog) != size || std::fflush(gKeysLog) != 0) {
    // A full disk ends the recording, not the game: what was written stays a playable file.
    debugLog("keys.log: write failed, recording stopped\n");
    std::fclose(gKeysLog);
    gKeysLog = nullptr;
  }
}

// The end of the recording: the program stops, as at the end of a whole file. Should the stop return
// (tests), the pump goes on with live input and never reads the file again.
bool endPlayback(const char* why) {
  if (why) debugLog("keys.log: %s at byte %ld; playback ends\n", why, gKeysLog ? std::ftell(gKeysLog) : 0L);
  closeKeysLog();
  gReplaying = false;
  quitOnError("Kuniec\n");
  gInputMode = 0;
  return false;
}

// Reads one entry: false at an idle moment (or the end), true with a recorded message.
bool readEntry(InputMessage* message, InputMessage* taken) {
  if (!gKeysLog) return endPlayback(nullptr);
  const int kind = std::fgetc(gKeysLog);
  if (kind == EOF) return endPlayback(nullptr);
  if (kind == 0) {
    gReplaying = false;
    return false;
  }
  if (kind != 1) return endPlayback("unknown entry kind");
  uint8_t body[KEYS_LOG_MESSAGE_SIZE - 1];
  if (std::fread(body, 1, sizeof body, gKeysLog) != sizeof body) return endPlayback("entry cut short");
  int mx = 0, my = 0;
  if (!decodeKeysLogMessage(body, message, &mx, &my)) return endPlayback("not an input message");
  setMousePosition(mx, my);
  *taken = *message;
  trackInputState(message);
  return true;
}

bool peekLive(InputMessage* message, bool remove) {
  for (;;) {
    if (!platPeekMessage(message, remove)) return false;
    // A message carries where the cursor stood: a mouse message has it already, a key message is given
    // it as it is taken (the platform's key messages have none).
    if (isInputMessage(message->message) && !isMouseMessage(message->message)) platGetCursor(&message->x, &message->y);
    // The end of a music track is the window procedure's, never a mode loop's.
    if (message->message != MSG_MUSIC_DONE) return true;
    if (!remove) platPeekMessage(message, true);
    mainWndProc(*message);
  }
}
}  // namespace

void encodeKeysLogMessage(const InputMessage& m, uint32_t window, int mouseX, int mouseY,
                          uint8_t out[KEYS_LOG_MESSAGE_SIZE]) {
  out[0] = 1;
  // Mouse messages carry the position in lParam (x low word, y high word), keys their code in wParam.
  const uint32_t lParam = isMouseMessage(m.message)
                              ? (static_cast<uint32_t>(m.x) & 0xFFFFu) | (static_cast<uint32_t>(m.y) << 16)
                              : 0u;
  storeLe32(out + 1, window);
  storeLe32(out + 5, m.message);
  storeLe32(out + 9, m.param);
  storeLe32(out + 13, lParam);
  storeLe32(out + 17, m.time);
  storeLe32(out + 21, static_cast<uint32_t>(m.x));
  storeLe32(out + 25, static_cast<uint32_t>(m.y));
  storeLe32(out + 29, static_cast<uint32_t>(mouseX));
  storeLe32(out + 33, static_cast<uint32_t>(mouseY));
}

bool decodeKeysLogMessage(const uint8_t in[KEYS_LOG_MESSAGE_SIZE - 1], InputMessage* m, int* mouseX, int* mouseY) {
  InputMessage d{};
  d.message = loadLe32(in + 4);
  if (!isInputMessage(d.message)) return false;
  d.param = loadLe32(in + 8);
  const uint32_t lParam = loadLe32(in + 12);
  d.time = loadLe32(in + 16);
  if (isMouseMessage(d.message)) {
    d.x = static_cast<int16_t>(lParam & 0xFFFF);
    d.y = static_cast<int16_t>(lParam >> 16);
  } else {
    d.x = static_cast<int32_t>(loadLe32(in + 20));
    d.y = static_cast<int32_t>(loadLe32(in + 24));
  }
  *m = d;
  *mouseX = static_cast<int32_t>(loadLe32(in + 28));
  *mouseY = static_cast<int32_t>(loadLe32(in + 32));
  return true;
}

void openKeysLog() {
  closeKeysLog();
  gReplaying = false;
  gKeysLog = platOpenFile("keys.log", gInputMode == 1 ? "wb" : "rb");
  if (gKeysLog || gInputMode == 0) return;
  if (gInputMode == 1) {
    // Recording goes on without a file (one logic frame per call, as recorded games run); the polls
    // are simply not written anywhere.
    debugLog("keys.log cannot be created: input is not recorded\n");
  } else {
    debugLog("keys.log cannot be opened for playback\n");
  }
}

void closeKeysLog() {
  if (gKeysLog) std::fclose(gKeysLog);
  gKeysLog = nullptr;
}

bool keysLogOpen() { return gKeysLog != nullptr; }

bool takeInputMessage(InputMessage* message, bool remove, InputMessage* taken) {
  if (qyUnlocked() && platKeyDown(KEY_F1 + 8)) quitOnError("Awaria!\n");
  if (gInputMode == 1) {
    if (!peekLive(message, remove)) {
      const uint8_t idle = 0;
      writeEntry(&idle, 1);
      return false;
    }
    *taken = *message;
    // Tracked whatever the removal flag, as playback tracks every entry it reads.
    trackInputState(message);
    if (isInputMessage(taken->message)) {
      int mx = 0, my = 0;
      getMousePosition(&mx, &my);
      uint8_t entry[KEYS_LOG_MESSAGE_SIZE];
      encodeKeysLogMessage(*taken, gMainWindow, mx, my, entry);
      writeEntry(entry, sizeof entry);
    }
    return true;
  }
  if (gInputMode == 2) {
    if (!gReplaying) {
      if (peekLive(message, remove)) {
        // Real keys and mouse are ignored while a recording plays; other messages are handled, untracked.
        if (isInputMessage(message->message)) {
          message->message = MSG_NONE;
          trackInputState(message);
        }
        *taken = *message;
        return true;
      }
      gReplaying = true;
    }
    return readEntry(message, taken);
  }
  if (!peekLive(message, false)) return false;
  peekLive(message, true);
  *taken = *message;
  trackInputState(message);
  return true;
}

void dispatchInputMessage(const InputMessage& taken) { mainWndProc(taken); }

bool peekInputMessage(InputMessage* message, bool remove) {
  InputMessage taken{};
  if (!takeInputMessage(message, remove, &taken)) return false;
  dispatchInputMessage(taken);
  return true;
}

int runInputLoop(const InputLoopHooks& hooks, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    InputMessage m{};
    while (peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) return frame;
      if (hooks.message && !hooks.message(m, hooks.user)) return frame;
    }
    if (hooks.frame) hooks.frame(hooks.user);
  }
  return frames;
}
