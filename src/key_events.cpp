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

// The Windows virtual-key codes, first to last, of the presses that no
// terminal turns into bytes, so that they do not end the wait without a
// character either. Every other code, OEM and unassigned ones too, ends it:
// a console host gives such keys without a character (numpad 5 without Num
// Lock, Menu, F13 to F24, Ctrl with a digit or punctuation, Ctrl+Alt with a
// letter), and an Italian keyboard's è at code page 65001 may come so too.
struct VirtualKeyRange {
    std::uint16_t first;
    std::uint16_t last;
};

constexpr VirtualKeyRange keys_without_bytes[] = {
    {0x03, 0x03}, // Break, which is Ctrl+Pause
    {0x10, 0x12}, // Shift, Ctrl, Alt; AltGr comes as Ctrl and Alt
    {0x13, 0x14}, // Pause, Caps Lock
    {0x15, 0x1A}, // IME modes: Kana or Hangul, IME on, Junja, Final, Hanja or Kanji, IME off
    {0x1C, 0x1F}, // IME Convert, Nonconvert, Accept, Mode change
    {0x2C, 0x2C}, // Print Screen
    {0x5B, 0x5C}, // the left and right Windows keys
    {0x5F, 0x5F}, // Sleep
    {0x90, 0x91}, // Num Lock, Scroll Lock
    {0xA0, 0xA5}, // left and right Shift, Ctrl and Alt
    {0xA6, 0xB7}, // browser, volume, media and launch keys
    {0xE5, 0xE5}, // IME processing
};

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
    for (const auto& range : keys_without_bytes) {
        if (virtual_key_code >= range.first && virtual_key_code <= range.last) {
            return false;
        }
    }
    return true;
}
