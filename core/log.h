// The debug logs, the CPU report and the disk-file opener that ends the program on failure.
#pragma once
#include <cstdint>
#include <cstdio>

#include <string>

// Opens DEBUG.LOG and DEBUG2.LOG in the current directory (the game's data directory) unless open.
// A log that cannot be created is reported once on stderr; every write to it is then dropped.
void openDebugLogs();
// The same in another directory (developer tools keep their logs out of the folder they are run from).
void openDebugLogsIn(const std::string& directory);
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugLog2(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool debugLogOpen();
FILE* openFileOrQuit(const char* path, const char* mode);
void detectCpu();
void checkObject(const char* file, int line, const void* object, int size);
void closeDebugLogsForTests();  // tests only: lets a test start over with fresh logs

extern uint8_t gMmxPresent;
extern int disable_logging;
extern int disable_adjustables_save;
