// The command line, korvane.ini and the single exit path of the game programs.
#include "core/startup.h"
#include "core/adjust.h"
#include "core/adjust_checks.h"
#include "core/image.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/tables.h"
#include "core/cosmetic_rand.h"
#include "core/drawing_clock.h"
#include "core/vfs.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

int gLastSidePlayed = 0;
int gMusicVolume = 30;
int gSoundFxVolume = 95;
uint8_t gFiltering = 1;
uint8_t gMipmapping = 1;
int gShadows = 1;
int32_t gLowQuality = 1;
float gGamma = 1.0f;

int no_sound = 0;
int disable_cd = 0;
int sound_compatibility_mode = 0;
int gSoundMono = 0;
int gSound8Bit = 0;
int gSoundMixRate = 0;
int gSwapInterval = 2;
int gInputMode = 0;
uint8_t gScreenshotSeries = 0;
const char* gLevelId = "lev_01";
int gNetFileMode = 0;
char gNetFileName[100];

int qy_lock = 0;
int basic_level_size = 0;
int bg_sound_volume = 0;
int valSub = 0;
int valStart = 0;

int gForeignWindowCount = 0;
char gVideoPathPrefix[255];
int gRunLauncherOnExit = 0;
int gQuitToLauncher = 0;
uint8_t gIgnoreActivation = 1;
int gFrameCounter = 0;

uint32_t drawingTicks() {
  if (gInputMode == 1 || gInputMode == 2) return static_cast<uint32_t>(gFrameCounter) * 32u;
  return platTicks();
}
FadePicture gFadePicture = {nullptr, 0, 0};

static IntAdjustable adj_qy_lock("qy_lock", &qy_lock);
static IntAdjustable adj_basic_level_size("basic_level_size", &basic_level_size);
static IntAdjustable adj_no_sound("no_sound", &no_sound);
static IntAdjustable adj_bg_sound_volume("bg_sound_volume", &bg_sound_volume);
static IntAdjustable adj_new_stress("new_stress", &new_stress);
static IntAdjustable adj_valSub("valSub", &valSub);
static IntAdjustable adj_valStart("valStart", &valStart);

namespace {
char gLevelIdBuffer[32];
std::atomic<bool> gQuitting{false};
std::atomic<std::thread::id> gQuittingThread{};
bool gNormalEnd = false;
std::mutex gExitHookLock;
std::vector<void (*)()> gExitHooks;
ExitFunction gExitFunction = nullptr;
StartProgramFunction gStartProgram = nullptr;
bool gFatalEcho = true;
QuitHooks gQuitHooks;

// A fatal error met on a worker thread while the main thread runs the program is handed to the main
// thread, which runs the exit at its next event pump: the exit shuts the display and the sound down
// and releases the models and level data, and the main thread must not be drawing or playing with them
// meanwhile (nor may the window be shut down from another thread). The worker waits until the process
// ends. If the main thread does not take it in time (it pumps no events, or it is waiting for that very
// worker), the worker runs the exit itself.
struct HandedFatal {
  std::mutex lock;
  std::condition_variable changed;
  bool pending = false;   // waiting for the main thread
  bool taken = false;     // the main thread runs the exit with it
  bool exitDone = false;  // that exit came back (only a test's exit function returns)
  bool box = false;       // errorBox: the main thread shows the message box first
  char message[2048] = {};
};
HandedFatal gHanded;
std::atomic<uint32_t> gHandoverWaitMs{3000};

// The main thread's side, run at the end of each event pump.
void takeHandedFatal() {
  char message[sizeof gHanded.message];
  bool box;
  {
    std::lock_guard<std::mutex> lock(gHanded.lock);
    if (!gHanded.pending || gHanded.taken) return;
    gHanded.taken = true;
    box = gHanded.box;
    std::memcpy(message, gHanded.message, sizeof message);
  }
  gHanded.changed.notify_all();
  if (box) errorBox("%s", message);
  else quitOnError("%s", message);
}

// The exit ran to its end without ending the process (a test's exit function): let a waiting worker go.
void handedExitDone() {
  {
    std::lock_guard<std::mutex> lock(gHanded.lock);
    if (!gHanded.taken) return;
    gHanded.exitDone = true;
  }
  gHanded.changed.notify_all();
}

// The worker's side: true when the main thread ran the exit with the message (in a real run the process
// has ended by then, so this returns only under a test's exit function); false when the caller goes on
// as before, because there is no main thread to take it, an exit is already under way, or the main thread
// did not take it in time.
bool handFatalToMainThread(const char* message, bool box) {
  if (!platMainThreadRuns() || platOnMainThread()) return false;
  std::unique_lock<std::mutex> lock(gHanded.lock);
  if (gHanded.pending) {
    // Another worker's fatal went first: this one waits with it (the first message is the one logged).
    gHanded.changed.wait(lock, [] { return !gHanded.pending || gHanded.exitDone; });
    return gHanded.exitDone;
  }
  if (gQuitting.load()) return false;
  gHanded.pending = true;
  gHanded.taken = false;
  gHanded.exitDone = false;
  gHanded.box = box;
  std::snprintf(gHanded.message, sizeof gHanded.message, "%s", message);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gHandoverWaitMs.load());
  gHanded.changed.wait_until(lock, deadline, [] { return gHanded.taken; });
  if (!gHanded.taken) {
    gHanded.pending = false;
    lock.unlock();
    gHanded.changed.notify_all();
    return false;
  }
  gHanded.changed.wait(lock, [] { return gHanded.exitDone; });
  return true;
}

