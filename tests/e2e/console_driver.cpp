// Drives Windows' console for the tests, in one of three ways, each as a
// program of the real world does. Every Windows tier runs this program.
//
//   console_driver pseudo-console COMMAND [ARGUMENT...]
//   console_driver shell PRIMI RECORDS_READ_FILE
//   console_driver records REPORT SECONDS PRIMI ends|waits|pasted|break CODE_PAGE RECORD...
//
// pseudo-console hosts a command line in a pseudo-console, as Windows
// Terminal, VS Code's terminal and OpenSSH's server host a shell: the bytes
// that come on standard input go to the console as the VT input a terminal
// sends for its keys, and what the console shows comes back on standard
// output as VT. It returns the command's exit status once the console has
// shown all it had. One input of a terminal's own is taken instead of passed
// on: the window resized to ROWS by COLUMNS, xterm's ESC [ 8 ; ROWS ;
// COLUMNS t, which a test writes alone. Whether ResizePseudoConsole took it
// is said on standard error.
//
// shell runs in a console as a shell does: it starts primi.exe with the
// console's own input and screen as its standard handles (a program started
// straight from a pseudo-console's host would take the host's pipes), and
// beside it writes input records that are not key presses into the console
// once primi.exe waits for its key: focus, menu, mouse and window-size
// records, a key release, and a press of Shift alone, as real Windows sends
// when the user clicks another window or resizes the console. Once primi.exe
// has read them all, it creates RECORDS_READ_FILE. Once primi.exe has ended,
// it writes on the screen primi.exe's status and the console input's mode
// before primi.exe and after it; then it reads a line as a shell's next
// command would, which the test types, and writes what it read: anything
// primi.exe left in the console's input comes first. Should a call of its
// own fail, it says which in RECORDS_READ_FILE.failed. It starts primi.exe
// with CreateProcess, where wine's cmd, whose start goes through
// ShellExecuteEx, at times fails to start a program on a busy machine.
//
// records writes key records into a console as Windows' own console host
// writes them (a paste, a character on the release of Alt, a dead key), in
// one WriteConsoleInputW call or a few, while primi.exe waits for its key,
// and says how the wait took them. It starts primi.exe in the console it
// runs in: on Windows a console of its own (CREATE_NEW_CONSOLE), which the
// system's console host serves; under wine a pseudo-console of wine's.
// RECORD is +VK for a press and -VK for a release, then /CHARACTER and
// @CONTROL_KEY_STATE where they are not 0, all in hexadecimal: +41/61 is a
// press of A typing a. A word ~MS instead splits the records there: those
// before it are written in a call of their own, MS milliseconds before the
// rest, as a host writes a paste that a terminal writes in pieces.
// CODE_PAGE, where not 0, is set as the console's input and output code
// page first. With "ends" the records must end the wait; with "waits" they
// must not, and once the wait has read them all it makes the file
// REPORT.waiting, waits for the test's REPORT.go, and presses the letter a
// to end it; "pasted" is "waits" for records pasted into the prompt and
// still arriving as the wait begins: the first call goes as primi.exe
// starts, the rest once primi.exe has read it, before it is ready; with
// "break", the console sends primi.exe Ctrl+Break once it waits. The file
// REPORT gets one line of what followed, as NAME=VALUE words: still_waiting
// (whether primi.exe still waited once it had read the records; for
// "waits" and "pasted" alone), status, mode_restored, and left and
// left_narrow, the records left in the console's input for a reader of the
// wide and of the narrow form. A wait that outlasts SECONDS, or a call that
// fails, ends the driver with status 1 and says why in REPORT.
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

// What every way of driving shares.

// Writes a file whole, with the Windows calls, which MSVC does not warn of
// as it warns of fopen.
bool write_file(const char* path, const std::string& text)
{
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE &&
        written == text.size();
    return CloseHandle(file) != FALSE && whole;
}

HANDLE open_console(const char* name, SECURITY_ATTRIBUTES* inheritable)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       inheritable, OPEN_EXISTING, 0, nullptr);
}

// Starts a command line with the standard handles given, inheritable ones.
bool start_process(std::string line, HANDLE input, HANDLE output, HANDLE errors, DWORD flags,
                   PROCESS_INFORMATION& process)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return false;
    }
    CloseHandle(process.hThread);
    return true;
}

