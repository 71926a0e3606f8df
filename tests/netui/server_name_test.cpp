// The server-name screen's typing: at most 40 characters, Backspace and Enter on an empty name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/multiplayer_menu.h"
#include "net/lobby.h"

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
