// The editor's text interface: the five-line message area, the text prompt, the yes/no question and the
// file chooser over a directory.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "battlefield/obstacle_defs.h"
#include "core/log.h"
#include "engine3d/pixel_format.h"
#include "frontend/editor/editor.h"
#include "frontend/frontend.h"
#include "platform/files.h"
#include "platform/input.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"

namespace {
// Five-row message area; row 0 is the oldest and the last row is the newest, so each new line
// shifts every row up by one.
char gMessages[EDITOR_MESSAGE_LINES][EDITOR_MESSAGE_WIDTH];
// Name of the entry last highlighted in the file chooser. It outlives each browse, so opening the
// chooser again reselects that entry when it is still listed.
char gRememberedName[CHOOSER_NAME_MAX + 1];

void pushMessageLine(const char* text, size_t length) {
  // Rows move up one place each, and the oldest row is lost.
  for (int i = 0; i < EDITOR_MESSAGE_LINES - 1; ++i) std::memcpy(gMessages[i], gMessages[i + 1], EDITOR_MESSAGE_WIDTH);
  // A line longer than the area keeps its first 79 characters.
  const size_t n = std::min(length, static_cast<size_t>(EDITOR_MESSAGE_WIDTH - 1));
  std::memcpy(gMessages[EDITOR_MESSAGE_LINES - 1], text, n);
  gMessages[EDITOR_MESSAGE_LINES - 1][n] = 0;
}

// Splits the text at each '\n' and pushes every non-empty piece as its own line. For example,
// "a\n\nb\n" adds two lines, "a" and "b", and leaves no blank row.
void addMessageText(const char* text) {
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n > 0) pushMessageLine(p, n);
    if (!end) break;
    p = end + 1;
  }
}

// Draws the message area over the last presented frame (only inside the editor) and presents it.
void showMessageArea() {
  if (gEditorActive > 0 && lockFrame()) {
    gRenderState &= ~0xFF00u;
    gConstantColor = 0xFFFFFFFFu;
    for (int i = 0; i < EDITOR_MESSAGE_LINES; ++i) {
      // Each row is printed twice, one pixel apart: first in colour 0 at (1, y+1), then in colour
      // -1 at (0, y) on top of it.
      gFontPlain.Print(1, 16 + 20 * i, gMessages[i], 0);
      gFontPlain.Print(0, 15 + 20 * i, gMessages[i], -1);
    }
    unlockFrame();
  }
  // The frame is presented even outside the editor, when nothing has been drawn.
  presentFrame();
}

// The frame is unlocked while a prompt runs and locked again after it when it was locked before. The
// lock comes back as any frame lock does: refused in the background, when the caller's 2D drawing that
// follows finds no frame and draws nothing.
struct FrameUnlock {
  bool wasLocked;
  // A non-null screen pointer is taken to mean the caller holds the frame lock.
  FrameUnlock() : wasLocked(gScreenPtr != nullptr) {
    if (wasLocked) unlockFrame();
  }
  ~FrameUnlock() {
    if (wasLocked) relockFrameForCaller();
  }
};

