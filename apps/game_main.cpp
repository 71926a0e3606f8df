// The entry function of kv_soft, kv_dx5 and kv_glide: the builds differ only in the renderer they link.
#include "game/startup.h"

int main(int argc, char** argv) { return gameMain(argc, argv); }
