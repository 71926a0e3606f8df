// The multiplayer set-up window's state and input, the chat history, mp.dat and the game parameters text.
#include "net/mp_window.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/log.h"
#include "frontend/multiplayer_menu.h"
#include "logic/world_hooks.h"
#include "net/lobby.h"
#include "platform/files.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

// The field being typed carries a trailing '_' cursor while it is active; gCommittedName is the
// name the lobby last took, and the only name saveMpDat stores.
char gNameEdit[MP_NAME_EDIT_SIZE] = "";
char gCommittedName[MP_NAME_EDIT_SIZE] = "";
char gSayEdit[MP_SAY_EDIT_SIZE] = "";
// -1 means no field, 0 the name field and 1 the say field.
int32_t gActiveEditField = -1;
int32_t gLocalSide = 0;
int32_t gLocalReady = 0;
ChatHistoryRecord ChatHistory{};
char gMultiplayerMapName[64] = "dm1";
int32_t gMultiplayerUnits = 0;
int32_t gMultiplayerBoosters = 0;
int32_t gMultiplayerFunds = 3000;
char GameParameters[GAME_PARAMETERS_SIZE] = "level:dm1,speed:5,boost:1,funds:2000,units:0";

namespace {
int fontWidth(const char* text) { return gFontEusml1.TextWidth(text); }
}  // namespace
// The width measure that typeChar and the ready hit test use; resetMultiplayerWindowForTests puts
// the font measure back.
int (*gMpTextWidth)(const char* text) = fontWidth;

// The layout: registered in this order; the unread ones are kept so adjust.ini round-trips them.
int32_t mpg_start_y = 0, mpg_text_x1 = 0, mpg_text_x2 = 0, mpg_text_x3 = 0, mpg_text_x4 = 0, mpg_text_y1 = 0,
        mpg_text_dy = 0, mpg_players_x1 = 0, mpg_players_y1 = 0, mpg_players_x2 = 0, mpg_players_y2 = 0;
uint8_t mpg_players_c1[3] = {}, mpg_players_c2[3] = {}, mpg_players_c3[3] = {}, mpg_players_c4[3] = {},
        mpg_players_frame[3] = {};
int32_t mpg_players_text_y = 0, mpg_players_text_dy = 0, mpg_players_text_x1 = 0, mpg_players_text_x2 = 0,
        mpg_players_text_x3 = 0, mpg_players_text_x4 = 0, mpg_chat_x1 = 0, mpg_chat_y1 = 0, mpg_chat_x2 = 0,
        mpg_chat_y2 = 0;
uint8_t mpg_chat_c1[3] = {}, mpg_chat_c2[3] = {}, mpg_chat_c3[3] = {}, mpg_chat_c4[3] = {}, mpg_chat_frame[3] = {};
int32_t mpg_chat_title_y = 0, mpg_chat_title_x2 = 0, mpg_chat_title_y2 = 0, mpg_players_color_x1 = 0,
        mpg_players_color_x2 = 0, mpg_players_color_y1 = 0, mpg_players_color_y2 = 0, mpg_chat_text_x = 0,
        mpg_chat_text_y = 0, mpg_chat_text_dy = 0, mpg_say_x = 0, mpg_say_y = 0, mpg_num_chat_lines = 0,
        mpg_chat_org_x = 0, mpg_chat_org_y = 0, mpg_chat_dy = 0;
uint8_t mpg_chat_name_color[3] = {}, mpg_chat_text_color[3] = {};
int32_t mpg_connected_players_x = 0, mpg_connected_players_y = 0, mpg_map_x = 0, mpg_map_y = 0, mpg_map2_x = 0,
        mpg_map2_y = 0, mpg_funds_x = 0, mpg_funds_y = 0, mpg_funds2_x = 0, mpg_funds2_y = 0, mpg_units_x = 0,
        mpg_units_y = 0, mpg_units2_x = 0, mpg_units2_y = 0, mpg_boosters_x = 0, mpg_boosters_y = 0,
        mpg_boosters2_x = 0, mpg_boosters2_y = 0, mpg_side_x = 0, mpg_side_y = 0, mpg_side2_x = 0, mpg_side2_y = 0,
        mpg_name_x = 0, mpg_name_y = 0, mpg_name2_x = 0, mpg_name2_y = 0, mpg_ready_x = 0, mpg_ready_y = 0,
        mpg_exit_x = 0, mpg_exit_y = 0, mpg_left_arrows = 0, mpg_right_arrows = 0, mpg_allowed_name_size = 0,
        mpg_allowed_say_size = 0, mpg_stats_size_x = 0, mpg_stats_size_y = 0, mpg_stats_x1 = 0, mpg_stats_x2 = 0,
        mpg_stats_x3 = 0, mpg_stats_y1 = 0, mpg_stats_y2 = 0;

