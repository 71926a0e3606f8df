// Message boxes: each icon asked for is the one SDL is handed, and a box can have none.
#include "platform/system.h"

#include <SDL.h>
#include <gtest/gtest.h>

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
