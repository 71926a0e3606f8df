// The address window: a list of this machine's addresses in the menus' frame, OK and Cancel.
#include "net/address_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/lang.h"
#include "core/log.h"
#include "frontend/menu.h"
#include "net/lobby.h"
#include "platform/net_socket.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"

namespace {
// The layout, in frame pixels: the frame of the menus' message screens, the texts, the list and the
// two buttons below it.
constexpr int FRAME_X = 48, FRAME_Y = 32, FRAME_COLS = 15, FRAME_ROWS = 10;
constexpr int TITLE_Y = 70, TEXT_X = 96, TEXT_Y = 106;
constexpr int LIST_X1 = 120, LIST_X2 = 520, LIST_Y = 250, LINE_HEIGHT = 22;
constexpr int BUTTON_Y = 378, BUTTON_HALF_WIDTH = 60;
constexpr int OK_X = 240, CANCEL_X = 400;
// The fonts print above the y they are given: a row's text sits this far below the row's top.
constexpr int TEXT_IN_ROW = 16;

int lineCount(const AddressWindow& w) { return static_cast<int>(w.addresses.size()); }

// The list line under a point, or -1.
int lineAt(const AddressWindow& w, int x, int y) {
  if (x < LIST_X1 || x > LIST_X2 || y < LIST_Y) return -1;
  const int row = (y - LIST_Y) / LINE_HEIGHT;
  if (row >= ADDRESS_WINDOW_VISIBLE_LINES) return -1;
  const int n = w.firstVisible + row;
  return n < lineCount(w) ? n : -1;
}

// The button under a point: ADDRESS_WINDOW_OK, ADDRESS_WINDOW_CANCEL or ADDRESS_WINDOW_OPEN for none.
int buttonAt(int x, int y) {
  if (y < BUTTON_Y || y >= BUTTON_Y + LINE_HEIGHT) return ADDRESS_WINDOW_OPEN;
  if (x >= OK_X - BUTTON_HALF_WIDTH && x <= OK_X + BUTTON_HALF_WIDTH) return ADDRESS_WINDOW_OK;
  if (x >= CANCEL_X - BUTTON_HALF_WIDTH && x <= CANCEL_X + BUTTON_HALF_WIDTH) return ADDRESS_WINDOW_CANCEL;
  return ADDRESS_WINDOW_OPEN;
}

void select(AddressWindow* w, int n) {
  if (w->addresses.empty()) return;
  w->selected = std::clamp(n, 0, lineCount(*w) - 1);
  // Keep the selected line in view.
  if (w->selected < w->firstVisible) w->firstVisible = w->selected;
  if (w->selected >= w->firstVisible + ADDRESS_WINDOW_VISIBLE_LINES)
    w->firstVisible = w->selected - ADDRESS_WINDOW_VISIBLE_LINES + 1;
}

void bar(int x1, int x2, int y) {
  drawMenuBackground(static_cast<float>(x1), static_cast<float>(y), static_cast<float>(x2),
                     static_cast<float>(y + LINE_HEIGHT - 1), listsel_s_r, listsel_s_g, listsel_s_b, 128);
}

// A language text over several lines ('@' breaks one); returns the y below it.
int printLines(int x, int y, const char* text) {
  char copy[1024];
  std::snprintf(copy, sizeof copy, "%s", text);
  const int step = std::max(gFontEusml1.TextHeight("W") + 2, 12);
  char* line = copy;
  for (;;) {
    char* at = std::strchr(line, '@');
    if (at) *at = 0;
    printShadowed(gFontEusml1, x, y, line);
    y += step;
    if (!at) return y;
    line = at + 1;
  }
}
}  // namespace

void openAddressWindow(AddressWindow* window, const std::vector<uint32_t>& addresses) {
  *window = AddressWindow{};
  window->addresses = addresses;
}

void addressWindowLine(const AddressWindow& window, int n, char* out, size_t size) {
  if (n < 0 || n >= lineCount(window)) {
    if (size) out[0] = 0;
    return;
  }
  char dotted[16];
  formatIpv4(window.addresses[static_cast<size_t>(n)], dotted, sizeof dotted);
  std::snprintf(out, size, "%d. %s", n + 1, dotted);
}

