// The bound on log lines that input from other machines causes.
#include "core/log.h"

bool LogQuota::Allow(uint32_t now, const char* what) {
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
  if (skipped_ != 0) debugLog("... %llu more %s not logged\n", static_cast<unsigned long long>(skipped_), what);
  skipped_ = 0;
  logged_ = 0;
}
