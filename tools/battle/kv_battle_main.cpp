// kv_battle: plays a battle script on a sample level with no window and no sound and writes the
// network debug log (LogicRand traces, orders, the synchronisation log of every turn).
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/log.h"
#include "game/startup.h"
#include "core/vfs.h"
#include "platform/platform.h"
#include "platform/net_socket.h"
#include "platform/window.h"
#include "net/lockstep.h"
#include "tools/battle/battle_frames.h"
#include "tools/battle/battle_script.h"

namespace fs = std::filesystem;

namespace {
// Accepts only a whole base-10 number inside [low, high], both ends included: an empty text,
// trailing characters ("12x") or a value out of range fail and leave out untouched. A text too
// large for long comes back from strtol clamped, so it fails the high check too.
bool parseNumber(const char* text, long low, long high, int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || end == text || v < low || v > high) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool parseAddressList(const std::string& text, std::vector<uint32_t>* out) {
  out->clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    uint32_t ip = 0;
    if (!parseIpv4(text.substr(at, end - at).c_str(), &ip) || out->size() == 4) return false;
    out->push_back(ip);
    at = end + 1;
  }
  return !out->empty();
}

// Exit code 2 marks a command-line error; main returns 1 for failures met while running.
int usage() {
  std::fprintf(stderr,
               "usage: kv_battle SCRIPT [--data DIR] [--out LOG] [--draw off|on|repeat] [--repeat N] [--models]\n"
               "       [--frames N,N,... --png-dir DIR [--camera ROT,TILT,X,Y,Z]]\n"
               "  Plays SCRIPT (a level, a frame count and timed orders of up to four players) on the sample data\n"
               "  in DIR (default: build/DATA beside the program) and prints the network debug log to stdout, or\n"
               "  writes it to LOG. --draw draws the level after every turn (once, or N times with repeat) to\n"
               "  show that drawing changes nothing; --models loads the part models too. --frames draws the\n"
               "  battle after each listed logic frame into DIR/frame-NNNNN.png through the software renderer.\n"
               "usage: kv_battle --campaign A|B N | --campaign alien --length N [SCRIPT] [options as above]\n"
               "  Plays campaign level N (1..15) of side A or B, or the alien level, as the game loads it, with\n"
               "  the computer players at work, for at most N logic frames (--length); SCRIPT (orders only, no\n"
               "  level or frames line) drives the human side. The log adds a line per computer-player order\n"
               "  and per phase change and ends with \"outcome: win\", \"outcome: loss\" or \"outcome: none\".\n"
               "Network game (no lobby): --net ADDR,ADDR[,ADDR,ADDR] --player N [--port-base P] [-w FILE]\n"
               "  [--drop-seconds S] [--handshake-seconds S] [--resend-ms MS] [--faults SPEC] [--log-dir DIR] [--vanish-at FRAME]\n"
               "  Player i is at the i-th IPv4 address, UDP port P+i (default 44718+i); this process is player N\n"
               "  and sends that player's orders of SCRIPT. -w records every turn into a traffic file. --faults\n"
               "  (e.g. drop=20,dup=5,reorder=10,seed=3) makes the socket lose, repeat and reorder datagrams.\n"
               "  -r FILE replays a traffic file instead, with no network. --vanish-at kills the process.\n");
  return 2;
}
}  // namespace

