#pragma once
#include <cstdint>

// position * 100 / length rounded to the nearest whole number, an exact
// half to the even neighbour, computed exactly; length must not be 0.
int32_t percentPlayed(int32_t position, int32_t length);
