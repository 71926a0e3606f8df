// IniFile: one section at a time from a file read through the packs; writers rewrite whole disk files.
#pragma once
#include "core/vfs.h"

class IniFile {
 public:
  explicit IniFile(const char* path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  void SelectSection(const char* name);
  void GetString(const char* key, char* destination, int destinationSize, const char* defaultValue);
  const char* GetValuePointer(const char* key);
  int GetInt(const char* key, int defaultValue);
  float GetFloat(const char* key, float defaultValue);
  int LineCount() const { return lineCount_; }
  // The index-th stored line of the selected section (null past the end).
  const char* StoredLine(int index) const;

  static constexpr int BUFFER_SIZE = 0xC000;
  static constexpr int BUFFER_STOP = 49052;

 private:
  bool ReadLine(char* line, int size);
  void Store(const char* text);
  VfsFile file_;
  char* buffer_ = nullptr;
  int used_ = 0;
  int lineCount_ = 0;
};

// An IniFile that a missing file does not end the program for (tests and optional files).
bool iniFileExists(const char* path);

bool WriteIniString(const char* file, const char* section, const char* key, const char* value);
bool WriteIniInt(const char* file, const char* section, const char* key, int value);
bool WriteIniFloat(const char* file, const char* section, const char* key, float value);
