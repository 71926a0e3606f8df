// The bound on log lines that input from other machines causes.
#include "core/log.h"

bool LogQuota::Allow(uint32_t now, const char* what) {
  // The unsigned subtraction survives the millisecond clock wrapping: a start of 0xFFFFFF00 and a
  // now of 0x100 give 0x200.
  if (!started_ || now - windowStart_ >= windowMs_) {
    Flush(what);
    started_ = true;
    windowStart_ = now;
  }
  if (logged_ < lines_) {
    ++logged_;
    return true;
  }
  ++skipped_;
  return false;
}

void LogQuota::Flush(const char* what) {
  Report(what);
  // Report writes the summary, and clearing logged_ here starts a new window.
  logged_ = 0;
}

void LogQuota::Report(const char* what) {
  if (skipped_ == 0) return;
  debugLog("... %llu more %s not logged\n", static_cast<unsigned long long>(skipped_), what);
  if (alsoSecondLog_) debugLog2("... %llu more %s not logged\n", static_cast<unsigned long long>(skipped_), what);
  skipped_ = 0;
}
