// The robot-part catalogue tessel.ini.
#include "tools/formats/part_catalogue.h"
#include "tools/gen/gen.h"

namespace {
void writeParts(GenContext& ctx) { ctx.writeData("tessel.ini", kv_formats::sampleTesselIni()); }
}  // namespace

GEN_STEP(parts, 15, writeParts);