INPUT_RECORD key(bool key_down, WORD virtual_key_code, WCHAR character)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = key_down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key_code;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

namespace pseudo_console {

constexpr COORD console_size = {80, 24};

struct Relay {
    HANDLE from;
    HANDLE to;
    HPCON console;
};

// The window size in xterm's resize sequence, ESC [ 8 ; ROWS ; COLUMNS t.
bool read_resize(std::string_view text, COORD& size)
{
    constexpr std::string_view start = "\x1b[8;";
    if (!text.starts_with(start) || !text.ends_with('t')) {
        return false;
    }
    const char* const end = text.data() + text.size() - 1;
    const auto rows = std::from_chars(text.data() + start.size(), end, size.Y);
    if (rows.ec != std::errc{} || rows.ptr == end || *rows.ptr != ';') {
        return false;
    }
    const auto columns = std::from_chars(rows.ptr + 1, end, size.X);
    return columns.ec == std::errc{} && columns.ptr == end;
}

DWORD WINAPI relay_input(LPVOID argument)
{
    const Relay& relay = *static_cast<const Relay*>(argument);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(relay.from, buffer, sizeof buffer, &count, nullptr) != FALSE && count > 0) {
        COORD size{};
        if (read_resize({buffer, count}, size)) {
            const HRESULT result = ResizePseudoConsole(relay.console, size);
            static_cast<void>(std::fprintf(stderr, "ResizePseudoConsole: 0x%08lx\n",
                                           static_cast<unsigned long>(result)));
            static_cast<void>(std::fflush(stderr));
            continue;
        }
        DWORD written = 0;
        if (WriteFile(relay.to, buffer, count, &written, nullptr) == FALSE) {
            break;
        }
    }
    return 0;
}

DWORD WINAPI relay_output(LPVOID argument)
{
    const Relay& relay = *static_cast<const Relay*>(argument);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(relay.from, buffer, sizeof buffer, &count, nullptr) != FALSE && count > 0) {
        DWORD written = 0;
        if (WriteFile(relay.to, buffer, count, &written, nullptr) == FALSE) {
            break;
        }
    }
    return 0;
}

// The arguments as one command line; build paths hold no spaces or quotes.
std::string command_line(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? " \"" : "\"") + std::string(argv[i]) + "\"";
    }
    return line;
}

// Says on standard error which call failed, for the test to show, and
// gives the status to end with.
int failed(const char* call, int status)
{
    static_cast<void>(
        std::fprintf(stderr, "console_driver: %s failed, error %lu\n", call, GetLastError()));
    return status;
}

int run(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    // Under wine the first program to need the desktop starts wine's
    // desktop process, which inherits that program's inheritable handles.
    // Were that the console host, it would hold the console's output open
    // for as long as the desktop lasts, and the desktop lasts while this
    // host waits for that output to end. Asked for here, before there is
    // any handle to inherit, the desktop starts clean.
    static_cast<void>(GetDesktopWindow());
    HANDLE console_input_read = nullptr;
    HANDLE console_input_write = nullptr;
    HANDLE console_output_read = nullptr;
    HANDLE console_output_write = nullptr;
    HPCON console = nullptr;
    if (CreatePipe(&console_input_read, &console_input_write, nullptr, 0) == FALSE ||
        CreatePipe(&console_output_read, &console_output_write, nullptr, 0) == FALSE) {
        return failed("CreatePipe", 3);
    }
    const HRESULT created =
        CreatePseudoConsole(console_size, console_input_read, console_output_write, 0, &console);
    if (FAILED(created)) {
        static_cast<void>(std::fprintf(stderr, "console_driver: CreatePseudoConsole: 0x%08lx\n",
                                       static_cast<unsigned long>(created)));
        return 3;
    }
    // The console holds its own copies of its ends.
    CloseHandle(console_input_read);
    CloseHandle(console_output_write);

    SIZE_T attributes_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributes_size);
    std::string attributes(attributes_size, '\0');
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    PROCESS_INFORMATION process{};
    std::string line = command_line(argc, argv);
    if (InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &attributes_size) ==
            FALSE ||
        UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                  console, sizeof console, nullptr, nullptr) == FALSE ||
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                       EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr, nullptr,
                       &startup.StartupInfo, &process) == FALSE) {
        return failed("starting the command in the console", 4);
    }
    // Should the host be ended first, every program started in its console
    // ends with it: the job closes with the host's last handle to it.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr ||
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
            FALSE ||
        AssignProcessToJobObject(job, process.hProcess) == FALSE) {
        TerminateProcess(process.hProcess, 1);
        return failed("putting the command in a job", 5);
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    Relay input{GetStdHandle(STD_INPUT_HANDLE), console_input_write, console};
    Relay output{console_output_read, GetStdHandle(STD_OUTPUT_HANDLE), console};
    // Standard input may never end: its relay is left to the process's end.
    CreateThread(nullptr, 0, relay_input, &input, 0, nullptr);
    HANDLE output_thread = CreateThread(nullptr, 0, relay_output, &output, 0, nullptr);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    // Closing the console ends its output once all it showed is written.
    ClosePseudoConsole(console);
    WaitForSingleObject(output_thread, INFINITE);
    return static_cast<int>(status);
}

} // namespace pseudo_console

