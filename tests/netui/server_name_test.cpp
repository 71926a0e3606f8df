// The server-name screen's typing: at most 40 characters, Backspace and Enter on an empty name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/multiplayer_menu.h"
#include "frontend/menu.h"
#include "net/lobby.h"
#include "tests/support/test_support.h"

TEST(ServerName, TypingStopsAtFortyAndEmptyNamesAreNotUsed) {
  gServerName[0] = '\0';
  serverNameKey(8);  // Backspace on an empty name
  EXPECT_STREQ(gServerName, "");
  gConnectState = CONNECT_NONE;
  serverNameKey(13);  // Enter on an empty name: no connection is tried
  EXPECT_FALSE(clientThreadRunning());
  EXPECT_EQ(gConnectState.load(), CONNECT_NONE);
  for (int i = 0; i < 45; ++i) serverNameChar('a' + i % 26);
  EXPECT_EQ(std::strlen(gServerName), static_cast<size_t>(SERVER_NAME_CHARS));
  serverNameChar(0x1f);  // not text
  serverNameKey(8);
  EXPECT_EQ(std::strlen(gServerName), static_cast<size_t>(SERVER_NAME_CHARS - 1));
  serverNameChar(0xE8);  // a letter of the fonts' code page above 127
  EXPECT_EQ(static_cast<unsigned char>(gServerName[SERVER_NAME_CHARS - 1]), 0xE8);
  gServerName[0] = '\0';
}

// A stored name longer than typing allows is read whole (the field holds 99 characters): the screen shows
// it, CONNECT joins it and writes it back as it was; typing adds nothing to it.
TEST(ServerName, AStoredNameIsReadWholeAndWrittenBackWhole) {
  ScopedTempDir dir;
  // No name is really looked up: the connection fails at once.
  setHostLookupForTests([](const char*, uint32_t*) { return false; });
  const std::string longName = "lobby-host-with-a-rather-long-name.lan.example.org";  // 50 characters
  const std::string tooLong(120, 'q');
  const struct {
    std::string stored, shown;
  } cases[] = {{longName, longName}, {tooLong, tooLong.substr(0, SERVER_NAME_SIZE - 1)}};
  gMenuFadeEnabled = 0;
  for (const auto& c : cases) {
    dir.write("korvane.ini", "[Multiplayer]\nServerName=" + c.stored + "\n");
    showServerNameScreen();
    EXPECT_EQ(std::string(gServerName), c.shown);
    serverNameChar('x');
    EXPECT_EQ(std::string(gServerName), c.shown) << "typing stops at 40 characters";
    connectToServerName();
    // CONNECT leaves the fade on for the next screen; these screens change without one (a fade's frames
    // would draw the menu picture, which this directory does not hold).
    gMenuFadeEnabled = 0;
    stopClient();
    // (The writer may pad the line with blanks; the name itself ends where they begin.)
    const std::string ini = dir.read("korvane.ini");
    const size_t at = ini.find("ServerName=" + c.shown);
    ASSERT_NE(at, std::string::npos) << ini;
    const size_t after = at + std::strlen("ServerName=") + c.shown.size();
    EXPECT_TRUE(after == ini.size() || ini[after] == ' ' || ini[after] == '\r' || ini[after] == '\n') << ini;
  }
  leaveMultiplayerScreens();
  resetMenuForTests();
  setHostLookupForTests(nullptr);
  gServerName[0] = '\0';
  gConnectState = CONNECT_NONE;
}
