// console_driver records REPORT SECONDS PRIMI REPLY LETTER ends|waits|pasted|break
// STEP...: writes key records into a console as Windows' own
// console host writes them (main.cpp says the rest).
#include "cases.hpp"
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
// The console's record of a record of the case files.
INPUT_RECORD input_record(const cases::Record& record)
{
    INPUT_RECORD input =
        key_record(record.key_down, record.virtual_key_code, static_cast<WCHAR>(record.character));
    KEY_EVENT_RECORD& key = input.Event.KeyEvent;
    key.dwControlKeyState = record.control_key_state;
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_VSC));
    return input;
}

const cases::Key& key_named(std::string_view name)
{
    for (const cases::Key& key : cases::keys) {
        if (key.name == name) {
            return key;
        }
    }
    fail("tests/cases/keys.txt has no key " + std::string(name));
}

const cases::HostCase& host_case_named(std::string_view name)
{
    for (const cases::HostCase& host_case : cases::host_cases) {
        if (host_case.name == name) {
            return host_case;
        }
    }
    fail("tests/cases/records.txt has no host case " + std::string(name));
}

// The records of each call, and the pause after it.
using Calls = std::vector<std::pair<std::vector<INPUT_RECORD>, DWORD>>;

void add_pause(Calls& calls, unsigned pause_ms)
{
    calls.back().second = pause_ms;
    calls.emplace_back();
}

// A paste as Windows' console host writes it: a press and a release a
// character, CR LF as one Enter. Letters, digits, spaces, punctuation and
// line ends only: the key of any other character is the keyboard's.
void add_paste(Calls& calls, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        if (character == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        const auto code = static_cast<unsigned char>(character);
        if (code >= 0x80 || (code < 0x20 && character != '\r')) {
            fail("a paste holds what has no key of its own: " + std::string(text));
        }
        const WORD key = character == '\r'                        ? VK_RETURN
                         : (character >= 'a' && character <= 'z') ? code - 'a' + 'A'
                                                                  : code;
        for (const bool key_down : {true, false}) {
            INPUT_RECORD record = key_record(key_down, key, static_cast<WCHAR>(code));
            record.Event.KeyEvent.wVirtualScanCode =
                static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
            calls.back().first.push_back(record);
        }
    }
}

// A step as the command line gives it: key:NAME, a key's press of
// tests/cases/keys.txt; case:NAME, the steps of a case of records.txt
// marked host, at its code page; paste:HEX, the paste of the text whose
// bytes HEX spells; ~MS, a pause of MS milliseconds before the rest.
void add_step(Calls& calls, UINT& code_page, std::string_view step)
{
    if (step.starts_with("key:")) {
        calls.back().first.push_back(input_record(key_named(step.substr(4)).press));
    } else if (step.starts_with("case:")) {
        const cases::HostCase& host_case = host_case_named(step.substr(5));
        code_page = host_case.code_page;
        for (std::size_t i = 0; i < host_case.count; ++i) {
            const cases::HostStep& host_step = cases::host_steps[host_case.first + i];
            if (host_step.pause_ms != 0) {
                add_pause(calls, host_step.pause_ms);
            } else if (!host_step.paste.empty()) {
                add_paste(calls, host_step.paste);
            } else {
                calls.back().first.push_back(input_record(host_step.record));
            }
        }
    } else if (step.starts_with("paste:")) {
        std::string text;
        const std::string hex_digits(step.substr(6));
        for (std::size_t i = 0; i + 1 < hex_digits.size(); i += 2) {
            text += static_cast<char>(std::stoi(hex_digits.substr(i, 2), nullptr, 16));
        }
        add_paste(calls, text);
    } else if (step.starts_with("~")) {
        add_pause(calls, static_cast<unsigned>(
                             std::strtoul(std::string(step.substr(1)).c_str(), nullptr, 10)));
    } else {
        fail("not a step: " + std::string(step));
    }
}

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
    // Its dialogue into REPORT.output, for the test to check its texts.
    HANDLE output = CreateFileA((report + ".output").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        call_failed("CreateFileA of REPORT.output");
    }
    const std::string line = std::string("\"") + path + "\"";
    PROCESS_INFORMATION primi{};
    if (!start_process(line, reply_read, output, nul, flags, primi)) {
        call_failed("CreateProcess of " + line);
    }
    CloseHandle(reply_read);
    CloseHandle(output);
    CloseHandle(nul);
    return primi;
}

} // namespace

int run_records(int argc, char** argv)
{
    if (argc < 7) {
        return 2;
    }
    report = argv[1];
    report_failures("console_driver records", report);
    const std::chrono::seconds bound(std::strtoul(argv[2], nullptr, 10));
    const char* const primi_path = argv[3];
    const std::string reply = argv[4];
    const INPUT_RECORD letter = input_record(key_named(argv[5]).press);
    const std::string_view expected = argv[6];
    Calls calls(1);
    UINT code_page = 0;
    for (int i = 7; i < argc; ++i) {
        add_step(calls, code_page, argv[i]);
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
