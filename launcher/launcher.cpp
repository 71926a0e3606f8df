// Until the launcher's property sheet exists it starts the software build with its own command line.
#include "launcher/launcher.h"
#include "platform/files.h"
#include "platform/system.h"

#include <cstdio>
#include <string>

int launcherMain(int argc, char** argv) {
  std::string args;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) args += ' ';
    args += argv[i];
  }
  std::string game = platExecutableDir() + "/DATA/kv_soft";
  int pid = platStartProgram(game.c_str(), args.c_str());
  if (pid < 0) {
    std::fprintf(stderr, "korvane: cannot start %s\n", game.c_str());
    return 2;
  }
  return 0;
}
