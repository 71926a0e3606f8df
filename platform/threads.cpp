// Worker threads on POSIX threads: a refused creation comes back as false.
#include "platform/threads.h"

#include <pthread.h>

#include <memory>
#include <mutex>

namespace {
// Shared by every thread that starts one: gFailStarts counts the starts still to be refused and
// gStartsBeforeFailing the starts let through before refusing begins; both change only under
// gFailMutex.
std::mutex gFailMutex;
int gFailStarts = 0, gStartsBeforeFailing = 0;

// Counts one start against the test settings; for example count 2, after 1: the next start passes
// (after drops to 0), the two after it are refused, and every later start passes again.
bool refusedForTests() {
  std::lock_guard<std::mutex> lock(gFailMutex);
  if (gFailStarts == 0) return false;
  if (gStartsBeforeFailing > 0) {
    --gStartsBeforeFailing;
    return false;
  }
  --gFailStarts;
  return true;
}

void* threadEntry(void* argument) {
  // Takes ownership of the copy Start made, so the body is deleted on this thread once it returns.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}
}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "a thread handle fits the holder");

PlatThread::~PlatThread() {
  // Detaching lets the system reclaim the thread when it ends, since nobody will join it.
  if (started_) pthread_detach(static_cast<pthread_t>(handle_));
}

bool PlatThread::Start(std::function<void()> body) {
  if (started_ || refusedForTests()) return false;
  // The body must outlive this call, so it goes on the heap; threadEntry owns it only once
  // pthread_create succeeds, otherwise it is deleted here.
  auto* argument = new std::function<void()>(std::move(body));
  pthread_t thread;
  if (pthread_create(&thread, nullptr, threadEntry, argument) != 0) {
    delete argument;
    return false;
  }
  handle_ = static_cast<unsigned long>(thread);
  started_ = true;
  return true;
}

void PlatThread::Join() {
  if (!started_) return;
  pthread_join(static_cast<pthread_t>(handle_), nullptr);
  // Cleared so the same holder can Start again.
  started_ = false;
  handle_ = 0;
}

void platFailThreadStartsForTests(int count, int after) {
  std::lock_guard<std::mutex> lock(gFailMutex);
  gFailStarts = count < 0 ? 0 : count;
  gStartsBeforeFailing = after < 0 ? 0 : after;
}
