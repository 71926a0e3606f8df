// The launcher's ini reader and writer, language texts, settings and the game command line.
#include "launcher/launcher_settings.h"
#include "platform/temp_names.h"
#include "platform/write_steps.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

LauncherSettings gLauncherSettings;
const char* gLauncherText[LAUNCHER_TEXT_COUNT];

namespace {
LauncherExitFunction gExitFunction = nullptr;
LauncherAllocFunction gAllocFunction = std::calloc;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The text of a line as the rules see it: cut at the first '#', blanks removed at both ends.
std::string trimmedText(const std::string& line) {
  size_t end = line.find('#');
  if (end == std::string::npos) end = line.size();
  size_t b = 0;
  while (b < end && isBlank(line[b])) ++b;
  while (end > b && isBlank(line[end - 1])) --end;
  return line.substr(b, end - b);
}

// One whole line with its line feed (none at the end of a file that lacks one); false at the end.
// Lines are read whole, however long, so nothing of a long line is split off or lost.
bool readLine(FILE* f, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line->empty();
}

// The section name a header line gives (`text` as trimmedText gives it): its text after the first
// character, cut at `stop`. False when the line holds no `stop` after its first character.
bool headerName(const std::string& text, char stop, std::string* name) {
  size_t at = text.find(stop);
  if (at == std::string::npos || at < 1) return false;
  *name = text.substr(1, at - 1);
  return true;
}

bool headerMatches(const std::string& text, char stop, const char* name) {
  std::string n;
  return headerName(text, stop, &n) && strcasecmp(n.c_str(), name) == 0;
}

bool readWholeFile(const char* path, std::string* out, bool* missing) {
  *missing = false;
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    *missing = errno == ENOENT;
    return false;
  }
  out->clear();
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->append(chunk, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The new text goes to a temporary file in the same directory, which then replaces the old file in one
// rename: a crash or a full disk leaves the old file whole. The temporary file carries the process id, so
// a start finds one that a killed launcher left and removes it (platRemoveStaleTempFiles).
bool writeFileReplacing(const char* path, const std::string& text) {
  std::string dir = ".";
  if (const char* slash = std::strrchr(path, '/')) dir.assign(path, static_cast<size_t>(slash - path));
  if (dir.empty()) dir = "/";
  const std::string tmp = dir + "/" + launcherTempName(getpid());
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // This launcher writes one file at a time: one under its number is an earlier process's leftover.
    ::unlink(name.data());
    fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  // Made private: the new file keeps the old one's mode, or an ordinary file's.
  struct stat old;
  if (ok && ::fchmod(fd, ::stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644) != 0) ok = false;
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok) platCountWriteStep();
  if (ok && std::rename(name.data(), path) != 0) ok = false;
  if (!ok) ::unlink(name.data());
  else platCountWriteStep();
  return ok;
}

std::unique_ptr<LauncherIniFile> gLanguageFile;
}  // namespace

void setLauncherExitFunction(LauncherExitFunction fn) { gExitFunction = fn; }
void setLauncherAllocFunction(LauncherAllocFunction fn) { gAllocFunction = fn ? fn : std::calloc; }

void launcherFatalError(const char*, ...) {
  // The launcher ends silently; its exit code tells the failure.
  if (gExitFunction) gExitFunction(1);
  std::exit(1);
}

LauncherIniFile::LauncherIniFile(const char* path, const char* allocationFailure) {
  file_ = std::fopen(path, "r");
  if (!file_) {
    // Only a missing file is created: an existing one that cannot be read must not be emptied.
    if (errno == ENOENT) {
      if (FILE* created = std::fopen(path, "w")) std::fclose(created);
      file_ = std::fopen(path, "r");
    }
    if (!file_) launcherFatalError("Unable to open INI file: '%s'\n", path);
  }
  buffer_ = static_cast<char*>(gAllocFunction(BUFFER_SIZE, 1));
  if (!buffer_) {
    if (allocationFailure) launcherFatalError("%s", allocationFailure);
    launcherFatalError("Unable to open INI file: '%s'\n", path);
  }
}

LauncherIniFile::~LauncherIniFile() {
  if (file_) std::fclose(file_);
  std::free(buffer_);
}

// A section of the bracket form is stored until the write position reaches the reserve at the buffer's
// end; the one-line form has no reserve. In both, a line that does not fit in the buffer is not stored,
// and neither is any line after it (the section is read up to there): the reserve is no room for a
// 1024-character line.
bool LauncherIniFile::Store(const std::string& text, bool keepReserve) {
  if (keepReserve && used_ >= BUFFER_SIZE - BUFFER_RESERVE) return false;
  const int need = static_cast<int>(std::strlen(text.c_str())) + 1;
  if (used_ + need > BUFFER_SIZE) return false;
  std::memcpy(buffer_ + used_, text.c_str(), static_cast<size_t>(need));
  used_ += need;
  ++lineCount_;
  return true;
}

