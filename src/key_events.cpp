#include "key_events.hpp"

#include <cstddef>
#include <span>

namespace {

// The Windows virtual-key codes, first to last, of the presses that no
// terminal turns into bytes, so that they do not end the wait without a
// character either. Every other code, unassigned ones too, ends it but for
// a dead key (below): a console host gives such keys without a character
// (numpad 5 without Num Lock, Menu, F13 to F24, Ctrl with a digit or
// punctuation, Ctrl+Alt with a letter).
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

// The keys that type characters: a press of one without a character, and
// without Ctrl or Alt, is a dead key, such as ^ on a French or ´ on a
// German keyboard, whose character comes with the next key, as a terminal
// sends it.
constexpr VirtualKeyRange character_keys[] = {
    {0x30, 0x39}, // 0 to 9; ^ is Shift+6 on US-International
    {0x41, 0x5A}, // A to Z
    {0xBA, 0xC0}, // VK_OEM_1 to VK_OEM_3
    {0xDB, 0xDF}, // VK_OEM_4 to VK_OEM_8
    {0xE2, 0xE2}, // VK_OEM_102, the key beside the left Shift
};

// dwControlKeyState's bits for the right and left Alt and Ctrl; AltGr sets
// right Alt and left Ctrl.
constexpr std::uint32_t ctrl_or_alt_held = 0x0001 | 0x0002 | 0x0004 | 0x0008;

constexpr std::uint16_t alt_key = 0x12;

bool in_ranges(std::uint16_t virtual_key_code, std::span<const VirtualKeyRange> ranges)
{
    for (const auto& range : ranges) {
        if (virtual_key_code >= range.first && virtual_key_code <= range.last) {
            return true;
        }
    }
    return false;
}

} // namespace

bool key_event_ends_wait(bool key_down, std::uint16_t virtual_key_code, char16_t character,
                         std::uint32_t control_key_state)
{
    if (!key_down) {
        return virtual_key_code == alt_key && character != u'\0';
    }
    if (character != u'\0') {
        return true;
    }
    if (in_ranges(virtual_key_code, keys_without_bytes)) {
        return false;
    }
    return (control_key_state & ctrl_or_alt_held) != 0 ||
           !in_ranges(virtual_key_code, character_keys);
}
