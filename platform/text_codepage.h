// The fonts index 8-bit Windows-1250 text; SDL gives UTF-8.
#pragma once
#include <cstdint>
#include <string>

std::string utf8ToCp1250(const char* utf8);  // characters with no Windows-1250 form are dropped
std::string cp1250ToUtf8(const char* cp1250);
// The Unicode code point of one Windows-1250 byte (0 for an unassigned byte).
uint32_t cp1250CodePoint(uint8_t code);
