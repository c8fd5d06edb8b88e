// Writes key records into a console as Windows' own console host writes
// them (a paste, a character on the release of Alt, a dead key), in one
// WriteConsoleInputW call or a few, while primi.exe waits for its key, and says how
// the wait took them. It starts primi.exe in the console it runs in: on
// Windows a console of its own (CREATE_NEW_CONSOLE), which the system's
// console host serves; under wine a pseudo-console of wine's.
//
//   host_records REPORT SECONDS PRIMI ends|waits|break CODE_PAGE RECORD...
//
// RECORD is +VK for a press and -VK for a release, then /CHARACTER and
// @CONTROL_KEY_STATE where they are not 0, all in hexadecimal: +41/61 is a
// press of A typing a. A word ~MS instead splits the records there: those
// before it are written in a call of their own, MS milliseconds before the
// rest, as a host writes a paste that a terminal writes in pieces.
// CODE_PAGE, where not 0, is set as the console's input and output code
// page first.
//
// With "ends" the records must end the wait; with "waits" they must not,
// and once the wait has read them all the letter a is pressed to end it;
// with "break", the console sends primi.exe Ctrl+Break once it waits. The
// file REPORT gets one line of what followed, as NAME=VALUE words:
// still_waiting (whether primi.exe still waited once it had read the
// records; for "waits" alone), status, mode_restored, and left and
// left_narrow, the records left in the console's input for a reader of the
// wide and of the narrow form. A wait that outlasts SECONDS, or a call
// that fails, ends the helper with status 1 and says why in REPORT.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

// The file REPORT: standard output is the console, whose screen the test
// does not read.
const char* report = nullptr;

// Written with the Windows calls, which MSVC does not warn of as it warns
// of fopen.
void say(const std::string& line)
{
    HANDLE file = CreateFileA(report, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const std::string text = line + "\n";
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
}

[[noreturn]] void fail(const std::string& why)
{
    say("host_records: " + why);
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
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reply_read;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    std::string line = std::string("\"") + path + "\"";
    PROCESS_INFORMATION primi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &primi) == FALSE) {
        fail("CreateProcess of " + line + " failed, error " + std::to_string(GetLastError()));
    }
    CloseHandle(primi.hThread);
    CloseHandle(reply_read);
    CloseHandle(nul);
    return primi;
}

} // namespace

int main(int argc, char** argv)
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
    } else {
        for (const auto& [records, pause] : calls) {
            write_records(input, records);
            Sleep(pause);
        }
    }
    if (expected == "waits") {
        DWORD count = 1;
        const bool read_them_all =
            wait_until(bound, primi.hProcess, "the wait's reading of every record", [&] {
                return GetNumberOfConsoleInputEvents(input, &count) != FALSE && count == 0;
            });
        const bool still_waiting =
            read_them_all && !has_ended(primi.hProcess) && mode_of(input) == 0;
        facts += std::string("still_waiting=") + (still_waiting ? "yes " : "no ");
        if (still_waiting) {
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