// Recursive, case-insensitive match. '*' takes any run of characters, including none, and '?'
// takes exactly one. For example, "*.MAP" matches "old.map": '*' first tries the empty run, then
// gives up one character at a time until ".MAP" lines up with ".map".
bool wildcardMatch(const char* pattern, const char* name) {
  if (*pattern == 0) return *name == 0;
  if (*pattern == '*') return wildcardMatch(pattern + 1, name) || (*name && wildcardMatch(pattern, name + 1));
  if (*name == 0) return false;
  if (*pattern != '?' &&
      std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return wildcardMatch(pattern + 1, name + 1);
}

// A directory listing's match: a pattern ending in ".*" also takes a name without any dot ("*.*" lists
// every file, "read.*" takes "read").
bool listingMatch(const std::string& pattern, const char* name) {
  if (wildcardMatch(pattern.c_str(), name)) return true;
  const size_t n = pattern.size();
  // Trace: for pattern "read.*" and name "read", the first match fails because the name has no
  // dot. Here the name has no dot and the pattern ends in ".*", so "read" is matched against
  // "read" and succeeds.
  if (n < 2 || pattern.compare(n - 2, 2, ".*") != 0 || std::strchr(name, '.')) return false;
  return wildcardMatch(pattern.substr(0, n - 2).c_str(), name);
}

// "dir\sub\*.map" -> directory "dir\sub" and file pattern "*.map". Without a directory part the text
// names no file pattern: the working directory is listed with "*.*".
void splitPattern(const std::string& path, std::string* directory, std::string* filePattern) {
  // Only a backslash separates the parts. "maps\" gives directory "maps" and, because the pattern
  // is empty, "*.*".
  const size_t slash = path.find_last_of('\\');
  *directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
  *filePattern = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  if (filePattern->empty()) *filePattern = "*.*";
}

// The path holds the current directory plus its file pattern. top is the starting directory, above
// which chooserUp does not climb. first is the index shown on the top row, and chosen is the
// highlighted index.
struct Chooser {
  std::string path;
  std::string top;
  std::vector<ChooserEntry> list;
  int first = 0;
  int chosen = 0;
};

// Reloads the list and highlights the remembered name when it is present, keeping up to two rows
// above it (chosen 7 gives first 5). Otherwise entry 0 is highlighted, and its name becomes the
// remembered one.
void rereadChooser(Chooser* c) {
  c->list = readChooserList(c->path.c_str());
  c->first = c->chosen = 0;
  for (size_t i = 0; i < c->list.size(); ++i) {
    if (c->list[i].name == gRememberedName) {
      c->chosen = static_cast<int>(i);
      c->first = std::max(0, c->chosen - 2);
      break;
    }
  }
  if (!c->list.empty()) std::snprintf(gRememberedName, sizeof gRememberedName, "%s", c->list[c->chosen].name.c_str());
}

void drawChooser(const Chooser& c) {
  if (lockFrameForFileList()) {
    fillRect(0, 0, 639, 99, 0);
    // Five rows starting at first: y = 20*r - 5 gives 15, 35, …, 95, all inside the strip cleared
    // above.
    for (int r = 1; r <= 5; ++r) {
      const int i = c.first + r - 1;
      if (i >= static_cast<int>(c.list.size())) break;
      const ChooserEntry& e = c.list[i];
      const int colour = i == c.chosen ? makeScreenPixel(255, 255, 0) : makeScreenPixel(255, 64, 255);
      const int y = 20 * r - 5;
      gFontPlain.Print(0, y, e.name.c_str(), colour);
      char date[32] = "";
      const time_t t = static_cast<time_t>(e.accessTime);
      struct tm parts;
      // The access time is shown as a UTC date. When it cannot be converted, the date column stays
      // blank.
      if (gmtime_r(&t, &parts)) std::strftime(date, sizeof date, "%Y-%m-%d", &parts);
      gFontPlain.Print(200, y, date, colour);
      char size[32];
      if (e.directory) std::snprintf(size, sizeof size, "Directory");
      else std::snprintf(size, sizeof size, "%lld", e.size);
      gFontPlain.Print(300, y, size, colour);
    }
    unlockFrame();
  }
  presentFrame();
}

// Goes up one directory; at the chooser's top directory it stays, and the list is read again.
void chooserUp(Chooser* c) {
  std::string dir, pattern;
  splitPattern(c->path, &dir, &pattern);
  if (dir.empty() || dir == c->top) {
    rereadChooser(c);
    return;
  }
  // For example, directory "a\b" with pattern "*.map" becomes "a\*.map".
  const size_t slash = dir.find_last_of('\\');
  const std::string parent = slash == std::string::npos ? std::string() : dir.substr(0, slash);
  c->path = parent.empty() ? pattern : parent + "\\" + pattern;
  rereadChooser(c);
}

void chooserEnter(Chooser* c, const ChooserEntry& e) {
  std::string dir, pattern;
  splitPattern(c->path, &dir, &pattern);
  // For example, directory "maps", entry "OLD" and pattern "*.map" give "maps\OLD\*.map". Without
  // a directory it is just "OLD\*.map".
  const std::string next = (dir.empty() ? std::string() : dir + "\\") + e.name + "\\" + pattern;
  // A path deeper than the field is not entered.
  if (next.size() > EDITOR_PATH_MAX) {
    debugLog("Directory path too long: %s\n", e.name.c_str());
    return;
  }
  c->path = next;
  rereadChooser(c);
}
}  // namespace

// A counter rather than a flag, so nested enter/leave pairs keep the editor active until the
// outermost leave.
void enterEditor() { ++gEditorActive; }
void leaveEditor() { --gEditorActive; }

void editorPrintf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Formatted text beyond 1023 characters is cut off before it is split into lines.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  addMessageText(text);
}

// Passing the text as an argument keeps any '%' in it from being read as a format directive.
void writeEditorLog(const char* text) { editorPrintf("%s", text); }

// An index outside the area gives an empty string.
const char* editorMessageLine(int i) { return i >= 0 && i < EDITOR_MESSAGE_LINES ? gMessages[i] : ""; }

void clearEditorMessages() { std::memset(gMessages, 0, sizeof gMessages); }

