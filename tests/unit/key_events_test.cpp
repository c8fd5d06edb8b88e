#include "cases.hpp"
#include "key_events.hpp"

#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace {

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
