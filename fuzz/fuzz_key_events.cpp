// Feeds arbitrary key records to the Windows key-event decision and checks
// what holds of any right answer, never the decision's rules written again:
// it does not crash, gives the same answer each time, ends the wait on every
// press that yields a character and on no release without one, and, for a
// key's press of tests/cases/keys.txt, decides as its row says. A record is
// two bytes of the virtual-key code, two of the character, each low byte
// first, and the low byte of the control key state.

#include "cases.hpp"
#include "key_events.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    const auto virtual_key_code = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    const auto character = static_cast<char16_t>(data[2] | (data[3] << 8));
    const std::uint32_t control_key_state = data[4];
    for (const bool key_down : {true, false}) {
        const bool ends =
            key_event_ends_wait(key_down, virtual_key_code, character, control_key_state);
        check(ends ==
              key_event_ends_wait(key_down, virtual_key_code, character, control_key_state));
        if (key_down && character != u'\0') {
            check(ends);
        }
        if (!key_down && character == u'\0') {
            check(!ends);
        }
    }
    for (const cases::Key& key : cases::keys) {
        const cases::Record& press = key.press;
        if (press.virtual_key_code == virtual_key_code && press.character == character &&
            press.control_key_state == control_key_state) {
            check(key_event_ends_wait(true, virtual_key_code, character, control_key_state) ==
                  key.ends_wait);
        }
    }
    return 0;
}
