// Started in the same console as primi.exe, writes input records that are
// not key presses into the console once primi.exe waits for its key: focus,
// menu, mouse and window-size records, a key release, and a press of Shift
// alone. Real Windows sends such records when the user clicks another
// window or resizes the console. Once primi.exe has read them all, it
// creates the file named by its argument.
#include <array>
#include <cstdio>
#include <windows.h>

namespace {

INPUT_RECORD key(bool key_down, WORD virtual_key_code, char character)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = key_down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key_code;
    record.Event.KeyEvent.uChar.AsciiChar = character;
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    HANDLE console_input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    // primi.exe's wait discards what was typed ahead, then sets mode 0:
    // records written once the mode is 0 reach the wait.
    DWORD mode = 1;
    while (GetConsoleMode(console_input, &mode) != FALSE && mode != 0) {
        Sleep(10);
    }

    std::array<INPUT_RECORD, 6> records{};
    records[0].EventType = FOCUS_EVENT;
    records[0].Event.FocusEvent.bSetFocus = TRUE;
    records[1].EventType = MENU_EVENT;
    records[1].Event.MenuEvent.dwCommandId = 1;
    // The wheel turned one notch: its delta, 120, sits where a key event
    // has its virtual-key code, that of F9, so a wait that took it for a
    // key press would end.
    records[2].EventType = MOUSE_EVENT;
    records[2].Event.MouseEvent.dwMousePosition = {10, 5};
    records[2].Event.MouseEvent.dwButtonState = static_cast<DWORD>(WHEEL_DELTA) << 16U;
    records[2].Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
    records[3].EventType = WINDOW_BUFFER_SIZE_EVENT;
    records[3].Event.WindowBufferSizeEvent.dwSize = {100, 30};
    records[4] = key(false, 'A', 'a');
    records[5] = key(true, VK_SHIFT, '\0');
    DWORD written = 0;
    if (WriteConsoleInputA(console_input, records.data(), records.size(), &written) == FALSE ||
        written != records.size()) {
        return 1;
    }
    DWORD pending = 1;
    while (GetNumberOfConsoleInputEvents(console_input, &pending) != FALSE && pending > 0) {
        Sleep(10);
    }
    std::FILE* done = std::fopen(argv[1], "w");
    return done != nullptr && std::fclose(done) == 0 ? 0 : 1;
}