const bool gPumpHookSet = (platSetPumpHook(takeHandedFatal), true);

// Copies at most size - 1 characters of src up to the first blank, line feed or end of text.
const char* copyOptionValue(const char* src, char* dst, size_t size) {
  size_t n = 0;
  while (*src && *src != ' ' && *src != '\n') {
    if (n + 1 < size) dst[n++] = *src;
    ++src;
  }
  if (size) dst[n] = 0;
  return src;
}

void runExitHooks() {
  std::vector<void (*)()> hooks;
  {
    std::lock_guard<std::mutex> lock(gExitHookLock);
    hooks.swap(gExitHooks);
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

// Some fatal texts have no line feed of their own ("Unsupported texture format", every errorBox text): the
// log gets one, or the next line ("Stopping cd") would be written onto the end of the message.
void logFatalText(const char* text) {
  const size_t n = std::strlen(text);
  debugLog("%s%s", text, n && text[n - 1] != '\n' ? "\n" : "");
}

// A fatal error names the packs that were refused as damaged (the file it could not find is usually
// only a consequence) and the adjustables that read 0 for want of a row, each on a line of its own
// before the caller's message, which stays the log's last line. All of it goes to stderr too: DEBUG.LOG
// may be unwritable, and a person running the program from a terminal should not have to look for it.
std::string fatalErrorFacts(const char* message) {
  std::string facts;
  const std::vector<std::string>& refused = refusedPackFiles();
  const std::vector<const char*>& unset = adjustablesWithoutValue();
  if (!unset.empty() && std::strncmp(message, "adjust.ini", 10) != 0) {
    // Adjustables that read 0 for want of a row make many faults far from their cause: the lines say
    // where to look.
    facts += "(adjust.ini gave " + std::to_string(unset.size()) + (unset.size() == 1 ? " adjustable" : " adjustables") +
             " no usable value, so they read 0: ";
    const size_t shown = std::min<size_t>(unset.size(), 4);
    for (size_t i = 0; i < shown; ++i) facts += std::string(i ? ", " : "") + unset[i];
    if (unset.size() > shown) facts += " and " + std::to_string(unset.size() - shown) + " more";
    facts += ")\n";
  }
  if (!refused.empty()) {
    facts += refused.size() == 1 ? "(damaged pack: " : "(damaged packs: ";
    for (size_t i = 0; i < refused.size(); ++i) facts += (i ? ", " : "") + refused[i];
    facts += ")\n";
  }
  if (!packListProblem().empty()) facts += "(" + packListProblem() + ")\n";
  return facts;
}

void echoFatalError(const std::string& facts, const char* message) {
  if (!gFatalEcho) return;
  const size_t n = std::strlen(message);
  std::fprintf(stderr, "%sFatal error: %s%s", facts.c_str(), message, n && message[n - 1] == '\n' ? "" : "\n");
  std::fflush(stderr);
}

}  // namespace

namespace {
// The built-in code is only the default: KV_QY_CODE replaces it, so a build handed out need not carry
// an unlock that everyone knows. False when the variable holds anything but a whole number of 32 bits:
// read as a number regardless, a mistyped code would become 0, the lock's own default, and unlock
// everything for everyone.
bool accessCodeSetting(int32_t* code) {
  *code = 2860521;
  const char* v = platGetEnv("KV_QY_CODE");
  if (!v || !*v) return true;
  const char* digits = (*v == '-' || *v == '+') ? v + 1 : v;
  bool whole = *digits != 0 && std::strlen(digits) <= 10;
  for (const char* c = digits; whole && *c; ++c) whole = *c >= '0' && *c <= '9';
  const long long n = whole ? std::strtoll(v, nullptr, 10) : 0;
  if (whole && n >= INT32_MIN && n <= INT32_MAX) {
    *code = static_cast<int32_t>(n);
    return true;
  }
  // Said when the value differs from the one refused before, not at every key the lock is asked about.
  static std::mutex lock;
  static std::string refused;
  std::lock_guard<std::mutex> hold(lock);
  if (refused != v) {
    refused = v;
    debugLog("KV_QY_CODE \"%.40s\" is not a whole number: the developer console, keys and editor stay locked\n", v);
  }
  *code = 0;
  return false;
}
}  // namespace

int32_t qyAccessCode() {
  int32_t code = 0;
  accessCodeSetting(&code);
  return code;
}

bool qyUnlocked() {
  int32_t code = 0;
  return accessCodeSetting(&code) && qy_lock == code;
}

std::string joinCommandLine(int argc, char** argv) {
  std::string s;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) s += ' ';
    s += argv[i];
  }
  return s;
}

