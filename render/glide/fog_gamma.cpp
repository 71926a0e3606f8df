// Fog and gamma of the Glide-style build: the console commands that rebuild the fog table, and the
// board driver's gamma settings kept away from the board while it opens and put back after, from
// gamma.cfg when the launcher moved them there.
#include "render/glide/glide_internal.h"

#include "core/console.h"
#include "core/image_gamma.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"
#include "platform/files.h"
#include "platform/settings_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
void cmdFogScale(const char* argument) {
  float scale = 0.0f;
  if (std::sscanf(argument, "%f", &scale) != 1) {
    consolePrintf("fogScale=%f\n", static_cast<double>(fog_table_scale));
    return;
  }
  fog_table_scale = scale;
  glideSetFogTable(1);
}

void cmdFogColor(const char* argument) {
  int r = 0, g = 0, b = 0;
  if (std::sscanf(argument, "%d,%d,%d", &r, &g, &b) != 3) {
    consolePrintf("fogColor=%d,%d,%d\n", fog_color[0], fog_color[1], fog_color[2]);
    return;
  }
  fog_color[0] = static_cast<uint8_t>(r & 0xFF);
  fog_color[1] = static_cast<uint8_t>(g & 0xFF);
  fog_color[2] = static_cast<uint8_t>(b & 0xFF);
  glideSetFogTable(1);
}

void registerFogCommands() {
  registerConsoleCommand("fogScale", cmdFogScale);
  registerConsoleCommand("fogColor", cmdFogColor);
}
}  // namespace

static ConsoleRegistration gGlideFogCommands(registerFogCommands);

namespace {
// The board applies the gamma to what it shows: the images are loaded as they are.
struct GammaOnTheBoard {
  GammaOnTheBoard() { gImagesTakeGamma = 0; }
} gGammaOnTheBoard;
}  // namespace

namespace {
// The longest line gamma.cfg holds, its line end (LF or CR LF) not counted.
constexpr size_t GAMMA_LINE_MAX = 80;

// One line of gamma.cfg without its line end. False at the end of the file; *tooLong when the line held
// more than GAMMA_LINE_MAX characters (it is read to its end all the same, so the next line stays the
// next colour's).
bool readGammaLine(std::FILE* f, char (&line)[GAMMA_LINE_MAX + 2], bool* tooLong) {
  size_t length = 0;
  int c = std::fgetc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(f)) {
    if (length < GAMMA_LINE_MAX + 1) line[length] = static_cast<char>(c);
    ++length;
  }
  if (length > 0 && length <= GAMMA_LINE_MAX + 1 && line[length - 1] == '\r') --length;
  *tooLong = length > GAMMA_LINE_MAX;
  line[std::min(length, GAMMA_LINE_MAX + 1)] = 0;
  return true;
}
}  // namespace

bool glideReadGammaConfig(const char* path, SavedGamma saved[3]) {
  std::FILE* f = platOpenRegularFile(path);
  if (!f) return false;
  for (int k = 0; k < 3; ++k) {
    char line[GAMMA_LINE_MAX + 2];
    bool tooLong = false;
    if (!readGammaLine(f, line, &tooLong)) break;
    // Longer than a line may be: the colour keeps its captured record.
    if (tooLong) continue;
    int found = 0;
    char value[32] = {};
    // A line that does not parse, or whose text would not fit the driver's 10-byte value, keeps the
    // captured record. A flag alone is stored with the record's text as captured.
    const int n = std::sscanf(line, "%d, %31s", &found, value);
    if (n < 1) continue;
    if (n >= 2 && found && std::strlen(value) >= PLAT_BOARD_GAMMA_BUFFER) continue;
    saved[k].found = found;
    if (n < 2) continue;
    // Shorter than the record when found (checked above); the text after a 0 flag is not used.
    const size_t length = found ? std::strlen(value) : 0;
    std::memcpy(saved[k].value, value, length);
    saved[k].value[length] = 0;
  }
  std::fclose(f);
  return true;
}

namespace {
// The driver's values as the board's opening found them, until gamma.cfg says otherwise.
SavedGamma gSavedGamma[3];
}  // namespace

void glideClearGammaSettings() {
  platCaptureBoardGamma(PLAT_BOARD_GAMMA_KEY, gSavedGamma);
  platDeleteBoardGamma(PLAT_BOARD_GAMMA_KEY);
}

void glideRestoreGammaSettings() {
  glideReadGammaConfig(GAMMA_CONFIG_NAME, gSavedGamma);
  platRestoreBoardGamma(PLAT_BOARD_GAMMA_KEY, gSavedGamma);
}
