// Test doubles of the few logic and core services the network code calls, so that the network tests can
// be built alone under ThreadSanitizer without the whole game.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battlefield/level_data.h"
#include <mutex>

#include "core/adjust.h"
#include "core/console.h"
#include "core/game_console.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "platform/files.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/net_log.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "net/lobby.h"
#include "net/mp_window.h"
#include "robots/player.h"

int32_t gSyncEvery = 5;
std::atomic<bool> gLogicRunning{false};
std::vector<MpMapEntry> gMpMaps;
int32_t gNetworkGame = 0;
int32_t human_player_nr = 0;
Transport* gTransport = nullptr;

Adjustable::Adjustable(const char* n, void* v) : name(n), variable(v) {}
void IntAdjustable::SetValue(const char*, char*, size_t) {}
void IntAdjustable::PrintValue(char*, size_t) {}
void IntAdjustable::WriteLine(char*, size_t) {}
void IntAdjustable::Load(IniFile&) {}

// Settings read by the network code come back as their defaults.
VfsFile::VfsFile() = default;
VfsFile::~VfsFile() = default;
IniFile::IniFile(const char* path) : path_(path) {}
IniFile::~IniFile() = default;
void IniFile::SelectSection(const char*) {}
void IniFile::GetString(const char*, char* destination, int destinationSize, const char* defaultValue) {
  std::snprintf(destination, static_cast<size_t>(destinationSize), "%s", defaultValue);
}
bool platFileExists(const char*) { return false; }

void debugLog(const char*, ...) {}
void addExitHook(void (*)()) {}
void debugLog2(const char*, ...) {}
void quitOnError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::abort();
}
// No language texts are loaded in these tests: every number reads as the game reads a missing one.
const char* languageText(int) { return "NO_STRING"; }
void netLogToWriter(void (*)(const char*, int)) {}
void netLogHostChannel(const int32_t*, void (*)(const char*, int)) {}

void destroyTransport() {
  delete gTransport;
  gTransport = nullptr;
}

int buildNothingAction(uint8_t* out, uint32_t frameCounter, int32_t proposedSyncEvery) {
  std::memset(out, 0, ACTION_NOTHING_SIZE);
  out[0] = ACTION_NOTHING;
  std::memcpy(out + 4, &frameCounter, 4);
  std::memcpy(out + 8, &proposedSyncEvery, 4);
  return ACTION_NOTHING_SIZE;
}

int buildChatAction(uint8_t* out, const char* text) {
  std::memset(out, 0, ACTION_CHAT_SIZE);
  out[0] = ACTION_CHAT;
  std::memcpy(out + 2, text, strnlen(text, ACTION_CHAT_TEXT_MAX));
  return ACTION_CHAT_SIZE;
}

// The command line's traffic-file options: none.
int gNetFileMode = 0;
char gNetFileName[100] = {};

void consolePrintf(const char*, ...) {}

// The game console keeps its newest lines, as the real one does, so that tests can look at them.
namespace {
std::mutex gConsoleDoubleMutex;
GameConsoleState gConsoleDouble{};
}  // namespace
void gameConsolePrint(const char* text) {
  std::lock_guard<std::mutex> lock(gConsoleDoubleMutex);
  GameConsoleState& s = gConsoleDouble;
  if (s.lineCount == GAME_CONSOLE_LINES) {
    for (int i = 1; i < GAME_CONSOLE_LINES; ++i) s.lines[i - 1] = s.lines[i];
    --s.lineCount;
  }
  GameConsoleLine& line = s.lines[s.lineCount++];
  line = GameConsoleLine{};
  line.senderIndex = -1;
  std::snprintf(line.text, sizeof line.text, "%s", text);
}
GameConsoleState gameConsoleState() {
  std::lock_guard<std::mutex> lock(gConsoleDoubleMutex);
  return gConsoleDouble;
}
void resetGameConsoleForTests() {
  std::lock_guard<std::mutex> lock(gConsoleDoubleMutex);
  gConsoleDouble = GameConsoleState{};
}

const char* sessionPlayerName(int player) {
  static const char* const names[4] = {"Player 1", "Player 2", "Player 3", "Player 4"};
  return names[player & 3];
}

// The host's parameters text before any window built it.
char GameParameters[GAME_PARAMETERS_SIZE] = "level:dm1,speed:5,boost:1,funds:2000,units:0";

// The logic's numbering of orders: the network tests here send no orders that name robots.
bool orderNamesRobots(const uint8_t*, int) { return false; }
void rememberOrderRobots(const uint8_t*, int, int, OrderRobots* out) { *out = OrderRobots{}; }
void takeRobotNumbering(RobotNumbering* out) { *out = RobotNumbering{}; }
bool renumberOrderBy(uint8_t*, int, int, const OrderRobots&, const RobotNumbering&) { return true; }
void translateOrder(uint8_t*, int, int, const RobotNumbering&) {}

// The game allocator: zero-filled blocks from the C heap.
void* allocMemory(size_t size, const char*, int) {
  void* block = std::calloc(1, size ? size : 1);
  if (!block) std::abort();
  return block;
}
void freeMemory(void* block) { std::free(block); }
