// The launcher's property sheet in GTK 3: a dialog with three notebook pages (rendering, sound,
// troubleshooting), OK to start the game and Cancel.
#include "launcher/settings_sheet_gtk.h"
#include "launcher/launcher_settings.h"
#include "launcher/settings_sheet.h"
#include "platform/text_codepage.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Set through setSheetDriver; when non-null, hand queues it once per dialog or message box, so it
// can find the controls by name and work them while the dialog runs.
SheetDriver gDriver = nullptr;

// The widgets of one open sheet, kept so readBack can read them after OK. It lives on
// showSettingsSheet's stack, and the signal handlers get its address; the dialog is destroyed
// before that function returns.
struct Sheet {
  GtkWidget* dialog = nullptr;
  GtkWidget* notebook = nullptr;
  GtkWidget* radio[3] = {};  // Glide, Direct3D, software
  GtkWidget* device = nullptr;
  GtkWidget* mixRate = nullptr;
  GtkWidget* stereo = nullptr;
  GtkWidget* mono = nullptr;
  GtkWidget* bits16 = nullptr;
  GtkWidget* bits8 = nullptr;
  GtkWidget* optimization = nullptr;
  GtkWidget* noSound = nullptr;
  GtkWidget* noSoundHwd = nullptr;
  GtkWidget* noCd = nullptr;
  GtkWidget* noMipmap = nullptr;
  // Indexed by notebook page: 0 rendering, 1 sound, 2 troubleshooting. The rendering page starts
  // as visited because the sheet opens on it, so its radios and device list are always read back.
  bool visited[3] = {true, false, false};
  // The size of the device list the combo box was filled from; zero keeps the device list and the
  // Direct3D radio insensitive.
  int deviceCount = 0;
};

// Language texts are Windows-1250, the code page the game's fonts use; GTK wants UTF-8.
std::string text(int number) { return cp1250ToUtf8(gLauncherText[number]); }

// The name is what findSheetWidget matches on, so renaming a widget changes what a driver can
// find.
GtkWidget* named(GtkWidget* w, const char* name) {
  gtk_widget_set_name(w, name);
  return w;
}

GtkWidget* frame(const char* title) {
  GtkWidget* f = gtk_frame_new(title);
  gtk_container_set_border_width(GTK_CONTAINER(f), 6);
  return f;
}

GtkWidget* box(GtkOrientation o, int spacing, int border) {
  GtkWidget* b = gtk_box_new(o, spacing);
  gtk_container_set_border_width(GTK_CONTAINER(b), static_cast<guint>(border));
  return b;
}

// The callback is added at low priority before gtk_dialog_run starts its loop, so it runs after
// the dialog is shown and once pending events are handled. Returning G_SOURCE_REMOVE makes it run
// only once.
void hand(GtkWidget* dialog) {
  if (gDriver) g_idle_add_full(G_PRIORITY_LOW, [](gpointer d) -> gboolean {
      gDriver(static_cast<GtkWidget*>(d));
      return G_SOURCE_REMOVE;
    }, dialog, nullptr);
}

bool active(GtkWidget* w) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) != 0; }
void setActive(GtkWidget* w, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on ? TRUE : FALSE); }

// The device list is usable only for the Direct3D build and only when it lists something.
void onDirect3DToggled(GtkToggleButton* radio, gpointer data) {
  // Connected only to the Direct3D radio. "toggled" fires both when it is checked and when it is
  // unchecked, so choosing another build turns the list off again.
  Sheet* s = static_cast<Sheet*>(data);
  gtk_widget_set_sensitive(s->device, gtk_toggle_button_get_active(radio) && s->deviceCount > 0);
}

void onSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data) {
  // The guard ignores any page index past the three built here.
  if (page < 3) static_cast<Sheet*>(data)->visited[page] = true;
}