void LauncherIniFile::SelectSection(const char* name) {
  used_ = 0;
  lineCount_ = 0;
  std::rewind(file_);
  std::string line;
  while (readLine(file_, &line)) {
    std::string t = trimmedText(line);
    if (t.empty()) continue;
    const size_t close = t.find(']');
    if (close != std::string::npos) {
      if (headerMatches(t, ']', name)) {
        while (readLine(file_, &line)) {
          std::string s = trimmedText(line);
          if (s.empty()) continue;
          if (s[0] == '[') break;
          if (!Store(s, true)) break;
        }
        return;
      }
      // A one-line section may stand in brackets too ("[name: key=value; ...]"), as the game reads it.
      t.resize(close);
    }
    if (t.find(':') != std::string::npos && headerMatches(t, ':', name)) {
      std::string rest = t.substr(t.find(':') + 1);
      size_t pos = 0;
      while (pos <= rest.size()) {
        size_t semi = rest.find(';', pos);
        if (semi == std::string::npos) semi = rest.size();
        std::string piece = trimmedText(rest.substr(pos, semi - pos));
        if (!piece.empty() && !Store(piece, false)) break;
        pos = semi + 1;
      }
      return;
    }
  }
}

const char* LauncherIniFile::GetString(const char* key) const {
  const size_t klen = std::strlen(key);
  const char* p = buffer_;
  for (int i = 0; i < lineCount_; ++i) {
    const size_t len = std::strlen(p);
    if (len >= klen && strncasecmp(p, key, klen) == 0 && (isBlank(p[klen]) || p[klen] == '=')) {
      const char* eq = std::strchr(p, '=');
      if (!eq) return nullptr;
      ++eq;
      while (*eq && isBlank(*eq)) ++eq;
      return eq;
    }
    p += len + 1;
  }
  return nullptr;
}

// The value's leading decimal number as atoi reads it; a number beyond int's range gives the default
// rather than whatever atoi would make of it.
int LauncherIniFile::GetInt(const char* key, int defaultValue) const {
  const char* v = GetString(key);
  if (!v || !*v) return defaultValue;
  errno = 0;
  long long n = std::strtoll(v, nullptr, 10);
  if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return defaultValue;
  return static_cast<int>(n);
}