// Each use defines a static object that registers the variable under its own name, so the order of
// uses below is the order of registration.
#define KV_INT(n) static IntAdjustable adj_##n(#n, &n);
#define KV_COLOR(n) static ColorAdjustable adj_##n(#n, n);
KV_INT(mpg_start_y)
KV_INT(mpg_text_x1) KV_INT(mpg_text_x2) KV_INT(mpg_text_x3) KV_INT(mpg_text_x4) KV_INT(mpg_text_y1) KV_INT(mpg_text_dy)
KV_INT(mpg_players_x1) KV_INT(mpg_players_y1) KV_INT(mpg_players_x2) KV_INT(mpg_players_y2)
KV_COLOR(mpg_players_c1) KV_COLOR(mpg_players_c2) KV_COLOR(mpg_players_c3) KV_COLOR(mpg_players_c4)
KV_COLOR(mpg_players_frame)
KV_INT(mpg_players_text_y) KV_INT(mpg_players_text_dy) KV_INT(mpg_players_text_x1) KV_INT(mpg_players_text_x2)
KV_INT(mpg_players_text_x3) KV_INT(mpg_players_text_x4)
KV_INT(mpg_chat_x1) KV_INT(mpg_chat_y1) KV_INT(mpg_chat_x2) KV_INT(mpg_chat_y2)
KV_COLOR(mpg_chat_c1) KV_COLOR(mpg_chat_c2) KV_COLOR(mpg_chat_c3) KV_COLOR(mpg_chat_c4) KV_COLOR(mpg_chat_frame)
KV_INT(mpg_chat_title_y)
KV_INT(mpg_chat_title_x2) KV_INT(mpg_chat_title_y2)
KV_INT(mpg_players_color_x1) KV_INT(mpg_players_color_x2) KV_INT(mpg_players_color_y1) KV_INT(mpg_players_color_y2)
KV_INT(mpg_chat_text_x) KV_INT(mpg_chat_text_y) KV_INT(mpg_chat_text_dy)
KV_INT(mpg_say_x) KV_INT(mpg_say_y)
KV_INT(mpg_num_chat_lines) KV_INT(mpg_chat_org_x) KV_INT(mpg_chat_org_y) KV_INT(mpg_chat_dy)
KV_COLOR(mpg_chat_name_color) KV_COLOR(mpg_chat_text_color)
KV_INT(mpg_connected_players_x) KV_INT(mpg_connected_players_y) KV_INT(mpg_map_x) KV_INT(mpg_map_y)
KV_INT(mpg_map2_x) KV_INT(mpg_map2_y) KV_INT(mpg_funds_x) KV_INT(mpg_funds_y) KV_INT(mpg_funds2_x)
KV_INT(mpg_funds2_y) KV_INT(mpg_units_x) KV_INT(mpg_units_y) KV_INT(mpg_units2_x) KV_INT(mpg_units2_y)
KV_INT(mpg_boosters_x) KV_INT(mpg_boosters_y) KV_INT(mpg_boosters2_x) KV_INT(mpg_boosters2_y) KV_INT(mpg_side_x)
KV_INT(mpg_side_y) KV_INT(mpg_side2_x) KV_INT(mpg_side2_y) KV_INT(mpg_name_x) KV_INT(mpg_name_y) KV_INT(mpg_name2_x)
KV_INT(mpg_name2_y) KV_INT(mpg_ready_x) KV_INT(mpg_ready_y)
KV_INT(mpg_exit_x) KV_INT(mpg_exit_y)
KV_INT(mpg_left_arrows) KV_INT(mpg_right_arrows)
KV_INT(mpg_allowed_name_size) KV_INT(mpg_allowed_say_size)
KV_INT(mpg_stats_size_x) KV_INT(mpg_stats_size_y) KV_INT(mpg_stats_x1) KV_INT(mpg_stats_x2) KV_INT(mpg_stats_x3)
KV_INT(mpg_stats_y1) KV_INT(mpg_stats_y2)
#undef KV_INT
#undef KV_COLOR

