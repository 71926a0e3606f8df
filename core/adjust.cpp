// The adjustables registry and its adjust.ini reader and writer.
#include "core/adjust.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

Adjustable* gAdjustables = nullptr;

namespace {
bool gAdjustLoaded = false;

bool parseWholeInt(const char* text, int32_t* out) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 0);
  if (end == text || *end != 0 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool parseWholeFloat(const char* text, float* out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != 0) return false;
  *out = static_cast<float>(v);
  return true;
}

void setError(char* message, size_t size) { std::snprintf(message, size, "Error!\n"); }

// Splits at ',' and converts up to three tokens as decimal integers; returns the count of tokens.
int colorTokens(const char* text, uint8_t* rgb, bool storeAll) {
  std::string s = text;
  int count = 0;
  size_t pos = 0;
  int values[3] = {0, 0, 0};
  while (count < 3) {
    size_t comma = s.find(',', pos);
    std::string tok = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (tok.empty() && comma == std::string::npos && (pos >= s.size())) break;
    values[count++] = std::atoi(tok.c_str());
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  if (storeAll && count < 3) return count;
  for (int i = 0; i < count; ++i) rgb[i] = static_cast<uint8_t>(values[i] & 0xFF);
  return count;
}
}  // namespace

Adjustable::Adjustable(const char* n, void* v) : name(n), variable(v) {
  next = gAdjustables;
  if (gAdjustables) gAdjustables->prev = this;
  gAdjustables = this;
}

void IntAdjustable::SetValue(const char* text, char* message, size_t size) {
  int32_t v;
  if (!parseWholeInt(text, &v)) return setError(message, size);
  *static_cast<int32_t*>(variable) = v;
}
void IntAdjustable::PrintValue(char* b, size_t s) { std::snprintf(b, s, "%s = %d\n", name, *static_cast<int32_t*>(variable)); }
void IntAdjustable::WriteLine(char* b, size_t s) { std::snprintf(b, s, "%s=%d\n", name, *static_cast<int32_t*>(variable)); }
void IntAdjustable::Load(IniFile& ini) { *static_cast<int32_t*>(variable) = ini.GetInt(name, 0); }

void FloatAdjustable::SetValue(const char* text, char* message, size_t size) {
  float v;
  if (!parseWholeFloat(text, &v)) return setError(message, size);
  *static_cast<float*>(variable) = v;
}
void FloatAdjustable::PrintValue(char* b, size_t s) {
  std::snprintf(b, s, "%s = %f\n", name, static_cast<double>(*static_cast<float*>(variable)));
}
void FloatAdjustable::WriteLine(char* b, size_t s) {
  std::snprintf(b, s, "%s=%f\n", name, static_cast<double>(*static_cast<float*>(variable)));
}
void FloatAdjustable::Load(IniFile& ini) { *static_cast<float*>(variable) = ini.GetFloat(name, 0.0f); }

void ColorAdjustable::SetValue(const char* text, char* message, size_t size) {
  uint8_t* rgb = static_cast<uint8_t*>(variable);
  if (colorTokens(text, rgb, true) < 3) setError(message, size);
}
void ColorAdjustable::PrintValue(char* b, size_t s) {
  const uint8_t* c = static_cast<const uint8_t*>(variable);
  std::snprintf(b, s, "%s = %d,%d,%d\n", name, c[0], c[1], c[2]);
}
void ColorAdjustable::WriteLine(char* b, size_t s) {
  const uint8_t* c = static_cast<const uint8_t*>(variable);
  std::snprintf(b, s, "%s=%d,%d,%d\n", name, c[0], c[1], c[2]);
}
void ColorAdjustable::Load(IniFile& ini) {
  char text[80];
  ini.GetString(name, text, sizeof text, nullptr);
  colorTokens(text, static_cast<uint8_t*>(variable), false);
}

void loadAdjustables() {
  IniFile ini("adjust.ini");
  ini.SelectSection("Adjustables");
  // Registration order is the reverse of the list; loading order does not matter for the values.
  for (Adjustable* a = gAdjustables; a; a = a->next) a->Load(ini);
  gAdjustLoaded = true;
}

bool adjustablesLoaded() { return gAdjustLoaded; }
void resetAdjustablesLoadedForTests() { gAdjustLoaded = false; }

void formatAdjustables(char** text, size_t* size) {
  std::string out = "[Adjustables]\n";
  char line[512];
  for (Adjustable* a = gAdjustables; a; a = a->next) {
    a->WriteLine(line, sizeof line);
    out += line;
  }
  *text = static_cast<char*>(std::malloc(out.size() + 1));
  std::memcpy(*text, out.c_str(), out.size() + 1);
  *size = out.size();
}

bool saveAdjustables() {
  if (disable_adjustables_save || !gAdjustLoaded) return true;
  char* text = nullptr;
  size_t size = 0;
  formatAdjustables(&text, &size);
  bool ok = platWriteFileAtomic("adjust.ini", text, size);
  std::free(text);
  return ok;
}

Adjustable* findAdjustable(const char* name) {
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (strcasecmp(a->name, name) == 0) return a;
  return nullptr;
}

bool setOrShowAdjustable(const char* name, const char* argument) {
  Adjustable* a = findAdjustable(name);
  if (!a) return false;
  char buf[256];
  buf[0] = 0;
  if (argument && *argument) a->SetValue(argument, buf, sizeof buf);
  else a->PrintValue(buf, sizeof buf);
  if (buf[0]) consolePrintf("%s", buf);
  return true;
}
