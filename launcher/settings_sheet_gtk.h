// What the GTK sheet offers beyond the toolkit-free interface: a driver for tests that runs once each
// launcher dialog is up, and a look-up of the sheet's controls by their names.
#pragma once
#include <gtk/gtk.h>

// Called from the dialog's own loop once the dialog is shown; it works the controls and ends the dialog.
using SheetDriver = void (*)(GtkWidget* dialog);
void setSheetDriver(SheetDriver driver);

// The control named `name` below `root` (names: radio_glide, radio_d3d, radio_soft, device_combo,
// mix_rate_combo, radio_stereo, radio_mono, radio_16bit, radio_8bit, optimization_combo, check_nosound,
// check_nomixhwd, check_nocdaudio, check_nomipmap, notebook, ok_button, cancel_button).
GtkWidget* findSheetWidget(GtkWidget* root, const char* name);
