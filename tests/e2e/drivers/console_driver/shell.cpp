// console_driver shell PRIMI RECORDS_READ_FILE, or shell PRIMI FOLDER again:
// runs in a console as a shell does (main.cpp says the rest).
#include "console_driver.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void write_line(HANDLE screen, const std::string& text)
{
    DWORD written = 0;
    WriteConsoleA(screen, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Where a run of primi.exe is recorded: FOLDER/RUN.NAME, where the shell
// runs again and again; only the screen where it runs once.
struct Record {
    std::string folder;
    unsigned run;

    void note(const char* name, const std::string& value) const
    {
        if (!folder.empty() &&
            !write_file(folder + "\\" + std::to_string(run) + "." + name, value + "\n")) {
            fail("cannot write the record " + std::string(name) + " of run " + std::to_string(run));
        }
    }
};

// Runs primi.exe once as a shell does, with the console's own input and
// screen as its standard handles, and records the run, on the screen and
// in files (Record): the console input's mode before it and after it, its
// status, and the line that the shell reads next, with the mode it had
// before primi.exe, where anything primi.exe left in the input comes first.
// With a writer, the records that are not key presses go into the console
// once the wait is ready. Before the line, wait_before_reading() returns.
template <typename Wait>
DWORD run_and_record(const std::string& primi_path, HANDLE input, HANDLE screen,
                     RecordsWriter* writer, const Record& record, Wait wait_before_reading)
{
    DWORD mode_before = 0;
    if (GetConsoleMode(input, &mode_before) == FALSE) {
        call_failed("GetConsoleMode of CONIN$");
    }
    record.note("mode_before", hex(mode_before));
    PROCESS_INFORMATION primi{};
    if (!start_process("\"" + primi_path + "\"", input, screen, screen, 0, primi)) {
        call_failed("CreateProcess");
    }
    HANDLE records = nullptr;
    if (writer != nullptr) {
        records = CreateThread(nullptr, 0, write_records, writer, 0, nullptr);
        if (records == nullptr) {
            TerminateProcess(primi.hProcess, 1);
            call_failed("CreateThread");
        }
    }
    WaitForSingleObject(primi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(primi.hProcess, &status);
    CloseHandle(primi.hProcess);
    DWORD mode_after = 0;
    GetConsoleMode(input, &mode_after);
    if (writer != nullptr) {
        // A wait that ended early leaves the writer waiting for a mode 0
        // that never comes, or for records that are never read.
        writer->stop = true;
        WaitForSingleObject(records, INFINITE);
    }
    record.note("mode_after", hex(mode_after));
    record.note("status", std::to_string(status));
    write_line(screen, "\r\nprimi ended with status " + std::to_string(status) + ", input mode " +
                           hex(mode_before) + " before and " + hex(mode_after) + " after\r\n");
    if (!wait_before_reading()) {
        return status;
    }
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
    const std::string read(line, count);
    record.note("rest", read);
    write_line(screen, "the shell read [" + read + "]\r\n");
    return status;
}

} // namespace

int run_shell(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "again")) {
        return 2;
    }
    const std::string primi = argv[1];
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE input = open_console("CONIN$", &inheritable);
    HANDLE screen = open_console("CONOUT$", &inheritable);
    if (argc == 3) {
        // Once, for a screen that the test reads, with the records that are
        // not key presses; RECORDS_READ_FILE.failed says which call failed
        // where the console itself may be unable to show it.
        report_failures("console_driver shell", std::string(argv[2]) + ".failed");
        RecordsWriter writer{input, argv[2]};
        run_and_record(primi, input, screen, &writer, Record{}, [] { return true; });
        return 0;
    }
    // Again and again, each run recorded in FOLDER.
    const std::string folder = argv[2];
    report_failures("console_driver shell", folder + "\\failed");
    if (!write_file(folder + "\\code_page", std::to_string(GetConsoleCP()) + "\n")) {
        fail("cannot write " + folder + "\\code_page");
    }
    for (unsigned run = 0;; ++run) {
        const Record record{folder, run};
        const std::string each = folder + "\\" + std::to_string(run);
        run_and_record(primi, input, screen, nullptr, record, [&] {
            if (exists(folder + "\\stop")) {
                return false;
            }
            while (!exists(each + ".go")) {
                Sleep(10);
            }
            return true;
        });
        if (exists(folder + "\\stop")) {
            return 0;
        }
        // The console's code page for the next run, where the test asks.
        const std::string code_page_file = each + ".code_page";
        if (exists(code_page_file)) {
            HANDLE file = CreateFileA(code_page_file.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            char text[16] = {};
            DWORD count = 0;
            ReadFile(file, text, sizeof text - 1, &count, nullptr);
            CloseHandle(file);
            const auto code_page = static_cast<UINT>(std::strtoul(text, nullptr, 10));
            if (SetConsoleCP(code_page) == FALSE || SetConsoleOutputCP(code_page) == FALSE) {
                call_failed("SetConsoleCP");
            }
            record.note("chcp", std::to_string(GetConsoleCP()));
        }
    }
}