void addressWindowMessage(AddressWindow* w, const InputMessage& m) {
  if (w->result != ADDRESS_WINDOW_OPEN) return;
  switch (m.message) {
    case MSG_KEYDOWN:
      switch (m.param) {
        case KEY_UP: select(w, w->selected - 1); break;
        case KEY_DOWN: select(w, w->selected + 1); break;
        case KEY_HOME: select(w, 0); break;
        case KEY_END: select(w, lineCount(*w) - 1); break;
        case KEY_PRIOR: select(w, w->selected - ADDRESS_WINDOW_VISIBLE_LINES); break;
        case KEY_NEXT: select(w, w->selected + ADDRESS_WINDOW_VISIBLE_LINES); break;
        case KEY_RETURN: w->result = w->addresses.empty() ? ADDRESS_WINDOW_CANCEL : ADDRESS_WINDOW_OK; break;
        case KEY_ESCAPE: w->result = ADDRESS_WINDOW_CANCEL; break;
        default: break;
      }
      break;
    case MSG_CHAR:
      // The lines' numbers choose them; beyond nine the arrows do.
      if (m.param >= '1' && m.param <= '9' && static_cast<int>(m.param - '1') < lineCount(*w))
        select(w, static_cast<int>(m.param - '1'));
      break;
    case MSG_MOUSEWHEEL:
      select(w, w->selected + (static_cast<int32_t>(m.param) > 0 ? -1 : 1));
      break;
    case MSG_MOUSEMOVE:
      w->mouseX = m.x, w->mouseY = m.y;
      break;
    case MSG_LBUTTONDOWN: {
      w->mouseX = m.x, w->mouseY = m.y;
      const int line = lineAt(*w, m.x, m.y);
      if (line >= 0) select(w, line);
      const int button = buttonAt(m.x, m.y);
      if (button == ADDRESS_WINDOW_OK && !w->addresses.empty()) w->result = ADDRESS_WINDOW_OK;
      if (button == ADDRESS_WINDOW_CANCEL) w->result = ADDRESS_WINDOW_CANCEL;
      break;
    }
    default: break;
  }
}

void drawAddressWindow(const AddressWindow& w) {
  loadMenuTiles();
  gRenderState &= ~0x3FF00u;
  clearFrame();
  drawMenuBackdrop();
  drawMenuPanel(FRAME_X, FRAME_Y, FRAME_COLS, FRAME_ROWS, ramka_r, ramka_g, ramka_b, ramka_alpha);
  // The selection bar, then the button under the mouse.
  if (w.selected >= w.firstVisible && w.selected < w.firstVisible + ADDRESS_WINDOW_VISIBLE_LINES)
    bar(LIST_X1, LIST_X2, LIST_Y + (w.selected - w.firstVisible) * LINE_HEIGHT);
  const int hover = buttonAt(w.mouseX, w.mouseY);
  if (hover != ADDRESS_WINDOW_OPEN) {
    const int cx = hover == ADDRESS_WINDOW_OK ? OK_X : CANCEL_X;
    bar(cx - BUTTON_HALF_WIDTH, cx + BUTTON_HALF_WIDTH, BUTTON_Y);
  }
  gConstantColor = 0xFFFFFFFFu;
  if (lockFrame()) {
    drawMenuFrame(FRAME_X, FRAME_Y, FRAME_COLS, FRAME_ROWS);
    printShadowedCentred(gFontEusml1, 320, TITLE_Y, languageText(2025));
    const int y = printLines(TEXT_X, TEXT_Y, languageText(2026));
    printLines(TEXT_X, y + 6, languageText(2027));
    for (int row = 0; row < ADDRESS_WINDOW_VISIBLE_LINES; ++row) {
      char line[32];
      addressWindowLine(w, w.firstVisible + row, line, sizeof line);
      printShadowed(gFontEusml1, LIST_X1 + 20, LIST_Y + row * LINE_HEIGHT + TEXT_IN_ROW, line);
    }
    // More lines than the list shows: a mark where more wait.
    if (w.firstVisible > 0) printShadowed(gFontEusml1, LIST_X2 - 20, LIST_Y + TEXT_IN_ROW, "^");
    if (w.firstVisible + ADDRESS_WINDOW_VISIBLE_LINES < lineCount(w))
      printShadowed(gFontEusml1, LIST_X2 - 20, LIST_Y + (ADDRESS_WINDOW_VISIBLE_LINES - 1) * LINE_HEIGHT + TEXT_IN_ROW, "v");
    printShadowedCentred(gFontEusml1, OK_X, BUTTON_Y + TEXT_IN_ROW, "OK");
    printShadowedCentred(gFontEusml1, CANCEL_X, BUTTON_Y + TEXT_IN_ROW, languageText(2028));
    drawCursorSprite(w.mouseX, w.mouseY, 1);
    unlockFrame();
  }
  presentFrame();
}

uint32_t runAddressWindow(const std::vector<uint32_t>& addresses) {
  AddressWindow w;
  openAddressWindow(&w, addresses);
  platGetCursor(&w.mouseX, &w.mouseY);
  while (w.result == ADDRESS_WINDOW_OPEN) {
    InputMessage m{};
    // The live queue, not keys.log: the address belongs to this machine, not to a recorded game.
    while (w.result == ADDRESS_WINDOW_OPEN && platPeekMessage(&m, true)) {
      if (m.message == MSG_QUIT) w.result = ADDRESS_WINDOW_CANCEL;
      else addressWindowMessage(&w, m);
    }
    if (w.result != ADDRESS_WINDOW_OPEN) break;
    drawAddressWindow(w);
    platSleep(platIsHeadless() ? 0 : 10);
  }
  if (w.result != ADDRESS_WINDOW_OK) return 0;
  return w.addresses[static_cast<size_t>(w.selected)];
}

void chooseLocalAddressInWindow(const std::vector<uint32_t>& choices) {
  if (choices.empty()) return;
  const uint32_t ip = runAddressWindow(choices);
  gLocalIp = ip;
  // The replier started before the window asked: the address it announced then was none yet.
  logSelectedAddress();
}
