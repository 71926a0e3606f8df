// adjust.ini, written by the game's own registry and writer from the tables in tools/gen/adjust/*.tsv,
// so it is byte for byte what the game writes back. Every registered adjustable needs a row and every
// row a registered adjustable, except a row whose fourth column names the one build that registers it
// ("glide" or "dx5"): the generator runs as the software build, which keeps such rows as the game does,
// after the row they follow. Anything else fails the build.
#include "core/adjust.h"
#include "core/vfs.h"
#include "tools/gen/gen.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace {
void writeAdjust(GenContext& ctx) {
  std::map<std::string, std::string> values;
  std::string text = "[Adjustables]\n";
  for (const auto& row : readTsvDir(ctx.srcDir() + "/tools/gen/adjust")) {
    if (row.size() < 3 || row[0].empty() || row[1].empty() || row[2].empty()) {
      ctx.fail("adjust table row needs a name, a value and why: " + (row.empty() ? std::string() : row[0]));
      return;
    }
    if (!values.emplace(row[0], row[1]).second) {
      ctx.fail("adjustable listed twice: " + row[0]);
      return;
    }
    Adjustable* a = findAdjustable(row[0].c_str());
    const bool otherBuild = row.size() > 3 && (row[3] == "glide" || row[3] == "dx5");
    if (row.size() > 3 && !otherBuild) {
      ctx.fail("adjust table row names an unknown build: " + row[0] + " " + row[3]);
      return;
    }
    if (otherBuild) {
      if (a && std::strcmp(a->name, row[0].c_str()) == 0) {
        ctx.fail("an adjustable of another build (" + row[3] + ") is registered here too: " + row[0]);
        return;
      }
      text += row[0] + "=" + row[1] + "\n";
      continue;
    }
    if (!a || std::strcmp(a->name, row[0].c_str()) != 0) {
      ctx.fail("the adjust table names no registered adjustable: " + row[0]);
      return;
    }
    char message[128] = "";
    a->SetValue(row[1].c_str(), message, sizeof message);
    if (message[0]) {
      ctx.fail("the value of " + row[0] + " does not parse: " + row[1]);
      return;
    }
    text += row[0] + "=" + row[1] + "\n";
  }
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (!values.count(a->name)) ctx.fail(std::string("registered adjustable without a row in tools/gen/adjust: ") + a->name);
  if (ctx.failed()) return;

  // Load the values exactly as the game does (through IniFile), in a scratch directory of our own.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path scratch = fs::path(ctx.outDir()) / ".adjust-gen";
  fs::create_directories(scratch, ec);
  fs::path previous = fs::current_path();
  fs::current_path(scratch, ec);
  if (ec) {
    ctx.fail("cannot enter " + scratch.string());
    return;
  }
  {
    std::ofstream f("adjust.ini", std::ios::binary | std::ios::trunc);
    f << text;
  }
  mountNoPacks();
  loadAdjustables(ADJUST_READ_ONLY);
  fs::current_path(previous, ec);
  fs::remove_all(scratch, ec);

  const std::string out = savedAdjustablesText();
  ctx.writeLoose("adjust.ini", std::vector<uint8_t>(out.begin(), out.end()));
}
}  // namespace

GEN_STEP(adjust, 20, writeAdjust);