namespace {
// Only fields 0 and 1 have text; fieldSize answers the say field's size for any other number, so
// callers check fieldText first.
char* fieldText(int field) { return field == 0 ? gNameEdit : field == 1 ? gSayEdit : nullptr; }
size_t fieldSize(int field) { return field == 0 ? sizeof gNameEdit : sizeof gSayEdit; }

// Dropping the focus strips the cursor, so the name sent carries no '_'; the focus is then given
// back to the same field.
void sendOwnPlayerData() {
  const int active = gActiveEditField;
  selectEditField(-1);
  queueLobbyHello(gNameEdit, gLocalSide, gLocalReady);
  selectEditField(active);
}

void appendChar(int field, char c) {
  char* text = fieldText(field);
  const size_t n = std::strlen(text);
  // There must be room for the character and the terminator, so a full field silently drops it.
  if (n + 1 < fieldSize(field)) {
    text[n] = c;
    text[n + 1] = '\0';
  }
}

void typeChar(int code) {
  const int field = gActiveEditField;
  char* text = fieldText(field);
  if (!text) return;
  const size_t limit = field == 0 ? MP_NAME_CHARS : MP_SAY_CHARS;
  const int widthLimit = field == 0 ? mpg_allowed_name_size : mpg_allowed_say_size;
  const size_t n = std::strlen(text);
  // The length and the width both include the cursor. An empty text means no cursor is present
  // (the field is not active), so nothing is typed.
  if (n >= limit || gMpTextWidth(text) >= widthLimit || n == 0) return;
  // The new character overwrites the cursor, and appendChar adds a fresh cursor after it: "ab_"
  // becomes "abc_".
  text[n - 1] = static_cast<char>(code);
  appendChar(field, '_');
}

// A click on a settings row's value (width w), its right arrow or its left arrow.
struct SettingRow {
  const int32_t* x;
  const int32_t* y;
  int valueWidth;
  void (*step)(bool forward);
};
const SettingRow SETTING_ROWS[4] = {{&mpg_units2_x, &mpg_units2_y, 100, stepMultiplayerUnits},
                                    {&mpg_boosters2_x, &mpg_boosters2_y, 100, stepMultiplayerBoosters},
                                    {&mpg_funds2_x, &mpg_funds2_y, 100, stepMultiplayerFunds},
                                    {&mpg_map2_x, &mpg_map2_y, 450, stepMultiplayerMap}};

// Every row shares the same two arrow columns, each 16 pixels wide.
bool onRowArrow(const SettingRow& r, int mx, int my) {
  return hitTestText(mx, my, mpg_right_arrows, mpg_start_y + *r.y, 16) ||
         hitTestText(mx, my, mpg_left_arrows, mpg_start_y + *r.y, 16);
}

void copyCut(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }
}  // namespace

void selectEditField(int n) {
  // While a typed name differs from the committed one, focus cannot move on to another field; only
  // dropping the focus (-1) or staying on the name (0) is allowed, so the name must first be
  // confirmed with Return.
  if (gActiveEditField == 0 && n != 0 && n != -1 && std::strcmp(gNameEdit, gCommittedName) != 0) return;
  if (char* old = fieldText(gActiveEditField)) {
    const size_t len = std::strlen(old);
    // Strips the old field's cursor, which is its last character.
    if (len > 0) old[len - 1] = '\0';
  }
  // Any number other than 0 or 1 leaves no field active.
  gActiveEditField = n == 0 || n == 1 ? n : -1;
  if (gActiveEditField >= 0) appendChar(gActiveEditField, '_');
}

void toggleLocalSide() {
  gLocalSide = gLocalSide == 0 ? 1 : 0;
  sendOwnPlayerData();
  saveMpDat();
}

