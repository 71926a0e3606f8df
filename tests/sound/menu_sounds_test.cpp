// The menus keep the sounds going: behind the flat menu picture the menu updates them itself, and the
// game frame drawn behind the menus updates them while the game stands still.
#include "tests/sound/sound_fixture.h"

#include <string>

#include "core/sound/sound.h"
#include "frontend/menu.h"
#include "logic/logic_loop.h"
#include "render/render.h"
#include "ui/gameplay.h"

namespace {
TEST_F(SoundTest, TheMenusUpdateTheSounds) {
  startSound();
  const uint32_t before = soundCounters().updateCount;
  // The flat picture of this build (a tiny one here): no game frame runs behind it.
  std::string tga(18, '\0');
  tga[2] = 2, tga[12] = 2, tga[14] = 2, tga[16] = 24;
  tga += std::string(2 * 2 * 3, '\x40');
  dir_->write("effect/softmenu.tga", tga);
  ASSERT_FALSE(menuBackdropShowsScene());
  drawMenuBackdrop();
  EXPECT_EQ(soundCounters().updateCount, before + 1);
  // The game frame's logic and input step behind the menus: sounds only, the game does not advance.
  const uint32_t logic = gLogicFrame;
  gMenuBackdropFrame = 1;
  runFrameLogicAndInput(false);
  gMenuBackdropFrame = 0;
  EXPECT_EQ(soundCounters().updateCount, before + 2);
  EXPECT_EQ(gLogicFrame, logic);
  // A frame drawn for the battlefield alone (the editor's) updates nothing.
  runFrameLogicAndInput(true);
  EXPECT_EQ(soundCounters().updateCount, before + 2);
}
}  // namespace
