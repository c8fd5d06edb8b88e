// Feeds arbitrary key records to the Windows key-event decision and arbitrary
// bytes to the POSIX key completion: neither may crash, and a key release
// never ends the wait.

#include "key_events.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 3) {
        const auto virtual_key_code = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        const auto character = static_cast<char>(data[2]);
        if (key_event_ends_wait(false, virtual_key_code, character)) {
            std::abort();
        }
        // A press with a character always ends it, whatever the key.
        if (character != '\0' && !key_event_ends_wait(true, virtual_key_code, character)) {
            std::abort();
        }
    }
    static_cast<void>(key_bytes_incomplete({reinterpret_cast<const char*>(data), size}));
    return 0;
}
