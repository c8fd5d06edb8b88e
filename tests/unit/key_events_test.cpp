#include "cases.hpp"
#include "key_events.hpp"

#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace {

TEST(KeyBytesIncomplete, EveryKeyIsWhole)
{
    // Esc alone is the start of every sequence: the wait takes it for the
    // key once no more comes.
    for (const cases::Key& key : cases::keys) {
        if (!key.bytes.empty() && key.name != "escape") {
            EXPECT_FALSE(key_bytes_incomplete(key.bytes)) << key.name;
        }
    }
}

TEST(KeyBytesIncomplete, WholeBeyondTheKeys)
{
    const std::string whole[] = {
        "\x1b[[A",          // F1 on the Linux console
        "\xe2\x82\xac",     // €
        "\xf0\x9f\x98\x80", // an emoji
        "\x80",             // a stray continuation byte
        "\xf5",             // no UTF-8 character starts with F5 to FF
        "\xff",
    };
    for (const auto& key : whole) {
        EXPECT_FALSE(key_bytes_incomplete(key)) << testing::PrintToString(key);
    }
}

TEST(KeyBytesIncomplete, StartsOfKeys)
{
    const std::string starts[] = {
        "",          "\x1b",   "\x1b[", "\x1b[1",   "\x1b[15",      "\x1b[1;5",
        "\x1bO",     "\x1b[[", "\xc3",  "\xe2\x82", "\xf0\x9f\x98", "\x1b\xc3",
        "\x1b[\x7f", // only @ to ~ end a sequence
    };
    for (const auto& start : starts) {
        EXPECT_TRUE(key_bytes_incomplete(start)) << testing::PrintToString(start);
    }
}

// A case of the wait's decisions: records in order, and whether one of
// them ends the wait.
struct EventsCase {
    std::string name;
    std::span<const cases::Record> records;
    bool ends_wait;
};

void PrintTo(const EventsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The press of every key of tests/cases/keys.txt, and the cases of
// records.txt that the unit tests take.
std::vector<EventsCase> events_cases()
{
    std::vector<EventsCase> all;
    for (const cases::Key& key : cases::keys) {
        all.push_back({std::string(key.name), {&key.press, 1}, key.ends_wait});
    }
    const std::span<const cases::Record> records(cases::case_records);
    for (const cases::RecordCase& c : cases::record_cases) {
        all.push_back({std::string(c.name), records.subspan(c.first, c.count), c.ends_wait});
    }
    return all;
}

class KeyEventEndsWait : public testing::TestWithParam<EventsCase> {};

TEST_P(KeyEventEndsWait, Decides)
{
    const EventsCase& c = GetParam();
    bool ended = false;
    for (const cases::Record& record : c.records) {
        ended = ended || key_event_ends_wait(record.key_down, record.virtual_key_code,
                                             record.character, record.control_key_state);
    }
    EXPECT_EQ(ended, c.ends_wait);
}

INSTANTIATE_TEST_SUITE_P(Events, KeyEventEndsWait, testing::ValuesIn(events_cases()),
                         [](const testing::TestParamInfo<EventsCase>& event) {
                             return event.param.name;
                         });

} // namespace