namespace {
// The text of an ini file with one key set (added to its section, or with a new section); a null old
// text: there was no file.
std::string iniTextWith(const std::string* oldText, const char* section, const char* key, const char* value) {
  if (!oldText) return std::string("[") + section + "]\n" + key + "=" + value + "\n\n";
  const std::string& old = *oldText;
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < old.size();) {
    size_t nl = old.find('\n', pos);
    size_t end = nl == std::string::npos ? old.size() : nl + 1;
    lines.push_back(old.substr(pos, end - pos));
    pos = end;
  }
  // A copied line always ends with a line feed, so the last line of a file without one is not run
  // together with what the writer adds after it.
  auto copy = [](std::string* out, const std::string& line) {
    *out += line;
    if (line.back() != '\n') *out += '\n';
  };
  const std::string prefix = std::string(key) + "=";
  std::string out;
  bool sectionFound = false;
  size_t i = 0;
  while (i < lines.size()) {
    std::string t = trimmedText(lines[i]);
    if (t.empty()) {
      ++i;
      continue;
    }
    copy(&out, lines[i]);
    // Named as the reader names it, so a key is written only where the reader will find it; a line the
    // reader takes for no section names none here either.
    std::string name;
    const bool ours = headerName(t, ']', &name) && name == section;
    bool replaced = false;
    for (++i; i < lines.size(); ++i) {
      std::string lt = trimmedText(lines[i]);
      if (lt.empty()) {
        ++i;
        break;
      }
      // A header with no empty line before it still starts a section, as the reader sees it; otherwise a
      // key of that section would be added to a second copy of it that the reader never reaches.
      if (lt[0] == '[') break;
      if (ours && !replaced && lt.compare(0, prefix.size(), prefix) == 0) {
        std::string comment;
        if (size_t hash = lines[i].find('#'); hash != std::string::npos) comment = lines[i].substr(hash);
        // The comment is kept without its line end: an empty line after the key would end the section
        // for the next save, which would then add the keys after it again.
        while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r')) comment.pop_back();
        out += prefix + value + "        " + comment + "\n";
        replaced = true;
      } else {
        copy(&out, lines[i]);
      }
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

bool iniWriteString(const char* path, const char* section, const char* key, const char* value) {
  std::string old;
  bool missing = false;
  // A file that exists but cannot be read is left alone rather than replaced by one key.
  if (!readWholeFile(path, &old, &missing) && !missing) return false;
  return writeFileReplacing(path, iniTextWith(missing ? nullptr : &old, section, key, value));
}

bool iniWriteInt(const char* path, const char* section, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return iniWriteString(path, section, key, text);
}

void loadLanguageTable() {
  gLanguageFile.reset(new (std::nothrow) LauncherIniFile("lang.ini", "lang.ini open error\n"));
  if (!gLanguageFile) launcherFatalError("lang.ini open error\n");
  gLanguageFile->SelectSection("General");
  (void)gLanguageFile->GetInt("Count", 1);
  // The launcher has no language choice: always the first language.
  char section[32];
  std::snprintf(section, sizeof section, "Language%d", 1);
  gLanguageFile->SelectSection(section);
  for (int i = 0; i < LAUNCHER_TEXT_COUNT; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    const char* text = gLanguageFile->GetString(key);
    gLauncherText[i] = text ? text : "NO_STRING";
  }
}

void freeLanguageTable() {
  for (const char*& t : gLauncherText) t = "NO_STRING";
  gLanguageFile.reset();
}

namespace {
// korvane.ini's launcher keys in the order they are saved; a section's keys are read together.
struct SettingKey {
  const char* section;
  const char* key;
  int LauncherSettings::*value;
};
const SettingKey kSettingKeys[] = {
    {"display", "RenderingMode", &LauncherSettings::RenderingMode},
    {"display", "DeviceNo", &LauncherSettings::DeviceNo},
    {"troubleshooting", "DisableMipmaping", &LauncherSettings::DisableMipmaping},
    {"troubleshooting", "DisableSound", &LauncherSettings::DisableSound},
    {"troubleshooting", "DisableSoundHwd", &LauncherSettings::DisableSoundHwd},
    {"troubleshooting", "DisableCD", &LauncherSettings::DisableCD},
    {"troubleshooting", "OptimizationMode", &LauncherSettings::OptimizationMode},
    {"sound", "Mono", &LauncherSettings::Mono},
    {"sound", "8Bit", &LauncherSettings::EightBit},
    {"sound", "MixRate", &LauncherSettings::MixRate},
};
}  // namespace

void loadLauncherSettings() {
  LauncherIniFile ini(LAUNCHER_INI);
  const LauncherSettings defaults;
  const char* selected = nullptr;
  for (const SettingKey& k : kSettingKeys) {
    if (!selected || std::strcmp(selected, k.section) != 0) ini.SelectSection(selected = k.section);
    gLauncherSettings.*k.value = ini.GetInt(k.key, defaults.*k.value);
  }
}

void saveLauncherSettings() {
  // Every key goes into one new text and the file is replaced once: a kill leaves the old settings or
  // the new ones, never some of each.
  std::string text;
  bool missing = false;
  if (!readWholeFile(LAUNCHER_INI, &text, &missing) && !missing) return;
  for (const SettingKey& k : kSettingKeys) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", gLauncherSettings.*k.value);
    text = iniTextWith(missing ? nullptr : &text, k.section, k.key, value);
    missing = false;
  }
  writeFileReplacing(LAUNCHER_INI, text);
}

int renderingModeChoice(int stored) { return ((stored % 3) + 3) % 3; }
int mixRateChoice(int stored) { return stored >= 0 && stored < 3 ? stored : 0; }
// The stored value's remainder modulo 3 (-3 shows the first rate); a negative remainder selects no rate,
// and the page then reads -1 back.
int mixRateShown(int stored) {
  const int r = stored % 3;
  return r < 0 ? -1 : r;
}
int optimizationChoice(int stored) { return stored >= 0 && stored < OPTIMIZATION_MODES ? stored : 0; }

const char* gameProgramName(int mode) {
  static const char* const names[3] = {"kv_glide", "kv_dx5", "kv_soft"};
  return names[renderingModeChoice(mode)];
}

GameCommand buildGameCommand(const std::string& dataDir, int mode, const uint8_t deviceId[16],
                             const LauncherSettings& s) {
  GameCommand c;
  mode = renderingModeChoice(mode);
  c.program = dataDir + "/" + gameProgramName(mode);
  std::string& a = c.arguments;
  auto add = [&a](const std::string& sw) {
    if (!a.empty()) a += ' ';
    a += sw;
  };
  if (mode == 1) {
    std::string guid = "-guid:";
    for (int i = 0; i < 16; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", deviceId[i]);
      guid += hex;
    }
    add(guid);
  }
  if (s.DisableMipmaping) add("-nomipmap");
  if (s.DisableSound) add("-nosound");
  if (s.DisableSoundHwd) add("-nomixhwd");
  if (s.DisableCD) add("-nocdaudio");
  if (s.Mono) add("-mono");
  if (s.EightBit) add("-8bit");
  if (int m = mixRateChoice(s.MixRate); m != 0) add("-mixRate:" + std::to_string(MIX_RATES[m]));
  if (int o = optimizationChoice(s.OptimizationMode); o != 0) add("-opt:" + std::to_string(o));
  return c;
}
