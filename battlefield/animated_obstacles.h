// Animated obstacles: doors, gates, fans and spot lights.
#pragma once

class Obstacle;

// Groups the animated obstacles' sounds after a level load.
void optimizeObstacleSounds();
// The kind of an animated obstacle's definition (2: the gate kind that waits for its trigger).
int animatedObstacleKind(Obstacle* obstacle);
// Sets an animated obstacle's state (a gate linked to a trigger waits in state 2).
void setAnimatedObstacleState(Obstacle* obstacle, int state);
