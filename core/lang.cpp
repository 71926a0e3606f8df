// lang.ini: section Language<active_language>, keys 0..2047.
#include "core/lang.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "core/log.h"

#include <cstdio>

// Each entry is a pointer that GetValuePointer gave from gLangIni, so shutdownLanguageSystem
// clears them all before it deletes the file.
const char* gLanguageText[LANGUAGE_TEXT_COUNT];
int active_language = 0;
static IntAdjustable adj_active_language("active_language", &active_language);

namespace {
IniFile* gLangIni = nullptr;
}

void openLanguageFile() {
  // Opens the file only on the first call; later calls reuse the same IniFile.
  if (!gLangIni) gLangIni = new IniFile("lang.ini");
}

void InitLanguageSystem() {
  debugLog("Initializing multi-language system\n");
  openLanguageFile();
  gLangIni->SelectSection("General");
  // Count is only written to the log.
  int count = gLangIni->GetInt("Count", 1);
  debugLog("Found %d language definitions\n", count);
  debugLog("Active language is %d\n", active_language);
  char section[32];
  // For example, active_language 2 selects the section "Language2".
  std::snprintf(section, sizeof section, "Language%d", active_language);
  debugLog("Opening %s\n", section);
  gLangIni->SelectSection(section);
  for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", n);
    const char* v = gLangIni->GetValuePointer(key);
    // A key missing from the section shows as "NO_STRING".
    gLanguageText[n] = v ? v : "NO_STRING";
  }
}

void shutdownLanguageSystem() {
  for (auto& t : gLanguageText) t = nullptr;
  delete gLangIni;
  gLangIni = nullptr;
}

const char* languageTextOrNull(int n) {
  if (n < 0 || n >= LANGUAGE_TEXT_COUNT) return nullptr;
  return gLanguageText[n];
}

const char* languageText(int n) {
  const char* t = languageTextOrNull(n);
  return t ? t : "NO_STRING";
}
