// The launcher's window on a virtual X display that this test starts and stops itself: the controls
// are worked as a user would, OK starts the chosen build (a stand-in program that records how it was
// started), and each page is compared with its golden picture.
#include <string>
#include "launcher/launcher.h"
#include "launcher/launcher_settings.h"
#include "launcher/settings_sheet_gtk.h"
#include "platform/settings_store.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include "tests/support/test_paths.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
pid_t gXvfb = -1;

// Xvfb picks a free display number itself and writes it to the pipe we give it.
bool startXvfb(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                        "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&gXvfb, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    gXvfb = -1;
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return false;
  *display = ":" + number;
  return true;
}

void stopXvfb() {
  if (gXvfb <= 0) return;
  kill(gXvfb, SIGTERM);
  waitpid(gXvfb, nullptr, 0);
  gXvfb = -1;
}

// The same look on every machine: the built-in theme, one font, no animations, fixed resolution.
void pinLook() {
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", "gtk-icon-theme-name", "Adwaita",
               "gtk-font-name", "DejaVu Sans 9", "gtk-enable-animations", FALSE, "gtk-xft-antialias", 1,
               "gtk-xft-hinting", 1, "gtk-xft-hintstyle", "hintfull", "gtk-xft-rgba", "none", "gtk-xft-dpi",
               96 * 1024, "gtk-cursor-blink", FALSE, nullptr);
}

std::function<void(GtkWidget*)> gStep;
void driver(GtkWidget* dialog) {
  if (gStep) gStep(dialog);
}

void settle() {
  while (gtk_events_pending()) gtk_main_iteration();
}

GtkWidget* control(GtkWidget* dialog, const char* name) {
  GtkWidget* w = findSheetWidget(dialog, name);
  if (!w) ADD_FAILURE() << "no control " << name;
  return w;
}
void click(GtkWidget* dialog, const char* name) {
  if (GtkWidget* w = control(dialog, name)) gtk_button_clicked(GTK_BUTTON(w));
  settle();
}
void choose(GtkWidget* dialog, const char* combo, int index) {
  if (GtkWidget* w = control(dialog, combo)) gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
  settle();
}
void openPage(GtkWidget* dialog, int page) {
  if (GtkWidget* w = control(dialog, "notebook")) gtk_notebook_set_current_page(GTK_NOTEBOOK(w), page);
  settle();
}
bool isActive(GtkWidget* dialog, const char* name) {
  GtkWidget* w = control(dialog, name);
  return w && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}
bool isSensitive(GtkWidget* dialog, const char* name) {
  GtkWidget* w = control(dialog, name);
  return w && gtk_widget_is_sensitive(w);
}
int selected(GtkWidget* dialog, const char* combo) {
  GtkWidget* w = control(dialog, combo);
  return w ? gtk_combo_box_get_active(GTK_COMBO_BOX(w)) : -2;
}

// The dialog as it draws itself, in RGB. An unfocused window draws in its faded look: the picture waits
// for the focus the dialog asks for (there is no window manager to give it).
std::vector<uint8_t> picture(GtkWidget* dialog, int* w, int* h) {
  gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
  for (int i = 0; i < 400 && !gtk_window_is_active(GTK_WINDOW(dialog)); ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(gtk_window_is_active(GTK_WINDOW(dialog)));
  settle();
  // A page just switched to is laid out on the next tick of the frame clock, which a busy machine may not
  // have reached yet: lay the dialog out now, so the picture never shows a page without its allocation.
  gtk_container_check_resize(GTK_CONTAINER(dialog));
  settle();
  *w = gtk_widget_get_allocated_width(dialog);
  *h = gtk_widget_get_allocated_height(dialog);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, *w, *h);
  cairo_t* cr = cairo_create(s);
  gtk_widget_draw(dialog, cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::vector<uint8_t> rgb(static_cast<size_t>(*w) * *h * 3);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < *h; ++y)
    for (int x = 0; x < *w; ++x) {
      uint32_t px;
      std::memcpy(&px, data + y * stride + x * 4, 4);
      uint8_t* o = &rgb[(static_cast<size_t>(y) * *w + x) * 3];
      o[0] = static_cast<uint8_t>(px >> 16);
      o[1] = static_cast<uint8_t>(px >> 8);
      o[2] = static_cast<uint8_t>(px);
    }
  cairo_surface_destroy(s);
  return rgb;
}

void expectGolden(GtkWidget* dialog, const std::string& name) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb = picture(dialog, &w, &h);
  GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/launcher/golden/" + name + ".png",
                                     std::string(KV_BUILD_DIR) + "/launcher_failures", name, w, h, rgb);
  EXPECT_NE(g.result, GoldenResult::Mismatch) << g.message;
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

