// A fixture that points the settings store into a directory of the test's own and makes that directory
// the working directory (the data directory, where gamma.cfg lives) for the test's length.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/settings_store.h"

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kv-settings-store-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store_ = (dir_ / "config" / "korvane" / "settings_store.txt").string();
    setenv("KV_SETTINGS_STORE", store_.c_str(), 1);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    unsetenv("KV_SETTINGS_STORE");
    std::filesystem::remove_all(dir_);
  }
  // A value of the board driver's key, "-" when absent.
  static std::string stored(const char* name) {
    char text[64];
    size_t size = sizeof text;
    return PlatSettingsKey(PLAT_BOARD_GAMMA_KEY).Query(name, text, &size) ? text : "-";
  }
  std::filesystem::path dir_, previous_;
  std::string store_;
};