namespace shell {

// The file RECORDS_READ_FILE.failed, where the shell says which call failed
// when the console itself may be unable to show it.
const char* failure_file = nullptr;

// Says which call failed, on the console and in the failure file, and
// gives the status to end with.
int failed(const char* call, int status)
{
    // The file first: the test reads it as soon as the screen shows anything.
    const DWORD error = GetLastError();
    static_cast<void>(
        write_file(failure_file, std::string(call) + " failed, error " + std::to_string(error)));
    static_cast<void>(
        std::fprintf(stderr, "console_driver shell: %s failed, error %lu\n", call, error));
    return status;
}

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
    // primi.exe's wait discards what was typed ahead, then sets mode 0:
    // records written once the mode is 0 reach the wait.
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
    records[4] = key(false, 'A', L'a');
    records[5] = key(true, VK_SHIFT, L'\0');
    DWORD written = 0;
    if (WriteConsoleInputW(writer.input, records.data(), records.size(), &written) == FALSE ||
        written != records.size()) {
        return 1;
    }
    DWORD pending = 1;
    while (GetNumberOfConsoleInputEvents(writer.input, &pending) != FALSE && pending > 0) {
        if (writer.stop) {
            return 0;
        }
        Sleep(10);
    }
    return write_file(writer.records_read, "") ? 0 : 1;
}

int run(int argc, char** argv)
{
    if (argc != 3) {
        return 2;
    }
    const std::string failures = std::string(argv[2]) + ".failed";
    failure_file = failures.c_str();
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE input = open_console("CONIN$", &inheritable);
    HANDLE screen = open_console("CONOUT$", &inheritable);
    DWORD mode_before = 0;
    if (GetConsoleMode(input, &mode_before) == FALSE) {
        return failed("GetConsoleMode of CONIN$", 3);
    }
    PROCESS_INFORMATION primi{};
    if (!start_process(std::string("\"") + argv[1] + "\"", input, screen, screen, 0, primi)) {
        return failed("CreateProcess", 4);
    }
    RecordsWriter writer{input, argv[2]};
    HANDLE records = CreateThread(nullptr, 0, write_records, &writer, 0, nullptr);
    if (records == nullptr) {
        TerminateProcess(primi.hProcess, 1);
        return failed("CreateThread", 4);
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
        return failed("ReadConsoleA", 5);
    }
    while (count > 0 && (line[count - 1] == '\n' || line[count - 1] == '\r')) {
        --count;
    }
    const std::string read = "the shell read [" + std::string(line, count) + "]\r\n";
    WriteConsoleA(screen, read.data(), static_cast<DWORD>(read.size()), &written, nullptr);
    return 0;
}

} // namespace shell

namespace records {

// The file REPORT: standard output is the console, whose screen the test
// does not read.
const char* report = nullptr;

void say(const std::string& line)
{
    static_cast<void>(write_file(report, line + "\n"));
}

[[noreturn]] void fail(const std::string& why)
{
    say("console_driver records: " + why);
    std::exit(1);
}

std::string hex(unsigned long value)
{
    char text[16];
    static_cast<void>(std::snprintf(text, sizeof text, "%#lx", value));
    return text;
}

INPUT_RECORD parse_record(std::string_view text)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.wRepeatCount = 1;
    key.bKeyDown = text.starts_with('+') ? TRUE : FALSE;
    if (!text.starts_with('+') && !text.starts_with('-')) {
        fail("a record starts with + or -: " + std::string(text));
    }
    const std::string fields(text.substr(1));
    char* end = nullptr;
    key.wVirtualKeyCode = static_cast<WORD>(std::strtoul(fields.c_str(), &end, 16));
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_VSC));
    while (*end == '/' || *end == '@') {
        const char field = *end;
        const unsigned long value = std::strtoul(end + 1, &end, 16);
        if (field == '/') {
            key.uChar.UnicodeChar = static_cast<WCHAR>(value);
        } else {
            key.dwControlKeyState = value;
        }
    }
    if (*end != '\0') {
        fail("not a record: " + std::string(text));
    }
    return record;
}