void addChatHistory(int sender, const char* text) {
  // The lobby never hands over a sender outside its list; a line that names one anyway is not shown.
  if (sender < 0 || sender >= LOBBY_SLOTS || !text) return;
  // The newest line goes to index 0 and the others move down one; once the history is full, the
  // oldest line falls off the end.
  if (ChatHistory.count < CHAT_HISTORY_LINES) ++ChatHistory.count;
  for (int i = CHAT_HISTORY_LINES - 2; i >= 0; --i) ChatHistory.lines[i + 1] = ChatHistory.lines[i];
  ChatHistoryRecord::Line& line = ChatHistory.lines[0];
  line.sender = sender;
  const LobbySnapshot lobby = lobbySnapshot();
  // The sender's name is copied as the lobby lists it now, so the line keeps that name even if the
  // player later renames.
  copyCut(line.name, sizeof line.name, lobby.players[sender].name);
  copyCut(line.text, sizeof line.text, text);
}

void invalidateMultiplayerWindow() {}

void stepMultiplayerUnits(bool forward) {
  // Stepping back adds 2 modulo 3, which is one step backwards: 0 goes to 2.
  gMultiplayerUnits = (gMultiplayerUnits + (forward ? 1 : 2)) % 3;
  buildGameParameters();
}
void stepMultiplayerBoosters(bool forward) {
  // Stepping back adds 3 modulo 4, which is one step backwards: 0 goes to 3.
  gMultiplayerBoosters = (gMultiplayerBoosters + (forward ? 1 : 3)) % 4;
  buildGameParameters();
}
void stepMultiplayerFunds(bool forward) {
  // Funds wrap around at both ends: 10000 forward goes to 500, and 500 back goes to 10000.
  gMultiplayerFunds += forward ? 500 : -500;
  if (gMultiplayerFunds > 10000) gMultiplayerFunds = 500;
  if (gMultiplayerFunds < 500) gMultiplayerFunds = 10000;
  buildGameParameters();
}
void stepMultiplayerMap(bool forward) {
  // The host may choose among the listed maps: forward and back walk the list in file order.
  const int count = std::min(gMpMapCount, static_cast<int32_t>(gMpMaps.size()));
  if (count <= 0) return;
  int current = -1;
  // If the name matches more than once, the last match wins; a name not in the list steps to the
  // first map in either direction.
  for (int i = 0; i < count; ++i)
    if (strcasecmp(gMpMaps[i].name.c_str(), gMultiplayerMapName) == 0) current = i;
  // With 5 maps and the current one at 0, stepping back gives (0 + 4) % 5 = 4.
  const int next = current < 0 ? 0 : (current + (forward ? 1 : count - 1)) % count;
  copyCut(gMultiplayerMapName, sizeof gMultiplayerMapName, gMpMaps[next].name.c_str());
  buildGameParameters();
}

// The hit box runs from x to x + w across, and from 15 pixels above y to 2 pixels below it.
bool hitTestText(int mx, int my, int x, int y, int w) { return x <= mx && mx < x + w && y - 15 <= my && my < y + 3; }

void actOnConnectState() {
  // exchange takes the state and clears it in one step, so each outcome is acted on once even when
  // another thread sets it.
  switch (gConnectState.exchange(CONNECT_NONE)) {
    case CONNECT_ABORTED: showConnectionAborted(); break;
    case CONNECT_FAILED: showConnectionFailed(); break;
    case CONNECT_GAME_STARTS: enterMultiplayerMode(); break;
    default: break;
  }
}

