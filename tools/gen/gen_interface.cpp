// The interface's fonts (rendered from DejaVu), cursors, arrows and the door picture.
#include "tools/formats/font_builder.h"
#include "tools/formats/interface_pictures.h"
#include "tools/formats/pcx_writer.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
void writeFonts(GenContext& ctx) {
  // Receives the reason when the font build returns nothing.
  std::string why;
  const std::vector<FontFiles> fonts = buildGameFonts(&why);
  // An empty list counts as a failure, reported with the reason and an install hint, and no font
  // file is written.
  if (fonts.empty()) {
    ctx.fail("fonts: " + why + " (install fonts-dejavu-core)");
    return;
  }
  // Loose beside the program: the game reads its fonts before it mounts the packs.
  for (const FontFiles& f : fonts) {
    ctx.writeLoose(f.name + ".pcx", f.pcx);
    ctx.writeLoose(f.name + ".fnt", f.fnt);
  }
}

void writeInterfacePictures(GenContext& ctx) {
  const char* cursorFiles[5] = {"effect\\mouse.pcx", "effect\\mouse1.pcx", "effect\\mouse2.pcx", "effect\\mouse3.pcx",
                                "effect\\mouse4.pcx"};
  // Each shape number 0..4 goes to the file at the same index in cursorFiles.
  for (int shape = 0; shape < 5; ++shape) {
    const IndexedPicture p = cursorPicture(shape);
    ctx.writeData(cursorFiles[shape], writePcx8(p.width, p.height, p.indices, p.palette));
  }
  // true makes the left arrow, false the right one.
  for (bool left : {true, false}) {
    const IndexedPicture p = arrowPicture(left);
    ctx.writeData(left ? "effect\\ar_lft.pcx" : "effect\\ar_rgt.pcx", writePcx8(p.width, p.height, p.indices, p.palette));
  }
  ctx.writeData("effect\\door.tga", makeTga24(640, 480, doorPictureRgb()));
  ctx.writeData("effect\\shop.tga", makeTga24(640, 480, shopPictureRgb()));
  // The status bar reports its own size through w and h; the two pictures above are fixed at 640
  // by 480.
  int w = 0, h = 0;
  const std::vector<uint8_t> bar = statusBarRgb(&w, &h);
  ctx.writeData("effect\\pasek.tga", makeTga24(w, h, bar));
}
}  // namespace

GEN_STEP(fonts, 21, writeFonts);
GEN_STEP(interface_pictures, 22, writeInterfacePictures);
