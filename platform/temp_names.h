// The temporary files our writers make beside the file they replace, named so that a start can tell whose
// they are: the game's "<name>.tmp<pid>" and the launcher's "$$$.$$$<pid>". Header-only: the launcher's
// settings library names its files without linking the platform layer.
#pragma once
#include <sys/types.h>

#include <cstring>
#include <string>

constexpr const char* GAME_TEMP_INFIX = ".tmp";
constexpr const char* LAUNCHER_TEMP_PREFIX = "$$$.$$$";
// Earlier launchers named theirs "$$$.$$$" and six random letters or digits, with no process id.
constexpr size_t OLD_LAUNCHER_TEMP_RANDOM = 6;

inline std::string launcherTempName(pid_t pid) { return LAUNCHER_TEMP_PREFIX + std::to_string(static_cast<long>(pid)); }

// What a directory entry's name says about it as a temporary file of ours.
enum class TempFileKind { NotOurs, OfProcess, OldLauncher };
inline TempFileKind tempFileKind(const std::string& name, pid_t* pid) {
  auto digitsOnly = [](const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  const size_t prefix = std::strlen(LAUNCHER_TEMP_PREFIX);
  if (name.compare(0, prefix, LAUNCHER_TEMP_PREFIX) == 0) {
    const std::string rest = name.substr(prefix);
    if (digitsOnly(rest)) {
      *pid = static_cast<pid_t>(std::stol(rest));
      return TempFileKind::OfProcess;
    }
    bool random = rest.size() == OLD_LAUNCHER_TEMP_RANDOM;
    for (char c : rest) random = random && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    return random ? TempFileKind::OldLauncher : TempFileKind::NotOurs;
  }
  const size_t at = name.rfind(GAME_TEMP_INFIX);
  if (at == std::string::npos || at == 0) return TempFileKind::NotOurs;
  const std::string rest = name.substr(at + std::strlen(GAME_TEMP_INFIX));
  if (!digitsOnly(rest)) return TempFileKind::NotOurs;
  *pid = static_cast<pid_t>(std::stol(rest));
  return TempFileKind::OfProcess;
}
