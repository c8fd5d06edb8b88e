#include "key_events.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(KeyBytesIncomplete, WholeKeys)
{
    const std::string whole[] = {
        "a",
        "\r",
        "\x03",
        "\x7f",
        " ",
        "\t",
        "\x1b[A",           // cursor up
        "\x1b[15~",         // F5
        "\x1b[1;5C",        // Ctrl+Right
        "\x1bOP",           // F1 in xterm
        "\x1b[[A",          // F1 on the Linux console
        "\x1bx",            // Alt+x
        "\xc3\xa8",         // è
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

// dwControlKeyState's bits, as a console host sets them.
constexpr std::uint32_t none = 0;
constexpr std::uint32_t shift = 0x0010;
constexpr std::uint32_t left_alt = 0x0002;
constexpr std::uint32_t left_ctrl = 0x0008;
constexpr std::uint32_t altgr = 0x0001 | 0x0008;

struct KeyEvent {
    const char* name;
    bool key_down;
    std::uint16_t virtual_key_code;
    char16_t character;
    std::uint32_t control_key_state;
    bool ends_wait;
};

void PrintTo(const KeyEvent& e, std::ostream* os)
{
    *os << e.name;
}

class KeyEventEndsWait : public testing::TestWithParam<KeyEvent> {};

TEST_P(KeyEventEndsWait, Decides)
{
    const KeyEvent& e = GetParam();
    EXPECT_EQ(key_event_ends_wait(e.key_down, e.virtual_key_code, e.character, e.control_key_state),
              e.ends_wait);
}

const KeyEvent events[] = {
    {"letter", true, 0x41, 'a', none, true},
    {"digit", true, 0x31, '1', none, true},
    {"space", true, 0x20, ' ', none, true},
    {"enter", true, 0x0D, '\r', none, true},
    {"escape", true, 0x1B, '\x1b', none, true},
    {"backspace", true, 0x08, '\b', none, true},
    {"tab", true, 0x09, '\t', none, true},
    {"ctrl_c", true, 0x43, '\x03', left_ctrl, true},
    // A console host may give these without their character: wine's does
    // for Esc from a terminal.
    {"space_without_character", true, 0x20, '\0', none, true},
    {"enter_without_character", true, 0x0D, '\0', none, true},
    {"escape_without_character", true, 0x1B, '\0', none, true},
    {"backspace_without_character", true, 0x08, '\0', none, true},
    {"tab_without_character", true, 0x09, '\0', none, true},
    {"page_up", true, 0x21, '\0', none, true},
    {"page_down", true, 0x22, '\0', none, true},
    {"end", true, 0x23, '\0', none, true},
    {"home", true, 0x24, '\0', none, true},
    {"left", true, 0x25, '\0', none, true},
    {"up", true, 0x26, '\0', none, true},
    {"right", true, 0x27, '\0', none, true},
    {"down", true, 0x28, '\0', none, true},
    {"insert", true, 0x2D, '\0', none, true},
    {"delete", true, 0x2E, '\0', none, true},
    {"f1", true, 0x70, '\0', none, true},
    {"f12", true, 0x7B, '\0', none, true},
    // Keys that a console host gives without a character, as a terminal
    // gives bytes for them.
    {"numpad_5_without_num_lock", true, 0x0C, '\0', none, true},
    {"menu", true, 0x5D, '\0', none, true},
    {"f13", true, 0x7C, '\0', none, true},
    {"f24", true, 0x87, '\0', none, true},
    {"ctrl_2", true, 0x32, '\0', left_ctrl, true},
    {"ctrl_1", true, 0x31, '\0', left_ctrl, true},
    {"ctrl_6", true, 0x36, '\x1e', left_ctrl, true},
    {"ctrl_alt_a", true, 0x41, '\0', left_ctrl | left_alt, true},
    {"ctrl_semicolon", true, 0xBA, '\0', left_ctrl, true},
    {"alt_semicolon", true, 0xBA, '\0', left_alt, true},
    {"altgr_oem_4", true, 0xDB, '\0', altgr, true},
    {"alt_numpad_1", true, 0x61, '\0', left_alt, true}, // an Alt+numpad code's first digit
    {"e_grave", true, 0xBA, u'\u00e8', none, true},     // on an Italian keyboard
    // Dead keys, whose character comes with the next press: the wait goes
    // on to that one.
    {"dead_circumflex", true, 0xDD, '\0', none, false},       // ^ on a French keyboard
    {"dead_circumflex_on_6", true, 0x36, '\0', shift, false}, // Shift+6 on US-International
    {"dead_key_on_a_letter", true, 0x41, '\0', none, false},
    {"dead_key_beside_shift", true, 0xE2, '\0', none, false},
    {"composed_e_circumflex", true, 0x45, u'\u00ea', none, true},
    {"unnamed_key", true, 0x00, '\0', none, true},
    // Modifiers alone.
    {"shift", true, 0x10, '\0', none, false},
    {"ctrl", true, 0x11, '\0', none, false},
    {"alt", true, 0x12, '\0', left_alt, false},
    {"left_shift", true, 0xA0, '\0', none, false},
    {"right_ctrl", true, 0xA3, '\0', none, false},
    {"right_alt", true, 0xA5, '\0', altgr, false}, // with Ctrl, AltGr
    {"left_windows", true, 0x5B, '\0', none, false},
    {"right_windows", true, 0x5C, '\0', none, false},
    // Lock keys.
    {"caps_lock", true, 0x14, '\0', none, false},
    {"num_lock", true, 0x90, '\0', none, false},
    {"scroll_lock", true, 0x91, '\0', none, false},
    // IME mode and processing keys.
    {"kana", true, 0x15, '\0', none, false},
    {"ime_off", true, 0x1A, '\0', none, false},
    {"convert", true, 0x1C, '\0', none, false},
    {"mode_change", true, 0x1F, '\0', none, false},
    {"ime_processing", true, 0xE5, '\0', none, false},
    // Keys that the system keeps for itself.
    {"browser_back", true, 0xA6, '\0', none, false},
    {"volume_mute", true, 0xAD, '\0', none, false},
    {"volume_up", true, 0xAF, '\0', none, false},
    {"media_play_pause", true, 0xB3, '\0', none, false},
    {"launch_app2", true, 0xB7, '\0', none, false},
    {"print_screen", true, 0x2C, '\0', none, false},
    {"pause", true, 0x13, '\0', none, false},
    {"break", true, 0x03, '\0', none, false},
    {"sleep", true, 0x5F, '\0', none, false},
    // A character ends the wait whatever the key says it is.
    {"ime_processing_with_character", true, 0xE5, 'a', none, true},
    {"right_alt_with_character", true, 0xA5, '@', altgr, true},
    {"volume_up_with_character", true, 0xAF, ' ', none, true},
    {"letter_released", false, 0x41, 'a', none, false},
    {"enter_released", false, 0x0D, '\r', none, false},
    {"f1_released", false, 0x70, '\0', none, false},
    {"escape_released", false, 0x1B, '\0', none, false},
    {"alt_released", false, 0x12, '\0', none, false},
    // A console host delivers a pasted character that is not on the
    // keyboard, and an Alt+numpad code, on the release of Alt.
    {"euro_on_alt_release", false, 0x12, u'\u20ac', none, true},
    {"e_grave_on_alt_release", false, 0x12, u'\u00e8', left_alt, true},
};
INSTANTIATE_TEST_SUITE_P(Events, KeyEventEndsWait, testing::ValuesIn(events),
                         [](const testing::TestParamInfo<KeyEvent>& event) {
                             return std::string(event.param.name);
                         });

} // namespace
