// console_driver records REPORT SECONDS PRIMI REPLY LETTER ends|waits|pasted|break
// CODE_PAGE RECORD...: writes key records into a console as Windows' own
// console host writes them (main.cpp says the rest).
#include "console_driver.hpp"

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
std::string report;

void say(const std::string& line)
{
    static_cast<void>(write_file(report, line + "\n"));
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
        call_failed("GetConsoleMode of CONIN$");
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

// Starts primi.exe with the reply, and a line end after it, on a pipe.
PROCESS_INFORMATION start_primi(const char* path, const std::string& reply, DWORD flags)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE reply_read = nullptr;
    HANDLE reply_write = nullptr;
    if (CreatePipe(&reply_read, &reply_write, &inheritable, 0) == FALSE) {
        call_failed("CreatePipe");
    }
    SetHandleInformation(reply_write, HANDLE_FLAG_INHERIT, 0);
    const std::string line_of_reply = reply + "\n";
    DWORD written = 0;
    WriteFile(reply_write, line_of_reply.data(), static_cast<DWORD>(line_of_reply.size()), &written,
              nullptr);
    CloseHandle(reply_write);
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    const std::string line = std::string("\"") + path + "\"";
    PROCESS_INFORMATION primi{};
    if (!start_process(line, reply_read, nul, nul, flags, primi)) {
        call_failed("CreateProcess of " + line);
    }
    CloseHandle(reply_read);
    CloseHandle(nul);
    return primi;
}

} // namespace

int run_records(int argc, char** argv)
{
    if (argc < 8) {
        return 2;
    }
    report = argv[1];
    report_failures("console_driver records", report);
    const std::chrono::seconds bound(std::strtoul(argv[2], nullptr, 10));
    const char* const primi_path = argv[3];
    const std::string reply = argv[4];
    const INPUT_RECORD letter = parse_record(argv[5]);
    const std::string_view expected = argv[6];
    const auto code_page = static_cast<UINT>(std::strtoul(argv[7], nullptr, 10));
    // The records of each call, and the pause before the next.
    std::vector<std::pair<std::vector<INPUT_RECORD>, DWORD>> calls(1);
    for (int i = 8; i < argc; ++i) {
        if (argv[i][0] == '~') {
            calls.back().second = std::strtoul(argv[i] + 1, nullptr, 10);
            calls.emplace_back();
        } else {
            calls.back().first.push_back(parse_record(argv[i]));
        }
    }

    if (code_page != 0 &&
        (SetConsoleCP(code_page) == FALSE || SetConsoleOutputCP(code_page) == FALSE)) {
        call_failed("SetConsoleCP");
    }
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD mode_before = mode_of(input);

    // Ctrl+Break goes to a process group: primi.exe's own.
    PROCESS_INFORMATION primi =
        start_primi(primi_path, reply, expected == "break" ? CREATE_NEW_PROCESS_GROUP : 0);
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
            call_failed("GenerateConsoleCtrlEvent");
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
            if (!write_file(waiting, "")) {
                fail("cannot write " + waiting);
            }
            static_cast<void>(wait_until(bound, primi.hProcess, "the test's go", [&] {
                return GetFileAttributesA(go.c_str()) != INVALID_FILE_ATTRIBUTES;
            }));
            INPUT_RECORD release = letter;
            release.Event.KeyEvent.bKeyDown = FALSE;
            write_records(input, {letter, release});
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
