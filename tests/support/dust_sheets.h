// A dust cloud that shows: its sixteen sheet pictures written as flat textures where the test's data
// lies (the cloud loads them with its first drawing), and its sheets given a width while the object
// lives (the setting's 0 draws them edge on).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battlefield/soul_dust.h"
#include "core/adjust.h"
#include "tools/formats/texture_3df.h"

namespace testdust {
// write(path, bytes) puts one file into the test's data directory.
template <class Write>
void writeSheets(Write write) {
  for (int f = 0; f < DUST_PICTURE_FRAMES; ++f) {
    const std::vector<uint8_t> bytes = kv_formats::flatTexture565(8, static_cast<uint16_t>(0x1111 * f));
    write("txt/dust" + std::string(f < 10 ? "0" : "") + std::to_string(f) + ".3df",
          std::string(bytes.begin(), bytes.end()));
  }
}

class WideSheets {
 public:
  WideSheets() : width_(findAdjustable("dust1_width")) {
    EXPECT_NE(width_, nullptr);
    set("60");
  }
  ~WideSheets() { set("0"); }
  WideSheets(const WideSheets&) = delete;
  WideSheets& operator=(const WideSheets&) = delete;

 private:
  void set(const char* value) {
    char message[128];
    if (width_) width_->SetValue(value, message, sizeof(message));
  }
  Adjustable* width_;
};
}  // namespace testdust
