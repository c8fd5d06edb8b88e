// Drives Windows' console for the tests, in one of three ways, each as a
// program of the real world does. Every Windows tier runs this program.
//
//   console_driver pseudo-console COMMAND [ARGUMENT...]
//   console_driver shell PRIMI RECORDS_READ_FILE
//   console_driver shell PRIMI FOLDER again
//   console_driver records REPORT SECONDS PRIMI REPLY LETTER ends|waits|pasted|break STEP...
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
// records each run, the one record of a run that every Windows tier reads:
// once primi.exe has ended, it writes on the screen primi.exe's status and
// the console input's mode before primi.exe and after it; then it reads a
// line as a shell's next command would, with the mode from before, which
// the test types, and writes what it read: anything primi.exe left in the
// console's input comes first. Once, with RECORDS_READ_FILE, it also writes
// input records that are not key presses into the console once primi.exe
// waits for its key: focus, menu, mouse and window-size records, a key
// release, and a press of Shift alone, as real Windows sends when the user
// clicks another window or resizes the console; once primi.exe has read
// them all, it creates RECORDS_READ_FILE, and should a call of its own
// fail, it says which in RECORDS_READ_FILE.failed. Again, with FOLDER, as
// in wine's console window, it runs primi.exe until the file FOLDER\stop is
// there, records each run also in files FOLDER\RUN.NAME (mode_before,
// mode_after, status, rest), reads each next line only once the test has
// made FOLDER\RUN.go, and then, where FOLDER\RUN.code_page names one,
// switches the console to that code page and says so in FOLDER\RUN.chcp;
// FOLDER\code_page holds the console's own, and FOLDER\failed a call that
// failed. It starts primi.exe with CreateProcess, where wine's cmd, whose
// start goes through ShellExecuteEx, at times fails to start a program on a
// busy machine.
//
// records writes key records into a console as Windows' own console host
// writes them (a paste, a character on the release of Alt, a dead key), in
// one WriteConsoleInputW call or a few, while primi.exe waits for its key,
// and says how the wait took them. primi.exe gets REPLY and a line end on
// a pipe, and writes its dialogue into the file REPORT.output. It starts primi.exe in the console
// it runs in: on Windows a console of its own (CREATE_NEW_CONSOLE), which the system's console host
// serves; under wine a pseudo-console of wine's. Each STEP names records
// of the case files, which it takes as values from the tables that CMake
// writes of them (cases.hpp), never as text of its own to parse: key:NAME
// is the press of a key of tests/cases/keys.txt; case:NAME the records of
// a case of tests/cases/records.txt marked host, at the code page that it
// sets as the console's input and output code page first; paste:HEX the
// records of a paste of the text whose bytes HEX spells, a press and a
// release a character; ~MS splits the records there: those before it are
// written in a call of their own, MS milliseconds before the rest, as a
// host writes a paste that a terminal writes in pieces. With "ends" the
// records must end the wait; with "waits" they must not, and once the wait
// has read them all it makes the file REPORT.waiting, waits for the test's
// REPORT.go, and presses the key LETTER names, to end it; "pasted" is
// "waits" for records pasted into the prompt and still arriving as the
// wait begins: the first call goes as primi.exe starts, the rest once
// primi.exe has read it, before it is ready; with "break", the console
// sends primi.exe Ctrl+Break once it waits. The file REPORT gets one line
// of what followed, as NAME=VALUE words: still_waiting (whether primi.exe
// still waited once it had read the records; for "waits" and "pasted"
// alone), status, mode_restored, and left and left_narrow, the records left
// in the console's input for a reader of the wide and of the narrow form. A
// wait that outlasts SECONDS, or a call that fails, ends the driver with
// status 1 and says why in REPORT.
//
// Each role is a source of its own; they share one failure report and one
// writer of records (common.cpp).
#include "console_driver.hpp"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    const std::string_view way = argc > 1 ? argv[1] : "";
    // Each way reads the arguments after its name as its own.
    if (way == "pseudo-console") {
        return run_pseudo_console(argc - 1, argv + 1);
    }
    if (way == "shell") {
        return run_shell(argc - 1, argv + 1);
    }
    if (way == "records") {
        return run_records(argc - 1, argv + 1);
    }
    static_cast<void>(
        std::fputs("usage: console_driver pseudo-console|shell|records ...\n", stderr));
    return 2;
}
