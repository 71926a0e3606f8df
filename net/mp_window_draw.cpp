// The multiplayer set-up window's drawing and the shadowed text routines of the set-up screens.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "battlefield/level_data.h"
#include "core/image.h"
#include "core/lang.h"
#include "core/screen_pixel.h"
#include "frontend/menu.h"
#include "net/lobby.h"
#include "net/mp_window.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"

namespace {
// Font numbers 0, 2 and 3 pick their own fonts; any other number, 1 included, falls back to
// gFontEusml1.
Font& fontNumber(int font) {
  switch (font) {
    case 0: return gFontPlain;
    case 2: return gFontEusml2;
    case 3: return gFontEusml3;
    default: return gFontEusml1;
  }
}

// Copies the arrow onto the screen, keyed on its first pixel, so pixels of that colour are left
// out. Its rows are p.width * 2 bytes apart because the pixels are 16-bit.
void drawArrow(const Picture16& p, int x, int y) {
  if (!p.pixels || !gScreenPtr || p.width <= 0 || p.height <= 0) return;
  // Only whole arrows inside the screen: the layout keeps them there.
  if (x < 0 || y < 0 || x + p.width > SCREEN_WIDTH || y + p.height > SCREEN_HEIGHT) return;
  // Goes y rows down by gScreenPitch bytes, then x 16-bit pixels along that row.
  uint16_t* dst = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch) + x;
  copyPixelsKeyed(dst, p.pixels, p.width, p.height, gScreenPitch, p.width * 2, p.pixels[0]);
}

uint16_t colourOf(const uint8_t rgb[3]) { return makeScreenPixel(rgb[0], rgb[1], rgb[2]); }

void formatIp(char* out, size_t size, uint32_t ip) {
  std::snprintf(out, size, "%u.%u.%u.%u", (ip >> 24) & 255u, (ip >> 16) & 255u, (ip >> 8) & 255u, ip & 255u);
}

}  // namespace

// The map row's line: the title and player limit of the chosen map ("??????" and 0 for an unlisted one).
void multiplayerMapLine(char* out, size_t size) {
  const char* title = "??????";
  int players = 0;
  // Only the first gMpMapCount maps are searched, and never more than the vector holds.
  const int count = gMpMapCount < static_cast<int32_t>(gMpMaps.size()) ? gMpMapCount : static_cast<int>(gMpMaps.size());
  for (int i = 0; i < count; ++i) {
    // Names compare without regard to case. The loop does not stop at a match, so if two maps
    // share a name the later one wins.
    if (strcasecmp(gMpMaps[i].name.c_str(), gMultiplayerMapName) == 0) {
      title = gMpMaps[i].title.c_str();
      players = gMpMaps[i].maxPlayers;
    }
  }
  // The text is ours, but the format is checked like any language text: one %s, then one %d.
  const char* format = languageText(1118);
  const char* s = std::strstr(format, "%s");
  // The %d must follow the %s, because the arguments go in the order title, players. Counting
  // exactly two percent signs also rules out any further conversion or "%%". For example, "%s (%d
  // players)" is used as given, while "%d %s" falls back to "%s (%d)".
  const char* d = s ? std::strstr(s + 2, "%d") : nullptr;
  size_t percents = 0;
  for (const char* c = format; *c; ++c) percents += *c == '%';
  if (s && d && percents == 2) std::snprintf(out, size, format, title, players);
  else std::snprintf(out, size, "%s (%d)", title, players);
}

// A stippled text is one stippled print, offset by one pixel. Otherwise three black prints at
// offsets 3, 2 and 1 form the shadow, and the last print, at offset 1, uses Print's default
// colour.
void drawShadowText(int x, int y, const char* text, int font, int stippled) {
  Font& f = fontNumber(font);
  if (stippled) {
    f.PrintStippled(x + 1, y + 1, text);
    return;
  }
  f.Print(x + 3, y + 3, text, 0);
  f.Print(x + 2, y + 2, text, 0);
  f.Print(x + 1, y + 1, text, 0);
  f.Print(x + 1, y + 1, text);
}

void drawShadowTextCentred(int x, int y, const char* text, int font, int stippled) {
  // The width is measured with gFontEusml1 whatever font number is passed.
  drawShadowText(x - gFontEusml1.TextWidth(text) / 2, y, text, font, stippled);
}

