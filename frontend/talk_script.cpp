// The talk-script interpreter: section lookup, choices, the script commands and the dialog variables.
#include "frontend/talk_script.h"
#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/lang.h"
#include "frontend/bandit.h"
#include "frontend/briefing.h"
#include "frontend/multiplayer_menu.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_window.h"
#include "frontend/text_variables.h"
#include "robots/save_slots.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "net/lobby.h"
#include "net/mp_stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

TalkWindow gTalkWindow = {};
int32_t gTalkNetworkOff = 0;  // test plumbing: set only by the script fuzzer

namespace {
struct DialogVariable {
  char name[40];
  int32_t value;
};
DialogVariable gVariables[DIALOG_VARIABLES];
int gVariableCount = 0;
int32_t gDialogNumber = 0;
// Jumps run the next section from inside the current one; a script that jumps in a circle would
// otherwise recurse until the stack runs out.
int gTalkDepth = 0;
constexpr int MAX_TALK_DEPTH = 32;

// A jump past the nesting limit is refused before it touches the window: the jumping section then
// finishes as if the jump were not there, so the window shows that section whole.
bool jumpRefused(const char* path, const char* label) {
  if (gTalkDepth < MAX_TALK_DEPTH) return false;
  debugLog("Talk %s %s: jumps nest deeper than %d, stopped\n", path, label, MAX_TALK_DEPTH);
  return true;
}

constexpr int WORDS = 8;
using Words = char[WORDS][64];

// Appends what fits of the text (script texts longer than their fields are cut); always terminated.
void appendText(char* to, size_t size, const char* from) {
  size_t used = strnlen(to, size - 1);
  size_t add = strnlen(from, size - 1 - used);
  std::memcpy(to + used, from, add);
  to[used + add] = 0;
}

void copyText(char* to, size_t size, const char* from) {
  to[0] = 0;
  appendText(to, size, from);
}

bool isSeparator(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// Splits the text into up to WORDS words; returns how many it holds.
int splitWords(const char* text, Words& words) {
  int n = 0;
  const char* p = text;
  while (n < WORDS) {
    while (*p && isSeparator(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !isSeparator(*p)) ++p;
    size_t len = static_cast<size_t>(p - start);
    if (len > 63) len = 63;
    std::memcpy(words[n], start, len);
    words[n][len] = 0;
    ++n;
  }
  return n;
}

int32_t number(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }

DialogVariable* findVariable(const char* name, bool create) {
  for (int i = 0; i < gVariableCount; ++i)
    if (std::strncmp(gVariables[i].name, name, sizeof gVariables[i].name - 1) == 0) return &gVariables[i];
  if (!create) return nullptr;
  if (gVariableCount >= DIALOG_VARIABLES) {
    quitOnError("Too much variables!\n");
    return nullptr;
  }
  DialogVariable& v = gVariables[gVariableCount++];
  copyText(v.name, sizeof v.name, name);
  v.value = 0;
  return &v;
}

bool condition(const char* variable, const char* op, const char* value) {
  const int32_t a = getDialogVariable(variable), b = number(value);
  if (!std::strcmp(op, "=")) return a == b;
  if (!std::strcmp(op, "<>")) return a != b;
  if (!std::strcmp(op, "<")) return a < b;
  if (!std::strcmp(op, ">")) return a > b;
  if (!std::strcmp(op, "<=")) return a <= b;
  if (!std::strcmp(op, ">=")) return a >= b;
  return false;
}

// A new entry of the choice list. The first choice is pending (a click anywhere runs it) and its text
// is the speech; a second one turns the pending choice into the list's first entry.
void addChoice(const char* target) {
  TalkWindow& w = gTalkWindow;
  const bool negated = w.choiceCount < 0;
  const int count = negated ? -w.choiceCount : w.choiceCount;
  if (count == 0) {
    copyText(w.pendingTarget, sizeof w.pendingTarget, target);
    w.speech[0] = 0;
  } else if (count == 1 && !negated) {
    copyText(w.choices[0].target, sizeof w.choices[0].target, w.pendingTarget);
    copyText(w.choices[0].text, sizeof w.choices[0].text, w.speech);
    w.pendingTarget[0] = 0;
    w.speech[0] = 0;
  }
  if (count >= 1) {
    // The list holds TALK_CHOICES entries; a script's further choices are dropped.
    if (count >= TALK_CHOICES) {
      debugLog("Talk section %s: more than %d choices\n", w.label, TALK_CHOICES);
      return;
    }
    w.choices[count].text[0] = 0;
    copyText(w.choices[count].target, sizeof w.choices[count].target, target);
  }
  w.choiceCount = negated ? -(count + 1) : count + 1;
}

// The text of a text line goes to the speech while there is one choice, else to the last entry.
void appendChoiceText(const char* text) {
  TalkWindow& w = gTalkWindow;
  const int count = w.choiceCount < 0 ? -w.choiceCount : w.choiceCount;
  if (count <= 1 && w.choiceCount >= 0) appendText(w.speech, sizeof w.speech, text);
  else if (count >= 1 && count <= TALK_CHOICES) appendText(w.choices[count - 1].text, sizeof w.choices[0].text, text);
}

// The generated lists (boosters, base upgrades) end with a way back; a negative count marks a list.
void addListEntry(int& n, const char* text, const char* target, int locked) {
  if (n >= TALK_CHOICES) return;
  TalkChoice& c = gTalkWindow.choices[n++];
  copyText(c.text, sizeof c.text, text);
  copyText(c.target, sizeof c.target, target);
  c.locked = locked;
}

void listBoosters() {
  int n = 0;
  char target[40];
  for (int i = 0; i < 9; ++i) {
    std::snprintf(target, sizeof target, "buy_booster_%d", i);
    if (!gdata.boosterAvailable[i] && !gdata.boosterOwned[i]) {
      addListEntry(n, "???", target, 1);
      continue;
    }
    int locked = gdata.boosterOwned[i] ? 1 : 0;
    // The camouflage waits for the late levels and for exactly one of the two maximum boosters.
    if (i == 6 && (gdata.level < 14 || (gdata.boosterOwned[7] != 0) == (gdata.boosterOwned[8] != 0))) locked = 1;
    addListEntry(n, languageText(732 + i), target, locked);
  }
  addListEntry(n, languageText(805), "P_inventions", 0);
  gTalkWindow.choiceCount = -n;
}

void listBaseUpgrades() {
  int n = 0;
  char target[40];
  for (int i = 0; i < 8; ++i) {
    if (!gdata.upgradeAvailable[i]) continue;
    std::snprintf(target, sizeof target, "buy_base_upgrade_%d", i);
    addListEntry(n, languageText(770 + i), target, gdata.upgradeOwned[i] ? 1 : 0);
  }
  addListEntry(n, languageText(805), "P_inventions", 0);
  gTalkWindow.choiceCount = -n;
}

// The save-slot lists of the robots' save module, copied into the choice list.
void copySlotList(const SlotChoiceList& list) {
  const int n = list.count < 0 ? -list.count : list.count;
  for (int i = 0; i < n && i < SAVE_SLOT_COUNT; ++i) {
    copyText(gTalkWindow.choices[i].text, sizeof gTalkWindow.choices[i].text, list.entries[i].text);
    copyText(gTalkWindow.choices[i].target, sizeof gTalkWindow.choices[i].target, list.entries[i].command);
    gTalkWindow.choices[i].locked = 0;
  }
  gTalkWindow.choiceCount = list.count;
}

// The servers the last search found, one choice each ("multiplayer_cts NN" joins entry NN); the list has
// room for TALK_CHOICES of them.
void listServerChoices() {
  const std::vector<FoundServer> found = foundServers();
  int n = 0;
  for (const FoundServer& server : found) {
    if (n >= TALK_CHOICES) break;
    char target[40];
    std::snprintf(target, sizeof target, "multiplayer_cts %02d", n);
    addListEntry(n, server.name, target, 0);
  }
  gTalkWindow.choiceCount = -n;
}

void buyRandomInvention() {
  for (int i = 0; i < 3; ++i)
    if (gdata.secretAvailable[i] && !gdata.secretOwned[i]) {
      char target[40];
      std::snprintf(target, sizeof target, "buy_secret_%d", i);
      executeChoice(target);
      return;
    }
  executeChoice("P_no_secret_inventions");
}

void placeMultiplayerWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TalkWindow& w = gTalkWindow;
  w.left = left;
  w.top = top;
  w.right = right;
  w.bottom = bottom;
  w.tailX = 486.0f;
  w.tailY = 349.0f;
  w.tailSide = 2;
}

// Replaces every '|' and its run of 'A'-'Z' and '_' in the speech by the text variable's value.
void expandSpeechVariables() {
  char out[sizeof gTalkWindow.speech];
  size_t used = 0;
  const char* p = gTalkWindow.speech;
  while (*p && used + 1 < sizeof out) {
    if (*p != '|') {
      out[used++] = *p++;
      continue;
    }
    ++p;
    char name[40];
    size_t len = 0;
    while ((*p >= 'A' && *p <= 'Z') || *p == '_') {
      if (len + 1 < sizeof name) name[len++] = *p;
      ++p;
    }
    name[len] = 0;
    char value[TEXT_VARIABLE_SIZE];
    expandTextVariable(value, sizeof value, name);
    for (const char* v = value; *v && used + 1 < sizeof out; ++v) out[used++] = *v;
  }
  out[used] = 0;
  std::memcpy(gTalkWindow.speech, out, used + 1);
}

enum class Flow { GoOn, Stop };

const char* const kTalkCommands[] = {
    "CLOSEWINDOW", "LISTBOOSTERS",   "BUYRANDOMINVENTION", "LISTBASEUPGRADES",   "QUESTION",
    "HOSTNAME",    "SAVENAME",       "CHOOSESAVE",         "CHECKGAMES",         "LISTGAMES",
    "ENABLEEDIT",  "SETVARIABLE",    "OPEN_LEVEL_PREVIEW", "CLOSE_LEVEL_PREVIEW", "ADVANCE_LEVEL_PREVIEW",
    "IF",          "RUNBANDIT",      "MULTIPLAYERWINDOW",  "MULTIPLAYERSTATS",   "EXIT",
    "GOTO",        "ADD",            "SUBTRACT",           "STARTSERVER",        "LOOKFORSERVERS",
    "LISTSERVERS", "STARTCLIENT",    "LISTPLAYERS2",       "LISTPLAYERS"};

// One command line. Stop: the section ends here without its finishing steps.
Flow runCommand(const char* line, const char* path, const char* label) {
  Words w;
  const int n = splitWords(line, w);
  if (n == 0) return Flow::GoOn;
  const char* c = w[0];
  if (!std::strcmp(c, "CLOSEWINDOW")) {
    consolePrintf("closing window\n");
    closeTalkWindow();
    return Flow::Stop;
  }
  if (!std::strcmp(c, "QUESTION")) {
    // Everything after the command word, the blank that follows it included.
    const char* rest = std::strstr(line, c) + std::strlen(c);
    char text[512];
    copyText(text, sizeof text, rest);
    text[std::strcspn(text, "\r\n")] = 0;
    appendText(gTalkWindow.speech, sizeof gTalkWindow.speech, text);
    return Flow::GoOn;
  }
  if (!std::strcmp(c, "SETVARIABLE") || !std::strcmp(c, "ADD") || !std::strcmp(c, "SUBTRACT")) {
    if (n < 3) {
      quitOnError("%s error %s %s\n", c, path, label);
      return Flow::Stop;
    }
    const int32_t v = number(w[2]);
    if (c[0] == 'S' && c[1] == 'E') {
      setDialogVariable(w[1], v);
    } else {
      // A sum past the 32-bit range wraps round as two's complement instead of overflowing.
      const int64_t old = getDialogVariable(w[1]);
      const int64_t sum = c[0] == 'A' ? old + v : old - v;
      setDialogVariable(w[1], static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum))));
    }
    return Flow::GoOn;
  }
  if (!std::strcmp(c, "ENABLEEDIT")) {
    gTalkWindow.editMode = 1;
    appendText(gTalkWindow.choices[0].text, sizeof gTalkWindow.choices[0].text, "_");
    gTalkWindow.choiceCount = -gTalkWindow.choiceCount;
    return Flow::GoOn;
  }
  if (!std::strcmp(c, "EXIT")) return Flow::Stop;
  if (!std::strcmp(c, "GOTO")) {
    if (n < 2) {
      quitOnError("GOTO error %s %s\n", path, label);
      return Flow::Stop;
    }
    if (jumpRefused(path, label)) return Flow::GoOn;
    executeChoice(w[1]);
    return Flow::Stop;
  }
  if (!std::strcmp(c, "IF")) {
    if (n < 6 || std::strcmp(w[4], "THEN") != 0) {
      quitOnError("IF error %s %s\n", path, label);
      return Flow::Stop;
    }
    if (jumpRefused(path, label)) return Flow::GoOn;
    if (condition(w[1], w[2], w[3])) {
      executeChoice(w[5]);
      return Flow::Stop;
    }
    if (n >= 8 && !std::strcmp(w[6], "ELSE")) {
      executeChoice(w[7]);
      return Flow::Stop;
    }
    return Flow::GoOn;
  }
  TalkWindow& tw = gTalkWindow;
  if (!std::strcmp(c, "LISTBOOSTERS")) listBoosters();
  else if (!std::strcmp(c, "LISTBASEUPGRADES")) listBaseUpgrades();
  else if (!std::strcmp(c, "BUYRANDOMINVENTION")) {
    if (jumpRefused(path, label)) return Flow::GoOn;
    buyRandomInvention();
    return Flow::Stop;
  } else if (!std::strcmp(c, "HOSTNAME")) {
    copyText(tw.choices[0].text, sizeof tw.choices[0].text, "host");
    copyText(tw.choices[0].target, sizeof tw.choices[0].target, "11111");
  } else if (!std::strcmp(c, "SAVENAME")) {
    copyText(tw.choices[0].text, sizeof tw.choices[0].text, gLoadFileName);
    copyText(tw.choices[0].target, sizeof tw.choices[0].target, "11111");
  } else if (!std::strcmp(c, "CHOOSESAVE") || !std::strcmp(c, "LISTGAMES")) {
    SlotChoiceList list{};
    if (c[1] == 'H') listSaveGames(&list);
    else listLoadGames(&list);
    copySlotList(list);
  } else if (!std::strcmp(c, "CHECKGAMES")) setDialogVariable("NUM_AVAILABLE_GAMES", countSaveGames());
  else if (!std::strcmp(c, "OPEN_LEVEL_PREVIEW")) openLevelPreview();
  else if (!std::strcmp(c, "CLOSE_LEVEL_PREVIEW")) closeLevelPreview();
  else if (!std::strcmp(c, "ADVANCE_LEVEL_PREVIEW")) advanceLevelPreview();
  else if (!std::strcmp(c, "MULTIPLAYERWINDOW")) placeMultiplayerWindow(50, 60, 585, 400);
  else if (!std::strcmp(c, "MULTIPLAYERSTATS")) {
    // The height follows the players of the game just played (the boxes it shows), not the lobby's.
    placeMultiplayerWindow(50, 60, 585, gMultiplayerStats.playerCount < 3 ? 242 : 400);
    tw.holdWhileDoorMoves = 1;
  } else if (!std::strcmp(c, "LISTPLAYERS") || !std::strcmp(c, "LISTPLAYERS2")) {
    // LISTPLAYERS shows a placeholder per row, LISTPLAYERS2 the lobby's names. A script can SET the count
    // to anything: it is held to the choice table, and rows past the lobby's slots get no name.
    int n = getDialogVariable("MULTIPLAYER_NUM_PLAYERS");
    if (n < 0) n = 0;
    if (n > TALK_CHOICES) n = TALK_CHOICES;
    const bool names = c[11] == '2';
    const LobbySnapshot lobby = names ? lobbySnapshot() : LobbySnapshot{};
    for (int i = 0; i < n; ++i) {
      const char* text = !names ? "..." : i < LOBBY_SLOTS ? lobby.players[i].name : "";
      copyText(tw.choices[i].text, sizeof tw.choices[i].text, text);
      copyText(tw.choices[i].target, sizeof tw.choices[i].target, "nnnn");
    }
    tw.choiceCount = n;
  } else if (!std::strcmp(c, "RUNBANDIT")) {
    // The briefing's loop sees the request and runs the machine's screen before its next frame.
    gBanditRequest = 4;
  } else if (!std::strcmp(c, "STARTSERVER")) {
    if (talkNetworkAllowed(c)) restartServer();
  } else if (!std::strcmp(c, "LOOKFORSERVERS")) {
    if (talkNetworkAllowed(c)) lookForServersForTalk();
  } else if (!std::strcmp(c, "LISTSERVERS")) {
    listServerChoices();
  } else if (!std::strcmp(c, "STARTCLIENT") && talkNetworkAllowed(c)) {
    const int players = getDialogVariable("MULTIPLAYER_NUM_PLAYERS");
    debugLog("Aborting server 2\n");
    requestLobbyLeave();
    startServer(players);
  }
  // Any other word is no command and is ignored.
  return Flow::GoOn;
}

