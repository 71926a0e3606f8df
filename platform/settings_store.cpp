// The settings store standing for the system registry: sections "[key]" of "name=value" lines in one
// text file, read whole and bounds-checked, rewritten atomically.
#include "platform/settings_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

namespace {
// The store holds a handful of values: a larger file is not ours to rewrite.
constexpr size_t MAX_STORE_BYTES = 65536;
// Lines longer than this are skipped by findValue, and validName and Set refuse names and values
// longer than half of it.
constexpr size_t MAX_LINE = 1024;

// Case is folded for ASCII letters only ('A'..'Z' plus 32), and any other byte must match exactly,
// so "Sstv2_Rgamma" equals "SSTV2_RGAMMA" but accented letters match only themselves.
bool sameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

// Every trailing backslash or slash is stripped, so "A\\B\\" and "A\\B" name the same section; a
// null key becomes the empty key.
std::string normalKey(const char* key) {
  std::string k = key ? key : "";
  while (!k.empty() && (k.back() == '\\' || k.back() == '/')) k.pop_back();
  return k;
}

struct StoreFile {
  // Empty when platSettingsStorePath finds no location; such a store stays unusable, so Query
  // finds nothing and Set and Delete fail.
  std::string path;
  std::vector<std::string> lines;
  bool usable = false;  // read whole (or absent): may be rewritten
};

// Reads the store; an absent file is an empty, usable store.
StoreFile readStore() {
  StoreFile s;
  s.path = platSettingsStorePath();
  if (s.path.empty()) return s;
  struct stat st;
  // Any stat failure, not only a missing file, counts as an absent store, so a later Set creates
  // the file.
  if (stat(s.path.c_str(), &st) != 0) {
    s.usable = true;
    return s;
  }
  if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > MAX_STORE_BYTES) {
    platLog("Settings store %s: not a regular file of at most %zu bytes, not used\n", s.path.c_str(),
            MAX_STORE_BYTES);
    return s;
  }
  std::FILE* f = std::fopen(s.path.c_str(), "rb");
  if (!f) {
    platLog("Settings store %s cannot be read\n", s.path.c_str());
    return s;
  }
  // One byte more than the limit is read: a file that grew past it after the stat gives n above
  // MAX_STORE_BYTES and is refused rather than cut short.
  std::string text(MAX_STORE_BYTES + 1, '\0');
  const size_t n = std::fread(text.data(), 1, text.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || n > MAX_STORE_BYTES) {
    platLog("Settings store %s cannot be read whole, not used\n", s.path.c_str());
    return s;
  }
  text.resize(n);
  size_t start = 0;
  // Each '\n' ends a line and a last line without one is still kept; a final newline adds no empty
  // line, because the loop stops when start reaches the size. "a\n\r\nb" gives "a", "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    s.lines.push_back(line);
    start = end + 1;
  }
  s.usable = true;
  return s;
}

bool writeStore(const StoreFile& s) {
  if (!s.usable || s.path.empty()) return false;
  std::string text;
  // Every line is written back with a bare '\n', so CR endings read earlier are not kept and a
  // missing final newline is added.
  for (const std::string& line : s.lines) text += line + "\n";
  std::error_code ec;
  // A failure here is ignored; platWriteFileAtomic then fails and the write is reported there.
  std::filesystem::create_directories(std::filesystem::path(s.path).parent_path(), ec);
  if (!platWriteFileAtomic(s.path.c_str(), text.data(), text.size())) {
    platLog("Settings store %s cannot be written\n", s.path.c_str());
    return false;
  }
  return true;
}

// "[]" is a header too, and it names the empty key.
bool isSection(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// The lines [first, end) of the key's section (first is its header); false when the key has none.
bool findSection(const StoreFile& s, const std::string& key, size_t* first, size_t* end) {
  for (size_t i = 0; i < s.lines.size(); ++i) {
    // Only the first matching header counts, and its name is normalized like a key, so "[Foo\\]"
    // matches the key "foo"; a later section of the same name is never read.
    if (!isSection(s.lines[i]) || !sameText(normalKey(s.lines[i].substr(1, s.lines[i].size() - 2).c_str()), key))
      continue;
    // The section runs to the next header or to the end of the file.
    size_t j = i + 1;
    while (j < s.lines.size() && !isSection(s.lines[j])) ++j;
    *first = i;
    *end = j;
    return true;
  }
  return false;
}

// The line of the value within the section, or `end`. Overlong lines are nobody's value.
size_t findValue(const StoreFile& s, size_t first, size_t end, const char* name) {
  const std::string n = name ? name : "";
  // The first line whose text before its first '=' matches the name wins; lines without '=' are
  // skipped.
  for (size_t i = first + 1; i < end; ++i) {
    const std::string& line = s.lines[i];
    if (line.size() > MAX_LINE) continue;
    const size_t eq = line.find('=');
    if (eq != std::string::npos && sameText(line.substr(0, eq), n)) return i;
  }
  return end;
}

bool validName(const char* name) {
  // A name starting with '[' or holding '=', CR or LF could not be read back as this same name, so
  // it is refused.
  if (!name || !*name || name[0] == '[' || std::strlen(name) > MAX_LINE / 2) return false;
  return std::strpbrk(name, "=\r\n") == nullptr;
}
}  // namespace

