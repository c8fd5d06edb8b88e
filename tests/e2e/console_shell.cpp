// Runs in a console as a shell does: starts primi.exe with the console's
// own input and screen as its standard handles (a program started straight
// from a pseudo-console's host would take the host's pipes), and beside it
// the program that writes input records once the key wait is ready. Once
// primi.exe has ended, it writes on the screen primi.exe's status and the
// console input's mode before primi.exe and after it; then it reads a line
// as a shell's next command would, which the test types, and writes what
// it read: anything primi.exe left in the console's input comes first. It
// starts both with CreateProcess, where wine's cmd, whose start goes through ShellExecuteEx,
// at times fails to start a program on a busy machine.
//
//   console_shell PRIMI CONSOLE_RECORDS RECORDS_READ_FILE
//
// Should a call of its own fail, it says which in RECORDS_READ_FILE.failed.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

// The file RECORDS_READ_FILE.failed, where the shell says which call failed
// when the console itself may be unable to show it.
const char* failure_file = nullptr;

// Says which call failed, on the console and in the failure file, and
// gives the status to end with.
int failed(const char* call, int status)
{
    // The file first: the test reads it as soon as the screen shows anything.
    const DWORD error = GetLastError();
    if (FILE* file = std::fopen(failure_file, "w")) {
        static_cast<void>(std::fprintf(file, "%s failed, error %lu\n", call, error));
        static_cast<void>(std::fclose(file));
    }
    static_cast<void>(std::fprintf(stderr, "console_shell: %s failed, error %lu\n", call, error));
    return status;
}

HANDLE open_console(const char* name, SECURITY_ATTRIBUTES& inheritable)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, OPEN_EXISTING, 0, nullptr);
}

bool start(std::string line, HANDLE input, HANDLE screen, PROCESS_INFORMATION& process)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == FALSE) {
        return false;
    }
    CloseHandle(process.hThread);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    const std::string failures = std::string(argv[3]) + ".failed";
    failure_file = failures.c_str();
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE input = open_console("CONIN$", inheritable);
    HANDLE screen = open_console("CONOUT$", inheritable);
    DWORD mode_before = 0;
    if (GetConsoleMode(input, &mode_before) == FALSE) {
        return failed("GetConsoleMode of CONIN$", 3);
    }
    PROCESS_INFORMATION primi{};
    PROCESS_INFORMATION records{};
    if (!start(std::string("\"") + argv[1] + "\"", input, screen, primi) ||
        !start(std::string("\"") + argv[2] + "\" \"" + argv[3] + "\"", input, screen, records)) {
        return failed("CreateProcess", 4);
    }
    WaitForSingleObject(primi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(primi.hProcess, &status);
    DWORD mode_after = 0;
    GetConsoleMode(input, &mode_after);
    // A wait that ended early leaves the records program waiting for a mode
    // 0 that never comes, or for records that are never read.
    TerminateProcess(records.hProcess, 1);
    WaitForSingleObject(records.hProcess, INFINITE);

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
