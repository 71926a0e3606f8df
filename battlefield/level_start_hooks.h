// What the single-player level start asks of the layers above the battlefield.
#pragma once

// The points of a single-player level start at which the interface and the campaign take their steps.
enum class StartGameStage {
  BeforeLevelData,  // the camera placed once, the level's map data not yet prepared
  Running,          // the game runs; the camera is placed again right after
  CameraPlaced,     // the camera placed again: the level is ready to play
};

// The interface's and campaign's steps of a single-player level start (robot-shop order, level
// statistics, camera views, first hint); set by the program's top, null in tools that start levels alone.
extern void (*gStartGameSteps)(StartGameStage stage);
