// The gameplay mode's loop and the game frame driver: input messages, frames, and the development
// traces of a headless run (synchronisation log, frame checksums).
#include "game/gameplay_mode.h"
#include "battlefield/level_data.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "frontend/intro.h"
#include "frontend/talk_choices.h"
#include "logic/net_log.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// The development hooks of a headless run: the synchronisation log and frame checksums into files.
struct FrameTrace {
  // Set on the first call so the environment is read, and the files are opened, only once per
  // process.
  bool read = false;
  FILE* syncLog = nullptr;
  FILE* checksums = nullptr;
  // The frame numbers whose display is checksummed.
  std::vector<int> frames;
};
FrameTrace gTrace;

void readTraceSettings() {
  if (gTrace.read) return;
  gTrace.read = true;
  if (const char* path = platGetEnv("KV_SYNC_LOG"); path && *path) {
    gTrace.syncLog = std::fopen(path, "wb");
    if (gTrace.syncLog) netLogToFile(gTrace.syncLog);
    else debugLog("The synchronisation log %s cannot be created\n", path);
  }
  if (const char* spec = platGetEnv("KV_FRAME_CHECKSUMS"); spec && *spec) {
    // "<file>:<frame>,<frame>,..."
    std::string text = spec;
    // rfind takes the last colon, so the path itself may contain one; "out.txt:10,20" gives file
    // out.txt and frames 10 and 20.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      debugLog("KV_FRAME_CHECKSUMS needs <file>:<frames>\n");
      return;
    }
    const std::string list = text.substr(colon + 1);
    for (const char* p = list.c_str(); *p;) {
      char* end = nullptr;
      const long n = std::strtol(p, &end, 10);
      // Parsing stops at the first token that is not a number; negative or too-large values are
      // skipped.
      if (end == p) break;
      if (n >= 0 && n < 0x7FFFFFFF) gTrace.frames.push_back(static_cast<int>(n));
      // Only a comma is stepped over; any other character makes the next strtol fail and ends the
      // list.
      p = *end == ',' ? end + 1 : end;
    }
    // The file opens even when the list came out empty; writeFrameChecksum then writes nothing.
    gTrace.checksums = std::fopen(text.substr(0, colon).c_str(), "wb");
    if (!gTrace.checksums) debugLog("The frame checksum file cannot be created\n");
  }
}

void writeFrameChecksum() {
  if (!gTrace.checksums || gTrace.frames.empty()) return;
  bool wanted = false;
  for (int f : gTrace.frames) wanted = wanted || f == gFrameCounter;
  if (!wanted) return;
  const std::vector<uint16_t>& pixels = platLastFrame();
  // 32-bit FNV-1a over each pixel, low byte first, then high byte.
  uint32_t hash = 2166136261u;
  for (uint16_t p : pixels) {
    hash = (hash ^ (p & 0xFFu)) * 16777619u;
    hash = (hash ^ (p >> 8)) * 16777619u;
  }
  std::fprintf(gTrace.checksums, "frame %d %dx%d %08x\n", gFrameCounter, platLastFrameWidth(), platLastFrameHeight(),
               hash);
  // Flushed so each line survives an abrupt end of the run.
  std::fflush(gTrace.checksums);
}
}  // namespace

void gameFrame() {
  updateFps();
  gameDisplay();
  // Incremented after the display, so a checksum line carries the counter value the frame was
  // drawn under.
  ++gFrameCounter;
}

void gameDisplay() {
  gRepeatedDisplay = true;
  // With register_stress above 1, the frame is drawn register_stress - 1 extra times flagged as
  // repeated; with 1 or less, only the final draw happens.
  for (int i = 1; i < register_stress; ++i) displayFrame(force_only_battlefield != 0);
  gRepeatedDisplay = false;
  displayFrame(force_only_battlefield != 0);
  // Checksummed once, after the final, non-repeated draw.
  if (!gNoDrawMode && !force_only_battlefield && !calc_only) writeFrameChecksum();
}

int RunGameplay() {
  readTraceSettings();
  clearBumpTable(0);
  // The last level of a campaign opens with the aliens video, once.
  if (gdata.level == 15 && gAliensVideoPending) {
    playAliensVideo();
    gAliensVideoPending = 0;
  }
  if (gGameMusicPending) {
    setMusicMode(MUSIC_GAME, gdata.level);
    gGameMusicPending = false;
  }
  int mode = 0;
  for (;;) {
    InputMessage m;
    if (!peekInputMessage(&m, true)) {
      // The pending mode is taken only while the door is active at advance 320, and only when no
      // input is waiting.
      if (gDoor.active && door_advance == 320 && gPendingMode != 0) {
        mode = gPendingMode;
        gPendingMode = 0;
        break;
      }
      gameFrame();
      continue;
    }
    // The pump has already passed the message to the window procedure.
    mode = dispatchGameInput(m);
    // Any nonzero result leaves the loop; the zoom sound is stopped before returning.
    if (mode != 0) break;
  }
  clearBumpTable(1);
  stopSample(SND_ZOOM_MOV);
  return mode;
}