int multiplayerWindowMessage(const InputMessage& msg) {
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  switch (msg.message) {
    case MSG_CHAR:
      // Only the low byte is used, and control codes below 32 are ignored.
      if ((msg.param & 0xFF) >= 32) typeChar(static_cast<int>(msg.param & 0xFF));
      break;
    case MSG_KEYDOWN:
      if (msg.param == KEY_BACK) {
        char* text = fieldText(gActiveEditField);
        const size_t n = text ? std::strlen(text) : 0;
        // At least one character must stand before the cursor: "ab_" becomes "a_", while "_" alone
        // is left as it is.
        if (n > 1) {
          text[n - 2] = '_';
          text[n - 1] = '\0';
        }
      } else if (msg.param == KEY_TAB) {
        // Tab cycles between the name and say fields; with no field active it goes to the name
        // field.
        selectEditField(gActiveEditField + 1 == 2 ? 0 : gActiveEditField + 1);
      } else if (msg.param == KEY_RETURN && gActiveEditField == 1) {
        // The cursor is stripped before the text is queued, so the chat line goes out without '_';
        // focus then returns to the say field.
        selectEditField(-1);
        if (gSayEdit[0]) {
          queueLobbyChat(gSayEdit);
          gSayEdit[0] = '\0';
        }
        selectEditField(1);
      } else if (msg.param == KEY_RETURN && gActiveEditField == 0) {
        // Dropping the focus first strips the cursor and lifts the uncommitted-name guard. An
        // empty name takes the focus back; otherwise a changed name is sent, committed and saved,
        // and focus moves on to the say field.
        selectEditField(-1);
        if (!gNameEdit[0]) {
          selectEditField(0);
        } else {
          if (std::strcmp(gNameEdit, gCommittedName) != 0) {
            queueLobbyHello(gNameEdit, gLocalSide, gLocalReady);
            copyCut(gCommittedName, sizeof gCommittedName, gNameEdit);
            saveMpDat();
          }
          selectEditField(1);
        }
      } else if (msg.param == KEY_ESCAPE) {
        debugLog("Manually aborting client.\n");
        requestLobbyLeave();
        // Returning 0 skips actOnConnectState for this message.
        return 0;
      }
      break;
    case MSG_LBUTTONDOWN: {
      if (hitTestText(mx, my, mpg_name2_x, mpg_start_y + mpg_name2_y, 100)) selectEditField(0);
      if (hitTestText(mx, my, mpg_say_x, mpg_start_y + mpg_say_y, 400)) selectEditField(1);
      if (hitTestText(mx, my, mpg_side2_x, mpg_start_y + mpg_side2_y, 100)) toggleLocalSide();
      // The ready toggle's width follows the current label, text 1121 or 1122.
      if (hitTestText(mx, my, mpg_ready_x, mpg_start_y + mpg_ready_y, gMpTextWidth(languageText(1121 + gLocalReady)))) {
        gLocalReady = gLocalReady ? 0 : 1;
        sendOwnPlayerData();
      }
      // Only the lobby host changes the game settings: a left click steps forward, a left arrow
      // steps back.
      if (gIsLobbyHost) {
        // A click on a row's arrow is that arrow's step alone: the map value's click area (450 pixels)
        // reaches over the right arrow, and counted as a value click too it would step the map twice.
        for (const SettingRow& r : SETTING_ROWS)
          if (hitTestText(mx, my, *r.x, mpg_start_y + *r.y, r.valueWidth) && !onRowArrow(r, mx, my)) r.step(true);
        for (const SettingRow& r : SETTING_ROWS)
          if (hitTestText(mx, my, mpg_right_arrows, mpg_start_y + *r.y, 16)) r.step(true);
        for (const SettingRow& r : SETTING_ROWS)
          if (hitTestText(mx, my, mpg_left_arrows, mpg_start_y + *r.y, 16)) r.step(false);
      }
      break;
    }
    case MSG_RBUTTONDOWN:
      // A right click on a value steps that setting back.
      if (gIsLobbyHost)
        for (const SettingRow& r : SETTING_ROWS)
          if (hitTestText(mx, my, *r.x, mpg_start_y + *r.y, r.valueWidth)) r.step(false);
      break;
    default: break;
  }
  // Checked after every handled message except Escape.
  actOnConnectState();
  return 1;
}

