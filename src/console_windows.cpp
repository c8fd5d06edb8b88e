#include "console.hpp"
#include "key_events.hpp"

#include <array>
#include <cstdio>
#include <windows.h>

namespace {

// The console input being waited on and its mode before the wait: the one
// state the program keeps, so that the control handler can put the mode back.
HANDLE console_input = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;

// Runs on the console's own thread when Ctrl+Break is pressed or the window
// is closed during the wait. FALSE lets the default action end the program.
BOOL WINAPI restore_mode_then_pass_on(DWORD /*control_event*/)
{
    SetConsoleMode(console_input, saved_mode);
    return FALSE;
}

// Says whether a key ended the wait: a failed read is none.
bool read_one_key()
{
    for (;;) {
        INPUT_RECORD event{};
        DWORD count = 0;
        // The wide form gives a character beyond ASCII whole: the narrow
        // one splits it into a record a byte at code page 65001, and keeps
        // the bytes not yet read for the console's next reader.
        if (ReadConsoleInputW(console_input, &event, 1, &count) == FALSE || count != 1) {
            return false;
        }
        // Mouse, focus, menu and window-size events are not key presses.
        if (event.EventType != KEY_EVENT) {
            continue;
        }
        const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
        if (key_event_ends_wait(key.bKeyDown != FALSE, key.wVirtualKeyCode,
                                static_cast<char16_t>(key.uChar.UnicodeChar),
                                key.dwControlKeyState)) {
            return true;
        }
    }
}

// Reads and drops the records that keep coming: as the wait begins, those
// of keys typed ahead and of a paste into the prompt; after the key, its
// release and the rest of a paste. The console host writes a paste as a
// press and a release a character, piece by piece as a terminal such as VS
// Code's writes it into a pseudo-console, so no flush of what has come so
// far could stand in for this. The console's input is signalled while it
// holds records, and ReadConsoleInputW reads them in any mode.
void discard_input_until_quiet()
{
    std::array<INPUT_RECORD, 64> records{};
    DWORD count = 0;
    while (WaitForSingleObject(console_input, static_cast<DWORD>(quiet_after_key_ms)) ==
               WAIT_OBJECT_0 &&
           ReadConsoleInputW(console_input, records.data(), records.size(), &count) != FALSE) {
    }
}

} // namespace

void prepare_streams()
{
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console; _isatty would also take
    // the NUL device for one.
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE) {
        // Should this fail, the prompt is still flushed before the reply is read.
        static_cast<void>(std::setvbuf(stdout, nullptr, _IONBF, 0));
    }
}

void wait_for_key()
{
    // CONIN$ is the console's keyboard even when standard input is redirected.
    console_input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console_input == INVALID_HANDLE_VALUE) {
        return;
    }
    if (GetConsoleMode(console_input, &saved_mode) != FALSE) {
        SetConsoleCtrlHandler(restore_mode_then_pass_on, TRUE);
        // The wait is ready, and shows it by mode 0, only once the input
        // has been quiet: a person cannot read the closing message and
        // press a key within the quiet time, so none of their keys is lost.
        discard_input_until_quiet();
        // Mode 0: no line input, no echo, and Ctrl+C arrives as a key rather
        // than as an interrupt.
        if (SetConsoleMode(console_input, 0) != FALSE && read_one_key()) {
            discard_input_until_quiet();
        }
        // What is still unread came after the input had been quiet: the
        // person's next typing, for the shell.
        SetConsoleMode(console_input, saved_mode);
        SetConsoleCtrlHandler(restore_mode_then_pass_on, FALSE);
    }
    CloseHandle(console_input);
    console_input = INVALID_HANDLE_VALUE;
}