GtkWidget* renderingPage(Sheet* s, const std::vector<SheetDevice>& devices, bool glideAvailable) {
  const LauncherSettings& st = gLauncherSettings;
  GtkWidget* page = named(box(GTK_ORIENTATION_VERTICAL, 0, 6), "rendering_page");
  GtkWidget* method = frame(text(2001).c_str());
  GtkWidget* radios = box(GTK_ORIENTATION_VERTICAL, 4, 8);
  static const char* const names[3] = {"radio_glide", "radio_d3d", "radio_soft"};
  for (int i = 0; i < 3; ++i) {
    // The first radio starts the group and the other two join it, so exactly one is checked. Their
    // labels are texts 2002, 2003 and 2004.
    s->radio[i] = named(i == 0 ? gtk_radio_button_new_with_label(nullptr, text(2002).c_str())
                               : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(s->radio[0]),
                                                                             text(2002 + i).c_str()),
                        names[i]);
    gtk_box_pack_start(GTK_BOX(radios), s->radio[i], FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(method), radios);
  gtk_box_pack_start(GTK_BOX(page), method, FALSE, FALSE, 0);

  GtkWidget* deviceFrame = frame(text(2005).c_str());
  s->device = named(gtk_combo_box_text_new(), "device_combo");
  GtkWidget* deviceBox = box(GTK_ORIENTATION_VERTICAL, 0, 8);
  gtk_box_pack_start(GTK_BOX(deviceBox), s->device, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(deviceFrame), deviceBox);
  gtk_box_pack_start(GTK_BOX(page), deviceFrame, FALSE, FALSE, 0);

  // Out-of-range stored modes are wrapped, e.g. -1 gives ((-1 % 3) + 3) % 3 = 2, the software
  // build.
  int mode = renderingModeChoice(st.RenderingMode);
  gtk_widget_set_sensitive(s->radio[0], glideAvailable);
  s->deviceCount = static_cast<int>(devices.size());
  for (const SheetDevice& d : devices) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(s->device), d.description.c_str());
  // A stored device number the list no longer holds falls back to the first device.
  if (s->deviceCount > 0)
    gtk_combo_box_set_active(GTK_COMBO_BOX(s->device), st.DeviceNo >= 0 && st.DeviceNo < s->deviceCount ? st.DeviceNo : 0);
  // The Direct3D radio is turned off here, not unchecked, so a stored Direct3D choice still shows
  // as checked.
  gtk_widget_set_sensitive(s->radio[1], s->deviceCount > 0);
  // Without a device the Direct3D choice cannot be picked, but a stored one stays checked; it then starts
  // the build on the primary device.
  if (!glideAvailable && mode == 0) mode = 1;
  // The mode is checked before the toggled handler is connected, so the handler does not run for
  // it; the next line sets the device list's state directly instead.
  setActive(s->radio[mode], true);
  gtk_widget_set_sensitive(s->device, mode == 1 && s->deviceCount > 0);
  g_signal_connect(s->radio[1], "toggled", G_CALLBACK(onDirect3DToggled), s);
  // When the Glide build is missing, its radio is insensitive and cannot take the focus, so the
  // focus goes to the Direct3D radio.
  gtk_widget_grab_focus(s->radio[glideAvailable ? 0 : 1]);
  return page;
}

// A page of one untitled group: a caption over a drop-down list, then the page's own controls in `inner`.
GtkWidget* groupPage(const char* pageName, int caption, GtkWidget* combo, GtkWidget** inner) {
  GtkWidget* page = named(box(GTK_ORIENTATION_VERTICAL, 0, 6), pageName);
  GtkWidget* group = frame(nullptr);
  *inner = box(GTK_ORIENTATION_VERTICAL, 4, 8);
  GtkWidget* label = gtk_label_new(text(caption).c_str());
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(*inner), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(*inner), combo, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(group), *inner);
  gtk_box_pack_start(GTK_BOX(page), group, FALSE, FALSE, 0);
  return page;
}

GtkWidget* soundPage(Sheet* s) {
  const LauncherSettings& st = gLauncherSettings;
  s->mixRate = named(gtk_combo_box_text_new(), "mix_rate_combo");
  for (int rate : MIX_RATES) {
    char item[16];
    std::snprintf(item, sizeof item, "%dHz", rate);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(s->mixRate), item);
  }
  // The stored rate wraps by remainder, e.g. 4 shows 22050Hz and -3 shows 44100Hz. A negative
  // remainder such as -1 gives -1, which leaves no item selected.
  gtk_combo_box_set_active(GTK_COMBO_BOX(s->mixRate), mixRateShown(st.MixRate));
  GtkWidget* inner = nullptr;
  GtkWidget* page = groupPage("sound_page", 2007, s->mixRate, &inner);

  GtkWidget* rows = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(rows), 24);
  gtk_grid_set_row_spacing(GTK_GRID(rows), 4);
  gtk_widget_set_margin_top(rows, 8);
  // Two separate radio groups: stereo/mono and 16-bit/8-bit, each checked from its own setting.
  s->stereo = named(gtk_radio_button_new_with_label(nullptr, text(2008).c_str()), "radio_stereo");
  s->mono = named(gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(s->stereo), text(2009).c_str()),
                  "radio_mono");
  s->bits16 = named(gtk_radio_button_new_with_label(nullptr, text(2010).c_str()), "radio_16bit");
  s->bits8 = named(gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(s->bits16), text(2011).c_str()),
                   "radio_8bit");
  gtk_grid_attach(GTK_GRID(rows), s->stereo, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(rows), s->mono, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(rows), s->bits16, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(rows), s->bits8, 1, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(inner), rows, FALSE, FALSE, 0);
  setActive(st.Mono ? s->mono : s->stereo, true);
  setActive(st.EightBit ? s->bits8 : s->bits16, true);
  return page;
}

