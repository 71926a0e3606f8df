// Golden frame of the multiplayer set-up window as the host sees it: four players in the list, a chat
// history of three lines and a line being typed.
#include <string>
#include "tests/frontend/menu_golden_fixture.h"

#include <cstdio>

#include "battlefield/level_data.h"
#include "core/lang.h"
#include "frontend/multiplayer_menu.h"
#include "net/lobby.h"
#include "net/mp_window.h"
#include "ui/logicgfx.h"
#include "tests/support/test_paths.h"

namespace {
class MultiplayerWindowGolden : public MenuGolden {
 protected:
  void SetUp() override {
    MenuGolden::SetUp();
    InitLanguageSystem();
  }
  void TearDown() override {
    setLobbySnapshotForTests(LobbySnapshot{});
    clearPendingLobbyOutput();
    takeLobbyEvents();
    resetMultiplayerWindowForTests();
    gMpWindowActive = 0;
    gIsLobbyHost = 0;
    gMpMaps.clear();
    gMpMapCount = 0;
    shutdownLanguageSystem();
    MenuGolden::TearDown();
  }
};

LobbyEntry entry(const char* name, int side, int ready, uint32_t ip) {
  LobbyEntry e;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.side = static_cast<uint8_t>(side);
  e.ready = static_cast<uint8_t>(ready);
  e.ip = ip;
  return e;
}
}  // namespace

TEST_F(MultiplayerWindowGolden, FourPlayersAndTheirChat) {
  // The map list and the players' colours, as the game loads them at its start.
  const std::string maps = readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/mpmaps.dat"));
  parseMpMaps(maps.data(), maps.size());
  ASSERT_GT(gMpMapCount, 0);
  const char* fills[4] = {"220,60,40", "60,110,235", "60,200,80", "235,200,50"};
  for (int i = 0; i < 4; ++i) setPlayerColours(i, "0,0,0", fills[i]);
  gIsLobbyHost = 1;
  showMultiplayerWindow();
  ASSERT_EQ(gMenuOverlayHook, &drawMultiplayerWindow);
  // What the server's list says: two on each side, the last one not ready yet.
  LobbySnapshot table;
  table.playerCount = 4;
  table.listsReceived = 1;
  table.players[0] = entry("Hosting", 0, 1, 0x7F000002u);
  table.players[1] = entry("Anna", 1, 1, 0x7F000003u);
  table.players[2] = entry("Bruno", 0, 1, 0x7F000004u);
  table.players[3] = entry("Cleo", 1, 0, 0x7F000005u);
  for (int i = 0; i < 4; ++i) table.playerIp[i] = table.players[i].ip;
  setLobbySnapshotForTests(table);
  std::snprintf(gNameEdit, sizeof gNameEdit, "Hosting");
  std::snprintf(gCommittedName, sizeof gCommittedName, "Hosting");
  gLocalSide = 0;
  gLocalReady = 1;
  gMultiplayerFunds = 2500;
  // Newest first on screen: the host's line is the last one received.
  addChatHistory(1, "ready when you are");
  addChatHistory(3, "one minute, choosing a side");
  addChatHistory(0, "take your time, Cleo");
  ASSERT_EQ(ChatHistory.count, 3);
  EXPECT_STREQ(ChatHistory.lines[1].name, "Cleo");
  selectEditField(1);
  std::snprintf(gSayEdit, sizeof gSayEdit, "river fords are mine");
  mouseTo(600, 460);
  expectGolden("multiplayer-setup-window");
}
