// The checked placeholder filler for language texts.
#include "ui/text_format.h"
#include "core/log.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {
// Writes into p, which holds size bytes, and keeps it terminated after every put. Text that does
// not fit is dropped without notice. size must be at least 1; formatText checks this before
// building one.
struct Out {
  char* p;
  size_t size, n = 0;
  void put(const char* s, size_t len) {
    for (size_t k = 0; k < len && n + 1 < size; ++k) p[n++] = s[k];
    p[n] = 0;
  }
};

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#'; }

// One pass over the text; with write set it fills out, else it only checks.
bool fill(Out* out, const char* text, const TextArg* args, size_t argCount, const char** why) {
  // The index of the next argument; each placeholder uses exactly one, in order.
  size_t used = 0;
  for (const char* p = text; *p;) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t len = q ? static_cast<size_t>(q - p) : std::strlen(p);
      if (out) out->put(p, len);
      p += len;
      continue;
    }
    // The '%' is kept so that the placeholder can be rebuilt from the text as written.
    const char* start = p++;
    if (*p == '%') {
      if (out) out->put("%", 1);
      ++p;
      continue;
    }
    int digits = 0;
    while (isFlag(*p)) ++p;
    // A fourth digit ends the pass, so a width such as %1000d is rejected.
    for (digits = 0; *p >= '0' && *p <= '9'; ++p)
      if (++digits > 3) return (*why = "width too long", false);
    if (*p == '.') {
      ++p;
      for (digits = 0; *p >= '0' && *p <= '9'; ++p)
        if (++digits > 3) return (*why = "precision too long", false);
    }
    bool isLong = false;
    if (*p == 'l') {
      isLong = true;
      ++p;
      if (*p == 'l') ++p;
    }
    const char conv = *p;
    if (!conv) return (*why = "placeholder cut off", false);
    ++p;
    TextArg::Kind want;
    switch (conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': want = TextArg::INT; break;
      case 'f': case 'e': case 'g': case 'E': case 'G': want = TextArg::FLOAT; break;
      case 's': want = TextArg::STRING; break;
      default: return (*why = "unknown placeholder", false);
    }
    if (isLong && want != TextArg::INT) return (*why = "unknown placeholder", false);
    if (used >= argCount) return (*why = "more placeholders than arguments", false);
    const TextArg& a = args[used++];
    if (a.kind != want) return (*why = "placeholder does not fit its argument", false);
    // The checking pass stops here, so the whole text is checked before anything is written.
    if (!out) continue;
    // The placeholder as written, without a length modifier, with the argument's own one.
    char spec[24];
    size_t specLen = 0;
    // The +4 keeps room for "ll", the conversion and the terminator. For example, "%-5ld" is
    // copied as "%-5" and becomes "%-5lld", which takes the long long in a.i.
    for (const char* s = start; s < p - 1 && specLen + 4 < sizeof spec; ++s)
      if (*s != 'l') spec[specLen++] = *s;
    // %c gets no length modifier because its argument is passed as an int.
    if (want == TextArg::INT && conv != 'c') spec[specLen++] = 'l', spec[specLen++] = 'l';
    spec[specLen++] = conv;
    spec[specLen] = 0;
    char piece[512];
    int len = 0;
    if (want == TextArg::INT) {
      len = conv == 'c' ? std::snprintf(piece, sizeof piece, spec, static_cast<int>(a.i))
                        : std::snprintf(piece, sizeof piece, spec, a.i);
    } else if (want == TextArg::FLOAT) {
      len = std::snprintf(piece, sizeof piece, spec, a.f);
    } else {
      len = std::snprintf(piece, sizeof piece, spec, a.s ? a.s : "");
    }
    // snprintf returns the untruncated length: "%600d" returns 600, but piece holds only 511
    // characters.
    if (len > 0) out->put(piece, std::min(static_cast<size_t>(len), sizeof piece - 1));
  }
  // Arguments left over are not used (a translation may leave a number out).
  return true;
}
}  // namespace

bool formatText(char* out, size_t outSize, const char* text, std::initializer_list<TextArg> args) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  if (!text) return false;
  const char* why = "";
  Out o{out, outSize};
  // The first pass only checks, so a bad placeholder near the end never leaves a half-filled
  // result; the raw text is copied instead.
  if (!fill(nullptr, text, args.begin(), args.size(), &why)) {
    debugLog("Text \"%s\" does not match its %d argument(s): %s; shown as it stands\n", text,
             static_cast<int>(args.size()), why);
    o.put(text, std::strlen(text));
    return false;
  }
  // The result is not needed here, because the same text and arguments already passed the check.
  fill(&o, text, args.begin(), args.size(), &why);
  return true;
}