// Starts a new message line holding only the cursor '_' and edits it in place. Return accepts; in
// single-key mode an allowed character also accepts at once. Escape or a quit message cancels. On
// accept the buffer gets the typed text without the cursor; on cancel it gets an empty string;
// with size 0 it is left untouched.
bool editorMessageScreen(char* buffer, size_t size, bool singleKey, const char* allowed) {
  FrameUnlock unlock;
  pushMessageLine("_", 1);
  char* line = gMessages[EDITOR_MESSAGE_LINES - 1];
  showMessageArea();
  // Once a quit has been seen, every later prompt cancels at once without reading input.
  int result = gQuitWhileEditing ? -1 : 0;  // 1 accept, -1 cancel
  while (result == 0) {
    if (isKeyDown(KEY_ESCAPE)) {
      result = -1;
      break;
    }
    InputMessage m;
    bool any = false;
    while (result == 0 && peekInputMessage(&m, true)) {
      any = true;
      // Counts the characters before the cursor, which always ends the line while editing.
      const size_t typed = std::strlen(line) - 1;  // the cursor stands last
      // Escape is read from the messages too: a tap shorter than a pass is gone from the held keys.
      if (m.message == MSG_QUIT) gQuitWhileEditing = true;
      if (m.message == MSG_QUIT || (m.message == MSG_KEYDOWN && m.param == KEY_ESCAPE)) {
        result = -1;
      } else if (m.message == MSG_KEYDOWN && m.param == KEY_RETURN) {
        result = 1;
      } else if (m.message == MSG_KEYDOWN && m.param == KEY_BACK) {
        if (typed > 0) {
          // Backspace moves the cursor back over the last character; with nothing typed it does
          // nothing.
          line[typed - 1] = '_';
          line[typed] = 0;
        }
      } else if (m.message == MSG_CHAR && m.param >= 32 && m.param < 256) {
        const char ch = static_cast<char>(m.param);
        if (!singleKey) {
          // Characters beyond EDITOR_PROMPT_MAX are ignored.
          if (typed < EDITOR_PROMPT_MAX) {
            line[typed] = ch;
            line[typed + 1] = '_';
            line[typed + 2] = 0;
          }
        } else if (!allowed || std::strchr(allowed, ch)) {
          line[typed] = ch;
          line[typed + 1] = '_';
          line[typed + 2] = 0;
          result = 1;
        }
      }
      showMessageArea();
    }
    // Nothing waiting: present the frame again so scripted input and the window move on.
    if (!any && result == 0) showMessageArea();
  }
  const size_t n = std::strlen(line);
  // Strips the cursor so that it never reaches the buffer.
  if (n > 0 && line[n - 1] == '_') line[n - 1] = 0;
  if (size > 0) {
    if (result == 1) std::snprintf(buffer, size, "%s", line);
    else buffer[0] = 0;
  }
  return result == 1;
}

bool askYesNo(const char* question, ...) {
  char text[1024];
  if (!question) {
    // Without a question, a default confirmation line is shown.
    std::snprintf(text, sizeof text, "Are you sure ? (Y/N) \n");
  } else {
    va_list args;
    va_start(args, question);
    std::vsnprintf(text, sizeof text, question, args);
    va_end(args);
  }
  addMessageText(text);
  char answer[8];
  editorMessageScreen(answer, sizeof answer, true, "yYnN");
  // A cancelled prompt leaves the answer empty, so Escape or quit counts as No.
  return std::toupper(static_cast<unsigned char>(answer[0])) == 'Y';
}

