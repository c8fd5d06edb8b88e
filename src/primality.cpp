/*
 * Tests by trial division, stopping at the first divisor.
 */
#include "primality.hpp"

bool has_no_divisor_below(std::int32_t candidate)
{
    for (std::int32_t divisor = candidate - 1; divisor > 1; --divisor) {
        if (candidate % divisor == 0) {
            return false;
        }
    }
    // Candidates 1 and 2 get here undivided.
    return true;
}
