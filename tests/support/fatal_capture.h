// Runs code whose bad input ends the program: the exit is recorded instead, the fatal message read
// back from DEBUG.LOG (its last line, written after "closing log file").
#pragma once
#include "core/log.h"
#include "core/startup.h"
#include "tests/support/test_support.h"

#include <string>

class FatalCapture {
 public:
  FatalCapture() {
    closeDebugLogsForTests();
    openDebugLogs();
    exits() = 0;
    setExitFunctionForTests([](int) { ++exits(); });
    resetQuitStateForTests();
  }
  ~FatalCapture() {
    setExitFunctionForTests(nullptr);
    resetQuitStateForTests();
    closeDebugLogsForTests();
  }
  int exitCount() const { return exits(); }
  const ScopedTempDir& dir() const { return dir_; }
  // DEBUG.LOG so far; the log starts afresh afterwards.
  std::string takeLog() {
    closeDebugLogsForTests();
    std::string text = dir_.read("DEBUG.LOG");
    openDebugLogs();
    return text;
  }
  // The message of the last fatal exit (what follows "closing log file\n"), or "" when there was none;
  // the next fatal exit may run again afterwards.
  std::string fatalMessage() {
    std::string text = takeLog();
    resetQuitStateForTests();
    size_t at = text.rfind("closing log file\n");
    return at == std::string::npos ? std::string() : text.substr(at + 17);
  }

 private:
  static int& exits() {
    static int n = 0;
    return n;
  }
  ScopedTempDir dir_;
};
