// The debug logs, the CPU report and the disk-file opener that ends the program on failure.
#pragma once
#include <cstdint>
#include <cstdio>

void openDebugLogs();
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