void parseSwitches(const char* cmd) {
  no_sound = std::strstr(cmd, "nosound") ? 1 : 0;
  sound_compatibility_mode = 1;  // "nomixhwd" is accepted without effect
  if (std::strstr(cmd, "-mono")) gSoundMono = 1;
  if (std::strstr(cmd, "-8bit")) gSound8Bit = 1;
  if (const char* m = std::strstr(cmd, "-mixRate:")) {
    char* end = nullptr;
    long v = std::strtol(m + 9, &end, 10);
    gSoundMixRate = (end == m + 9 || v < 0 || v > 44100) ? 0 : static_cast<int>(v);
  }
  disable_cd = std::strstr(cmd, "nocdaudio") ? 1 : 0;
}

void parseLateSwitches(const char* cmd) {
  if (std::strstr(cmd, "noretrace")) gSwapInterval = 0;
  if (std::strstr(cmd, "record")) gInputMode = 1;
  if (std::strstr(cmd, "savetga")) {
    gInputMode = 2;
    gScreenshotSeries = 1;
  }
  if (std::strstr(cmd, "play") && gInputMode != 1) gInputMode = 2;
  if (std::strstr(cmd, "test")) gSwapInterval = 0;
}

void parseOptions(const char* cmd) {
  const char* p = cmd;
  while (*p) {
    if (*p != '-') {
      ++p;
      continue;
    }
    char letter = p[1];
    if (!letter) break;
    const char* value = p + 2;
    switch (letter) {
      case 'f':
      case 'F': {
        p = copyOptionValue(value, gLevelIdBuffer, sizeof gLevelIdBuffer);
        const size_t length = static_cast<size_t>(p - value);
        if (length >= sizeof gLevelIdBuffer)
          debugLog("Level ID of %zu characters is too long: cut to %zu\n", length, sizeof gLevelIdBuffer - 1);
        gLevelId = gLevelIdBuffer;
        debugLog("Level ID = %s\n", gLevelId);
        break;
      }
      case 'r':
      case 'R':
      case 'w':
      case 'W': {
        gNetFileMode = letter == 'r' || letter == 'R' ? 1 : 2;
        const char* end = copyOptionValue(value, gNetFileName, sizeof gNetFileName);
        const size_t length = static_cast<size_t>(end - value);
        if (length >= sizeof gNetFileName) {
          // Cut to fit, the name would be another file's: the game is played without one.
          debugLog("Traffic file name of %zu characters is too long (at most %zu): no traffic file\n", length,
                   sizeof gNetFileName - 1);
          gNetFileMode = 0;
          gNetFileName[0] = 0;
        }
        p = end;
        break;
      }
      default: p += 1; break;
    }
  }
}

