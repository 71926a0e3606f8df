// Registers the front end's console commands (also run at start-up by a static registration).
#pragma once
void registerFrontendConsoleCommands();