GtkWidget* troubleshootingPage(Sheet* s) {
  const LauncherSettings& st = gLauncherSettings;
  s->optimization = named(gtk_combo_box_text_new(), "optimization_combo");
  for (int i = 0; i < OPTIMIZATION_MODES; ++i)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(s->optimization), text(2020 + i).c_str());
  // An optimisation value outside 0..4 shows the first entry, text 2020.
  gtk_combo_box_set_active(GTK_COMBO_BOX(s->optimization), optimizationChoice(st.OptimizationMode));
  GtkWidget* inner = nullptr;
  GtkWidget* page = groupPage("troubleshooting_page", 2019, s->optimization, &inner);
  struct Check {
    GtkWidget** widget;
    int textNumber;
    const char* name;
    int value;
  } checks[4] = {{&s->noSound, 2013, "check_nosound", st.DisableSound},
                 {&s->noSoundHwd, 2014, "check_nomixhwd", st.DisableSoundHwd},
                 {&s->noCd, 2015, "check_nocdaudio", st.DisableCD},
                 {&s->noMipmap, 2016, "check_nomipmap", st.DisableMipmaping}};
  // The loop stores each new button through its pointer into the Sheet, so readBack and the margin
  // line below can use the fields.
  for (Check& c : checks) {
    *c.widget = named(gtk_check_button_new_with_label(text(c.textNumber).c_str()), c.name);
    setActive(*c.widget, c.value != 0);
    gtk_box_pack_start(GTK_BOX(inner), *c.widget, FALSE, FALSE, 0);
  }
  // Only the first check button is spaced away from the combo box above it.
  gtk_widget_set_margin_top(s->noSound, 8);
  return page;
}

// The pages the user opened write back what their controls show; the others keep what was read.
void readBack(const Sheet& s, SheetChoice* choice) {
  LauncherSettings& st = gLauncherSettings;
  for (int i = 0; i < 3; ++i)
    if (active(s.radio[i])) {
      st.RenderingMode = i;
      choice->mode = i;
    }
  // Read whatever build is chosen. With no device listed, the combo has no active item and gives
  // -1; the next sheet falls back to the first device, and launcherRun maps an invalid index to
  // the first device or the primary one.
  choice->deviceIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(s.device));
  st.DeviceNo = choice->deviceIndex;
  // An unvisited page keeps whatever was read from the file, including out-of-range values that
  // its controls could not show.
  if (s.visited[1]) {
    // May store -1 when no rate was shown as selected; mixRateChoice then passes no rate switch.
    st.MixRate = gtk_combo_box_get_active(GTK_COMBO_BOX(s.mixRate));
    st.Mono = active(s.mono) ? 1 : 0;
    st.EightBit = active(s.bits8) ? 1 : 0;
  }
  if (s.visited[2]) {
    st.DisableSound = active(s.noSound) ? 1 : 0;
    st.DisableSoundHwd = active(s.noSoundHwd) ? 1 : 0;
    st.DisableCD = active(s.noCd) ? 1 : 0;
    st.DisableMipmaping = active(s.noMipmap) ? 1 : 0;
    st.OptimizationMode = gtk_combo_box_get_active(GTK_COMBO_BOX(s.optimization));
  }
}

// Handles the events that are still pending, so a destroyed dialog is taken down before the
// launcher goes on.
void settle() {
  while (gtk_events_pending()) gtk_main_iteration();
}
}  // namespace

