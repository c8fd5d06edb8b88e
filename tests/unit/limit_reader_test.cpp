/*
 * Runs read_limit on string streams and checks the number, the error and the characters left for
 * the next reader. One parameterised test takes its cases from two tables: replies that give a
 * number, and replies that give an error with limit 0. Separate tests cover a tied output stream,
 * a stream that has already failed and a very long number.
 */
#include "limit_reader.hpp"
#include "sync_counter.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

struct ReplyCase {
    std::string reply;
    std::int32_t limit;
    LimitError error;
    std::string left_unread;
};

// GoogleTest calls this to describe a case; PrintToString escapes control characters, so a reply
// such as "\n\n\r\n10\n" stays readable on one line.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << testing::PrintToString(c.reply);
}

class ReadLimit : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReadLimit, ReadsReplyAndLeavesTheRest)
{
    const ReplyCase& c = GetParam();
    std::istringstream in(c.reply);
    const LimitReply reply = read_limit(in);
    EXPECT_EQ(reply.limit, c.limit);
    EXPECT_EQ(reply.error, c.error);
    in.clear();
    // Stream-buffer iterators skip no whitespace, so a newline left after the number shows up in
    // rest.
    const std::string rest{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(rest, c.left_unread);
}

// Reading stops at the first character that cannot extend the number: "0x1F" gives 0 and leaves
// "x1F". Leading zeros do not count towards the range.
const ReplyCase accepted[] = {
    {"10\n", 10, LimitError::none, "\n"},
    {"1", 1, LimitError::none, ""},
    {"  \t 10\n", 10, LimitError::none, "\n"},
    {"\n\n\r\n10\n", 10, LimitError::none, "\n"},
    {"12abc\n", 12, LimitError::none, "abc\n"},
    {"+7\n", 7, LimitError::none, "\n"},
    {"007\n", 7, LimitError::none, "\n"},
    {"10 20\n", 10, LimitError::none, " 20\n"},
    {"0x1F\n", 0, LimitError::none, "x1F\n"},
    {"1.000\n", 1, LimitError::none, ".000\n"},
    {"-5\n", -5, LimitError::none, "\n"},
    {"-0\n", 0, LimitError::none, "\n"},
    {"2147483647\n", 2147483647, LimitError::none, "\n"},
    {"-2147483648\n", -2147483647 - 1, LimitError::none, "\n"},
    {"000000000000002147483647", 2147483647, LimitError::none, ""},
};
INSTANTIATE_TEST_SUITE_P(Accepted, ReadLimit, testing::ValuesIn(accepted));

// A sign is consumed even when no digit follows, so "+-3" leaves "-3", and a number out of range
// is consumed to its last digit. The reply with a NUL needs its length of 3 spelled out, and its
// literal is split so that "\0" and "5" do not merge into one octal escape.
const ReplyCase rejected[] = {
    {"", 0, LimitError::no_input, ""},
    {" \n\t\n", 0, LimitError::no_input, ""},
    {"abc\n", 0, LimitError::no_number, "abc\n"},
    {"-\n", 0, LimitError::no_number, "\n"},
    {"+", 0, LimitError::no_number, ""},
    {"+-3\n", 0, LimitError::no_number, "-3\n"},
    {"- 3\n", 0, LimitError::no_number, " 3\n"},
    {std::string("\0"
                 "5\n",
                 3),
     0, LimitError::no_number,
     std::string("\0"
                 "5\n",
                 3)},
    {"2147483648\n", 0, LimitError::out_of_range, "\n"},
    {"-2147483649\n", 0, LimitError::out_of_range, "\n"},
    {"99999999999999999999999x", 0, LimitError::out_of_range, "x"},
};
INSTANTIATE_TEST_SUITE_P(Rejected, ReadLimit, testing::ValuesIn(rejected));

TEST(ReadLimitStream, FlushesTheTiedPromptBeforeReading)
{
    // The prompt must be on screen before the read waits.
    SyncCountingBuffer counting;
    std::ostream prompt(&counting);
    std::istringstream in("3\n");
    // Input on a stream flushes the stream tied to it, which reaches sync() in the counting
    // buffer.
    in.tie(&prompt);
    EXPECT_EQ(read_limit(in).limit, 3);
    EXPECT_EQ(counting.syncs, 1);
}

TEST(ReadLimitStream, StreamAlreadyFailedGivesNoInput)
{
    std::istringstream in("10\n");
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
