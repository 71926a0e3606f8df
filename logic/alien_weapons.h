// The alien walker's shots: a pair of alien rockets and the alien laser.
#pragma once
#include <cstdint>

class Robot;

void fireAlienRockets(Robot* robot, int player, const float startA[3], const float startB[3], int heading,
                      const float target[3], uint8_t boostered);
void fireAlienLaser(Robot* robot, const float target[3], uint8_t boostered);
