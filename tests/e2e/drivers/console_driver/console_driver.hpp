// What the roles of console_driver share: one failure report, one writer
// of input records, and the Windows calls that each of them makes.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

// Where a failure is said: standard error, always, and the file given, if
// any, which a test reads where the console itself may be unable to show
// it. who names the role in the message.
void report_failures(std::string who, std::string file);

// Says why the role cannot go on, then ends the program with status 1.
[[noreturn]] void fail(const std::string& why);

// fail(), naming a Windows call that failed and its error.
[[noreturn]] void call_failed(const std::string& call);

// Writes a file whole, with the Windows calls, which MSVC does not warn of
// as it warns of fopen.
bool write_file(const std::string& path, const std::string& text);

HANDLE open_console(const char* name, SECURITY_ATTRIBUTES* inheritable);

// Starts a command line with the standard handles given, inheritable ones.
bool start_process(std::string line, HANDLE input, HANDLE output, HANDLE errors, DWORD flags,
                   PROCESS_INFORMATION& process);

// A key record: its press or release, virtual-key code and character.
INPUT_RECORD key_record(bool key_down, WORD virtual_key_code, WCHAR character);

// A record as tests/cases/keys.txt writes one, +VK/CHARACTER@STATE in
// hexadecimal, any other event by its type.
std::string describe(const INPUT_RECORD& record);

std::string hex(unsigned long value);

// Writes the records into the console's input in one call.
void write_records(HANDLE input, const std::vector<INPUT_RECORD>& records);

// The roles, each given the arguments after its name.
int run_pseudo_console(int argc, char** argv);
int run_shell(int argc, char** argv);
int run_records(int argc, char** argv);