namespace {
// What loadConfig learnt about korvane.ini: whether saveConfig may write it, and which settings held a
// value that was refused (saveConfig leaves those lines as they stand while the default is in use).
enum ConfigSetting { CFG_LAST_SIDE, CFG_MUSIC, CFG_FX, CFG_FILTERING, CFG_MIPMAPPING, CFG_SHADOWS, CFG_LOW_QUALITY, CFG_GAMMA, CFG_COUNT };
bool gConfigWritable = false;
bool gConfigRefused[CFG_COUNT];

struct BuildKey {
  const char* key;
  uint8_t* value;
  int defaultValue;
  const char* after;
  bool refused = false;  // its stored value was refused: the line stays while the default is in use
};
// Built on first use: the keys register from static initialisers of other files.
std::vector<BuildKey>& buildKeys() {
  static std::vector<BuildKey> keys;
  return keys;
}
}  // namespace

ConfigBuildKey::ConfigBuildKey(const char* key, uint8_t* value, int defaultValue, const char* after) {
  *value = static_cast<uint8_t>(defaultValue);
  buildKeys().push_back(BuildKey{key, value, defaultValue, after, false});
}

void resetStartupStateForTests() {
  no_sound = disable_cd = sound_compatibility_mode = 0;
  gSoundMono = gSound8Bit = gSoundMixRate = 0;
  gSwapInterval = 2;
  gInputMode = 0;
  gScreenshotSeries = 0;
  gLevelId = "lev_01";
  gNetFileMode = 0;
  gNetFileName[0] = 0;
  gLastSidePlayed = 0;
  gMusicVolume = 30;
  gSoundFxVolume = 95;
  gFiltering = gMipmapping = 1;
  gShadows = gLowQuality = 1;
  gGamma = 1.0f;
  for (BuildKey& k : buildKeys()) {
    *k.value = static_cast<uint8_t>(k.defaultValue);
    k.refused = false;
  }
  gRunLauncherOnExit = gQuitToLauncher = 0;
  gConfigWritable = false;
}

namespace {

// Text that no ini reader would take for settings: binary bytes, or lines before any section header.
bool iniTextIsJunk(std::string text) {
  skipByteOrderMark(&text);
  if (text.find('\0') != std::string::npos) return true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    line.erase(std::min(line.find('#'), line.size()));
    size_t b = line.find_first_not_of(" \t\r\v\f");
    if (b == std::string::npos) continue;
    return line[b] != '[';
  }
  return false;
}

// A setting whose stored value was refused keeps its line while the default is in use.
void addConfigInt(std::vector<IniValue>* out, ConfigSetting setting, const char* key, int value, int defaultValue) {
  if (gConfigRefused[setting] && value == defaultValue) return;
  out->push_back(IniValue{key, iniIntText(value)});
}
}  // namespace

