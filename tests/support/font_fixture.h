// The eleven global fonts loaded straight from the generator's font builder (no files).
#pragma once

// Loads every global font from the sample fonts (built once per process); false when one is refused.
bool loadSampleFontsForTests();
// Frees them again.
void freeSampleFontsForTests();
