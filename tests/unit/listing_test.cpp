/*
 * Captures what write_dialogue and write_list send to their streams and compares it with the exact
 * text expected. The dialogue cases run from reply to closing message, with errors on a stream of
 * their own. The write_list tests pass their own predicate, so they check the range and the
 * flushing apart from any test for primes.
 */
#include "listing.hpp"
#include "sync_counter.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>

namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

struct DialogueCase {
    std::string reply;
    std::string list;   // the lines between the header and the closing message
    std::string header; // the limit as the header names it
    std::string error;  // what standard error says, if anything
};

void PrintTo(const DialogueCase& c, std::ostream* os)
{
    *os << testing::PrintToString(c.reply);
}

// The reply is not echoed into the output, so the header directly follows the prompt's line break.
// With an empty list, the header and the closing message are two blank lines apart.
std::string expected_dialogue(const DialogueCase& c)
{
    return "Indica fino a quale numero devono essere trovati i primi:  \n"
           "I numeri primi tra 1 e " +
           c.header + " sono:\n\n" + c.list + "\nPremi un tasto per uscire del programma...";
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, WritesPromptHeaderListAndClosingMessage)
{
    const DialogueCase& c = GetParam();
    std::istringstream in(c.reply);
    std::ostringstream out;
    std::ostringstream errors;
    write_dialogue(in, out, errors);
    EXPECT_EQ(out.str(), expected_dialogue(c));
    EXPECT_EQ(errors.str(), c.error);
}

// 1 is listed along with the primes. A reply without a usable number still gets the whole
// dialogue, with limit 0 and an empty list, and the message goes to the error stream alone.
const DialogueCase dialogues[] = {
    {"10\n", "1\n2\n3\n5\n7\n", "10", ""},
    {"1\n", "1\n", "1", ""},
    {"2\n", "1\n2\n", "2", ""},
    {"0\n", "", "0", ""},
    {"-5\n", "", "-5", ""},
    {"-2147483648\n", "", "-2147483648", ""},
    {"30\n", "1\n2\n3\n5\n7\n11\n13\n17\n19\n23\n29\n", "30", ""},
    {"abc\n", "", "0", "primi: la risposta non contiene un numero intero; il limite vale 0\n"},
    {"2147483648\n", "", "0",
     "primi: il numero non sta tra -2147483648 e 2147483647; il limite vale 0\n"},
    {"", "", "0", "primi: nessun numero in ingresso; il limite vale 0\n"},
};
INSTANTIATE_TEST_SUITE_P(Replies, Dialogue, testing::ValuesIn(dialogues));

// Accepts whatever it is given, so the output shows exactly which candidates write_list offers.
bool every_candidate(std::int32_t /*candidate*/)
{
    return true;
}

TEST(WriteList, StopsAtTheTopOfTheRange)
{
    std::ostringstream out;
    // The limit is the largest 32-bit value, so the loop has to end without stepping past it: one
    // more increment would overflow.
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
    // Candidates 1 to 10 all pass, giving ten lines and one sync for each.
    EXPECT_EQ(counting.syncs, 10);
}

} // namespace
