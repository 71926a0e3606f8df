// The pack list. Game data is written loose until the packer exists; an empty kvpak.lst is legal.
#include "tools/gen/gen.h"

namespace {
void writePackList(GenContext& ctx) { ctx.writeLoose("kvpak.lst", ""); }
}  // namespace

GEN_STEP(packs, 1000, writePackList);
