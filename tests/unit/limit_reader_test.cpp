/*
 * Feeds read_limit from string streams and checks the limit and error it returns. Table cases also
 * check which characters stay unread; the single tests set up a tied output, an already failed
 * stream and a huge number.
 */
#include "cases.hpp"
#include "limit_reader.hpp"
#include "sync_counter.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Every reply of tests/cases/replies.txt.
class ReadLimit : public testing::TestWithParam<cases::Reply> {};

TEST_P(ReadLimit, ReadsReplyAndLeavesTheRest)
{
    const cases::Reply& c = GetParam();
    std::istringstream in{std::string(c.reply)};
    const LimitReply reply = read_limit(in);
    EXPECT_EQ(reply.limit, c.limit);
    EXPECT_EQ(reply.error, c.error);
    in.clear();
    // The iterators take raw characters from the buffer, so spaces and newlines left behind count
    // too.
    const std::string rest{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(rest, c.unread);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReadLimit, testing::ValuesIn(cases::replies));

TEST(ReadLimitStream, FlushesTheTiedPromptBeforeReading)
{
    // The prompt must be on screen before the read waits.
    SyncCountingBuffer counting;
    std::ostream prompt(&counting);
    std::istringstream in("3\n");
    // An input stream flushes its tied stream before extracting, which reaches the counter as one
    // sync().
    in.tie(&prompt);
    EXPECT_EQ(read_limit(in).limit, 3);
    EXPECT_EQ(counting.syncs, 1);
}

TEST(ReadLimitStream, StreamAlreadyFailedGivesNoInput)
{
    std::istringstream in("10\n");
    // The digits are still there to read, so a limit of 10 would mean the failed state was
    // ignored.
    in.setstate(std::ios::failbit);
    const LimitReply reply = read_limit(in);
    EXPECT_EQ(reply.limit, 0);
    EXPECT_EQ(reply.error, LimitError::no_input);
}

TEST(ReadLimitStream, MillionDigitsAreOutOfRange)
{
    std::istringstream in(std::string(1'000'000, '9') + "\n");
    EXPECT_EQ(read_limit(in).error, LimitError::out_of_range);
}

} // namespace