// The order of the steps matters. All options are parsed first and checked against each other. The
// script file is read, and the current directory then moves to the data directory. The platform,
// logs, packs, adjustables and language start next. For a campaign, the level is looked up and the
// script parsed against it. The battle runs, everything shuts down, and only then is the log
// written.
int main(int argc, char** argv) {
  std::string scriptPath, dataDir, outPath, logDir;
  long length = 0;
  kv_battle::BattleOptions options;
  // An option that needs a value but is the last argument fails its i + 1 < argc test. It then
  // reaches the '-' branch and ends in usage.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      dataDir = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      outPath = argv[++i];
    } else if (a == "--draw" && i + 1 < argc) {
      const std::string m = argv[++i];
      if (m == "off") options.draw = kv_battle::DrawMode::Off;
      else if (m == "on") options.draw = kv_battle::DrawMode::On;
      else if (m == "repeat") options.draw = kv_battle::DrawMode::Repeat;
      else return usage();
    } else if (a == "--repeat" && i + 1 < argc) {
      // atoi gives 0 for a non-numeric value, so the range check rejects it as well.
      options.repeat = std::atoi(argv[++i]);
      if (options.repeat < 1 || options.repeat > 100) return usage();
    } else if (a == "--frames" && i + 1 < argc) {
      if (!kv_battle::parseFrameList(argv[++i], &options.pngFrames)) return usage();
    } else if (a == "--png-dir" && i + 1 < argc) {
      // Every path kept past the directory change is made absolute now. Once the current directory
      // becomes the data directory, a relative path would point inside it.
      options.pngDir = fs::absolute(argv[++i]).string();
    } else if (a == "--camera" && i + 1 < argc) {
      if (!kv_battle::parseCamera(argv[++i], &options.camera)) return usage();
      options.hasCamera = true;
    } else if (a == "--campaign" && i + 1 < argc) {
      const std::string side = argv[++i];
      // "alien" maps to side 0, index 15, one past the numbered levels; "A 3" maps to side 0,
      // index 2.
      if (side == "alien") {
        options.campaignSide = 0;
        options.campaignLevel = 15;
      } else if ((side == "A" || side == "B") && i + 1 < argc) {
        const int n = std::atoi(argv[++i]);
        if (n < 1 || n > 15) return usage();
        options.campaignSide = side == "A" ? 0 : 1;
        options.campaignLevel = n - 1;
      } else {
        return usage();
      }
    } else if (a == "--length" && i + 1 < argc) {
      length = std::atol(argv[++i]);
      if (length < 1 || length > 10000000) return usage();
    } else if (a == "--net" && i + 1 < argc) {
      if (!parseAddressList(argv[++i], &options.netAddresses)) return usage();
    } else if (a == "--player" && i + 1 < argc) {
      if (!parseNumber(argv[++i], 0, 3, &options.netPlayer)) return usage();
    } else if (a == "--port-base" && i + 1 < argc) {
      // The network settings below are written straight into globals while parsing. --faults also
      // takes effect at once through setNetFaults.
      if (!parseNumber(argv[++i], 1024, 65000, &net_port_base)) return usage();
    } else if (a == "--drop-seconds" && i + 1 < argc) {
      if (!parseNumber(argv[++i], 1, 3600, &net_drop_seconds)) return usage();
    } else if (a == "--resend-ms" && i + 1 < argc) {
      if (!parseNumber(argv[++i], 10, 5000, &net_resend_ms)) return usage();
    } else if (a == "--handshake-seconds" && i + 1 < argc) {
      if (!parseNumber(argv[++i], 1, 3600, &net_handshake_seconds)) return usage();
    } else if (a == "--vanish-at" && i + 1 < argc) {
      int32_t f = 0;
      if (!parseNumber(argv[++i], 1, 10000000, &f)) return usage();
      options.vanishAt = static_cast<uint32_t>(f);
    } else if (a == "--faults" && i + 1 < argc) {
      NetFaults f;
      if (!parseNetFaults(argv[++i], &f)) return usage();
      setNetFaults(f);
    } else if (a == "-w" && i + 1 < argc) {
      options.recordPath = fs::absolute(argv[++i]).string();
    } else if (a == "-r" && i + 1 < argc) {
      options.replayPath = fs::absolute(argv[++i]).string();
    } else if (a == "--log-dir" && i + 1 < argc) {
      logDir = fs::absolute(argv[++i]).string();
    } else if (a == "--models") {
      options.loadModels = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (scriptPath.empty()) {
      scriptPath = a;
    } else {
      return usage();
    }
  }
  // --campaign and --length must come together. A plain run needs a script path. A network run
  // needs --player and excludes both a campaign and -r. PNG frames need a directory to go to.
  const bool campaign = options.campaignSide >= 0;
  if (campaign != (length > 0)) return usage();
  if (scriptPath.empty() && !campaign) return usage();
  if (!options.netAddresses.empty() && (campaign || options.netPlayer < 0 || !options.replayPath.empty()))
    return usage();
  if (!options.pngFrames.empty() && options.pngDir.empty()) return usage();
  std::stringstream text;
  if (!scriptPath.empty()) {
    // The script is read before the directory change, so a relative script path still resolves
    // against the caller's directory. Binary mode passes its bytes through unchanged.
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kv_battle: cannot read %s\n", scriptPath.c_str());
      return 1;
    }
    text << in.rdbuf();
  }
  kv_battle::BattleScript script;
  std::string error;
  // A plain script is parsed here. A campaign script must wait until maps\levels.txt has been
  // read, because its level name comes from there.
  if (!campaign && !kv_battle::parseBattleScript(text.str(), &script, &error)) {
    std::fprintf(stderr, "kv_battle: %s: %s\n", scriptPath.c_str(), error.c_str());
    return 1;
  }
  std::error_code ec;
  if (!outPath.empty()) outPath = fs::absolute(outPath, ec).string();
  // The default data directory is DATA in the parent of the program's own directory. For example,
  // argv[0] "build/bin/kv_battle" gives "build/DATA".
  if (dataDir.empty()) dataDir = (fs::path(argv[0]).parent_path().parent_path() / "DATA").string();
  fs::current_path(dataDir, ec);
  // Both a failed directory change and a missing kvpak.lst give the same message, since ec carries
  // the first error into the check.
  if (ec || !fs::exists("kvpak.lst", ec)) {
    std::fprintf(stderr, "kv_battle: no sample data (kvpak.lst) in %s\n", dataDir.c_str());
    return 1;
  }
  PlatformOptions po;
  po.forceHeadless = true;
  if (!platInit(po)) {
    std::fprintf(stderr, "kv_battle: the platform layer did not start\n");
    return 1;
  }
  // Nothing of the run is written back into the data directory but the debug logs.
  disable_adjustables_save = 1;
  if (logDir.empty()) openDebugLogs();
  else openDebugLogsIn(logDir);
  // The whole program's exit path: a fatal error releases the level data and models as the game does.
  installQuitHooks();
  loadPackList();
  loadAdjustables(ADJUST_READ_ONLY);
  // A language below 1 is raised to 1 before the language system starts.
  if (active_language < 1) active_language = 1;
  InitLanguageSystem();
  if (campaign) {
    LoadLevelInfo();
    const int side = options.campaignSide, index = options.campaignLevel;
    // Both the listed level count and the loaded list are checked, so neither can be indexed past
    // its end.
    if (index >= gCampaignLevelCount[side] || index >= static_cast<int>(gCampaignLevels[side].size())) {
      std::fprintf(stderr, "kv_battle: maps\\levels.txt lists no level %d of side %c\n", index + 1, 'A' + side);
      return 1;
    }
    const std::string level = gCampaignLevels[side][static_cast<size_t>(index)].name;
    // A listed entry that is not a plain level name is reported as a level that exists in name
    // only.
    if (!isPlainLevelName(level.c_str())) {
      std::fprintf(stderr, "kv_battle: maps\\levels.txt has no level %d of side %c yet\n", index + 1, 'A' + side);
      return 1;
    }
    // With no SCRIPT given, the text is empty, and the run has only the level's own scripts and
    // computer players.
    if (!kv_battle::parseCampaignScript(text.str(), level, static_cast<uint32_t>(length), &script, &error)) {
      std::fprintf(stderr, "kv_battle: %s: %s\n", scriptPath.c_str(), error.c_str());
      return 1;
    }
  }
  if (!platOpenWindow("kv_battle", 640, 480)) {
    std::fprintf(stderr, "kv_battle: no window\n");
    return 1;
  }
  std::string log;
  // The platform is shut down whether or not the run succeeded. A failure is reported only after
  // that.
  const bool ok = kv_battle::runBattle(script, options, &log, &error);
  shutdownLanguageSystem();
  platCloseWindow();
  platShutdown();
  if (!ok) {
    std::fprintf(stderr, "kv_battle: %s\n", error.c_str());
    return 1;
  }
  if (outPath.empty()) {
    // fwrite passes the log's bytes through unchanged, with no formatting.
    std::fwrite(log.data(), 1, log.size(), stdout);
  } else {
    std::ofstream out(outPath, std::ios::binary);
    out << log;
    // The stream is checked after the write, so both a failed open and a failed write are
    // reported.
    if (!out) {
      std::fprintf(stderr, "kv_battle: cannot write %s\n", outPath.c_str());
      return 1;
    }
  }
  return 0;
}
