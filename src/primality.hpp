#pragma once

#include <cstdint>

// True when no whole number from 2 up to candidate - 1 divides candidate exactly.
// The search runs from the top down, one division per divisor, with no shortcut:
// the listing's pace on screen is this cost. candidate must be at least 1.
bool has_no_divisor_below(std::int32_t candidate);
