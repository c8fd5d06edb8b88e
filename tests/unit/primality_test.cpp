/*
 * Checks has_no_divisor_below on chosen values, on the whole run from 1 to 30 and on the largest
 * 32-bit integer. 1 is expected to pass although it is not a prime, as no divisor from 2 up lies
 * below it.
 */
#include "primality.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(HasNoDivisorBelow, SmallCandidates)
{
    struct Case {
        std::int32_t candidate;
        bool expected;
    };
    // The squares 4, 9, 25, 49 and 121 have their root as sole divisor between 1 and themselves,
    // so a search that missed it would pass them.
    const Case cases[] = {
        {1, true},   {2, true},   {3, true},  {4, false},   {9, false},
        {25, false}, {49, false}, {97, true}, {121, false}, {7919, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has_no_divisor_below(c.candidate), c.expected) << c.candidate;
    }
}

TEST(HasNoDivisorBelow, CandidatesUpToThirty)
{
    std::vector<std::int32_t> passing;
    for (std::int32_t candidate = 1; candidate <= 30; ++candidate) {
        if (has_no_divisor_below(candidate)) {
            passing.push_back(candidate);
        }
    }
    EXPECT_EQ(passing, (std::vector<std::int32_t>{1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29}));
}

// Every divisor from 2147483646 down to 2 in turn: a few seconds.
TEST(HasNoDivisorBelow, LargestCandidateIsPrime)
{
    EXPECT_TRUE(has_no_divisor_below(std::numeric_limits<std::int32_t>::max()));
}
