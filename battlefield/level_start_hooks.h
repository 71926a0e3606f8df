// What the single-player level start asks of the layers above the battlefield.
#pragma once

// The interface's and campaign's steps of a single-player level start (camera views, first hint,
// level statistics); set by the program's top, null in tools that start levels alone.
extern void (*gStartGameSteps)();