std::string describe(const INPUT_RECORD& record)
{
    if (record.EventType != KEY_EVENT) {
        return "event " + hex(record.EventType);
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    return std::string(key.bKeyDown != FALSE ? "+" : "-") + hex(key.wVirtualKeyCode) + "/" +
           hex(key.uChar.UnicodeChar) + "@" + hex(key.dwControlKeyState);
}

// What the console's input holds, for a failure's message.
std::string pending(HANDLE input)
{
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (PeekConsoleInputW(input, records, 64, &count) == FALSE) {
        return "(PeekConsoleInputW failed)";
    }
    std::string held = std::to_string(count) + " records:";
    for (DWORD i = 0; i < count; ++i) {
        held += " " + describe(records[i]);
    }
    return held;
}

DWORD mode_of(HANDLE input)
{
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode) == FALSE) {
        fail("GetConsoleMode of CONIN$ failed, error " + std::to_string(GetLastError()));
    }
    return mode;
}

bool has_ended(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Waits until done() or until primi.exe has ended, for SECONDS at most;
// says whether done() came first.
template <typename Done>
bool wait_until(std::chrono::seconds bound, HANDLE primi, const char* what, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (has_ended(primi)) {
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(primi, 1);
            fail(std::string(what) + " never happened");
        }
        Sleep(10);
    }
    return true;
}

void write_records(HANDLE input, const std::vector<INPUT_RECORD>& records)
{
    DWORD written = 0;
    if (!records.empty() &&
        (WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) ==
             FALSE ||
         written != records.size())) {
        fail("WriteConsoleInputW failed, error " + std::to_string(GetLastError()));
    }
}

PROCESS_INFORMATION start_primi(const char* path, DWORD flags)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE reply_read = nullptr;
    HANDLE reply_write = nullptr;
    if (CreatePipe(&reply_read, &reply_write, &inheritable, 0) == FALSE) {
        fail("CreatePipe failed");
    }
    SetHandleInformation(reply_write, HANDLE_FLAG_INHERIT, 0);
    // The reply 1 lists one number: the wait comes at once.
    DWORD written = 0;
    WriteFile(reply_write, "1\n", 2, &written, nullptr);
    CloseHandle(reply_write);
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    const std::string line = std::string("\"") + path + "\"";
    PROCESS_INFORMATION primi{};
    if (!start_process(line, reply_read, nul, nul, flags, primi)) {
        fail("CreateProcess of " + line + " failed, error " + std::to_string(GetLastError()));
    }
    CloseHandle(reply_read);
    CloseHandle(nul);
    return primi;
}

