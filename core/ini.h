// IniFile: one section at a time from a file read through the packs; writers rewrite whole disk files.
#pragma once
#include "core/vfs.h"

#include <string>
#include <string_view>
#include <unordered_map>

class IniFile {
 public:
  explicit IniFile(const char* path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  void SelectSection(const char* name);
  // Whether the last SelectSection found a header of its section (a missing one leaves no lines).
  bool SectionFound() const { return sectionFound_; }
  void GetString(const char* key, char* destination, int destinationSize, const char* defaultValue);
  const char* GetValuePointer(const char* key);
  // Numbers are range-checked: a value outside int (or float) range, infinite or not a number gives the
  // default, a line in the log, and *refused = true (when given); anything else leaves *refused alone.
  int GetInt(const char* key, int defaultValue, bool* refused = nullptr);
  float GetFloat(const char* key, float defaultValue, bool* refused = nullptr);
  // The whole file as it is stored (pack or disk), byte-order mark and all.
  bool ReadAll(std::string* text);
  const char* Path() const { return path_.c_str(); }
  int LineCount() const { return lineCount_; }
  // The index-th stored line of the selected section (null past the end).
  const char* StoredLine(int index) const;

  static constexpr int BUFFER_SIZE = 0xC000;
  static constexpr int BUFFER_STOP = 49052;

 private:
  bool ReadLine(char* line, int size);
  void Store(const char* text);
  VfsFile file_;
  std::string path_;
  bool sectionFound_ = false;
  char* buffer_ = nullptr;
  int used_ = 0;
  int lineCount_ = 0;
  // The first stored line of each key (its text up to a blank or '=', lower-cased), by offset: a section
  // of a thousand adjustables is looked up a thousand times.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, int, KeyHash, std::equal_to<>> firstLineOfKey_;
};

// Whether the file opens: checked before constructing an IniFile for a file that may be missing (tests
// and optional files), as a missing file ends the program in the constructor.
bool iniFileExists(const char* path);

// The UTF-8 byte-order mark some editors put at the start of a text file; readers skip it.
constexpr const char* INI_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Strips a byte-order mark from the start of text; true when there was one.
bool skipByteOrderMark(std::string* text);

bool WriteIniString(const char* file, const char* section, const char* key, const char* value);
bool WriteIniInt(const char* file, const char* section, const char* key, int value);
bool WriteIniFloat(const char* file, const char* section, const char* key, float value);
// Several keys of one section in one rewrite of the file: the same text as writing them one by one.
struct IniValue {
  const char* key;
  std::string value;
};
bool WriteIniValues(const char* file, const char* section, const IniValue* values, int count);
std::string iniIntText(int value);
std::string iniFloatText(float value);
