// The packs: every game data file goes into kvdata.big, listed in kvpak.lst; writable files stay loose.
#include "tools/formats/pack_writer.h"
#include "tools/gen/gen.h"

#include <algorithm>
#include <filesystem>

void writePacks(GenContext& ctx) {
  if (ctx.noPacks()) {
    for (const auto& [path, bytes] : ctx.dataFiles()) ctx.writeFile(path, bytes.data(), bytes.size());
    ctx.writeLoose("kvpak.lst", "");
    return;
  }
  std::vector<kv_formats::PackInput> files;
  for (const auto& [path, bytes] : ctx.dataFiles()) {
    files.push_back({path, bytes});
    // A loose copy left by an older generator would hide nothing (packs come first) but mislead.
    std::string host = path;
    std::replace(host.begin(), host.end(), '\\', '/');
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(ctx.outDir()) / host, ec);
  }
  std::vector<uint8_t> pack;
  std::string why;
  if (!kv_formats::buildPack(files, &pack, &why)) {
    ctx.fail(why);
    return;
  }
  ctx.writeFile("kvdata.big", pack.data(), pack.size());
  ctx.writeLoose("kvpak.lst", "kvdata.big\n");
}
