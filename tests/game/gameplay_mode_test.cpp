// The gameplay mode's entry and exit: the music request left by a level start is taken once, and whether a
// game is in progress is for the level start, the menus and the level's end to say, not for the mode.
#include "game/gameplay_mode.h"
#include "battlefield/level_data.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "platform/input.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"

#include <gtest/gtest.h>

namespace {
void postMessage(uint32_t message, uint32_t param) {
  InputMessage m{};
  m.message = message;
  m.param = param;
  platPostMessage(m);
}

class GameplayModeEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLevel_ = gdata.level;
    savedInGame_ = gInGame;
    savedPending_ = gGameMusicPending;
    platClearInput();
    resetDoor();
    gPendingMode = 0;
    gdata.level = 4;
    setMusicMode(MUSIC_MENU, 0);
  }
  void TearDown() override {
    platClearInput();
    resetDoor();
    setMusicMode(MUSIC_NONE, 0);
    gdata.level = savedLevel_;
    gInGame = savedInGame_;
    gGameMusicPending = savedPending_;
  }

 private:
  int savedLevel_ = 0;
  uint8_t savedInGame_ = 0;
  bool savedPending_ = false;
};
}  // namespace

// Each way out that returns at once (the program's quit, Space for the shop), from each state of the
// in-progress flag: the flag comes back as it went in, and the music request stays taken.
TEST_F(GameplayModeEntry, LeavingKeepsTheInGameFlagAndLeavesNoMusicRequest) {
  struct Exit {
    uint32_t message, param;
    int mode;
  } exits[] = {{MSG_QUIT, 0, GUI_MODE_QUIT}, {MSG_KEYDOWN, KEY_SPACE, GUI_MODE_SHOP}};
  for (const Exit& e : exits) {
    for (uint8_t inGame : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      for (bool pending : {false, true}) {
        SCOPED_TRACE(testing::Message() << "mode " << e.mode << ", in game " << int(inGame) << ", request " << pending);
        platClearInput();
        gInGame = inGame;
        gGameMusicPending = pending;
        postMessage(e.message, e.param);
        EXPECT_EQ(RunGameplay(), e.mode);
        EXPECT_EQ(gInGame, inGame);
        EXPECT_FALSE(gGameMusicPending);
      }
    }
  }
}

// The level start's request starts the game music for the level; without a request the music playing
// (here the menu's, as when coming back from the in-game menu) is left alone.
TEST_F(GameplayModeEntry, TheMusicStartsOnlyOnRequest) {
  gGameMusicPending = false;
  postMessage(MSG_QUIT, 0);
  EXPECT_EQ(RunGameplay(), GUI_MODE_QUIT);
  EXPECT_EQ(musicMode(), MUSIC_MENU);

  gGameMusicPending = true;
  platClearInput();
  postMessage(MSG_QUIT, 0);
  EXPECT_EQ(RunGameplay(), GUI_MODE_QUIT);
  EXPECT_EQ(musicMode(), MUSIC_GAME);
  EXPECT_FALSE(gGameMusicPending);
}
