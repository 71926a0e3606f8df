// The machine's own address: the choice from the interfaces, and the window that asks when several
// remain, driven by its messages and, headless, by scripted input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/adjust.h"
#include "core/lang.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "frontend/menu.h"
#include "net/address_window.h"
#include "net/lobby.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tools/formats/png_writer.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace {
constexpr uint32_t ETH = 0x0A000005u;    // 10.0.0.5
constexpr uint32_t WLAN = 0xC0A80102u;   // 192.168.1.2
constexpr uint32_t DIALUP = 0x59010203u; // 89.1.2.3

const LocalInterface LO{"lo", 0x7F000001u, true, false};
const LocalInterface ETH0{"eth0", ETH, false, false};
const LocalInterface WLAN0{"wlan0", WLAN, false, false};
const LocalInterface PPP0{"ppp0", DIALUP, false, false};
const LocalInterface DOWN{"eth1", 0, false, false};

TEST(AddressChoice, FromTheInterfacesAndTheSetting) {
  LocalInterface wlanDefault = WLAN0;
  wlanDefault.defaultRoute = true;
  const struct {
    const char* what;
    const char* setting;
    std::vector<LocalInterface> interfaces;
    uint32_t chosen;
    std::vector<uint32_t> windowLines;  // empty: no window
  } cases[] = {
      {"none but loopback", "", {LO}, 0, {}},
      {"no interfaces at all", "", {}, 0, {}},
      {"one", "", {LO, ETH0}, ETH, {}},
      {"one with an address and one without", "", {DOWN, ETH0}, ETH, {}},
      {"several: the window, in the interfaces' order", "", {LO, WLAN0, ETH0, PPP0}, 0, {WLAN, ETH, DIALUP}},
      {"several, one of them the default route's", "", {ETH0, wlanDefault, PPP0}, WLAN, {}},
      {"a set value wins over several", "192.168.7.9", {ETH0, WLAN0}, 0xC0A80709u, {}},
      {"a set value wins over none", "10.1.1.1", {LO}, 0x0A010101u, {}},
      {"a setting that is no address is passed over", "eth0", {ETH0, WLAN0}, 0, {ETH, WLAN}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> choices{1, 2, 3};  // stale content is replaced
    EXPECT_EQ(chooseLocalAddress(c.setting, c.interfaces, &choices), c.chosen) << c.what;
    EXPECT_EQ(choices, c.windowLines) << c.what;
  }
}

InputMessage key(uint32_t code) { return InputMessage{MSG_KEYDOWN, code, 0, 0, 0}; }
InputMessage character(char c) { return InputMessage{MSG_CHAR, static_cast<uint32_t>(c), 0, 0, 0}; }
InputMessage click(int x, int y) { return InputMessage{MSG_LBUTTONDOWN, 0, x, y, 0}; }

std::string line(const AddressWindow& w, int n) {
  char text[32];
  addressWindowLine(w, n, text, sizeof text);
  return text;
}

TEST(AddressWindowInput, LinesAreNumberedAndTheFirstIsSelected) {
  AddressWindow w;
  openAddressWindow(&w, {ETH, WLAN});
  EXPECT_EQ(line(w, 0), "1. 10.0.0.5");
  EXPECT_EQ(line(w, 1), "2. 192.168.1.2");
  EXPECT_EQ(line(w, 2), "");
  EXPECT_EQ(w.selected, 0);
  EXPECT_EQ(w.result, ADDRESS_WINDOW_OPEN);
}

TEST(AddressWindowInput, KeysMoveTheSelectionWithinTheList) {
  const struct {
    const char* what;
    std::vector<InputMessage> input;
    int selected;
  } cases[] = {
      {"down", {key(KEY_DOWN)}, 1},
      {"down past the end stays on the last", {key(KEY_DOWN), key(KEY_DOWN), key(KEY_DOWN), key(KEY_DOWN)}, 2},
      {"up from the first stays", {key(KEY_UP)}, 0},
      {"end then home", {key(KEY_END), key(KEY_HOME)}, 0},
      {"end", {key(KEY_END)}, 2},
      {"a line's number", {character('3')}, 2},
      {"a number beyond the list is ignored", {character('2'), character('4')}, 1},
      {"zero is no line", {character('0')}, 0},
      {"page down", {key(KEY_NEXT)}, 2},
      {"wheel towards the user", {InputMessage{MSG_MOUSEWHEEL, static_cast<uint32_t>(-120), 0, 0, 0}}, 1},
  };
  for (const auto& c : cases) {
    AddressWindow w;
    openAddressWindow(&w, {ETH, WLAN, DIALUP});
    for (const InputMessage& m : c.input) addressWindowMessage(&w, m);
    EXPECT_EQ(w.selected, c.selected) << c.what;
    EXPECT_EQ(w.result, ADDRESS_WINDOW_OPEN) << c.what;
  }
}

TEST(AddressWindowInput, EnterAndEscapeAndTheButtons) {
  AddressWindow w;
  openAddressWindow(&w, {ETH, WLAN});
  addressWindowMessage(&w, key(KEY_DOWN));
  addressWindowMessage(&w, key(KEY_RETURN));
  EXPECT_EQ(w.result, ADDRESS_WINDOW_OK);
  EXPECT_EQ(w.selected, 1);
  // A closed window takes nothing more.
  addressWindowMessage(&w, key(KEY_UP));
  EXPECT_EQ(w.selected, 1);

  openAddressWindow(&w, {ETH, WLAN});
  addressWindowMessage(&w, key(KEY_ESCAPE));
  EXPECT_EQ(w.result, ADDRESS_WINDOW_CANCEL);

  // A click on the second line selects it, one beside the list does nothing, OK confirms.
  openAddressWindow(&w, {ETH, WLAN});
  addressWindowMessage(&w, click(300, 250 + 22 + 5));
  EXPECT_EQ(w.selected, 1);
  addressWindowMessage(&w, click(20, 250 + 5));
  EXPECT_EQ(w.selected, 1);
  addressWindowMessage(&w, click(300, 250 + 3 * 22 + 5));  // below the last line: no line
  EXPECT_EQ(w.selected, 1);
  EXPECT_EQ(w.result, ADDRESS_WINDOW_OPEN);
  addressWindowMessage(&w, click(240, 385));
  EXPECT_EQ(w.result, ADDRESS_WINDOW_OK);

  openAddressWindow(&w, {ETH, WLAN});
  addressWindowMessage(&w, click(400, 385));
  EXPECT_EQ(w.result, ADDRESS_WINDOW_CANCEL);

  // Nothing to choose: Enter cannot confirm an empty list.
  openAddressWindow(&w, {});
  addressWindowMessage(&w, key(KEY_RETURN));
  EXPECT_EQ(w.result, ADDRESS_WINDOW_CANCEL);
}

TEST(AddressWindowInput, ALongListScrollsWithTheSelection) {
  std::vector<uint32_t> many;
  for (uint32_t i = 1; i <= 8; ++i) many.push_back(0x0A000000u + i);
  AddressWindow w;
  openAddressWindow(&w, many);
  addressWindowMessage(&w, key(KEY_END));
  EXPECT_EQ(w.selected, 7);
  EXPECT_EQ(w.firstVisible, 8 - ADDRESS_WINDOW_VISIBLE_LINES);
  // The list's first row now shows line 4: a click there selects it.
  addressWindowMessage(&w, click(300, 250 + 5));
  EXPECT_EQ(w.selected, 3);
  addressWindowMessage(&w, key(KEY_HOME));
  EXPECT_EQ(w.firstVisible, 0);
  addressWindowMessage(&w, key(KEY_NEXT));
  EXPECT_EQ(w.selected, ADDRESS_WINDOW_VISIBLE_LINES);
  EXPECT_EQ(w.firstVisible, 1);
}

// The window as the start-up shows it: headless, on the generated data, the input scripted.
class AddressWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_));
    dir_->write("adjust.ini", readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini")));
    loadAdjustables(ADJUST_READ_ONLY);
    InitLanguageSystem();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    // Pictures and fonts are loaded through the gamma table, as at the game's start.
    gGamma = 1.0f;
    initGammaTable();
    gRenderState = 0;
    gConstantColor = 0xFFFFFFFFu;
    openDisplay();
    ASSERT_TRUE(loadSampleFontsForTests());
    gLocalIp = 0x01020304u;
  }
  void TearDown() override {
    platClearInput();
    resetMenuForTests();  // the menu tiles were loaded from this test's data
    freeSampleFontsForTests();
    closeDisplay();
    platShutdown();
    shutdownLanguageSystem();
    shutdownPackFiles();
    mountNoPacks();
    gLocalIp = 0;
    dir_.reset();
  }
  // Script lines at frames counted from now.
  static void script(const std::vector<std::pair<int, std::string>>& events) {
    const uint32_t start = platPresentCount();
    std::string text;
    for (const auto& [frame, event] : events) text += std::to_string(start + static_cast<uint32_t>(frame)) + " " + event + "\n";
    platSetInputScriptText(text.c_str());
  }
  std::unique_ptr<ScopedTempDir> dir_;
};

