// The launcher's settings files: its ini reader and writer, the language texts and korvane.ini's
// launcher sections, and the game command built from the settings. No window code lives here.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// One section of an ini file at a time, read with the C library from the disk (never from packs).
class LauncherIniFile {
 public:
  // A missing file is created empty; one that can be neither opened nor created ends the launcher.
  // Then the line buffer is allocated; when that fails the launcher ends (silently, code 1) through
  // launcherFatalError with allocationFailure, or with the open error naming the file when none is given.
  explicit LauncherIniFile(const char* path, const char* allocationFailure = nullptr);
  ~LauncherIniFile();
  LauncherIniFile(const LauncherIniFile&) = delete;
  LauncherIniFile& operator=(const LauncherIniFile&) = delete;

  void SelectSection(const char* name);
  // The value after '=' with leading blanks skipped; null for a missing key or a key line without '='.
  const char* GetString(const char* key) const;
  int GetInt(const char* key, int defaultValue) const;
  int LineCount() const { return lineCount_; }

  static constexpr int BUFFER_SIZE = 32768;
  // A section of the bracket form stops storing once the write position is this close to the buffer's end.
  static constexpr int BUFFER_RESERVE = 100;

 private:
  bool Store(const std::string& text, bool keepReserve);
  char* buffer_ = nullptr;
  int used_ = 0;
  int lineCount_ = 0;
  FILE* file_ = nullptr;
};

// Set one key in a disk file, rewriting the whole file (through a temporary file beside it and a rename,
// so a failure leaves the old file whole). False when nothing could be written.
bool iniWriteString(const char* path, const char* section, const char* key, const char* value);
bool iniWriteInt(const char* path, const char* section, const char* key, int value);

// The launcher's language texts: section Language1 of lang.ini, "NO_STRING" for every missing number.
constexpr int LAUNCHER_TEXT_COUNT = 2048;
extern const char* gLauncherText[LAUNCHER_TEXT_COUNT];
void loadLanguageTable();
void freeLanguageTable();

struct LauncherSettings {
  int RenderingMode = 0;  // 0 Glide (kv_glide), 1 Direct3D (kv_dx5), 2 software (kv_soft)
  int DeviceNo = 0;
  int DisableMipmaping = 0;
  int DisableSound = 0;
  int DisableSoundHwd = 1;
  int DisableCD = 0;
  int OptimizationMode = 0;  // 0..4
  int Mono = 0;
  int EightBit = 0;  // key "8Bit"
  int MixRate = 0;   // index into MIX_RATES
};
extern LauncherSettings gLauncherSettings;

constexpr int MIX_RATES[3] = {44100, 22050, 11025};
constexpr int OPTIMIZATION_MODES = 5;
constexpr const char* LAUNCHER_INI = "korvane.ini";

void loadLauncherSettings();
void saveLauncherSettings();

// Ends the launcher with exit code 1; the message is neither shown nor logged.
[[noreturn]] void launcherFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tests replace the exit; the function must not return.
using LauncherExitFunction = void (*)(int code);
void setLauncherExitFunction(LauncherExitFunction fn);
// Tests replace the allocation of the readers' line buffers (zero-filled, like calloc); null restores it.
using LauncherAllocFunction = void* (*)(size_t count, size_t size);
void setLauncherAllocFunction(LauncherAllocFunction fn);

// What the sheet's choices mean for the game: the rendering mode as the radios show it (values outside
// 0..2 are taken modulo 3), the mixing rate and optimisation passed as 0 when out of range (the rate
// table has three entries). The rate list shows a stored rate's remainder modulo 3, none for a negative one.
int renderingModeChoice(int stored);
int mixRateChoice(int stored);
int mixRateShown(int stored);
int optimizationChoice(int stored);

// The game program and its switches, as the launcher starts it.
struct GameCommand {
  std::string program;    // the build's path inside the data directory
  std::string arguments;  // the switches, separated by single blanks
};
// `mode` is the checked rendering choice (0..2); `deviceId` is the Direct3D device's 16-byte identifier.
GameCommand buildGameCommand(const std::string& dataDir, int mode, const uint8_t deviceId[16],
                             const LauncherSettings& settings);
const char* gameProgramName(int mode);
