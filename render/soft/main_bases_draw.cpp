// The software build's main bases: every ring white at base_alpha, the top a lit model, all added to
// the frame through the translucent additive state.
#include "battlefield/main_bases.h"

void drawMainBases() {
  const uint32_t ring = (static_cast<uint32_t>(base_alpha & 0xFF) << 24) | 0xFFFFFFu;
  drawMainBaseModels(MainBaseLook{{ring, ring, ring}, false, 0xFFFFFFFFu});
}
