// console_driver pseudo-console COMMAND [ARGUMENT...]: hosts a command line
// in a pseudo-console (main.cpp says the rest).
#include "console_driver.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <windows.h>

namespace {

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

} // namespace

int run_pseudo_console(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    report_failures("console_driver pseudo-console", "");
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
        call_failed("CreatePipe");
    }
    const HRESULT created =
        CreatePseudoConsole(console_size, console_input_read, console_output_write, 0, &console);
    if (FAILED(created)) {
        fail("CreatePseudoConsole failed: " + hex(static_cast<unsigned long>(created)));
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
        call_failed("starting the command in the console");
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
        call_failed("putting the command in a job");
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
