// Adjustables: named tuning variables registered before main, loaded from adjust.ini, written back at exit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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
  // Takes the value from the selected section of adjust.ini. A value that is there but unusable (out of
  // range, not a number) leaves the variable as it was and sets loadRefused.
  virtual void Load(IniFile& ini) = 0;
  // Called at exit, in list order, when a game program leaves adjust.ini unwritten (saving disabled,
  // the file not loaded, or the write failed): this adjustable's line went nowhere.
  virtual void LineNotWritten() {}

  Adjustable* prev = nullptr;
  Adjustable* next = nullptr;
  const char* name;
  void* variable;
  // The file's value was refused: unless the program changes the variable, its row is written back
  // exactly as it stood, never as the default that replaced it.
  bool loadRefused = false;
  // The program keeps its own state in this variable (the loaded level's light):
  // what it holds at exit is not a setting, so adjust.ini keeps the row it was read with.
  bool runState = false;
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

// Only the game programs write adjust.ini back; developer tools and tests that merely read it say so.
enum AdjustFileUse { ADJUST_READ_ONLY, ADJUST_WRITE_AT_EXIT };

// Reads adjust.ini (through the packs) into every registered adjustable; called by main after the logs
// and packs are up. Registration itself never touches a file. A file without an [Adjustables] section
// (empty, junk) leaves every adjustable at 0 and counts as not loaded.
void loadAdjustables(AdjustFileUse use);
bool adjustablesLoaded();
// Whether the loaded file looked whole (a line end after its last line, every row name=value); only
// then does the exit add the rows it lacks.
bool adjustablesFileWhole();
// Writes adjust.ini (on disk, through a temporary file) unless disable_adjustables_save is set, the file
// was loaded read-only or not loaded at all. The registered adjustables are written in list order; rows
// of the old file that no adjustable of this program claims stay after the row they followed. Returns
// false when the file could not be written. When a program that writes the file at exit leaves it
// unwritten, every adjustable hears of it through LineNotWritten.
bool saveAdjustables();
// The text saveAdjustables writes.
std::string savedAdjustablesText();
// Every registered adjustable in list order, as a fresh adjust.ini.
void formatAdjustables(char** text, size_t* size);
Adjustable* findAdjustable(const char* name);
// Marks the adjustable of this variable as the program's own state (see Adjustable::runState).
void markRunStateAdjustable(const void* variable);
bool setOrShowAdjustable(const char* name, const char* argument);
void resetAdjustablesLoadedForTests();
