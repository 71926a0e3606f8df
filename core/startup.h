// Start-up settings of a game program: switches and options, korvane.ini, the single exit path
// quitOnError and the frame counter. The entry sequence itself is game/startup.h.
#pragma once
#include <cstdint>
#include <string>

// Exit codes: the normal end, the return to the launcher, a start refused for its command line (nothing
// ran), and every fatal error.
constexpr int EXIT_NORMAL_END = 0;
constexpr int EXIT_TO_LAUNCHER = 1;
constexpr int EXIT_REFUSED_START = 2;
constexpr int EXIT_FATAL = 3;

// korvane.ini, section config
extern int gLastSidePlayed;
extern int gMusicVolume;
extern int gSoundFxVolume;
extern uint8_t gFiltering;
extern uint8_t gMipmapping;
extern int gShadows;
extern int32_t gLowQuality;
// The brightness: korvane.ini's Gamma, the adjustable gamma_correction (the same variable), what the
// gamma table is built from and what the options, the briefing and the console change.
extern float gGamma;

// Command-line state
extern int no_sound;
extern int disable_cd;
extern int sound_compatibility_mode;
extern int gSoundMono;
extern int gSound8Bit;
extern int gSoundMixRate;
extern int gSwapInterval;
extern int gInputMode;
extern uint8_t gScreenshotSeries;
extern const char* gLevelId;
extern int gNetFileMode;
extern char gNetFileName[100];

extern int qy_lock;
extern int basic_level_size;
extern int bg_sound_volume;
extern int valSub;
extern int valStart;

extern int gForeignWindowCount;
extern char gVideoPathPrefix[255];
extern int gRunLauncherOnExit;
extern int gQuitToLauncher;
extern uint8_t gIgnoreActivation;
extern int gFrameCounter;

struct FadePicture {
  uint16_t* pixels;
  int width, height;
};
extern FadePicture gFadePicture;

// The access code qy_lock must hold to unlock the developer console and keys. A KV_QY_CODE that is not a
// whole number is refused (logged): qyAccessCode then gives 0 and qyUnlocked is false whatever qy_lock holds.
int32_t qyAccessCode();
bool qyUnlocked();

// The whole command line as one text, as the switch tests see it.
std::string joinCommandLine(int argc, char** argv);
void parseSwitches(const char* commandLine);      // step 2: the sound and CD switches
void parseLateSwitches(const char* commandLine);  // step 5: retrace, record, savetga, play, test
void parseOptions(const char* commandLine);       // -f, -r, -w
void resetStartupStateForTests();

void loadConfig();
void saveConfig();
// A [config] setting that one build adds (a static object of that build registers it): read after the
// shared keys with its default, written right after the key named by `after` (at the end when that key
// is not written).
struct ConfigBuildKey {
  ConfigBuildKey(const char* key, uint8_t* value, int defaultValue, const char* after);
};

// The single exit path; also the fatal-error function. While an exit is under way, a call returns at
// once on the thread running it and on a worker thread; on the main thread (the exit runs on a worker)
// it waits for the process to end. A worker thread's call, while the main thread runs the program,
// hands the exit to the main thread (it runs at the main thread's next event pump) and waits.
// A fatal message also goes to stderr, with any damaged pack named; the normal end's and the console's
// quit request (both mark the end as normal) do not, and end with exit code 0.
void quitOnError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether quitOnError has begun the exit (on any thread).
bool exitUnderWay();
// Shows the message in a message box, then quitOnError.
void errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The normal end ("Koniec!"): exit code 0, or 1 after a return to the launcher.
void quitNormally();
// A quit the user asked for (the console's quit): the fatal exit's path and log with its text, but no
// failure: exit code 0 and nothing on standard error.
void quitOnRequest(const char* message);

// What an exit does beyond the core, installed by the program's top: log the statistics of the run,
// close the display (also before an error box), release the level data and models; and the normal
// end's own step. Unset hooks are skipped.
struct QuitHooks {
  void (*report)() = nullptr;
  void (*shutdownDisplay)() = nullptr;
  void (*releaseData)() = nullptr;
  void (*normalEnd)() = nullptr;
};
void setQuitHooks(const QuitHooks& hooks);

// Work that must happen before the process exits (stopping threads, closing devices); run once,
// newest first, by quitOnError from whichever thread it is called on.
void addExitHook(void (*hook)());

// Tests can replace the final process exit (e.g. to throw or longjmp back).
using ExitFunction = void (*)(int code);
void setExitFunctionForTests(ExitFunction fn);
// Fuzz runs meet thousands of fatal errors: they keep them out of stderr.
void setFatalEchoForTests(bool on);
// Tests start no real launcher: the start of the program after the game goes to this function instead
// (null: the platform's own start).
using StartProgramFunction = int (*)(const char* path, const char* arguments);
void setStartProgramForTests(StartProgramFunction fn);
// How long a worker's fatal error waits for the main thread to take the exit over (3000 ms; reset by
// resetQuitStateForTests).
void setFatalHandoverWaitForTests(uint32_t milliseconds);
void resetQuitStateForTests();