void loadConfig() {
  gConfigWritable = false;
  IniFile ini("korvane.ini");
  ini.SelectSection("config");
  bool* r = gConfigRefused;
  std::fill(r, r + CFG_COUNT, false);
  gLastSidePlayed = ini.GetInt("LastSidePlayed", 0, &r[CFG_LAST_SIDE]);
  gMusicVolume = ini.GetInt("MusicVolume", 30, &r[CFG_MUSIC]);
  gSoundFxVolume = ini.GetInt("SoundFXVolume", 95, &r[CFG_FX]);
  gFiltering = static_cast<uint8_t>(ini.GetInt("Filtering", 1, &r[CFG_FILTERING]));
  gMipmapping = static_cast<uint8_t>(ini.GetInt("Mipmapping", 1, &r[CFG_MIPMAPPING]));
  // The build's own keys (the Glide-style build's bump and trilinear switches) stand after Mipmapping.
  for (BuildKey& k : buildKeys()) {
    k.refused = false;
    *k.value = static_cast<uint8_t>(ini.GetInt(k.key, k.defaultValue, &k.refused));
  }
  gShadows = ini.GetInt("Shadows", 1, &r[CFG_SHADOWS]);
  gLowQuality = ini.GetInt("LowQuality", 1, &r[CFG_LOW_QUALITY]);
  gGamma = ini.GetFloat("Gamma", 1.0f, &r[CFG_GAMMA]);
  if (!ini.SectionFound()) {
    std::string text;
    if (!ini.ReadAll(&text) || iniTextIsJunk(text)) {
      debugLog("korvane.ini is not an ini file: the default settings are used, and the file is left as it is at exit\n");
      return;
    }
    // The launcher's own sections without ours: the game adds its section at exit.
    debugLog("korvane.ini has no [config] section: the default settings are used and written at exit\n");
  }
  gConfigWritable = true;
}

// One rewrite of the file for all settings: a key at a time, a stop between two writes would leave old and new
// values mixed in the file.
void saveConfig() {
  if (!gConfigWritable) return;
  std::vector<IniValue> v;
  addConfigInt(&v, CFG_LAST_SIDE, "LastSidePlayed", gLastSidePlayed, 0);
  addConfigInt(&v, CFG_MUSIC, "MusicVolume", gMusicVolume, 30);
  addConfigInt(&v, CFG_FX, "SoundFXVolume", gSoundFxVolume, 95);
  addConfigInt(&v, CFG_FILTERING, "Filtering", gFiltering, 1);
  addConfigInt(&v, CFG_MIPMAPPING, "Mipmapping", gMipmapping, 1);
  addConfigInt(&v, CFG_SHADOWS, "Shadows", gShadows, 1);
  addConfigInt(&v, CFG_LOW_QUALITY, "LowQuality", gLowQuality, 1);
  const float gamma = gGamma;
  if (!(gConfigRefused[CFG_GAMMA] && gamma == 1.0f)) v.push_back(IniValue{"Gamma", iniFloatText(gamma)});
  const std::vector<BuildKey>& keys = buildKeys();
  for (const BuildKey& k : keys) {
    if (k.refused && *k.value == k.defaultValue) continue;
    // After the key it follows; where that one's line is left as it stands, after the key that one follows.
    auto at = v.end();
    const char* after = k.after;
    for (size_t hops = 0; after && hops <= keys.size(); ++hops) {
      at = std::find_if(v.begin(), v.end(), [after](const IniValue& e) { return std::strcmp(e.key, after) == 0; });
      if (at != v.end()) break;
      auto prev = std::find_if(keys.begin(), keys.end(), [after](const BuildKey& b) { return std::strcmp(b.key, after) == 0; });
      after = prev == keys.end() ? nullptr : prev->after;
    }
    v.insert(at == v.end() ? at : at + 1, IniValue{k.key, iniIntText(*k.value)});
  }
  WriteIniValues("korvane.ini", "config", v.data(), static_cast<int>(v.size()));
}

void addExitHook(void (*hook)()) {
  std::lock_guard<std::mutex> lock(gExitHookLock);
  gExitHooks.push_back(hook);
}