bool compareDirEntries(const ChooserEntry& a, const ChooserEntry& b) {
  // Directories sort before files. Within each group, names are in byte order by strcmp.
  if (a.directory != b.directory) return a.directory;
  return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

std::vector<ChooserEntry> readChooserList(const char* currentPath) {
  std::string dir, pattern;
  // A null path is treated as empty, which lists the working directory with "*.*".
  splitPattern(currentPath ? currentPath : "", &dir, &pattern);
  debugLog("Getting dir list for: '%s'\n", currentPath ? currentPath : "");
  std::vector<PlatDirEntry> entries;
  std::vector<ChooserEntry> list;
  // When the directory cannot be listed, the chooser gets an empty list.
  if (!platListDirectory(dir.empty() ? "." : dir.c_str(), &entries)) return list;
  // A name that does not fit the 79-character field could be neither shown whole nor opened: left out.
  auto fits = [](const PlatDirEntry& e) {
    if (e.name.size() <= CHOOSER_NAME_MAX) return true;
    debugLog("Name too long for the chooser, left out: %.40s...\n", e.name.c_str());
    return false;
  };
  // Every directory is listed, whatever the pattern, and named in upper case. Because directories
  // are added before files, they are first to claim places under CHOOSER_MAX_ENTRIES.
  for (const PlatDirEntry& e : entries) {
    if (!e.directory || !fits(e) || list.size() >= CHOOSER_MAX_ENTRIES) continue;
    // Directories carry size 0; drawChooser shows "Directory" in place of a size.
    ChooserEntry c{e.name, true, 0, e.accessTime};
    for (char& ch : c.name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    list.push_back(std::move(c));
  }
  for (const PlatDirEntry& e : entries) {
    if (e.directory || !listingMatch(pattern, e.name.c_str()) || !fits(e) ||
        list.size() >= CHOOSER_MAX_ENTRIES)
      continue;
    ChooserEntry c{e.name, false, e.size, e.accessTime};
    // File names are stored in lower case, so the returned path carries the lowered name.
    for (char& ch : c.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    list.push_back(std::move(c));
  }
  std::sort(list.begin(), list.end(), compareDirEntries);
  return list;
}

bool browseDirectory(char* result, size_t size, const char* pattern) {
  FrameUnlock unlock;
  Chooser c;
  c.path = pattern ? pattern : "";
  std::string pat;
  // The starting directory becomes the chooser's top, so Backspace and ".." never leave it.
  splitPattern(c.path, &c.top, &pat);
  rereadChooser(&c);
  drawChooser(c);
  int outcome = gQuitWhileEditing ? -1 : 0;  // 1 accept, -1 cancel
  while (outcome == 0) {
    if (isKeyDown(KEY_ESCAPE)) {
      outcome = -1;
      break;
    }
    InputMessage m;
    while (outcome == 0 && peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) {
        gQuitWhileEditing = true;
        outcome = -1;
        break;
      }
      // Only key presses drive the chooser; character and other messages are dropped.
      if (m.message != MSG_KEYDOWN) continue;
      if (m.param == KEY_ESCAPE) {
        outcome = -1;
        break;
      }
      const int count = static_cast<int>(c.list.size());
      switch (m.param) {
        case KEY_UP:
          if (c.chosen > 0) --c.chosen;
          if (c.chosen < c.first) c.first = c.chosen;
          break;
        case KEY_DOWN:
          if (c.chosen + 1 < count) ++c.chosen;
          // Keeps the highlight within the five visible rows. For example, chosen 7 with first 2
          // sits six rows down, so first becomes 3.
          if (c.chosen - c.first >= 5) c.first = c.chosen - 4;
          break;
        case KEY_RETURN: {
          // An empty list has nothing to open.
          if (count == 0) break;
          // Taken by value because chooserUp and chooserEnter replace the list it came from.
          const ChooserEntry e = c.list[c.chosen];
          if (!e.directory) outcome = 1;
          else if (e.name == "..") chooserUp(&c);
          else if (e.name != ".") chooserEnter(&c, e);
          break;
        }
        case KEY_BACK: chooserUp(&c); break;
        default: break;
      }
      // The highlighted name is recorded after every key, so it is remembered even when the
      // chooser is cancelled.
      if (!c.list.empty() && c.chosen < static_cast<int>(c.list.size()))
        std::snprintf(gRememberedName, sizeof gRememberedName, "%s", c.list[c.chosen].name.c_str());
    }
    // Redrawn on every outer pass, even without input, which also presents a frame each time.
    drawChooser(c);
  }
  // The result is cleared first, so every false return leaves it empty when it has room.
  if (size > 0) result[0] = 0;
  if (outcome != 1) return false;
  std::string dir, pat2;
  splitPattern(c.path, &dir, &pat2);
  const std::string chosen = dir.empty() ? c.list[c.chosen].name : dir + "\\" + c.list[c.chosen].name;
  // The joined path needs room for its terminator; a path that does not fit is refused and the
  // result stays empty.
  if (chosen.size() + 1 > size) {
    debugLog("Chosen path too long: %.60s\n", chosen.c_str());
    return false;
  }
  std::snprintf(result, size, "%s", chosen.c_str());
  return true;
}

const char* chooserRememberedName() { return gRememberedName; }

// Clears the messages, the remembered name and the editor counter, so each test starts outside the
// editor with an empty area.
void resetEditorTextForTests() {
  clearEditorMessages();
  gRememberedName[0] = 0;
  gEditorActive = 0;
}

// Loads the obstacle catalogue from "obstcls.dat", then stores RunEditor in gEditorEntry.
void InitEditorData() {
  loadObstacleCatalogue("obstcls.dat");
  gEditorEntry = RunEditor;
}
