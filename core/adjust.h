// Adjustables: named tuning variables registered before main, loaded from adjust.ini, written back at exit.
#pragma once
#include <cstddef>
#include <cstdint>

class IniFile;

class Adjustable {
 public:
  Adjustable(const char* name, void* variable);
  virtual ~Adjustable() = default;
  // Parses text into the variable; on failure writes a message into message and leaves the variable.
  virtual void SetValue(const char* text, char* message, size_t messageSize) = 0;
  // "name = value\n"
  virtual void PrintValue(char* buffer, size_t size) = 0;
  // "name=value\n", the line written to adjust.ini
  virtual void WriteLine(char* buffer, size_t size) = 0;
  // Takes the value from the selected section of adjust.ini.
  virtual void Load(IniFile& ini) = 0;

  Adjustable* prev = nullptr;
  Adjustable* next = nullptr;
  const char* name;
  void* variable;
};

class IntAdjustable : public Adjustable {
 public:
  IntAdjustable(const char* name, int32_t* variable) : Adjustable(name, variable) {}
  void SetValue(const char* text, char* message, size_t messageSize) override;
  void PrintValue(char* buffer, size_t size) override;
  void WriteLine(char* buffer, size_t size) override;
  void Load(IniFile& ini) override;
};

class FloatAdjustable : public Adjustable {
 public:
  FloatAdjustable(const char* name, float* variable) : Adjustable(name, variable) {}
  void SetValue(const char* text, char* message, size_t messageSize) override;
  void PrintValue(char* buffer, size_t size) override;
  void WriteLine(char* buffer, size_t size) override;
  void Load(IniFile& ini) override;
};

class ColorAdjustable : public Adjustable {
 public:
  ColorAdjustable(const char* name, uint8_t* rgb) : Adjustable(name, rgb) {}
  void SetValue(const char* text, char* message, size_t messageSize) override;
  void PrintValue(char* buffer, size_t size) override;
  void WriteLine(char* buffer, size_t size) override;
  void Load(IniFile& ini) override;
};

// Head of the list: the last registered adjustable first.
extern Adjustable* gAdjustables;

// Reads adjust.ini (through the packs) into every registered adjustable; called by main after the logs
// and packs are up. Registration itself never touches a file.
void loadAdjustables();
bool adjustablesLoaded();
// Writes adjust.ini (on disk, through a temporary file) in list order, unless disable_adjustables_save
// is set or the file was never loaded completely. Returns false when the file could not be written.
bool saveAdjustables();
// The text saveAdjustables would write.
void formatAdjustables(char** text, size_t* size);
Adjustable* findAdjustable(const char* name);
bool setOrShowAdjustable(const char* name, const char* argument);
void resetAdjustablesLoadedForTests();
