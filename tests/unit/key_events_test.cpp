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

struct KeyEvent {
    const char* name;
    bool key_down;
    std::uint16_t virtual_key_code;
    char character;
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
    EXPECT_EQ(key_event_ends_wait(e.key_down, e.virtual_key_code, e.character), e.ends_wait);
}

const KeyEvent events[] = {
    {"letter", true, 0x41, 'a', true},
    {"digit", true, 0x31, '1', true},
    {"space", true, 0x20, ' ', true},
    {"enter", true, 0x0D, '\r', true},
    {"escape", true, 0x1B, '\x1b', true},
    {"backspace", true, 0x08, '\b', true},
    {"tab", true, 0x09, '\t', true},
    {"ctrl_c", true, 0x43, '\x03', true},
    // A console host may give these without their character: wine's does
    // for Esc from a terminal.
    {"space_without_character", true, 0x20, '\0', true},
    {"enter_without_character", true, 0x0D, '\0', true},
    {"escape_without_character", true, 0x1B, '\0', true},
    {"backspace_without_character", true, 0x08, '\0', true},
    {"tab_without_character", true, 0x09, '\0', true},
    {"page_up", true, 0x21, '\0', true},
    {"page_down", true, 0x22, '\0', true},
    {"end", true, 0x23, '\0', true},
    {"home", true, 0x24, '\0', true},
    {"left", true, 0x25, '\0', true},
    {"up", true, 0x26, '\0', true},
    {"right", true, 0x27, '\0', true},
    {"down", true, 0x28, '\0', true},
    {"insert", true, 0x2D, '\0', true},
    {"delete", true, 0x2E, '\0', true},
    {"f1", true, 0x70, '\0', true},
    {"f12", true, 0x7B, '\0', true},
    // Keys that a console host gives without a character, as a terminal
    // gives bytes for them.
    {"numpad_5_without_num_lock", true, 0x0C, '\0', true},
    {"menu", true, 0x5D, '\0', true},
    {"f13", true, 0x7C, '\0', true},
    {"f24", true, 0x87, '\0', true},
    {"ctrl_2", true, 0x32, '\0', true},
    {"ctrl_1", true, 0x31, '\0', true},
    {"ctrl_6", true, 0x36, '\x1e', true},
    {"ctrl_alt_a", true, 0x41, '\0', true},
    {"oem_1_without_character", true, 0xBA, '\0', true}, // è on an Italian keyboard
    {"oem_1", true, 0xBA, '\xe8', true},
    {"unnamed_key", true, 0x00, '\0', true},
    // Modifiers alone.
    {"shift", true, 0x10, '\0', false},
    {"ctrl", true, 0x11, '\0', false},
    {"alt", true, 0x12, '\0', false},
    {"left_shift", true, 0xA0, '\0', false},
    {"right_ctrl", true, 0xA3, '\0', false},
    {"right_alt", true, 0xA5, '\0', false}, // with Ctrl, AltGr
    {"left_windows", true, 0x5B, '\0', false},
    {"right_windows", true, 0x5C, '\0', false},
    // Lock keys.
    {"caps_lock", true, 0x14, '\0', false},
    {"num_lock", true, 0x90, '\0', false},
    {"scroll_lock", true, 0x91, '\0', false},
    // IME mode and processing keys.
    {"kana", true, 0x15, '\0', false},
    {"ime_off", true, 0x1A, '\0', false},
    {"convert", true, 0x1C, '\0', false},
    {"mode_change", true, 0x1F, '\0', false},
    {"ime_processing", true, 0xE5, '\0', false},
    // Keys that the system keeps for itself.
    {"browser_back", true, 0xA6, '\0', false},
    {"volume_mute", true, 0xAD, '\0', false},
    {"volume_up", true, 0xAF, '\0', false},
    {"media_play_pause", true, 0xB3, '\0', false},
    {"launch_app2", true, 0xB7, '\0', false},
    {"print_screen", true, 0x2C, '\0', false},
    {"pause", true, 0x13, '\0', false},
    {"break", true, 0x03, '\0', false},
    {"sleep", true, 0x5F, '\0', false},
    // A character ends the wait whatever the key says it is.
    {"ime_processing_with_character", true, 0xE5, 'a', true},
    {"right_alt_with_character", true, 0xA5, '@', true},
    {"volume_up_with_character", true, 0xAF, ' ', true},
    {"letter_released", false, 0x41, 'a', false},
    {"enter_released", false, 0x0D, '\r', false},
    {"f1_released", false, 0x70, '\0', false},
    {"escape_released", false, 0x1B, '\0', false},
};
INSTANTIATE_TEST_SUITE_P(Events, KeyEventEndsWait, testing::ValuesIn(events),
                         [](const testing::TestParamInfo<KeyEvent>& event) {
                             return std::string(event.param.name);
                         });

} // namespace
