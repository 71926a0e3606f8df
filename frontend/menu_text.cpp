// The menu screens' settings for the letters of the 3D entry inscriptions.
#include "core/adjust.h"
#include "engine3d/menu_scene.h"

float trumna_text_width = 0.0f;
float trumna_text_height = 0.0f;
int32_t trumna_text_space = 0;
// Kept in adjust.ini; the inscriptions take their brightness from the entry's highlight.
static int32_t trumna_text_intensity = 0;
static int32_t trumna_text_hilight_intensity = 0;

static FloatAdjustable adj_trumna_text_width("trumna_text_width", &trumna_text_width);
static FloatAdjustable adj_trumna_text_height("trumna_text_height", &trumna_text_height);
static IntAdjustable adj_trumna_text_space("trumna_text_space", &trumna_text_space);
static IntAdjustable adj_trumna_text_intensity("trumna_text_intensity", &trumna_text_intensity);
static IntAdjustable adj_trumna_text_hilight_intensity("trumna_text_hilight_intensity", &trumna_text_hilight_intensity);
