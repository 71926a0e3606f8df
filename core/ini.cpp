// The ini dialect: '#' comments, [section] headers, one-line [name: k=v; k=v] sections.
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "platform/files.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Cuts at '#' and trims both ends, in place; returns the start.
char* cutAndTrim(char* s) {
  char* hash = std::strchr(s, '#');
  if (hash) *hash = 0;
  while (*s && isWhite(*s)) ++s;
  size_t n = std::strlen(s);
  while (n > 0 && isWhite(s[n - 1])) s[--n] = 0;
  return s;
}

std::string trimmedText(const std::string& line) {
  std::string s = line;
  size_t hash = s.find('#');
  if (hash != std::string::npos) s.erase(hash);
  size_t b = 0;
  while (b < s.size() && isWhite(s[b])) ++b;
  size_t e = s.size();
  while (e > b && isWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

bool skipByteOrderMark(std::string* text) {
  if (text->compare(0, 3, INI_BYTE_ORDER_MARK) != 0) return false;
  text->erase(0, 3);
  return true;
}

IniFile::IniFile(const char* path) : path_(path) {
  openDebugLogs();
  debugLog("Opening INI File %s\n", path);
  buffer_ = static_cast<char*>(allocMemory(BUFFER_SIZE, __FILE__, __LINE__));
  if (!file_.Open(path, "rb")) quitOnError("Unable to open INI file: '%s'\n", path);
}

IniFile::~IniFile() {
  file_.Close();
  freeMemory(buffer_);
}

bool iniFileExists(const char* path) {
  VfsFile f(path, "rb");
  return f.IsOpen();
}

// Reads one whole line; a line longer than the buffer is read to its end and cut, never split. Carriage
// returns stay: the trim cuts a CR LF line's end, and one inside a line is part of its text.
bool IniFile::ReadLine(char* line, int size) { return file_.GetLine(line, size, true); }

void IniFile::Store(const char* text) {
  int len = static_cast<int>(std::strlen(text)) + 1;
  // Bounded: a line that would pass the buffer's end ends the section's storing.
  if (used_ >= BUFFER_STOP || used_ + len > BUFFER_SIZE) {
    used_ = BUFFER_SIZE;
    return;
  }
  std::memcpy(buffer_ + used_, text, static_cast<size_t>(len));
  std::string key;
  const char* c = text;
  for (; *c && !isWhite(*c) && *c != '='; ++c) key += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  // A line belongs to its first word only when white space or '=' follows it: a bare word is nobody's.
  if (*c) firstLineOfKey_.emplace(std::move(key), used_);
  used_ += len;
  ++lineCount_;
}

void IniFile::SelectSection(const char* name) {
  used_ = 0;
  lineCount_ = 0;
  firstLineOfKey_.clear();
  sectionFound_ = false;
  if (!file_.IsOpen()) return;
  file_.Seek(0, 0);
  char raw[1024];
  bool firstLine = true;
  while (ReadLine(raw, sizeof raw)) {
    // A byte-order mark would otherwise hide a header on the first line.
    if (firstLine && std::strncmp(raw, INI_BYTE_ORDER_MARK, 3) == 0) std::memmove(raw, raw + 3, std::strlen(raw + 3) + 1);
    firstLine = false;
    char* line = cutAndTrim(raw);
    if (!*line) continue;
    bool bracket = false, oneLine = false;
    char* bracketEnd = std::strchr(line, ']');
    if (bracketEnd) {
      std::string head(line + 1, static_cast<size_t>(bracketEnd - line - 1 < 0 ? 0 : bracketEnd - line - 1));
      if (strcasecmp(head.c_str(), name) == 0) bracket = true;
    }
    if (!bracket) {
      std::string rest = bracketEnd ? std::string(line, static_cast<size_t>(bracketEnd - line)) : std::string(line);
      size_t colon = rest.find(':');
      if (colon != std::string::npos && colon >= 1) {
        std::string head = rest.substr(1, colon - 1);
        if (strcasecmp(head.c_str(), name) == 0) {
          oneLine = true;
          std::string entries = rest.substr(colon + 1);
          size_t pos = 0;
          while (pos <= entries.size()) {
            size_t semi = entries.find(';', pos);
            if (semi == std::string::npos) semi = entries.size();
            std::string piece = trimmedText(entries.substr(pos, semi - pos));
            if (!piece.empty()) Store(piece.c_str());
            pos = semi + 1;
          }
        }
      }
    }
    if (oneLine) {
      sectionFound_ = true;
      return;
    }
    if (bracket) {
      sectionFound_ = true;
      while (used_ < BUFFER_STOP && ReadLine(raw, sizeof raw)) {
        char* l = cutAndTrim(raw);
        if (*l == '[') return;
        if (!*l) continue;
        Store(l);
      }
      return;
    }
  }
}

const char* IniFile::StoredLine(int index) const {
  if (index < 0 || index >= lineCount_) return nullptr;
  const char* p = buffer_;
  for (int i = 0; i < index; ++i) p += std::strlen(p) + 1;
  return p;
}

const char* IniFile::GetValuePointer(const char* key) {
  size_t klen = std::strlen(key);
  auto valueOf = [](const char* line) -> const char* {
    const char* eq = std::strchr(line, '=');
    if (!eq) return nullptr;
    ++eq;
    while (*eq && isWhite(*eq)) ++eq;
    return eq;
  };
  // A key without blanks or '=' matches exactly the lines whose first word it is: the index answers.
  bool plain = true;
  for (size_t i = 0; i < klen; ++i) plain = plain && !isWhite(key[i]) && key[i] != '=';
  if (plain) {
    // Lower-cased on the stack: a thousand lookups of long names would each allocate a string.
    char small[128];
    std::string large;
    char* lower = small;
    if (klen > sizeof small) {
      large.resize(klen);
      lower = large.data();
    }
    for (size_t i = 0; i < klen; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
    const auto found = firstLineOfKey_.find(std::string_view(lower, klen));
    return found == firstLineOfKey_.end() ? nullptr : valueOf(buffer_ + found->second);
  }
  const char* p = buffer_;
  for (int i = 0; i < lineCount_; ++i) {
    size_t len = std::strlen(p);
    if (len >= klen && strncasecmp(p, key, klen) == 0 && (isWhite(p[klen]) || p[klen] == '=')) return valueOf(p);
    p += len + 1;
  }
  return nullptr;
}

void IniFile::GetString(const char* key, char* destination, int destinationSize, const char* defaultValue) {
  if (destinationSize <= 0) return;
  const char* v = GetValuePointer(key);
  if (!v) v = defaultValue ? defaultValue : "";
  std::snprintf(destination, static_cast<size_t>(destinationSize), "%s", v);
}

// Decimal like atoi (leading blanks, a sign, digits up to the first other character, none gives 0),
// but a number beyond int's range is refused instead of wrapping.
int IniFile::GetInt(const char* key, int defaultValue, bool* refused) {
  const char* v = GetValuePointer(key);
  if (!v || !*v) return defaultValue;
  char num[40];
  std::snprintf(num, sizeof num, "%s", v);
  errno = 0;
  long long n = std::strtoll(num, nullptr, 10);
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
    debugLog("%s: %s = %s is out of range; the default %d is used\n", path_.c_str(), key, num, defaultValue);
    if (refused) *refused = true;
    return defaultValue;
  }
  return static_cast<int>(n);
}

// Like atof, but infinities, not-a-number and values a float cannot hold are refused.
float IniFile::GetFloat(const char* key, float defaultValue, bool* refused) {
  const char* v = GetValuePointer(key);
  if (!v || !*v) return defaultValue;
  char num[40];
  std::snprintf(num, sizeof num, "%s", v);
  double d = std::strtod(num, nullptr);
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) {
    debugLog("%s: %s = %s is not a usable number; the default %f is used\n", path_.c_str(), key, num,
             static_cast<double>(defaultValue));
    if (refused) *refused = true;
    return defaultValue;
  }
  return static_cast<float>(d);
}

bool IniFile::ReadAll(std::string* text) {
  text->clear();
  if (!file_.IsOpen()) return false;
  long size = file_.Size();
  file_.Seek(0, 0);
  if (size < 0 || size > 64L * 1024 * 1024) return false;
  text->resize(static_cast<size_t>(size));
  if (size > 0 && !file_.ReadExact(text->data(), static_cast<int>(size))) return false;
  file_.Seek(0, 0);
  return true;
}

namespace {
// The edit one key write makes to a file's text (absent: the file does not exist yet): blocks of
// non-empty lines, one empty line after each; the key line of the section is replaced, keeping its comment.
std::string iniTextWithValue(const std::string* old, const char* section, const char* key, const char* value) {
  if (!old) return std::string("[") + section + "]\n" + key + "=" + value + "\n\n";
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < old->size()) {
    size_t nl = old->find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back(old->substr(pos));
      break;
    }
    lines.push_back(old->substr(pos, nl - pos + 1));
    pos = nl + 1;
  }
  std::string out;
  // A byte-order mark stays where it is, but must not hide the first line's header from the comparison.
  if (!lines.empty() && skipByteOrderMark(&lines[0])) out = INI_BYTE_ORDER_MARK;
  std::string prefix = std::string(key) + "=";
  bool sectionFound = false;
  size_t i = 0;
  while (i < lines.size()) {
    std::string t = trimmedText(lines[i]);
    if (t.empty()) {
      ++i;
      continue;
    }
    out += lines[i];
    if (!lines[i].empty() && lines[i].back() != '\n') out += "\n";
    // The block's first line names its section as the reader names a header: the text after its first
    // character up to the first ']'. A line with no ']' there names none (the reader takes no section from
    // it), so a key is never written under it where the reader would not find it.
    std::string head = t.substr(1);
    size_t rb = head.find(']');
    bool ours = false;
    if (rb != std::string::npos) {
      head.erase(rb);
      ours = head == section;
    }
    ++i;
    bool replaced = false;
    while (i < lines.size()) {
      std::string lt = trimmedText(lines[i]);
      if (lt.empty()) {
        ++i;
        break;
      }
      // A header with no empty line before it starts a section of its own, as the reader sees it: taken
      // into this block, a key of that section would go to a second copy of it that the reader never reaches.
      if (lt[0] == '[') break;
      if (ours && !replaced && lt.compare(0, prefix.size(), prefix) == 0) {
        std::string comment;
        size_t hash = lines[i].find('#');
        if (hash != std::string::npos) comment = lines[i].substr(hash);
        // The comment is kept without its line end: an empty line after the key would end the block, and
        // every later write would add the keys below it again (the file grew at each write).
        while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r')) comment.pop_back();
        out += prefix + value + "        " + comment + "\n";
        replaced = true;
      } else {
        out += lines[i];
        if (lines[i].back() != '\n') out += "\n";
      }
      ++i;
    }
    if (ours) {
      sectionFound = true;
      if (!replaced) out += prefix + value + "\n";
    }
    out += "\n";
  }
  if (!sectionFound) out += std::string("\n[") + section + "]\n" + key + "=" + value + "\n\n";
  return out;
}
}  // namespace

// Rewrites the whole file through a temporary file and an atomic rename.
bool WriteIniString(const char* file, const char* section, const char* key, const char* value) {
  const IniValue one{key, value};
  return WriteIniValues(file, section, &one, 1);
}

bool WriteIniValues(const char* file, const char* section, const IniValue* values, int count) {
  if (count <= 0) return true;
  std::string text;
  bool missing = false;
  bool exists = platReadWholeFile(file, &text, &missing);
  // Only a file that is not there is created: one that cannot be read would lose every other setting.
  if (!exists && !missing) {
    debugLog("Unable to read INI file %s; %s is not written\n", file, values[0].key);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    text = iniTextWithValue(exists ? &text : nullptr, section, values[i].key, values[i].value.c_str());
    exists = true;
  }
  return platWriteFileAtomic(file, text.data(), text.size());
}

std::string iniIntText(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

std::string iniFloatText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

bool WriteIniInt(const char* file, const char* section, const char* key, int value) {
  return WriteIniString(file, section, key, iniIntText(value).c_str());
}

bool WriteIniFloat(const char* file, const char* section, const char* key, float value) {
  return WriteIniString(file, section, key, iniFloatText(value).c_str());
}
