// The entry function of the launcher.
#include "launcher/launcher.h"

int main(int argc, char** argv) { return LauncherMain(argc, argv); }