TEST_F(AddressWindowRun, TheSecondLineChosenByKeysSetsTheAddress) {
  script({{3, "key DOWN"}, {6, "key RETURN"}});
  const uint32_t start = platPresentCount();
  closeDebugLogsForTests();
  openDebugLogsIn(dir_->path());
  chooseLocalAddressInWindow({ETH, WLAN});
  closeDebugLogsForTests();
  EXPECT_EQ(gLocalIp.load(), WLAN);
  // The address is logged as the selected one once the window has settled it, and nothing else is.
  EXPECT_EQ(readWholeFile(dir_->path() + "/DEBUG.LOG"), "Selected IP Address 192.168.1.2\n");
  EXPECT_GE(platPresentCount(), start + 6) << "the window was drawn while it waited";
  // The window's picture: not a blank frame.
  const std::vector<uint16_t>& frame = platLastFrame();
  ASSERT_FALSE(frame.empty());
  size_t lit = 0;
  for (uint16_t p : frame) lit += p != 0;
  EXPECT_GT(lit, frame.size() / 2);
}

// The window with three lines, the second selected, the mouse over OK: the picture a person sees.
TEST_F(AddressWindowRun, GoldenPicture) {
  AddressWindow w;
  openAddressWindow(&w, {ETH, WLAN, DIALUP});
  addressWindowMessage(&w, key(KEY_DOWN));
  addressWindowMessage(&w, InputMessage{MSG_MOUSEMOVE, 0, 250, 388, 0});
  drawAddressWindow(w);
  const std::vector<uint16_t>& f = platLastFrame();
  ASSERT_EQ(f.size(), 640u * 480u);
  const std::vector<uint8_t> rgb = kv_formats::rgbFromPixels16(f.data(), 640, 480, 640, 0xF800, 0x07E0, 0x001F);
  const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/netui/golden/address-window.png",
                                           std::string(KV_BUILD_DIR) + "/netui_failures", "address-window", 640, 480, rgb);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

