// The numbered language texts from lang.ini.
#pragma once

constexpr int LANGUAGE_TEXT_COUNT = 2048;
extern const char* gLanguageText[LANGUAGE_TEXT_COUNT];
extern int active_language;

// Opens lang.ini for the whole process (fatal "Unable to open INI file" when it is missing): the
// program's start does it before anything else starts; InitLanguageSystem opens it if that did not.
void openLanguageFile();
void InitLanguageSystem();
// gLanguageText[n], or "NO_STRING" for a number out of range or before the texts are loaded.
const char* languageText(int n);
// nullptr while the texts are not loaded (early fatal messages check this).
const char* languageTextOrNull(int n);
void shutdownLanguageSystem();
