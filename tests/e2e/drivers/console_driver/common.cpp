/*
 * Reports failures, writes files and makes the console and process calls for the roles. A role
 * names itself and its failure file through report_failures before anything else, since fail reads
 * both from the state kept here. call_failed and write_records end the program through fail,
 * whereas write_file, open_console and start_process hand their result back for the caller to
 * judge.
 */
#include "console_driver.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

std::string failure_role = "console_driver";
std::string failure_file;

} // namespace

void report_failures(std::string who, std::string file)
{
    failure_role = std::move(who);
    failure_file = std::move(file);
}

void fail(const std::string& why)
{
    // The file first: a test reads it as soon as the screen shows anything.
    if (!failure_file.empty()) {
        // A failed write is ignored, so that the message still reaches standard error and the
        // program still ends.
        static_cast<void>(write_file(failure_file, why + "\n"));
    }
    static_cast<void>(std::fprintf(stderr, "%s: %s\n", failure_role.c_str(), why.c_str()));
    std::exit(1);
}

void call_failed(const std::string& call)
{
    // The error is read before fail makes Windows calls that could replace it; callers likewise
    // must make none in between.
    fail(call + " failed, error " + std::to_string(GetLastError()));
}

bool write_file(const std::string& path, const std::string& text)
{
    // With no sharing, another program cannot open the file to read it until the text is written
    // and the handle closed.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE &&
        written == text.size();
    // Closing comes first in the condition, so a failed write does not leak the handle.
    return CloseHandle(file) != FALSE && whole;
}

HANDLE open_console(const char* name, SECURITY_ATTRIBUTES* inheritable)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       inheritable, OPEN_EXISTING, 0, nullptr);
}

bool start_process(std::string line, HANDLE input, HANDLE output, HANDLE errors, DWORD flags,
                   PROCESS_INFORMATION& process)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    // TRUE passes on every inheritable handle, not just these three.
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return false;
    }
    // The process handle stays open and is the caller's to wait on.
    CloseHandle(process.hThread);
    return true;
}

INPUT_RECORD key_record(bool key_down, WORD virtual_key_code, WCHAR character)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = key_down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key_code;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

std::string hex(unsigned long value)
{
    // The longest value, 0xffffffff, takes 11 bytes with its terminator; zero comes out as a bare
    // 0.
    char text[16];
    static_cast<void>(std::snprintf(text, sizeof text, "%#lx", value));
    return text;
}

std::string describe(const INPUT_RECORD& record)
{
    if (record.EventType != KEY_EVENT) {
        return "event " + hex(record.EventType);
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    // Pressing A for a lower-case a, with no control keys, gives +0x41/0x61@0.
    return std::string(key.bKeyDown != FALSE ? "+" : "-") + hex(key.wVirtualKeyCode) + "/" +
           hex(key.uChar.UnicodeChar) + "@" + hex(key.dwControlKeyState);
}

void write_records(HANDLE input, const std::vector<INPUT_RECORD>& records)
{
    DWORD written = 0;
    // An empty list is no failure: a pause given as the first step leaves the first call without
    // records.
    if (!records.empty() &&
        (WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) ==
             FALSE ||
         written != records.size())) {
        call_failed("WriteConsoleInputW");
    }
}
