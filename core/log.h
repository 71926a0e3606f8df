// The debug logs, the CPU report and the disk-file opener that ends the program on failure.
#pragma once
#include <cstdint>
#include <cstdio>

#include <string>

// Opens DEBUG.LOG and DEBUG2.LOG in the current directory (the game's data directory) unless open.
// A log that cannot be created is reported once on stderr; every write to it is then dropped. A write to
// DEBUG.LOG that fails (a full disk) is reported once on stderr too.
void openDebugLogs();
// The same in another directory (developer tools keep their logs out of the folder they are run from).
void openDebugLogsIn(const std::string& directory);
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugLog2(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool debugLogOpen();

// Lines that input from other machines causes (each unknown message, each refused packet): the first
// `lines` of each window of `windowMs` are written, the rest only counted, and the count is written as one
// line ("... 12345 more unknown messages from 127.0.0.9 not logged") when the next window begins or the
// source is done with. So no stranger makes the log grow faster than a fixed rate.
class LogQuota {
 public:
  // alsoSecondLog: the summary goes to DEBUG2.LOG as well, for lines written there.
  LogQuota(int lines = 16, uint32_t windowMs = 10000, bool alsoSecondLog = false)
      : lines_(lines), windowMs_(windowMs), alsoSecondLog_(alsoSecondLog) {}
  // True when the line may be written at `now` (milliseconds); the summary of the window before is
  // written first. `what` names the lines for the summary ("unknown messages from 127.0.0.9").
  bool Allow(uint32_t now, const char* what);
  // Writes the summary of what was skipped (a connection that ends) and starts over.
  void Flush(const char* what);
  // Writes the summary of what was skipped so far but keeps the window: the lines already written still
  // count, so a source that comes and goes (a stranger that connects again and again) gains no lines.
  void Report(const char* what);
  uint64_t Skipped() const { return skipped_; }

 private:
  int lines_;
  uint32_t windowMs_;
  bool alsoSecondLog_;
  bool started_ = false;
  uint32_t windowStart_ = 0;
  int logged_ = 0;
  uint64_t skipped_ = 0;
};
FILE* openFileOrQuit(const char* path, const char* mode);
void detectCpu();
void checkObject(const char* file, int line, const void* object, int size);
void closeDebugLogsForTests();  // tests only: lets a test start over with fresh logs

extern uint8_t gMmxPresent;
extern int disable_logging;
extern int disable_adjustables_save;