void setExitFunctionForTests(ExitFunction fn) { gExitFunction = fn; }
void setFatalEchoForTests(bool on) { gFatalEcho = on; }
void setStartProgramForTests(StartProgramFunction fn) { gStartProgram = fn; }

void setFatalHandoverWaitForTests(uint32_t milliseconds) { gHandoverWaitMs = milliseconds; }

void resetQuitStateForTests() {
  {
    std::lock_guard<std::mutex> lock(gHanded.lock);
    gHanded.pending = gHanded.taken = gHanded.exitDone = false;
  }
  gHandoverWaitMs = 3000;
  gQuitting = false;
  gQuittingThread = std::thread::id();
  gNormalEnd = false;
}

void setQuitHooks(const QuitHooks& hooks) { gQuitHooks = hooks; }

void quitNormally() {
  if (gQuitHooks.normalEnd) gQuitHooks.normalEnd();
  gNormalEnd = true;
  quitOnError("Koniec!\n");
}

void quitOnRequest(const char* message) {
  gNormalEnd = true;
  quitOnError("%s", message);
}

bool exitUnderWay() { return gQuitting.load(); }

void quitOnError(const char* format, ...) {
  char message[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  if (handFatalToMainThread(message, false)) return;

  bool expected = false;
  if (!gQuitting.compare_exchange_strong(expected, true)) {
    // An exit is under way and goes on with the first message. The thread running it (its shutdown code
    // called us) and a worker (which then finds its stop flag) get control back; the main thread, while a
    // worker runs the exit (one the main thread did not take over in time), waits for the process to end
    // instead of running on into what the exit releases.
    if (gQuittingThread.load() == std::this_thread::get_id() || !platOnMainThread()) return;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  gQuittingThread = std::this_thread::get_id();
  gIgnoreActivation = 1;
  bool normal = gNormalEnd;
  gNormalEnd = false;
  const std::string facts = normal ? std::string() : fatalErrorFacts(message);
  if (!normal) echoFatalError(facts, message);

  closeAllStreams();
  debugLog("memory: %d,%d\n", memoryCurrent(), memoryPeak());
  if (gQuitHooks.report) gQuitHooks.report();
  debugLog("Quitting due to an error...\n");
  if (!facts.empty()) debugLog("%s", facts.c_str());
  logFatalText(message);

  // Other threads stop first (cooperatively), so nothing they do races the shutdown below.
  runExitHooks();
  if (gQuitHooks.shutdownDisplay) gQuitHooks.shutdownDisplay();
  stopCdTrack();
  if (gQuitHooks.releaseData) gQuitHooks.releaseData();

  debugLog("closing log file\n");
  logFatalText(message);

  if (gRunLauncherOnExit) {
    // The launcher lies one directory above the game programs.
    std::string launcher = platExecutableDir() + "/../korvane";
    int rc = gStartProgram ? gStartProgram(launcher.c_str(), "") : platStartProgram(launcher.c_str(), "");
    debugLog("%s = %d\n", "platStartProgram(\"../korvane\")", rc);
  }
  // Settings are written here, not by static destructors that could run while other threads live.
  saveAdjustables();
  std::fflush(nullptr);
  int code = gRunLauncherOnExit ? EXIT_TO_LAUNCHER : (normal ? EXIT_NORMAL_END : EXIT_FATAL);
  if (gExitFunction) {
    gExitFunction(code);
    handedExitDone();
    return;
  }
  platShutdown();
  std::fflush(nullptr);
  std::_Exit(code);
}

void errorBox(const char* format, ...) {
  char message[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  // The display and the box belong to the main thread.
  if (handFatalToMainThread(message, true)) return;
  if (gQuitHooks.shutdownDisplay) gQuitHooks.shutdownDisplay();
  // Before the language texts are loaded the entry is still empty: the box then takes the system's caption.
  platMessageBox(message, languageTextOrNull(1015), BOX_OK, BOX_ICON_ERROR);
  quitOnError("%s", message);
}
