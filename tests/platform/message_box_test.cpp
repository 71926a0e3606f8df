// Message boxes: each icon asked for is the one SDL is handed, and a box can have none.
#include "platform/system.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace {
TEST(MessageBox, EachIconIsHandedToSdlAndABoxMayHaveNone) {
  const struct {
    PlatBoxIcon icon;
    unsigned flags;
  } cases[] = {{BOX_ICON_INFORMATION, SDL_MESSAGEBOX_INFORMATION},
               {BOX_ICON_ERROR, SDL_MESSAGEBOX_ERROR},
               {BOX_ICON_WARNING, SDL_MESSAGEBOX_WARNING},
               {BOX_ICON_NONE, 0u}};
  for (const auto& c : cases) EXPECT_EQ(platMessageBoxFlags(c.icon), c.flags) << c.icon;
}
}  // namespace

namespace {
// Sets or removes an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Before the platform starts (an error box of the start-up's first steps, such as running out of memory
// while the settings load) a box is shown whenever platInit would open a display, as SDL can show one
// before it is started; a headless run or one without a display answers it without showing it.
TEST(MessageBox, BeforeThePlatformStartsABoxIsShownWhereADisplayIsNamed) {
  const struct {
    const char *headless, *display, *wayland;
    bool shown;
  } cases[] = {{nullptr, ":5", nullptr, true},  {nullptr, nullptr, "wayland-0", true}, {"0", ":5", nullptr, true},
               {"1", ":5", nullptr, false},      {nullptr, nullptr, nullptr, false},    {nullptr, "", "", false},
               {nullptr, "0", nullptr, false}};
  for (const auto& c : cases) {
    ScopedEnv headless("KV_HEADLESS", c.headless), display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(platBoxesShownBeforeStart(), c.shown)
        << (c.headless ? c.headless : "-") << " " << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
  }
}
}  // namespace