// A choice line: ">>target", or "IF var op number THEN >>target" that adds the entry only when true.
// False when the choice is left out (its text lines are skipped).
bool runChoiceLine(const char* line, const char* path, const char* label) {
  Words w;
  if (line[2] == '>' && line[3] == '>') {
    if (splitWords(line + 4, w) < 1) {
      quitOnError("No jump target defined after >> in %s %s\n", path, label);
      return false;
    }
    addChoice(w[0]);
    return true;
  }
  const int n = splitWords(line, w);
  if (n < 6 || std::strcmp(w[0], "IF") != 0 || std::strcmp(w[4], "THEN") != 0) {
    quitOnError("IF error %s %s\n", path, label);
    return false;
  }
  if (!condition(w[1], w[2], w[3])) return false;
  addChoice(std::strlen(w[5]) >= 2 ? w[5] + 2 : "");
  return true;
}

int leadingBlanks(const char* line) {
  int n = 0;
  while (line[n] == ' ') ++n;
  return n;
}

bool holdsWord(const char* line) {
  for (const char* p = line; *p; ++p)
    if (!isSeparator(*p)) return true;
  return false;
}

// Reads the section after its header. 1 in every case (the section was found).
int readSection(VfsFile& f, const char* path, const char* label) {
  TalkWindow& w = gTalkWindow;
  char line[512];
  Words words;
  w.speaker = TALK_NOBODY;
  if (f.Gets(line, sizeof line) && splitWords(line, words) > 0) {
    if (!std::strcmp(words[0], "YOU")) w.speaker = TALK_YOU;
    else if (!std::strcmp(words[0], "TALKER")) w.speaker = TALK_TALKER;
  }
  w.choices[0].text[0] = 0;
  w.speech[0] = 0;
  // A section without a single pending choice (a generated list) must not keep the last section's: a
  // click beside its list would run that one again.
  w.pendingTarget[0] = 0;
  w.editMode = 0;
  w.choiceCount = 0;
  for (TalkChoice& c : w.choices) c.locked = 0;
  enum { OUTSIDE, IN_CHOICE, SKIPPING } choice = OUTSIDE;
  while (f.Gets(line, sizeof line)) {
    const int blanks = leadingBlanks(line);
    const bool word = holdsWord(line);
    if (!word && blanks < 4) break;
    if (blanks >= 4) {
      if (choice == IN_CHOICE) appendChoiceText(line + 4);
      continue;
    }
    if (blanks == 2) {
      choice = runChoiceLine(line, path, label) ? IN_CHOICE : SKIPPING;
      continue;
    }
    choice = OUTSIDE;
    if (runCommand(line, path, label) == Flow::Stop) return 1;
  }
  // Finishing: a single choice stays pending; a list marked by a negative count becomes positive.
  if (w.choiceCount == 1) w.choiceCount = 0;
  else if (w.choiceCount < 0) w.choiceCount = -w.choiceCount;
  expandSpeechVariables();
  playSample(SND_WINDOW, 0, 0, 0);
  w.fontOverride = nullptr;
  w.state = 0;
  w.openFactor = 0.1f;
  layoutTalkWindow();
  return 1;
}
}  // namespace

