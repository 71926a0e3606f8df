// A small store of named text values under keys, in one text file of the user's configuration
// directory: it stands for the system registry in which the Glide board driver keeps its gamma
// settings, and through which the launcher and the Glide-style build hand them over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The store's file: $KV_SETTINGS_STORE when set (tests point it into a temporary directory), else
// $XDG_CONFIG_HOME/korvane/settings_store.txt, else $HOME/.config/korvane/settings_store.txt; empty when
// none of them can be named (then nothing is found and nothing is written).
std::string platSettingsStorePath();

// One key of the store. Key and value names match without regard to letter case, and a key's final
// backslash does not matter. Every call reads the file afresh; a change is written through a temporary
// file and a rename, and only when something changed. A file that cannot be read whole (too large, not
// a regular file) is never rewritten.
class PlatSettingsKey {
 public:
  explicit PlatSettingsKey(const char* key);
  // Copies the value and its terminating zero into `buffer` of `*size` bytes. False when the value is
  // absent or does not fit (then `*size` is the room it needs and the buffer holds an empty text).
  bool Query(const char* name, char* buffer, size_t* size) const;
  bool Set(const char* name, const char* value);
  // True when the value was there and is gone.
  bool Delete(const char* name);

 private:
  std::string key_;
};

// ---- The Glide board driver's gamma settings ----
// The key of the board driver's settings, as the game opens it (the launcher opens it without the final
// backslash; the store treats both alike).
extern const char* const PLAT_BOARD_GAMMA_KEY;
// The value names, in the order R, G, B.
extern const char* const PLAT_BOARD_GAMMA_NAMES[3];
// A value's text is read into a buffer of this size (terminating zero included): longer counts as absent.
constexpr size_t PLAT_BOARD_GAMMA_BUFFER = 10;
// One of the three values: found, and its text.
struct PlatBoardGamma {
  int32_t found;
  char value[12];
};
// Removes the driver's gamma environment variables (they would reach a board opened by this process and
// by the programs it starts) and reads the three values of the key into `out`.
void platCaptureBoardGamma(const char* key, PlatBoardGamma out[3]);
// Deletes the three values of the key.
void platDeleteBoardGamma(const char* key);
// Writes back the values whose found flag is set.
void platRestoreBoardGamma(const char* key, const PlatBoardGamma values[3]);
