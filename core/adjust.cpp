// The adjustables registry and its adjust.ini reader and writer.
#include "core/adjust.h"
#include "core/adjust_checks.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"
#include "platform/files.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

Adjustable* gAdjustables = nullptr;

namespace {
bool gAdjustLoaded = false;
bool gAdjustWhole = false;
// The file's last line had no line end (it was cut short): the rewrite keeps it so.
bool gAdjustCut = false;
bool gAdjustSaveAtExit = false;
// Adjustables that adjust.ini gave no usable value at the last load (they read 0).
std::vector<const char*> gWithoutValue;

// One non-empty line of the loaded [Adjustables] section.
struct FileRow {
  std::string text;            // as it stood, without its line feed
  Adjustable* owner = nullptr;  // the adjustable whose value it gave; null for rows no one here claims
  std::string lineAtLoad;       // the owner's line right after loading
  bool keepUnlessChanged = false;
};
std::vector<FileRow> gFileRows;
// The file from a header line that ended the [Adjustables] section on to its end, line by line: the rows
// after a stray header are still the file's, and are written back as they stood.
std::vector<std::string> gTailLines;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string cutAndTrim(const std::string& line) {
  size_t end = line.find('#');
  if (end == std::string::npos) end = line.size();
  size_t b = 0;
  while (b < end && isBlank(line[b])) ++b;
  while (end > b && isBlank(line[end - 1])) --end;
  return line.substr(b, end - b);
}

bool parseWholeInt(const char* text, int32_t* out) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 0);
  if (end == text || *end != 0 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// A decimal floating-point number: a sign, digits with an optional fraction, an optional exponent.
// Hexadecimal, infinity and not-a-number spellings are not numbers here, and nothing may be left over.
bool parseWholeFloat(const char* text, float* out) {
  const char* p = text;
  while (isBlank(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  if (*p != 0) return false;
  double v = std::strtod(start, nullptr);
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
  *out = static_cast<float>(v);
  return true;
}

// One colour component from the file: decimal like atoi, but only 0..255.
bool fileColourComponent(const std::string& token, int* value) {
  errno = 0;
  long long v = std::strtoll(token.c_str(), nullptr, 10);
  if (errno == ERANGE || v < 0 || v > 255) return false;
  *value = static_cast<int>(v);
  return true;
}

void setError(char* message, size_t size) { std::snprintf(message, size, "Error!\n"); }

// Splits at ',' into at most three tokens; like the C library's tokenizer, the separators between two
// tokens, before the first and after the last form no token of their own, so "10,,20" is 10 and 20.
int colourTokens(const char* text, std::string tokens[3]) {
  int count = 0;
  const char* p = text;
  while (count < 3) {
    while (*p == ',') ++p;
    if (!*p) break;
    const size_t len = std::strcspn(p, ",");
    tokens[count++].assign(p, len);
    p += len;
  }
  return count;
}

// A console colour component: a decimal integer as the C library's atoi reads it (leading white space
// skipped, an optional sign, digits up to the first other character, none gives 0), kept to its low eight
// bits. The digits are taken modulo 256 as they come, so a number of any length gives the low eight bits
// of the number written.
uint8_t consoleColourComponent(const std::string& token) {
  const char* p = token.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10u + static_cast<uint32_t>(*p - '0')) & 0xFFu;
  return static_cast<uint8_t>(negative ? (0u - v) & 0xFFu : v);
}
}  // namespace

// The adjustable's own heap copy of the name it registers with, kept for the whole run like the adjustable.
static const char* copyAdjustableName(const char* n) {
  if (!n) n = "";
  const size_t size = std::strlen(n) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (!copy) return n;
  std::memcpy(copy, n, size);
  return copy;
}

Adjustable::Adjustable(const char* n, void* v) : name(copyAdjustableName(n)), variable(v) {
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
void IntAdjustable::Load(IniFile& ini) {
  bool refused = false;
  *static_cast<int32_t*>(variable) = ini.GetInt(name, 0, &refused);
  if (refused) loadRefused = true;
}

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
void FloatAdjustable::Load(IniFile& ini) {
  bool refused = false;
  *static_cast<float*>(variable) = ini.GetFloat(name, 0.0f, &refused);
  if (refused) loadRefused = true;
}

void ColorAdjustable::SetValue(const char* text, char* message, size_t size) {
  std::string tokens[3];
  if (colourTokens(text, tokens) < 3) return setError(message, size);
  // The console stores each component's low eight bits.
  uint8_t* rgb = static_cast<uint8_t*>(variable);
  for (int i = 0; i < 3; ++i) rgb[i] = consoleColourComponent(tokens[i]);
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
  // Up to three components; any one outside a byte refuses the whole colour rather than wrapping it.
  std::string tokens[3];
  int values[3];
  const int count = colourTokens(text, tokens);
  for (int i = 0; i < count; ++i) {
    if (!fileColourComponent(tokens[i], &values[i])) {
      debugLog("%s: %s = %s is out of range; the colour is left as it was\n", ini.Path(), name, text);
      loadRefused = true;
      return;
    }
  }
  uint8_t* rgb = static_cast<uint8_t*>(variable);
  for (int i = 0; i < count; ++i) rgb[i] = static_cast<uint8_t>(values[i]);
}

namespace {
// The rows of the file's first [Adjustables] section, found as IniFile finds it; false when the file has no
// header of it. A line beginning with '[' ends a bracket section as it does for the reader: it and every line
// after it go to `tail`, and `tailLine` is its number. A one-line section ([Adjustables: a=1; b=2]) gives its
// entries as the rows, and `oneLine` is set; the lines after it go to `tail` as well.
bool readFileRows(const std::string& text, std::vector<std::string>* rows, std::vector<std::string>* tail,
                  int* tailLine, bool* oneLine) {
  bool inSection = false;
  *oneLine = false;
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    ++lineNumber;
    if (!tail->empty()) {
      tail->push_back(line);
      continue;
    }
    std::string t = cutAndTrim(line);
    if (t.empty()) continue;
    if (inSection) {
      if (*oneLine || t[0] == '[') {
        tail->push_back(line);
        *tailLine = lineNumber;
        continue;
      }
      rows->push_back(line);
      continue;
    }
    size_t rb = t.find(']');
    if (rb != std::string::npos && strcasecmp(t.substr(1, rb == 0 ? 0 : rb - 1).c_str(), "Adjustables") == 0) {
      inSection = true;
      continue;
    }
    // No bracket header of the section: the reader then looks for a one-line header in what stands before ']'.
    const std::string head = rb == std::string::npos ? t : t.substr(0, rb);
    const size_t colon = head.find(':');
    if (colon == std::string::npos || colon < 1 || strcasecmp(head.substr(1, colon - 1).c_str(), "Adjustables") != 0)
      continue;
    inSection = *oneLine = true;
    const std::string entries = head.substr(colon + 1);
    size_t at = 0;
    while (at <= entries.size()) {
      size_t semi = entries.find(';', at);
      if (semi == std::string::npos) semi = entries.size();
      std::string piece = cutAndTrim(entries.substr(at, semi - at));
      if (!piece.empty()) rows->push_back(piece);
      at = semi + 1;
    }
  }
  return inSection;
}

// The key a row belongs to: its text up to the first blank or '='.
std::string rowKey(const std::string& trimmed) {
  size_t n = 0;
  while (n < trimmed.size() && !isBlank(trimmed[n]) && trimmed[n] != '=') ++n;
  return trimmed.substr(0, n);
}

std::string lineOf(Adjustable* a) {
  char line[512];
  a->WriteLine(line, sizeof line);
  return line;
}
}  // namespace

void loadAdjustables(AdjustFileUse use) {
  resetAdjustablesLoadedForTests();
  // Set before any early return: a file left alone at exit is still one a game program meant to write.
  gAdjustSaveAtExit = use == ADJUST_WRITE_AT_EXIT;
  IniFile ini("adjust.ini");
  ini.SelectSection("Adjustables");
  // Registration order is the reverse of the list; loading order does not matter for the values.
  for (Adjustable* a = gAdjustables; a; a = a->next) {
    a->loadRefused = false;
    a->Load(ini);
    const char* value = ini.GetValuePointer(a->name);
    if (a->loadRefused || !value || !*value) gWithoutValue.push_back(a->name);
  }
  std::string text;
  if (!ini.ReadAll(&text)) {
    debugLog("adjust.ini could not be read whole: it is left as it is at exit\n");
    return;
  }
  skipByteOrderMark(&text);
  std::vector<std::string> rows, tail;
  int tailLine = 0;
  bool oneLine = false;
  if (!ini.SectionFound() || !readFileRows(text, &rows, &tail, &tailLine, &oneLine) || rows.empty()) {
    const char* why = text.empty()          ? "adjust.ini is empty"
                      : !ini.SectionFound() ? "adjust.ini has no [Adjustables] section"
                                            : "the [Adjustables] section of adjust.ini is empty";
    debugLog("%s: the adjustables it does not give read 0, and the file is left as it is at exit\n", why);
    return;
  }

  // A file cut short or holding stray text keeps what it has; only a whole one gains the rows it lacks.
  int strayRows = 0;
  std::map<const Adjustable*, bool> claimed;
  for (const std::string& row : rows) {
    FileRow r;
    r.text = row;
    std::string t = cutAndTrim(row);
    size_t eq = t.find('=');
    if (eq == std::string::npos) ++strayRows;
    Adjustable* a = findAdjustable(rowKey(t).c_str());
    if (a && !claimed[a]) {
      claimed[a] = true;
      r.owner = a;
      r.lineAtLoad = lineOf(a);
      // A row that gave no usable value (no '=', an empty value, past what the reader stores) is not
      // replaced by the default that stood in for it.
      const char* value = ini.GetValuePointer(a->name);
      r.keepUnlessChanged = a->loadRefused || !value || !*value;
    } else if (a) {
      continue;  // a later row for the same adjustable: the first decided, this one is dropped
    }
    gFileRows.push_back(r);
  }
  const bool binary = text.find('\0') != std::string::npos;
  // The program writes no one-line section, so one is written by hand, and its missing line end is no cut.
  const bool cut = !oneLine && text.back() != '\n';
  gAdjustCut = cut;
  gTailLines = tail;
  gAdjustWhole = !binary && !cut && strayRows == 0 && tail.empty();
  int lacking = 0;
  for (Adjustable* a = gAdjustables; a; a = a->next) lacking += claimed.count(a) ? 0 : 1;
  if (!gAdjustWhole) {
    for (FileRow& r : gFileRows) r.keepUnlessChanged = r.keepUnlessChanged || r.owner != nullptr;
    std::string why = binary ? "it holds binary bytes"
                      : cut  ? "its last line has no line end"
                             : "it holds rows that are not name=value";
    if (!binary && !tail.empty()) {
      // The reader stops at such a line, so every row after it reads 0; written back as 0 they would be lost.
      char where[160];
      std::snprintf(where, sizeof where,
                    oneLine ? "line %d, \"%.60s\", follows its one-line section"
                            : "line %d, \"%.60s\", ends its section before the file ends",
                    tailLine, cutAndTrim(tail.front()).c_str());
      why = where;
    }
    if (oneLine) {
      // Written in the program's own form, its rows would stand where the reader now finds lines it never
      // read before: a damaged one-line file is left as it stood.
      debugLog("adjust.ini is damaged (%s): the adjustables it does not give read 0, and the file is left as it is at "
               "exit\n",
               why.c_str());
      gFileRows.clear();
      gTailLines.clear();
      gAdjustWhole = gAdjustCut = false;
      return;
    }
    debugLog("adjust.ini is damaged (%s): its rows are kept at exit, the %d adjustables it lacks read 0 and are "
             "not added\n",
             why.c_str(), lacking);
  } else if (lacking > 0) {
    debugLog("adjust.ini lacks %d adjustables: they read 0 and are added at exit\n", lacking);
  }
  gAdjustLoaded = true;
}

bool adjustablesLoaded() { return gAdjustLoaded; }
bool adjustablesFileWhole() { return gAdjustLoaded && gAdjustWhole; }
void resetAdjustablesLoadedForTests() {
  gAdjustLoaded = gAdjustWhole = gAdjustCut = gAdjustSaveAtExit = false;
  gFileRows.clear();
  gTailLines.clear();
  gWithoutValue.clear();
}

const std::vector<const char*>& adjustablesWithoutValue() { return gWithoutValue; }

bool requirePositiveAdjustable(const char* name, float value) {
  if (value > 0.0f) return true;
  quitOnError("adjust.ini: %s is %g, and the game cannot go on unless it is above 0 (a missing or unreadable row "
              "reads 0)\n",
              name, static_cast<double>(value));
  return false;
}

void formatAdjustables(char** text, size_t* size) {
  std::string out = "[Adjustables]\n";
  for (Adjustable* a = gAdjustables; a; a = a->next) out += lineOf(a);
  *text = static_cast<char*>(std::malloc(out.size() + 1));
  std::memcpy(*text, out.c_str(), out.size() + 1);
  *size = out.size();
}

std::string savedAdjustablesText() {
  // Rows no adjustable here claims (another build's, or stray text) stay after the row they followed.
  std::map<const Adjustable*, const FileRow*> rowOf;
  std::map<const Adjustable*, std::vector<const FileRow*>> following;
  std::vector<const FileRow*> leading;
  const Adjustable* previous = nullptr;
  for (const FileRow& r : gFileRows) {
    if (r.owner) {
      rowOf[r.owner] = &r;
      previous = r.owner;
    } else if (previous) {
      following[previous].push_back(&r);
    } else {
      leading.push_back(&r);
    }
  }
  std::string out = "[Adjustables]\n";
  for (const FileRow* r : leading) out += r->text + "\n";
  for (Adjustable* a = gAdjustables; a; a = a->next) {
    auto row = rowOf.find(a);
    if (row != rowOf.end()) {
      std::string line = lineOf(a);
      const bool keepRow = a->runState || (row->second->keepUnlessChanged && line == row->second->lineAtLoad);
      out += keepRow ? row->second->text + "\n" : line;
      for (const FileRow* r : following[a]) out += r->text + "\n";
    } else if (gAdjustWhole) {
      out += lineOf(a);
    }
  }
  for (const std::string& line : gTailLines) out += line + "\n";
  // A missing last line end is how the next start tells a cut file: written with one, the file would
  // pass for whole and gain every row it lacks, as 0.
  if (gAdjustCut && !out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool saveAdjustables() {
  if (!gAdjustSaveAtExit) return true;
  bool ok = true, written = false;
  if (!disable_adjustables_save && gAdjustLoaded) {
    std::string text = savedAdjustablesText();
    ok = written = platWriteFileAtomic("adjust.ini", text.data(), text.size());
  }
  if (!written)
    for (Adjustable* a = gAdjustables; a; a = a->next) a->LineNotWritten();
  return ok;
}

void markRunStateAdjustable(const void* variable) {
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (a->variable == variable) a->runState = true;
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