void setSheetDriver(SheetDriver driver) { gDriver = driver; }

bool sheetDisplayAvailable() {
  // Checked on every call, before the cached result, so setting KV_HEADLESS=1 forces stderr output
  // even after GTK was initialised.
  const char* headless = std::getenv("KV_HEADLESS");
  if (headless && *headless == '1') return false;
  // -1 means GTK was not tried yet. gtk_init_check is called at most once, without command-line
  // arguments, and its result is kept.
  static int state = -1;
  if (state < 0) state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
  return state == 1;
}

SheetChoice showSettingsSheet(const std::vector<SheetDevice>& devices, bool glideAvailable) {
  Sheet s;
  SheetChoice choice;
  // Set from the stored mode so a cancelled sheet still carries a valid mode, although launcherRun
  // ignores everything but applied in that case.
  choice.mode = renderingModeChoice(gLauncherSettings.RenderingMode);
  s.dialog = named(gtk_dialog_new(), "launcher_sheet");
  gtk_window_set_title(GTK_WINDOW(s.dialog), text(2017).c_str());
  gtk_window_set_resizable(GTK_WINDOW(s.dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(s.dialog), GTK_WIN_POS_CENTER);
  s.notebook = named(gtk_notebook_new(), "notebook");
  gtk_container_set_border_width(GTK_CONTAINER(s.notebook), 6);
  gtk_notebook_append_page(GTK_NOTEBOOK(s.notebook), renderingPage(&s, devices, glideAvailable),
                           gtk_label_new(text(2000).c_str()));
  gtk_notebook_append_page(GTK_NOTEBOOK(s.notebook), soundPage(&s), gtk_label_new(text(2006).c_str()));
  gtk_notebook_append_page(GTK_NOTEBOOK(s.notebook), troubleshootingPage(&s), gtk_label_new(text(2012).c_str()));
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(s.dialog))), s.notebook, TRUE, TRUE, 0);
  named(gtk_dialog_add_button(GTK_DIALOG(s.dialog), "OK", GTK_RESPONSE_OK), "ok_button");
  named(gtk_dialog_add_button(GTK_DIALOG(s.dialog), "Cancel", GTK_RESPONSE_CANCEL), "cancel_button");
  gtk_dialog_set_default_response(GTK_DIALOG(s.dialog), GTK_RESPONSE_OK);
  // Connected after all three pages exist, with the stack Sheet as data, which is valid until the
  // dialog is destroyed below.
  g_signal_connect(s.notebook, "switch-page", G_CALLBACK(onSwitchPage), &s);
  gtk_widget_show_all(s.dialog);
  hand(s.dialog);
  const int response = gtk_dialog_run(GTK_DIALOG(s.dialog));
  // Any other response, such as Cancel or closing the window, leaves applied false and
  // gLauncherSettings untouched.
  if (response == GTK_RESPONSE_OK) {
    choice.applied = true;
    readBack(s, &choice);
  }
  gtk_widget_destroy(s.dialog);
  settle();
  return choice;
}

namespace {
void showLauncherBox(const char* message, GtkMessageType kind, const char* name) {
  // Without a window the text still reaches the user.
  if (!sheetDisplayAvailable()) {
    std::fprintf(stderr, "korvane: %s\n", message);
    return;
  }
  // Messages come in the language file's code page, like the sheet's texts, and are converted
  // before GTK shows them. The "%s" format keeps a percent sign in the text from being read as a
  // format.
  const std::string utf8 = cp1250ToUtf8(message);
  GtkWidget* box = named(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s", utf8.c_str()), name);
  gtk_window_set_title(GTK_WINDOW(box), "Korvane");
  hand(box);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  settle();
}
}  // namespace

void showLauncherError(const char* message) { showLauncherBox(message, GTK_MESSAGE_ERROR, "launcher_error"); }

void showLauncherNotice(const char* message) { showLauncherBox(message, GTK_MESSAGE_OTHER, "launcher_notice"); }

// A depth-first search that returns the first widget with the given name, or null. Only the list
// from gtk_container_get_children is freed, not the widgets in it.
GtkWidget* findSheetWidget(GtkWidget* root, const char* name) {
  if (!root) return nullptr;
  if (std::strcmp(gtk_widget_get_name(root), name) == 0) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = findSheetWidget(GTK_WIDGET(c->data), name);
  g_list_free(children);
  return found;
}