SheetDevice device(const char* description, uint8_t last) {
  SheetDevice d{description, {0x4B, 0x56, last, 1}};
  d.id[15] = 0xC0;
  return d;
}
const std::vector<SheetDevice> kDevices = {device("Test GPU A", 0), device("Test GPU B", 1)};

class LauncherSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kv_sheet_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    data_ = fs::path(tmpl) / "DATA";
    fs::create_directories(data_);
    // The launcher's texts as the generator writes them.
    std::string lang = "[General]\nCount=1\n\n[Language1]\n";
    for (const char* table : {"core.tsv", "launcher.tsv"}) {
      std::ifstream f(std::string(KV_SOURCE_DIR) + "/tools/gen/lang/" + table);
      for (std::string line; std::getline(f, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) lang += line.substr(0, tab) + "=" + line.substr(tab + 1) + "\n";
      }
    }
    std::ofstream(data_ / "lang.ini") << lang;
    // The board driver's settings store: the test's own, with the three gamma values in it.
    setenv("KV_SETTINGS_STORE", (data_.parent_path() / "settings_store.txt").c_str(), 1);
    PlatSettingsKey gammaKey(PLAT_BOARD_GAMMA_KEY);
    gammaKey.Set("SSTV2_RGAMMA", "1.3");
    gammaKey.Set("SSTV2_BGAMMA", "1.2");
    // Stand-ins for the three builds: each records its name and arguments, one a line.
    for (const char* build : {"kv_glide", "kv_dx5", "kv_soft"}) {
      const fs::path p = data_ / build;
      std::ofstream(p) << "#!/bin/sh\nout=\"$(dirname \"$0\")/started\"\n"
                          "{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.part\"\n"
                          "mv \"$out.part\" \"$out\"\n";
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    gLauncherSettings = LauncherSettings{};
  }
  void TearDown() override {
    gStep = nullptr;
    unsetenv("KV_SETTINGS_STORE");
    fs::remove_all(data_.parent_path());
  }

  // Runs the launcher with `step` working the sheet; returns what the started build recorded (empty when
  // nothing started within a few seconds).
  std::vector<std::string> run(std::function<void(GtkWidget*)> step, const std::vector<SheetDevice>& devices,
                               bool expectStart = true, bool devicesListed = true, const std::string& dataDir = "") {
    fs::remove(data_ / "started");
    gStep = std::move(step);
    EXPECT_EQ(launcherRun(dataDir.empty() ? data_.string() : dataDir, devices, devicesListed), 0);
    gStep = nullptr;
    std::vector<std::string> lines;
    const fs::path started = data_ / "started";
    for (int i = 0; i < (expectStart ? 800 : 10) && !fs::exists(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::istringstream in(readFile(started));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string settings() const { return readFile(data_ / LAUNCHER_INI); }

  fs::path data_;
};

using Lines = std::vector<std::string>;

TEST_F(LauncherSheet, StartsEachBuildWithTheChosenSwitches) {
  // Defaults: the Glide build, sound hardware acceleration off. Every page is pictured as it first shows.
  Lines started = run(
      [](GtkWidget* d) {
        EXPECT_TRUE(isActive(d, "radio_glide"));
        EXPECT_FALSE(isSensitive(d, "device_combo"));
        expectGolden(d, "launcher-rendering");
        openPage(d, 1);
        expectGolden(d, "launcher-sound");
        openPage(d, 2);
        expectGolden(d, "launcher-troubleshooting");
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started, (Lines{"kv_glide", "-nomixhwd"}));
  // OK moved the board driver's gamma values into gamma.cfg.
  EXPECT_EQ(readFile(data_ / "gamma.cfg"), "1, 1.3\n0, \n1, 1.2\n");
  char text[16];
  size_t size = sizeof text;
  EXPECT_FALSE(PlatSettingsKey(PLAT_BOARD_GAMMA_KEY).Query("SSTV2_RGAMMA", text, &size));
  EXPECT_NE(settings().find("[display]\nRenderingMode=0\nDeviceNo=0\n"), std::string::npos) << settings();

  // The Direct3D build on the second device, with every sound and troubleshooting choice changed.
  started = run(
      [](GtkWidget* d) {
        click(d, "radio_d3d");
        EXPECT_TRUE(isSensitive(d, "device_combo"));
        choose(d, "device_combo", 1);
        openPage(d, 1);
        choose(d, "mix_rate_combo", 1);
        click(d, "radio_mono");
        click(d, "radio_8bit");
        openPage(d, 2);
        click(d, "check_nomipmap");
        click(d, "check_nosound");
        click(d, "check_nomixhwd");
        click(d, "check_nocdaudio");
        choose(d, "optimization_combo", 3);
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started, (Lines{"kv_dx5", "-guid:4B5601010000000000000000000000C0", "-nomipmap", "-nosound",
                            "-nocdaudio", "-mono", "-8bit", "-mixRate:22050", "-opt:3"}));

  // The sheet shows what was saved; the software build takes the same switches, without a device.
  started = run(
      [](GtkWidget* d) {
        EXPECT_TRUE(isActive(d, "radio_d3d"));
        EXPECT_EQ(selected(d, "device_combo"), 1);
        EXPECT_EQ(selected(d, "mix_rate_combo"), 1);
        EXPECT_TRUE(isActive(d, "radio_mono"));
        EXPECT_TRUE(isActive(d, "radio_8bit"));
        EXPECT_EQ(selected(d, "optimization_combo"), 3);
        EXPECT_TRUE(isActive(d, "check_nomipmap"));
        EXPECT_FALSE(isActive(d, "check_nomixhwd"));
        click(d, "radio_soft");
        EXPECT_FALSE(isSensitive(d, "device_combo"));
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started, (Lines{"kv_soft", "-nomipmap", "-nosound", "-nocdaudio", "-mono", "-8bit", "-mixRate:22050",
                            "-opt:3"}));

  // The sound radios work both ways: back to stereo and 16 bits.
  started = run(
      [](GtkWidget* d) {
        openPage(d, 1);
        click(d, "radio_stereo");
        click(d, "radio_16bit");
        choose(d, "mix_rate_combo", 2);
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started,
            (Lines{"kv_soft", "-nomipmap", "-nosound", "-nocdaudio", "-mixRate:11025", "-opt:3"}));
  EXPECT_NE(settings().find("[sound]\nMono=0        \n8Bit=0        \nMixRate=2        \n"), std::string::npos)
      << settings();
}

TEST_F(LauncherSheet, CancelSavesNothingAndStartsNothing) {
  const std::string before = "[config]\nGamma=1.000000\n\n[display]\nRenderingMode=2\n";
  std::ofstream(data_ / LAUNCHER_INI) << before;
  Lines started = run(
      [](GtkWidget* d) {
        click(d, "radio_d3d");
        openPage(d, 1);
        click(d, "radio_mono");
        click(d, "cancel_button");
      },
      kDevices, false);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(settings(), before);
  EXPECT_FALSE(fs::exists(data_ / "gamma.cfg"));
}

TEST_F(LauncherSheet, WithoutTheGlideBuildDirect3DIsTheDefault) {
  fs::remove(data_ / "kv_glide");
  Lines started = run(
      [](GtkWidget* d) {
        EXPECT_FALSE(isSensitive(d, "radio_glide"));
        EXPECT_TRUE(isActive(d, "radio_d3d"));
        EXPECT_TRUE(isSensitive(d, "device_combo"));
        EXPECT_EQ(selected(d, "device_combo"), 0);
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started, (Lines{"kv_dx5", "-guid:4B5600010000000000000000000000C0", "-nomixhwd"}));
}

// A negative stored choice shows as its remainder 0..2 and is saved as that: -1 is the software build,
// -2 Direct3D, -3 Glide.
TEST_F(LauncherSheet, ANegativeStoredChoiceShowsAsItsRemainder) {
  struct Case {
    const char* stored;
    const char* radio;
    Lines started;
    const char* saved;
  };
  const Case cases[] = {
      {"-1", "radio_soft", {"kv_soft", "-nomixhwd"}, "RenderingMode=2"},
      {"-2", "radio_d3d", {"kv_dx5", "-guid:4B5601010000000000000000000000C0", "-nomixhwd"}, "RenderingMode=1"},
      {"-3", "radio_glide", {"kv_glide", "-nomixhwd"}, "RenderingMode=0"},
  };
  for (const Case& c : cases) {
    std::ofstream(data_ / LAUNCHER_INI) << "[display]\nRenderingMode=" << c.stored << "\nDeviceNo=1\n";
    Lines started = run(
        [&c](GtkWidget* d) {
          EXPECT_TRUE(isActive(d, c.radio)) << c.stored;
          click(d, "ok_button");
        },
        kDevices);
    EXPECT_EQ(started, c.started) << c.stored;
    EXPECT_NE(settings().find(std::string("[display]\n") + c.saved), std::string::npos) << settings();
  }
}

// Without a device the Direct3D choice cannot be picked, but one that was stored stays checked and starts
// kv_dx5 on the primary device (an identifier of zeros); without Glide a stored Glide choice becomes it too.
TEST_F(LauncherSheet, WithoutDevicesDirect3DCannotBeChosenButAStoredChoiceStays) {
  // Stored as 1, as 4 (read modulo 3), and as Glide with no Glide build to start.
  for (const char* stored : {"1", "4", "0"}) {
    if (std::string(stored) == "0") fs::remove(data_ / "kv_glide");
    std::ofstream(data_ / LAUNCHER_INI) << "[display]\nRenderingMode=" << stored << "\nDeviceNo=4\n";
    Lines started = run(
        [stored](GtkWidget* d) {
          EXPECT_FALSE(isSensitive(d, "radio_d3d")) << stored;
          EXPECT_TRUE(isActive(d, "radio_d3d")) << stored;
          EXPECT_FALSE(isActive(d, "radio_soft")) << stored;
          EXPECT_FALSE(isSensitive(d, "device_combo")) << stored;
          click(d, "ok_button");
        },
        {});
    EXPECT_EQ(started, (Lines{"kv_dx5", "-guid:00000000000000000000000000000000", "-nomixhwd"})) << stored;
    EXPECT_NE(settings().find("RenderingMode=1"), std::string::npos) << stored << ": " << settings();
  }
  // Picking another build still works.
  std::ofstream(data_ / LAUNCHER_INI) << "[display]\nRenderingMode=1\n";
  Lines started = run(
      [](GtkWidget* d) {
        click(d, "radio_soft");
        click(d, "ok_button");
      },
      {});
  EXPECT_EQ(started, (Lines{"kv_soft", "-nomixhwd"}));
}

// Devices that cannot be listed at all are said in a box of the launcher's own before the sheet, which
// then offers the Direct3D build no device; an empty list says nothing.
TEST_F(LauncherSheet, AListOfDevicesThatCannotBeMadeIsSaid) {
  for (const bool listed : {false, true}) {
    std::vector<std::string> boxes;
    ::testing::internal::CaptureStderr();
    Lines started = run(
        [&boxes](GtkWidget* d) {
          const std::string name = gtk_widget_get_name(d);
          if (name == "launcher_notice" || name == "launcher_error") {
            gchar* text = nullptr;
            g_object_get(d, "text", &text, nullptr);
            boxes.push_back(name + ": " + (text ? text : "") + " / " + gtk_window_get_title(GTK_WINDOW(d)));
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
            return;
          }
          EXPECT_FALSE(isSensitive(d, "radio_d3d"));
          click(d, "radio_soft");
          click(d, "ok_button");
        },
        {}, true, listed);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, (Lines{"kv_soft", "-nomixhwd"})) << listed;
    const std::vector<std::string> said = {"launcher_notice: Unable to enumerate DirectDraw drivers / Korvane"};
    EXPECT_EQ(boxes, listed ? std::vector<std::string>{} : said);
    // The box says it; nothing goes to standard error beside it.
    EXPECT_EQ(errors.find("korvane:"), std::string::npos) << errors;
  }
}

// A page the user never opened writes nothing back: values its controls cannot show stay as stored.
TEST_F(LauncherSheet, PagesNeverOpenedKeepTheirSettings) {
  std::ofstream(data_ / LAUNCHER_INI) << "[display]\nRenderingMode=2\n\n[sound]\nMixRate=7\n\n"
                                         "[troubleshooting]\nOptimizationMode=9\n";
  Lines started = run([](GtkWidget* d) { click(d, "ok_button"); }, kDevices);
  EXPECT_EQ(started, (Lines{"kv_soft", "-nomixhwd"}));
  EXPECT_NE(settings().find("MixRate=7"), std::string::npos) << settings();
  EXPECT_NE(settings().find("OptimizationMode=9"), std::string::npos) << settings();
  // Opened, the sound page shows the stored rate modulo 3 (7: 22050), the other page its first entry, and
  // both are saved and passed as shown.
  started = run(
      [](GtkWidget* d) {
        openPage(d, 1);
        EXPECT_EQ(selected(d, "mix_rate_combo"), 1);
        openPage(d, 2);
        EXPECT_EQ(selected(d, "optimization_combo"), 0);
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started, (Lines{"kv_soft", "-nomixhwd", "-mixRate:22050"}));
  EXPECT_NE(settings().find("MixRate=1"), std::string::npos) << settings();
  EXPECT_NE(settings().find("OptimizationMode=0"), std::string::npos) << settings();
}

// A negative stored rate whose remainder is negative selects no rate on the sound page; OK saves the
// page's "nothing chosen" (-1) and passes no rate, since the rate table has no entry before its first.
TEST_F(LauncherSheet, ANegativeRateShowsNoRate) {
  std::ofstream(data_ / LAUNCHER_INI) << "[display]\nRenderingMode=2\n\n[sound]\nMixRate=-2\n\n";
  Lines started = run(
      [](GtkWidget* d) {
        openPage(d, 1);
        EXPECT_EQ(selected(d, "mix_rate_combo"), -1);
        click(d, "ok_button");
      },
      kDevices);
  EXPECT_EQ(started, (Lines{"kv_soft", "-nomixhwd"}));
  EXPECT_NE(settings().find("MixRate=-1"), std::string::npos) << settings();
}

// The error names the command as it was run: the program, then its switches if it has any.
TEST_F(LauncherSheet, ABuildThatCannotStartIsReported) {
  fs::permissions(data_ / "kv_soft", fs::perms::owner_read | fs::perms::owner_write);
  std::string shown;
  std::string errors;
  const auto reported = [this, &shown, &errors] {
    shown.clear();
    ::testing::internal::CaptureStderr();
    Lines started = run(
        [&shown](GtkWidget* d) {
          if (std::string(gtk_widget_get_name(d)) == "launcher_error") {
            gchar* text = nullptr;
            g_object_get(d, "text", &text, nullptr);
            shown = text ? text : "";
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
            return;
          }
          click(d, "radio_soft");
          click(d, "ok_button");
        },
        kDevices, false);
    errors = ::testing::internal::GetCapturedStderr();
    return started;
  };
  EXPECT_TRUE(reported().empty());
  EXPECT_NE(shown.find("Unable to execute program file \n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/kv_soft -nomixhwd"), std::string::npos) << shown;
  // The box says it; nothing goes to standard error beside it.
  EXPECT_EQ(errors.find("korvane:"), std::string::npos) << errors;
  // With no switches the text ends with the program's name.
  std::ofstream(data_ / LAUNCHER_INI) << "[troubleshooting]\nDisableSoundHwd=0\n";
  EXPECT_TRUE(reported().empty());
  ASSERT_GE(shown.size(), 8u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 8), "/kv_soft") << shown;
  EXPECT_EQ(shown.rfind("Unable to execute program file \n", 0), 0u) << shown;
}
// A data directory given relative to the current one (the launcher's own directory could not be read)
// still finds the Glide build and starts the game by a path that holds inside the directory entered.
TEST_F(LauncherSheet, ARelativeDataDirectoryStartsTheGameFromTheDirectoryEntered) {
  const fs::path before = fs::current_path();
  fs::current_path(data_.parent_path());
  Lines started = run(
      [](GtkWidget* d) {
        EXPECT_TRUE(isSensitive(d, "radio_glide"));
        EXPECT_TRUE(isActive(d, "radio_glide"));
        click(d, "ok_button");
      },
      kDevices, true, true, "DATA");
  EXPECT_EQ(fs::current_path(), data_.parent_path()) << "the launcher goes back where it started";
  fs::current_path(before);
  EXPECT_EQ(started, (Lines{"kv_glide", "-nomixhwd"}));
}

// Only where no window can be shown does a box's text go to standard error instead.
TEST(LauncherBoxes, WithoutAWindowTheTextGoesToStandardError) {
  setenv("KV_HEADLESS", "1", 1);
  ::testing::internal::CaptureStderr();
  showLauncherError("Unable to execute program file \nkv_soft");
  showLauncherNotice("Unable to enumerate DirectDraw drivers");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  unsetenv("KV_HEADLESS");
  EXPECT_EQ(errors, "korvane: Unable to execute program file \nkv_soft\nkorvane: Unable to enumerate DirectDraw drivers\n");
}
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string display;
  if (!startXvfb(&display)) {
    std::fprintf(stderr, "cannot start Xvfb (tools/install_deps.sh installs it)\n");
    return 1;
  }
  const std::string config = (fs::temp_directory_path() / ("kv_sheet_config_" + std::to_string(getpid()))).string();
  fs::create_directories(config);
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KV_HEADLESS");
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GTK_THEME", "Adwaita", 1);
  setenv("GDK_SCALE", "1", 1);
  setenv("GDK_DPI_SCALE", "1", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  int rc = 1;
  if (sheetDisplayAvailable()) {
    pinLook();
    setSheetDriver(driver);
    rc = RUN_ALL_TESTS();
  } else {
    std::fprintf(stderr, "GTK cannot open the display %s\n", display.c_str());
  }
  stopXvfb();
  fs::remove_all(config);
  return rc;
}
