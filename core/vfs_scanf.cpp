// VfsFile::Scanf: the C library's scanf conversions applied to a file read with GetChar/UngetChar.
#include "core/vfs.h"
#include "core/log.h"
#include "core/startup.h"

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
enum class Size { NONE, HH, H, L, LL, BIG_L };

// The six C white-space characters; an end of input (-1) is never space, so skip loops stop there.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Letters count as 10 to 35, so one comparison with the base accepts exactly that base's digits:
// 'f' gives 15, which passes for base 16 but not for base 10. 99 is above every base, so any other
// character ends a number.
int digitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Wraps the file so that consumed counts only real characters, for %n. An end of input (-1) is
// never pushed back, which also leaves consumed unchanged.
struct Scanner {
  VfsFile& file;
  long consumed = 0;
  int get() {
    int c = file.GetChar();
    if (c >= 0) ++consumed;
    return c;
  }
  void unget(int c) {
    if (c < 0) return;
    file.UngetChar(c);
    --consumed;
  }
  // Skips white space; false when the input ended.
  bool skipSpace() {
    int c;
    while ((c = get()) >= 0 && isSpace(c)) {
    }
    // The first non-space character goes back for the next step; at the end of input this unget
    // does nothing.
    unget(c);
    return c >= 0;
  }
};

// Parses a scan set after '['; returns the position after its ']' or null when the format is cut short.
const char* parseSet(const char* p, bool set[256]) {
  bool invert = false;
  if (*p == '^') {
    invert = true;
    ++p;
  }
  // The set is built in local and copied out only after the closing ']' is found, so a cut-short
  // format leaves the caller's set untouched.
  bool local[256] = {};
  // A ']' directly after '[' or '[^' is a member, not the end of the set.
  if (*p == ']') {
    local[static_cast<unsigned char>(']')] = true;
    ++p;
  }
  while (*p && *p != ']') {
    unsigned char a = static_cast<unsigned char>(*p);
    // A '-' makes a range only when something other than ']' follows it, so "[a-c]" takes a, b and
    // c, while "[a-]" takes 'a' and '-'.
    if (p[1] == '-' && p[2] && p[2] != ']') {
      unsigned char b = static_cast<unsigned char>(p[2]);
      for (int c = a; c <= b; ++c) local[c] = true;
      p += 3;
    } else {
      local[a] = true;
      ++p;
    }
  }
  if (*p != ']') return nullptr;
  for (int i = 0; i < 256; ++i) set[i] = invert ? !local[i] : local[i];
  return p + 1;
}

// The va_list is taken by reference so the caller's list moves past the pointer used here. The
// size picks the pointer type, and the value is cut down to it by the cast.
void storeSigned(va_list& ap, Size size, long long v) {
  switch (size) {
    case Size::HH: *va_arg(ap, signed char*) = static_cast<signed char>(v); break;
    case Size::H: *va_arg(ap, short*) = static_cast<short>(v); break;
    case Size::L: *va_arg(ap, long*) = static_cast<long>(v); break;
    case Size::LL:
    case Size::BIG_L: *va_arg(ap, long long*) = v; break;
    default: *va_arg(ap, int*) = static_cast<int>(v); break;
  }
}

void storeUnsigned(va_list& ap, Size size, unsigned long long v) {
  switch (size) {
    case Size::HH: *va_arg(ap, unsigned char*) = static_cast<unsigned char>(v); break;
    case Size::H: *va_arg(ap, unsigned short*) = static_cast<unsigned short>(v); break;
    case Size::L: *va_arg(ap, unsigned long*) = static_cast<unsigned long>(v); break;
    case Size::LL:
    case Size::BIG_L: *va_arg(ap, unsigned long long*) = v; break;
    default: *va_arg(ap, unsigned int*) = static_cast<unsigned int>(v); break;
  }
}