int run(int argc, char** argv)
{
    if (argc < 6) {
        return 2;
    }
    report = argv[1];
    const std::chrono::seconds bound(std::strtoul(argv[2], nullptr, 10));
    const char* const primi_path = argv[3];
    const std::string_view expected = argv[4];
    const auto code_page = static_cast<UINT>(std::strtoul(argv[5], nullptr, 10));
    // The records of each call, and the pause before the next.
    std::vector<std::pair<std::vector<INPUT_RECORD>, DWORD>> calls(1);
    for (int i = 6; i < argc; ++i) {
        if (argv[i][0] == '~') {
            calls.back().second = std::strtoul(argv[i] + 1, nullptr, 10);
            calls.emplace_back();
        } else {
            calls.back().first.push_back(parse_record(argv[i]));
        }
    }

    if (code_page != 0 &&
        (SetConsoleCP(code_page) == FALSE || SetConsoleOutputCP(code_page) == FALSE)) {
        fail("SetConsoleCP failed, error " + std::to_string(GetLastError()));
    }
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD mode_before = mode_of(input);

    // Ctrl+Break goes to a process group: primi.exe's own.
    PROCESS_INFORMATION primi =
        start_primi(primi_path, expected == "break" ? CREATE_NEW_PROCESS_GROUP : 0);
    const bool pasted = expected == "pasted";
    if (pasted) {
        write_records(input, calls.front().first);
        // Only primi.exe reads the console's input: once it is empty, the
        // wait has begun reading, and the rest comes while it is not ready.
        DWORD count = 1;
        if (!wait_until(
                bound, primi.hProcess, "primi.exe's reading of the paste's first piece", [&] {
                    return GetNumberOfConsoleInputEvents(input, &count) != FALSE && count == 0;
                })) {
            fail("primi.exe ended before it read the paste");
        }
        Sleep(calls.front().second);
        for (std::size_t call = 1; call < calls.size(); ++call) {
            write_records(input, calls[call].first);
            Sleep(calls[call].second);
        }
    }
    // Mode 0 is the sign that the wait is ready: from then on no key is lost.
    if (!wait_until(bound, primi.hProcess, "primi.exe's wait (input mode 0)",
                    [&] { return mode_of(input) == 0; })) {
        fail("primi.exe ended before its wait; the console holds " + pending(input));
    }

    std::string facts;
    if (expected == "break") {
        if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, primi.dwProcessId) == FALSE) {
            fail("GenerateConsoleCtrlEvent failed, error " + std::to_string(GetLastError()));
        }
    } else if (!pasted) {
        for (const auto& [records, pause] : calls) {
            write_records(input, records);
            Sleep(pause);
        }
    }
    if (expected == "waits" || pasted) {
        DWORD count = 1;
        const bool read_them_all =
            wait_until(bound, primi.hProcess, "the wait's reading of every record", [&] {
                return GetNumberOfConsoleInputEvents(input, &count) != FALSE && count == 0;
            });
        const bool still_waiting =
            read_them_all && !has_ended(primi.hProcess) && mode_of(input) == 0;
        facts += std::string("still_waiting=") + (still_waiting ? "yes " : "no ");
        if (still_waiting) {
            // A wait that has ended reads on until the input is quiet, with
            // the mode still 0, and would take the letter too: the test
            // looks at what only a wait does, blocked in its read, and
            // then says go.
            const std::string waiting = std::string(report) + ".waiting";
            const std::string go = std::string(report) + ".go";
            if (!write_file(waiting.c_str(), "")) {
                fail("cannot write " + waiting);
            }
            static_cast<void>(wait_until(bound, primi.hProcess, "the test's go", [&] {
                return GetFileAttributesA(go.c_str()) != INVALID_FILE_ATTRIBUTES;
            }));
            write_records(input, {parse_record("+41/61"), parse_record("-41/61")});
        }
    }
    if (WaitForSingleObject(primi.hProcess, static_cast<DWORD>(bound.count() * 1000)) !=
        WAIT_OBJECT_0) {
        const std::string held = pending(input);
        const std::string mode = hex(mode_of(input));
        TerminateProcess(primi.hProcess, 1);
        fail("primi.exe still waits; input mode " + mode + ", the console holds " + held);
    }
    DWORD status = 0;
    GetExitCodeProcess(primi.hProcess, &status);
    DWORD left = 0;
    GetNumberOfConsoleInputEvents(input, &left);
    INPUT_RECORD narrow[64];
    DWORD left_narrow = 0;
    PeekConsoleInputA(input, narrow, 64, &left_narrow);
    facts += "status=" + hex(status) +
             " mode_restored=" + (mode_of(input) == mode_before ? "yes" : "no") +
             " left=" + std::to_string(left) + " left_narrow=" + std::to_string(left_narrow);
    say(facts);
    return 0;
}

} // namespace records

} // namespace

int main(int argc, char** argv)
{
    const std::string_view way = argc > 1 ? argv[1] : "";
    // Each way reads the arguments after its name as its own.
    if (way == "pseudo-console") {
        return pseudo_console::run(argc - 1, argv + 1);
    }
    if (way == "shell") {
        return shell::run(argc - 1, argv + 1);
    }
    if (way == "records") {
        return records::run(argc - 1, argv + 1);
    }
    static_cast<void>(
        std::fputs("usage: console_driver pseudo-console|shell|records ...\n", stderr));
    return 2;
}