// The order is KV_SETTINGS_STORE, then XDG_CONFIG_HOME and then HOME, the last two only when
// absolute; the result is empty when none applies.
std::string platSettingsStorePath() {
  const char* own = platGetEnv("KV_SETTINGS_STORE");
  if (own && *own) return own;
  const char* config = platGetEnv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/korvane/settings_store.txt";
  const char* home = platGetEnv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/korvane/settings_store.txt";
  return std::string();
}

PlatSettingsKey::PlatSettingsKey(const char* key) : key_(normalKey(key)) {}

// Each call reads the file again. A null or too small buffer returns false with *size set to the
// length the value needs, its terminator included ("1.3" needs 4).
bool PlatSettingsKey::Query(const char* name, char* buffer, size_t* size) const {
  if (!size) return false;
  if (buffer && *size > 0) buffer[0] = 0;
  const StoreFile s = readStore();
  size_t first = 0, end = 0;
  if (!validName(name) || !findSection(s, key_, &first, &end)) return false;
  const size_t at = findValue(s, first, end, name);
  if (at == end) return false;
  const std::string& line = s.lines[at];
  // The value is everything after the first '=', so it may itself contain '='.
  const size_t length = line.size() - line.find('=') - 1;
  if (!buffer || length + 1 > *size) {
    *size = length + 1;
    return false;
  }
  std::memcpy(buffer, line.data() + line.find('=') + 1, length);
  buffer[length] = 0;
  *size = length + 1;
  return true;
}

bool PlatSettingsKey::Set(const char* name, const char* value) {
  if (!validName(name) || !value || std::strpbrk(value, "\r\n") || std::strlen(value) > MAX_LINE / 2) {
    platLog("Settings store: value %s not stored (name or text not storable)\n", name ? name : "(null)");
    return false;
  }
  StoreFile s = readStore();
  if (!s.usable) return false;
  const std::string entry = std::string(name) + "=" + value;
  size_t first = 0, end = 0;
  if (!findSection(s, key_, &first, &end)) {
    // A missing section is appended at the end of the file, its header made from the normalized
    // key.
    s.lines.push_back("[" + key_ + "]");
    s.lines.push_back(entry);
    return writeStore(s);
  }
  const size_t at = findValue(s, first, end, name);
  if (at != end) {
    const std::string& line = s.lines[at];
    // An unchanged value returns true without rewriting the file.
    if (line.compare(line.find('=') + 1, std::string::npos, value) == 0) return true;
    s.lines[at] = entry;
  } else {
    // Inserting at end, just before the next header, keeps the new line inside this section.
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(end), entry);
  }
  return writeStore(s);
}

bool PlatSettingsKey::Delete(const char* name) {
  StoreFile s = readStore();
  size_t first = 0, end = 0;
  if (!s.usable || !validName(name) || !findSection(s, key_, &first, &end)) return false;
  const size_t at = findValue(s, first, end, name);
  if (at == end) return false;
  // Only the first matching line goes; a second line of the same name would then become the value.
  s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(at));
  return writeStore(s);
}

const char* const PLAT_BOARD_GAMMA_KEY = "SOFTWARE\\3Dfx Interactive\\Voodoo2\\Glide\\";
const char* const PLAT_BOARD_GAMMA_NAMES[3] = {"SSTV2_RGAMMA", "SSTV2_GGAMMA", "SSTV2_BGAMMA"};

// The four SST_* variables are removed from the process environment first. A value too long for
// the buffer is recorded as not found, with empty text.
void platCaptureBoardGamma(const char* key, PlatBoardGamma out[3]) {
  for (const char* name : {"SST_GAMMA", "SST_RGAMMA", "SST_GGAMMA", "SST_BGAMMA"}) unsetenv(name);
  const PlatSettingsKey k(key);
  for (int c = 0; c < 3; ++c) {
    size_t size = PLAT_BOARD_GAMMA_BUFFER;
    out[c].value[0] = 0;
    out[c].found = k.Query(PLAT_BOARD_GAMMA_NAMES[c], out[c].value, &size) ? 1 : 0;
  }
}

void platDeleteBoardGamma(const char* key) {
  PlatSettingsKey k(key);
  // Failed deletions, absent names included, are ignored.
  for (const char* name : PLAT_BOARD_GAMMA_NAMES) k.Delete(name);
}

void platRestoreBoardGamma(const char* key, const PlatBoardGamma values[3]) {
  PlatSettingsKey k(key);
  for (int c = 0; c < 3; ++c) {
    // Channels that were absent at capture are left as they are now, and failed Sets are ignored.
    if (!values[c].found) continue;
    // The record's text is terminated within it whatever wrote it.
    char text[sizeof values[c].value + 1];
    std::memcpy(text, values[c].value, sizeof values[c].value);
    text[sizeof values[c].value] = 0;
    k.Set(PLAT_BOARD_GAMMA_NAMES[c], text);
  }
}
