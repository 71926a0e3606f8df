// Registers the battlefield's console commands (also run at start-up by a static registration).
#pragma once
void registerBattlefieldConsoleCommands();
