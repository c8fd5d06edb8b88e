#include "cases.hpp"
#include "listing.hpp"
#include "sync_counter.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// The whole dialogue for every reply of tests/cases/replies.txt whose list
// is short enough to write.
std::string expected_dialogue(const cases::Reply& c)
{
    return std::string(PRIMI_TEXT_PROMPT "\n" PRIMI_TEXT_HEADER_START) + std::to_string(c.limit) +
           PRIMI_TEXT_HEADER_END "\n\n" + std::string(c.listed) + "\n" PRIMI_TEXT_CLOSING;
}

class Dialogue : public testing::TestWithParam<cases::Reply> {};

TEST_P(Dialogue, WritesPromptHeaderListAndClosingMessage)
{
    const cases::Reply& c = GetParam();
    std::istringstream in{std::string(c.reply)};
    std::ostringstream out;
    std::ostringstream errors;
    write_dialogue(in, out, errors);
    EXPECT_EQ(out.str(), expected_dialogue(c));
    EXPECT_EQ(errors.str(), c.error_message);
}

std::vector<cases::Reply> listable_replies()
{
    std::vector<cases::Reply> listable;
    for (const cases::Reply& c : cases::replies) {
        if (c.listable) {
            listable.push_back(c);
        }
    }
    return listable;
}

INSTANTIATE_TEST_SUITE_P(Replies, Dialogue, testing::ValuesIn(listable_replies()));

bool every_candidate(std::int32_t /*candidate*/)
{
    return true;
}

TEST(WriteList, StopsAtTheTopOfTheRange)
{
    std::ostringstream out;
    write_list(out, int32_max - 2, int32_max, every_candidate);
    EXPECT_EQ(out.str(), "2147483645\n2147483646\n2147483647\n");
}

TEST(WriteList, OffersTheLimitItselfOnce)
{
    std::ostringstream out;
    write_list(out, int32_max, int32_max, every_candidate);
    EXPECT_EQ(out.str(), "2147483647\n");
}

TEST(WriteList, OffersNothingBelowTheFirstCandidate)
{
    for (const std::int32_t limit : {0, -1, int32_min}) {
        std::ostringstream out;
        write_list(out, 1, limit, every_candidate);
        EXPECT_EQ(out.str(), "") << limit;
    }
}

TEST(WriteList, FlushesEveryLine)
{
    SyncCountingBuffer counting;
    std::ostream out(&counting);
    write_list(out, 1, 10, every_candidate);
    EXPECT_EQ(counting.syncs, 10);
}

} // namespace