void parseMpDat(const char* bytes, size_t size, char* name, size_t nameSize, int32_t* side) {
  // A zero-size buffer is left untouched, side included.
  if (nameSize == 0) return;
  name[0] = '\0';
  size_t end = 0;
  while (end < size && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0') ++end;
  // Names longer than the buffer are cut; the set-up window itself allows 14 characters. A control
  // character (a tab, an escape) is no part of a name every machine shows and logs, and the lobby drops
  // a player whose name holds one: a tab reads as a space, the others are left out.
  size_t keep = 0;
  // At most nameSize - 1 characters are kept, counted after the tab change and the dropped control
  // characters.
  for (size_t k = 0; k < end && keep < nameSize - 1; ++k) {
    const unsigned char c = static_cast<unsigned char>(bytes[k]);
    if (c == '\t') name[keep++] = ' ';
    else if (c >= 32 && c != 127) name[keep++] = static_cast<char>(c);
  }
  name[keep] = '\0';
  // The first line as the C library's line read takes it: at most 255 characters (a CR LF pair is one in
  // text mode), through its line feed; a NUL byte is a character like any other there.
  size_t i = 0;
  for (int taken = 0; i < size && taken < 255; ++taken) {
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
    if (bytes[i++] == '\n') break;
  }
  // One decimal integer, read as the C library reads one: white space skipped, a sign, digits.
  while (i < size && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < size && (bytes[i] == '-' || bytes[i] == '+')) negative = bytes[i++] == '-';
  long value = 0;
  bool digits = false;
  while (i < size && bytes[i] >= '0' && bytes[i] <= '9') {
    // Digits past the cap are consumed but not added, so the value cannot overflow; such values
    // are refused below anyway.
    if (value < 1000000) value = value * 10 + (bytes[i] - '0');
    ++i;
    digits = true;
  }
  if (negative) value = -value;
  // Only the two sides there are: anything else keeps the side as it was.
  if (digits && (value == 0 || value == 1)) *side = static_cast<int32_t>(value);
}

void loadMpDat() {
  char name[MP_NAME_EDIT_SIZE] = "";
  readMpDat(name, sizeof name, &gLocalSide);
  copyCut(gNameEdit, sizeof gNameEdit, name);
  copyCut(gCommittedName, sizeof gCommittedName, name);
  gLocalReady = 0;
  queueLobbyHello(gNameEdit, gLocalSide, 0);
  // Clearing the field first stops selectEditField from cutting the last character off the newly
  // loaded name as if it were a cursor.
  gActiveEditField = -1;
  gSayEdit[0] = '\0';
  selectEditField(1);
  ChatHistory = ChatHistoryRecord{};
  copyCut(gMultiplayerMapName, sizeof gMultiplayerMapName, "dm1");
  buildGameParameters();
}

void buildGameParameters() {
  // Only the lobby host builds the parameters text; on other machines this does nothing.
  if (!gIsLobbyHost) return;
  std::snprintf(GameParameters, sizeof GameParameters, "level:%s,speed:%d,boost:%d,funds:%d,units:%d",
                gMultiplayerMapName, gLobbySpeed, gMultiplayerBoosters, gMultiplayerFunds, gMultiplayerUnits);
  // The client's copy first, then the flag: a client that finds the flag set sends the new text.
  setLobbyGameParameters(GameParameters);
  gGameParametersChanged = 1;
}

void resetMultiplayerWindowForTests() {
  gNameEdit[0] = gCommittedName[0] = gSayEdit[0] = '\0';
  gActiveEditField = -1;
  gLocalSide = gLocalReady = 0;
  ChatHistory = ChatHistoryRecord{};
  copyCut(gMultiplayerMapName, sizeof gMultiplayerMapName, "dm1");
  gMultiplayerUnits = gMultiplayerBoosters = 0;
  gMultiplayerFunds = 3000;
  copyCut(GameParameters, sizeof GameParameters, "level:dm1,speed:5,boost:1,funds:2000,units:0");
  setLobbyGameParameters(GameParameters);
  gGameParametersChanged = 0;
  gMpTextWidth = fontWidth;
}

void readMpDat(char* name, size_t nameSize, int32_t* side) {
  if (nameSize == 0) return;
  name[0] = '\0';
  // The name is capped at MP_NAME_CHARS - 1 characters. A missing file or an empty name falls back
  // to language text 1117.
  const size_t size = nameSize < MP_NAME_CHARS ? nameSize : MP_NAME_CHARS;
  std::string bytes;
  if (platReadWholeFile("mp.dat", &bytes)) parseMpDat(bytes.data(), bytes.size(), name, size, side);
  if (!name[0]) copyCut(name, size, languageText(1117));
}

void saveMpDat() {
  // Only the name the lobby took (never the field being typed) and the side are kept.
  const std::string text = std::string(gCommittedName) + "\n" + std::to_string(gLocalSide) + "\n";
  if (!platWriteFileAtomic("mp.dat", text.data(), text.size())) debugLog("mp.dat could not be written\n");
}

const char* localPlayerName() {
  // The name is read from mp.dat again on each call into one static buffer, so each call
  // overwrites the last result; the side read is thrown away.
  static char name[MP_NAME_EDIT_SIZE];
  int32_t side = 0;
  readMpDat(name, sizeof name, &side);
  return name;
}
