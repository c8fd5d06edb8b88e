#include "cases.hpp"
#include "listing.hpp"
#include "sync_counter.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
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

// Where to mend a text of the row of tests/cases/dialogue.txt; nothing for
// what is not a text of that file.
std::string where_to_mend(std::string_view row)
{
    if (row.empty()) {
        return "";
    }
    return "; the program's texts are in src/listing.cpp, the tests' in the row " +
           std::string(row) + " of tests/cases/dialogue.txt: mend the one that is wrong";
}

// Where the program's texts differ from those of tests/cases/dialogue.txt,
// with the row to mend and both texts from the first differing byte, or
// nothing where they agree: read from the dialogue of a reply that gives no
// limit, which shows every text but two of the errors'.
std::string texts_differ()
{
    struct Piece {
        std::string_view row; // of dialogue.txt; empty for what is not a text
        std::string_view text;
    };
    const Piece pieces[] = {
        {"prompt", PRIMI_TEXT_PROMPT},
        {"", "\n"},
        {"header_start", PRIMI_TEXT_HEADER_START},
        {"", "0"},
        {"header_end", PRIMI_TEXT_HEADER_END},
        {"", "\n\n\n"},
        {"closing", PRIMI_TEXT_CLOSING},
    };
    std::istringstream in{"abc\n"};
    std::ostringstream out;
    std::ostringstream errors;
    write_dialogue(in, out, errors);
    const std::string written = out.str();
    std::size_t at = 0;
    for (const Piece& piece : pieces) {
        if (written.compare(at, piece.text.size(), piece.text) != 0) {
            std::size_t common = 0;
            while (at + common < written.size() && common < piece.text.size() &&
                   written[at + common] == piece.text[common]) {
                ++common;
            }
            return "from byte " + std::to_string(at + common) + " on, expected \"" +
                   std::string(piece.text.substr(common)) + "\", arrived \"" +
                   written.substr(at + common, 80) + "\"" + where_to_mend(piece.row);
        }
        at += piece.text.size();
    }
    if (errors.str() != PRIMI_TEXT_NO_NUMBER "\n") {
        return "standard error says \"" + errors.str() + "\"" + where_to_mend("no_number");
    }
    return written.size() == at ? "" : "more than the dialogue: \"" + written.substr(at) + "\"";
}

// One changed text is one failure, here; the tests that write the dialogue
// are skipped then, as each would fail by it.
TEST(DialogueTexts, AreThoseOfTheCases)
{
    EXPECT_EQ(texts_differ(), "");
}

class Dialogue : public testing::TestWithParam<cases::Reply> {};

TEST_P(Dialogue, WritesPromptHeaderListAndClosingMessage)
{
    if (!texts_differ().empty()) {
        GTEST_SKIP() << "the program's texts are not those of tests/cases/dialogue.txt, as "
                        "DialogueTexts.AreThoseOfTheCases says";
    }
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
