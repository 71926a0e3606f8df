// The Direct3D-style build's display settings file: the display's opening opens it and selects its
// section, so the sample data and the tests that open that display both carry it.
#pragma once
#include <string>

namespace kv_formats {
inline const char* VIDEO_SETTINGS_FILE = "video.ini";
// No key of the section is read yet: the section only has to be there.
inline std::string sampleVideoSettings() { return "[Direct3D]\n"; }
}  // namespace kv_formats