int scanFile(VfsFile& file, const char* format, va_list& ap) {
  Scanner in{file};
  int assigned = 0;
  bool converted = false;  // a conversion completed: an end of input after it is no longer EOF
  // -1 only when the input ended before any conversion completed and nothing was stored; a
  // mismatch on a real character returns the count instead.
  auto endResult = [&](int c) { return (c < 0 && !converted && assigned == 0) ? -1 : assigned; };

  for (const char* p = format; *p;) {
    unsigned char fc = static_cast<unsigned char>(*p);
    // White space in the format matches any run of input white space, including none.
    if (isSpace(fc)) {
      in.skipSpace();
      ++p;
      continue;
    }
    // A literal character, or "%%": for "%%" the input's white space is skipped, and the second
    // '%' is then matched literally.
    if (fc != '%' || p[1] == '%') {
      if (fc == '%') {
        in.skipSpace();
        ++p;
      }
      int c = in.get();
      if (c != static_cast<unsigned char>(*p)) {
        in.unget(c);
        return endResult(c);
      }
      ++p;
      continue;
    }
    ++p;
    bool suppress = false;
    if (*p == '*') {
      suppress = true;
      ++p;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') {
      // The width stops growing once it reaches 100000, so a huge width cannot overflow:
      // "%1234567s" ends at 123456.
      if (width < 100000) width = width * 10 + (*p - '0');
      ++p;
    }
    Size size = Size::NONE;
    for (;;) {
      if (*p == 'h') size = (size == Size::H) ? Size::HH : Size::H;
      else if (*p == 'l') size = (size == Size::L) ? Size::LL : Size::L;
      else if (*p == 'L') size = Size::BIG_L;
      else if (*p == 'F' || *p == 'N' || *p == 'w') {
        // far/near/wide markers of old formats: accepted, no meaning here
      } else break;
      ++p;
    }
    int conv = static_cast<unsigned char>(*p);
    // A format that ends after '%' and its modifiers stops the reading with the count so far.
    if (!conv) break;
    ++p;
    // Upper-case letters act as their lower-case conversions, so %X, %E and %D work, and so do %C
    // and %S.
    if (conv >= 'A' && conv <= 'Z') conv = conv - 'A' + 'a';

    // %n stores the characters consumed so far. It neither counts as an assignment nor marks a
    // conversion as done.
    if (conv == 'n') {
      if (!suppress) storeSigned(ap, size, in.consumed);
      continue;
    }
    // %c skips no white space and stores width characters (1 by default) with no terminator; an
    // end of input partway through counts nothing.
    if (conv == 'c') {
      int n = width > 0 ? width : 1;
      char* dst = suppress ? nullptr : va_arg(ap, char*);
      for (int i = 0; i < n; ++i) {
        int c = in.get();
        if (c < 0) return (i == 0) ? endResult(c) : assigned;
        if (dst) dst[i] = static_cast<char>(c);
      }
      if (dst) ++assigned;
      converted = true;
      continue;
    }
    if (conv == 's' || conv == '[') {
      bool set[256];
      if (conv == '[') {
        p = parseSet(p, set);
        if (!p) return assigned;
      } else {
        // %s accepts every byte that is not white space, after skipping leading space; %[ skips
        // nothing.
        for (int i = 0; i < 256; ++i) set[i] = !isSpace(i);
        if (!in.skipSpace()) return endResult(-1);
      }
      if (width <= 0) {
        // An unbounded string conversion could run past any buffer: refused.
        debugLog("VfsFile::Scanf: %%%c without a field width\n", conv == 's' ? 's' : '[');
        return assigned;
      }
      char* dst = suppress ? nullptr : va_arg(ap, char*);
      int n = 0, c = -1;
      // At most width characters are stored, and the terminator is written after them, so the
      // destination needs width + 1 bytes.
      while (n < width && (c = in.get()) >= 0 && set[c]) {
        if (dst) dst[n] = static_cast<char>(c);
        ++n;
      }
      // When the width was reached, the last character read was accepted, so there is nothing to
      // push back.
      if (n < width) in.unget(c);
      if (n == 0) return endResult(c);
      if (dst) {
        dst[n] = 0;
        ++assigned;
      }
      converted = true;
      continue;
    }
    if (std::strchr("efgdiouxp", conv) == nullptr) {
      // A letter that names no conversion ends the reading before it takes anything from the input.
      debugLog("VfsFile::Scanf: unknown conversion %c\n", conv);
      return assigned;
    }
    if (!in.skipSpace()) return endResult(-1);
    // Number text is capped at 63 characters, or at the width when that is smaller; the 64-byte
    // buffer leaves room for the terminator. %5d on "1234567" reads "12345".
    int limit = (width > 0 && width < 63) ? width : 63;
    char text[64];
    int len = 0;
    int c = in.get();
    if (c == '+' || c == '-') {
      if (len < limit) text[len++] = static_cast<char>(c);
      c = in.get();
    }
    // The floating conversions are e, f and g; a hexadecimal %a is no conversion of this reader.
    if (conv == 'e' || conv == 'f' || conv == 'g') {
      int digits = 0;
      while (len < limit && c >= '0' && c <= '9') {
        text[len++] = static_cast<char>(c);
        ++digits;
        c = in.get();
      }
      if (len < limit && c == '.') {
        text[len++] = '.';
        c = in.get();
        while (len < limit && c >= '0' && c <= '9') {
          text[len++] = static_cast<char>(c);
          ++digits;
          c = in.get();
        }
      }
      // An exponent is taken only after a mantissa digit; an 'e' read without digits after it
      // stays consumed, and strtod ignores it, so "1ex" stores 1.0 and leaves "x".
      if (digits > 0 && len < limit && (c == 'e' || c == 'E')) {
        text[len++] = static_cast<char>(c);
        c = in.get();
        if (len < limit && (c == '+' || c == '-')) {
          text[len++] = static_cast<char>(c);
          c = in.get();
        }
        while (len < limit && c >= '0' && c <= '9') {
          text[len++] = static_cast<char>(c);
          c = in.get();
        }
      }
      in.unget(c);
      if (digits == 0) return endResult(c);
      text[len] = 0;
      double v = std::strtod(text, nullptr);
      if (!suppress) {
        // As in C scanf, plain %f stores a float, %lf a double and %Lf a long double.
        if (size == Size::L) *va_arg(ap, double*) = v;
        else if (size == Size::BIG_L) *va_arg(ap, long double*) = v;
        else *va_arg(ap, float*) = static_cast<float>(v);
        ++assigned;
      }
      converted = true;
      continue;
    }
    int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'p') ? 16 : conv == 'i' ? 0 : 10;
    int digits = 0;
    // After a leading '0', an 'x' or 'X' switches to base 16. For %i a '0' without an x means
    // octal: "0x1F" gives 31, "017" gives 15, and a lone "0" stores 0.
    if ((base == 16 || base == 0) && c == '0' && len < limit) {
      text[len++] = '0';
      ++digits;
      c = in.get();
      if (len < limit && (c == 'x' || c == 'X')) {
        text[len++] = static_cast<char>(c);
        c = in.get();
        base = 16;
      } else if (base == 0) {
        base = 8;
      }
    }
    if (base == 0) base = 10;
    while (len < limit && c >= 0 && digitValue(c) < base) {
      text[len++] = static_cast<char>(c);
      ++digits;
      c = in.get();
    }
    in.unget(c);
    if (digits == 0) return endResult(c);
    text[len] = 0;
    if (!suppress) {
      if (conv == 'p') {
        *va_arg(ap, void**) = reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 16)));
      } else if (conv == 'd' || conv == 'i') {
        // The text still holds any "0x" prefix, which strtoll accepts for base 16.
        storeSigned(ap, size, std::strtoll(text, nullptr, base));
      } else {
        // The C library accepts a sign on unsigned conversions and negates the value.
        bool negative = text[0] == '-';
        // The value is negated modulo 2^64 before it is cut to its size: %u on "-1" stores
        // 4294967295.
        unsigned long long v = std::strtoull(text + ((text[0] == '-' || text[0] == '+') ? 1 : 0), nullptr, base);
        storeUnsigned(ap, size, negative ? 0ull - v : v);
      }
      ++assigned;
    }
    converted = true;
  }
  return assigned;
}
}  // namespace

// A file that never opened goes to vfsOpenFailed; -1 is the result only if that returns.
int VfsFile::Scanf(const char* format, ...) {
  if (!IsOpen()) {
    vfsOpenFailed();
    return -1;
  }
  va_list ap;
  va_start(ap, format);
  int n = scanFile(*this, format, ap);
  va_end(ap);
  return n;
}
