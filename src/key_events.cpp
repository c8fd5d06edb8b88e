#include "key_events.hpp"

#include <cstddef>

namespace {

constexpr char escape_byte = '\x1b';

// The length of a UTF-8 character from its first byte; anything that cannot
// start a longer character counts as one byte.
std::size_t utf8_length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

// After ESC [ come parameter and intermediate bytes, then one final byte
// from @ to ~. The Linux console sends F1 to F5 as ESC [ [ and a letter.
bool control_sequence_complete(std::string_view after_bracket)
{
    if (!after_bracket.empty() && after_bracket.front() == '[') {
        return after_bracket.size() >= 2;
    }
    for (const char c : after_bracket) {
        if (c >= '@' && c <= '~') {
            return true;
        }
    }
    return false;
}

} // namespace

bool key_bytes_incomplete(std::string_view bytes)
{
    if (bytes.empty()) {
        return true;
    }
    if (bytes.front() == escape_byte) {
        // ESC alone may be the Esc key or the start of a sequence; only the
        // absence of more bytes tells them apart.
        if (bytes.size() == 1) {
            return true;
        }
        if (bytes[1] == '[') {
            return !control_sequence_complete(bytes.substr(2));
        }
        if (bytes[1] == 'O') {
            return bytes.size() < 3;
        }
        return key_bytes_incomplete(bytes.substr(1));
    }
    return bytes.size() < utf8_length(static_cast<unsigned char>(bytes.front()));
}

bool key_event_ends_wait(bool key_down, std::uint16_t virtual_key_code, char character)
{
    if (!key_down) {
        return false;
    }
    if (character != '\0') {
        return true;
    }
    using namespace virtual_key;
    return virtual_key_code == backspace || virtual_key_code == tab || virtual_key_code == enter ||
           virtual_key_code == escape || (virtual_key_code >= space && virtual_key_code <= down) ||
           virtual_key_code == insert || virtual_key_code == del ||
           (virtual_key_code >= f1 && virtual_key_code <= f12);
}
