#pragma once

#include <cstdint>
#include <string_view>

// Pure decisions behind the key wait, kept apart from the platform calls so
// that every platform builds and tests them.

// A terminal sends some keys as several bytes: escape sequences for the
// cursor, editing and function keys, ESC before a key held with Alt, and
// UTF-8 for characters beyond ASCII. True while the bytes read so far are
// only the start of such a key, so the wait reads the rest of it instead of
// leaving it for the shell.
bool key_bytes_incomplete(std::string_view bytes);

// Windows virtual-key codes of the keys that end the wait even when their
// event carries no character: a console host may leave the character out
// of a key it does not translate, as wine's does for Esc from a terminal.
namespace virtual_key {
constexpr std::uint16_t backspace = 0x08;
constexpr std::uint16_t tab = 0x09;
constexpr std::uint16_t enter = 0x0D;
constexpr std::uint16_t escape = 0x1B;
constexpr std::uint16_t space = 0x20;
constexpr std::uint16_t page_up = 0x21;
constexpr std::uint16_t page_down = 0x22;
constexpr std::uint16_t end = 0x23;
constexpr std::uint16_t home = 0x24;
constexpr std::uint16_t left = 0x25;
constexpr std::uint16_t up = 0x26;
constexpr std::uint16_t right = 0x27;
constexpr std::uint16_t down = 0x28;
constexpr std::uint16_t insert = 0x2D;
constexpr std::uint16_t del = 0x2E;
constexpr std::uint16_t f1 = 0x70;
constexpr std::uint16_t f12 = 0x7B;
} // namespace virtual_key

// Whether one key event of the Windows console ends the wait: a press that
// yields a character, or a press of Esc, Enter, Tab, Backspace, Space or a
// cursor, editing or function key. Releases, and Shift, Ctrl, Alt or a lock
// key alone, do not.
bool key_event_ends_wait(bool key_down, std::uint16_t virtual_key_code, char character);