namespace {
// The settings, the lobby's players and the chat: drawn while the lobby's table is locked, so a frame
// never shows a list the client thread is half way through replacing.
void drawLockedRows(const LobbySnapshot& lobby) {
  const int host = gIsLobbyHost ? 1 : 0;
  // The setting values are drawn plain on the host's window and stippled on a guest's.
  const int stippled = host ? 0 : 1;
  char text[256];
  multiplayerMapLine(text, sizeof text);
  drawShadowText(mpg_map_x, mpg_start_y + mpg_map_y, languageText(1100), 1, 0);
  drawShadowText(mpg_map2_x, mpg_start_y + mpg_map2_y, text, 2, stippled);
  drawShadowText(mpg_funds_x, mpg_start_y + mpg_funds_y, languageText(1105), 1, 0);
  std::snprintf(text, sizeof text, "%d", gMultiplayerFunds);
  drawShadowText(mpg_funds2_x, mpg_start_y + mpg_funds2_y, text, 2, stippled);
  drawShadowText(mpg_units_x, mpg_start_y + mpg_units_y, languageText(1107), 1, 0);
  // The double modulo maps any value, negative ones included, into 0..2. For example, -1 gives (-1
  // % 3 + 3) % 3 = 2, which is text 1110.
  drawShadowText(mpg_units2_x, mpg_start_y + mpg_units2_y, languageText(1108 + (gMultiplayerUnits % 3 + 3) % 3), 2,
                 stippled);
  drawShadowText(mpg_boosters_x, mpg_start_y + mpg_boosters_y, languageText(1111), 1, 0);
  drawShadowText(mpg_boosters2_x, mpg_start_y + mpg_boosters2_y,
                 languageText(1112 + (gMultiplayerBoosters % 4 + 4) % 4), 2, stippled);
  drawShadowText(mpg_name_x, mpg_start_y + mpg_name_y, languageText(1102), 1, 0);
  drawShadowText(mpg_name2_x, mpg_start_y + mpg_name2_y, gNameEdit, gActiveEditField == 0 ? 3 : 2, 0);
  drawShadowText(mpg_side_x, mpg_start_y + mpg_side_y, languageText(1101), 1, 0);
  drawShadowText(mpg_side2_x, mpg_start_y + mpg_side2_y, languageText(506 + (gLocalSide ? 1 : 0)), 2, 0);
  drawShadowText(mpg_connected_players_x, mpg_start_y + mpg_connected_players_y, languageText(1104), 1, 0);

  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  const char* ready = languageText(1121 + (gLocalReady ? 1 : 0));
  // When the mouse is over the ready text, the text is drawn 2 pixels further right. The hit box
  // takes its width from gFontPlain, although the text is drawn in font 3.
  const bool over = hitTestText(mx, my, mpg_ready_x, mpg_start_y + mpg_ready_y, gFontPlain.TextWidth(ready));
  drawShadowText(mpg_ready_x + (over ? 2 : 0), mpg_start_y + mpg_ready_y, ready, 3, 0);

  int y = mpg_players_text_y;
  for (int i = 0; i < LOBBY_SLOTS; ++i) {
    const LobbyEntry& e = lobby.players[i];
    // An empty slot shows text 1116 in place of a player, and so does every slot until the first
    // player list has arrived.
    if (e.ready == LOBBY_READY_EMPTY || lobby.listsReceived == 0) {
      drawShadowText(mpg_players_text_x1, y, languageText(1116), 1, 0);
    } else {
      drawShadowText(mpg_players_text_x1, y, e.name, 1, 0);
      drawShadowTextCentred(mpg_players_text_x2, y, languageText(506 + (e.side == 1 ? 1 : 0)), 1, 0);
      // The address in lobby.playerIp is used when it is non-zero; otherwise the entry's own ip is
      // shown.
      formatIp(text, sizeof text, lobby.playerIp[i] ? lobby.playerIp[i] : e.ip);
      // Subtracting the width right-aligns the address on mpg_players_text_x3.
      drawShadowText(mpg_players_text_x3 - gFontEusml1.TextWidth(text), y, text, 1, 0);
      drawShadowTextCentred(mpg_players_text_x4, y, languageText(e.ready ? 1119 : 1120), 1, 0);
    }
    // Each of the LOBBY_SLOTS rows gets its colour box with a black outline, whether the slot is
    // empty or not.
    fillRect(mpg_players_color_x1, y + mpg_players_color_y1, mpg_players_color_x2, y + mpg_players_color_y2,
             gPlayerFillColour[i]);
    drawRect(mpg_players_color_x1, y + mpg_players_color_y1, mpg_players_color_x2, y + mpg_players_color_y2, 0);
    y += mpg_players_text_dy;
  }

  y = mpg_start_y + mpg_chat_org_y;
  // The number of chat rows drawn is the smaller of the window's row count and the history's
  // count, and the loop also stops at CHAT_HISTORY_LINES.
  const int lines = mpg_num_chat_lines < ChatHistory.count ? mpg_num_chat_lines : ChatHistory.count;
  for (int r = 0; r < lines && r < CHAT_HISTORY_LINES; ++r) {
    const ChatHistoryRecord::Line& line = ChatHistory.lines[r];
    gFontPlain.Print(mpg_chat_org_x + 1, y + 1, line.name, 0);
    // Masking with & 3 keeps the colour index within the four player colours.
    gFontPlain.Print(mpg_chat_org_x, y, line.name, gPlayerFillColour[line.sender & 3]);
    const int w = gFontPlain.TextWidth(line.name);
    // The text starts 5 pixels after the name; its shadow sits one pixel right and one pixel down.
    gFontPlain.Print(mpg_chat_org_x + w + 6, y + 1, line.text, 0);
    gFontPlain.Print(mpg_chat_org_x + w + 5, y, line.text, colourOf(mpg_chat_text_color));
    y += mpg_chat_dy;
  }
}
}  // namespace

void drawMultiplayerWindow() {
  // The arrows are drawn outside the lock, with their tops 14 pixels above each settings row's
  // baseline.
  const int rows[4] = {mpg_map2_y, mpg_boosters2_y, mpg_units2_y, mpg_funds2_y};
  for (int y : rows) {
    drawArrow(gArrowLeft, mpg_left_arrows, mpg_start_y + y - 14);
    drawArrow(gArrowRight, mpg_right_arrows, mpg_start_y + y - 14);
  }
  {
    // The lock is held only for this block. The chat title and the say line drawn after it read
    // only main-thread state.
    const LobbyTableLock locked;
    drawLockedRows(locked.table());
  }
  const bool sayActive = gActiveEditField == 1;
  drawShadowText(mpg_chat_title_x2, mpg_start_y + mpg_chat_title_y2, languageText(1106), sayActive ? 3 : 1, 0);
  drawShadowText(mpg_say_x, mpg_start_y + mpg_say_y, gSayEdit, sayActive ? 3 : 2, 0);
  drawMenuFrame(16, 90, 17, 8);
  // The window is drawn anew every frame; the pause keeps the menu loop near a hundred frames a second.
  platSleep(10);
}
