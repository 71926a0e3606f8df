// Worker threads: a thread the system cannot create is a result the caller handles, never an end of
// the program.
#pragma once
#include <functional>

class PlatThread {
 public:
  PlatThread() = default;
  PlatThread(const PlatThread&) = delete;
  PlatThread& operator=(const PlatThread&) = delete;
  // A thread still running when its holder goes is left to finish on its own.
  ~PlatThread();
  // Runs body on a new thread; false when the system cannot create one (or one already runs here).
  bool Start(std::function<void()> body);
  // Waits for the thread to end; nothing when none was started.
  void Join();
  bool Joinable() const { return started_; }

 private:
  unsigned long handle_ = 0;
  bool started_ = false;
};

// Tests: after `after` more thread starts of the process succeed, the next `count` fail as if the system
// had no room for another thread.
void platFailThreadStartsForTests(int count, int after = 0);
