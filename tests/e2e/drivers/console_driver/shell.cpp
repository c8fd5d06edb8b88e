// console_driver shell PRIMI RECORDS_READ_FILE: runs in a console as a shell
// does (main.cpp says the rest).
#include "console_driver.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

struct RecordsWriter {
    HANDLE input;
    const char* records_read;
    std::atomic<bool> stop{false};
};

// Once primi.exe's wait is ready, writes the records that are not key
// presses into the console, and makes the file once the wait has read them
// all; gives up once the shell says stop, as when primi.exe has ended.
DWORD WINAPI write_records(LPVOID argument)
{
    RecordsWriter& writer = *static_cast<RecordsWriter*>(argument);
    // primi.exe's wait reads and drops what is still arriving, then sets
    // mode 0: records written once the mode is 0 reach the wait.
    DWORD mode = 1;
    while (GetConsoleMode(writer.input, &mode) != FALSE && mode != 0) {
        if (writer.stop) {
            return 0;
        }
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
    records[4] = key_record(false, 'A', L'a');
    records[5] = key_record(true, VK_SHIFT, L'\0');
    write_records(writer.input, std::vector<INPUT_RECORD>(records.begin(), records.end()));
    DWORD pending = 1;
    while (GetNumberOfConsoleInputEvents(writer.input, &pending) != FALSE && pending > 0) {
        if (writer.stop) {
            return 0;
        }
        Sleep(10);
    }
    if (!write_file(writer.records_read, "")) {
        fail("cannot write " + std::string(writer.records_read));
    }
    return 0;
}

} // namespace

int run_shell(int argc, char** argv)
{
    if (argc != 3) {
        return 2;
    }
    // The file RECORDS_READ_FILE.failed says which call failed where the
    // console itself may be unable to show it.
    report_failures("console_driver shell", std::string(argv[2]) + ".failed");
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE input = open_console("CONIN$", &inheritable);
    HANDLE screen = open_console("CONOUT$", &inheritable);
    DWORD mode_before = 0;
    if (GetConsoleMode(input, &mode_before) == FALSE) {
        call_failed("GetConsoleMode of CONIN$");
    }
    PROCESS_INFORMATION primi{};
    if (!start_process(std::string("\"") + argv[1] + "\"", input, screen, screen, 0, primi)) {
        call_failed("CreateProcess");
    }
    RecordsWriter writer{input, argv[2]};
    HANDLE records = CreateThread(nullptr, 0, write_records, &writer, 0, nullptr);
    if (records == nullptr) {
        TerminateProcess(primi.hProcess, 1);
        call_failed("CreateThread");
    }
    WaitForSingleObject(primi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(primi.hProcess, &status);
    DWORD mode_after = 0;
    GetConsoleMode(input, &mode_after);
    // A wait that ended early leaves the writer waiting for a mode 0 that
    // never comes, or for records that are never read.
    writer.stop = true;
    WaitForSingleObject(records, INFINITE);

    char ended[128];
    const int length =
        std::snprintf(ended, sizeof ended,
                      "\r\nprimi ended with status %lu, input mode %#lx before "
                      "and %#lx after\r\n",
                      static_cast<unsigned long>(status), static_cast<unsigned long>(mode_before),
                      static_cast<unsigned long>(mode_after));
    DWORD written = 0;
    WriteConsoleA(screen, ended, static_cast<DWORD>(length), &written, nullptr);

    // The shell's own mode, whatever primi.exe left: line input and echo.
    SetConsoleMode(input, mode_before);
    char line[256];
    DWORD count = 0;
    if (ReadConsoleA(input, line, sizeof line - 1, &count, nullptr) == FALSE) {
        call_failed("ReadConsoleA");
    }
    while (count > 0 && (line[count - 1] == '\n' || line[count - 1] == '\r')) {
        --count;
    }
    const std::string read = "the shell read [" + std::string(line, count) + "]\r\n";
    WriteConsoleA(screen, read.data(), static_cast<DWORD>(read.size()), &written, nullptr);
    return 0;
}