bool isTalkCommand(const char* word) {
  for (const char* c : kTalkCommands)
    if (!std::strcmp(c, word)) return true;
  return false;
}

bool talkNetworkAllowed(const char* what) {
  if (!gTalkNetworkOff) return true;
  debugLog("Talk %s: the network is off in this program\n", what);
  return false;
}

int32_t getDialogVariable(const char* name) {
  DialogVariable* v = findVariable(name, true);
  return v ? v->value : 0;
}

void setDialogVariable(const char* name, int32_t value) {
  if (DialogVariable* v = findVariable(name, true)) v->value = value;
}

void clearDialogVariables() { gVariableCount = 0; }

void closeTalkWindow() {
  gTalkWindow.state = -1;
  gTalkWindow.openFactor = -1.0f;
  gTalkWindow.pendingTarget[0] = 0;
}

int dialogVariableCount() { return gVariableCount; }

bool dialogVariableAt(int i, const char** name, int32_t* value) {
  if (i < 0 || i >= gVariableCount) return false;
  *name = gVariables[i].name;
  *value = gVariables[i].value;
  return true;
}

int runTalkScript(const char* path, const char* label, int32_t* counter) {
  debugLog("Loading talk %s %s\n", path, label);
  VfsFile f(path, "rb");
  if (!f.IsOpen()) {
    debugLog("Unable to open file %s\n", path);
    return 0;
  }
  gTalkWindow.hover = -1;
  char line[512];
  while (f.Gets(line, sizeof line)) {
    if (line[0] != ':') continue;
    line[std::strcspn(line, "\r\n")] = 0;
    --*counter;
    if (*counter != 0 && (!line[1] || std::strcmp(line + 1, label) != 0)) continue;
    copyText(gTalkWindow.label, sizeof gTalkWindow.label, line + 1);
    // Counted down again however the section ends, a fatal script error included.
    struct Depth {
      Depth() { ++gTalkDepth; }
      ~Depth() { --gTalkDepth; }
    } depth;
    return readSection(f, path, label);
  }
  return 0;
}

namespace {
const char* const kTalkFiles[2][6] = {
    {"a-presid.dlg", "a-proffs.dlg", "a-advsr.dlg", "a-spy.dlg", "a-robo.dlg", "common.dlg"},
    {"b-presid.dlg", "b-proffs.dlg", "b-advsr.dlg", "b-spy.dlg", "b-robo.dlg", "common.dlg"},
};

// Tries the side's files in order with one counter carried from file to file.
void runOverSideFiles(const char* label, int32_t counter) {
  const int side = gdata.side == 1 ? 1 : 0;
  for (const char* file : kTalkFiles[side])
    if (runTalkScript(file, label, &counter)) return;
}
}  // namespace

void runTalkSection(const char* label) { runOverSideFiles(label, -1); }

void showDialog(const char* argument) {
  if (!argument || !*argument) ++gDialogNumber;
  else gDialogNumber = number(argument);
  consolePrintf("loading dialog %d\n", gDialogNumber);
  runOverSideFiles("notexistent", gDialogNumber);
}

void resetDialogNumber() { gDialogNumber = 0; }
