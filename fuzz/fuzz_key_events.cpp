// Feeds arbitrary key records to the Windows key-event decision: it may not
// crash, a press with a character always ends the wait, and of the releases
// only Alt's with a character does. A record is two bytes of the
// virtual-key code, two of the character, each low byte first, and the low
// byte of the control key state.

#include "key_events.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 5) {
        const auto virtual_key_code = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        const auto character = static_cast<char16_t>(data[2] | (data[3] << 8));
        const std::uint32_t control_key_state = data[4];
        const bool alt_with_character = virtual_key_code == 0x12 && character != u'\0';
        if (key_event_ends_wait(false, virtual_key_code, character, control_key_state) !=
            alt_with_character) {
            std::abort();
        }
        if (character != u'\0' &&
            !key_event_ends_wait(true, virtual_key_code, character, control_key_state)) {
            std::abort();
        }
    }
    return 0;
}
