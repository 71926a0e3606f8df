// Filling the placeholders of a language text with checked arguments (texts are never printf formats).
#pragma once
#include <cstddef>
#include <initializer_list>

struct TextArg {
  enum Kind { INT, FLOAT, STRING } kind;
  long long i = 0;
  double f = 0.0;
  const char* s = nullptr;
  TextArg(int v) : kind(INT), i(v) {}
  TextArg(long v) : kind(INT), i(v) {}
  TextArg(long long v) : kind(INT), i(v) {}
  TextArg(unsigned v) : kind(INT), i(v) {}
  TextArg(double v) : kind(FLOAT), f(v) {}
  TextArg(const char* v) : kind(STRING), s(v) {}
};

// Writes text into out (always terminated, cut at outSize) with each placeholder filled by the next
// argument: %d %i %u %x %X %c take whole numbers, %f %e %g decimals, %s texts, %% a percent sign; flags
// "-+ 0#", a width and a precision of up to three digits are allowed. Arguments beyond the text's
// placeholders are not used. When a placeholder is unknown, does not fit its argument, or has no
// argument left, the text is copied as it stands, a line is logged, and the result is false.
bool formatText(char* out, size_t outSize, const char* text, std::initializer_list<TextArg> args);