TEST_F(AddressWindowRun, TheMouseChoosesALineAndConfirms) {
  script({{2, "move 300 277"}, {3, "lclick 300 277"}, {5, "lclick 240 385"}});
  chooseLocalAddressInWindow({ETH, WLAN, DIALUP});
  EXPECT_EQ(gLocalIp.load(), WLAN);
}

TEST_F(AddressWindowRun, CancelOrTheEndOfInputLeavesNoAddress) {
  script({{2, "key DOWN"}, {4, "key ESCAPE"}});
  chooseLocalAddressInWindow({ETH, WLAN});
  EXPECT_EQ(gLocalIp.load(), 0u);

  // Headless with the script spent, the program is asked to quit: the window closes as cancelled.
  gLocalIp = 0x01020304u;
  script({{2, "key DOWN"}});
  chooseLocalAddressInWindow({ETH, WLAN});
  EXPECT_EQ(gLocalIp.load(), 0u);
}

TEST_F(AddressWindowRun, NoCandidatesNoWindow) {
  const uint32_t start = platPresentCount();
  chooseLocalAddressInWindow({});
  EXPECT_EQ(gLocalIp.load(), 0x01020304u) << "the address settled before stays";
  EXPECT_EQ(platPresentCount(), start);
}
}  // namespace
