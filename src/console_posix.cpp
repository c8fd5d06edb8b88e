#include "console.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal being waited on and its mode before the wait: the state the
// program keeps so that a signal handler can put the mode back.
int terminal_fd = -1;
termios saved_mode{};
// Set when the program was stopped and has been continued: whoever had the
// terminal meanwhile, a shell, has set a mode of its own.
volatile std::sig_atomic_t raw_mode_lost = 0;

// The signals that would end or stop the program during the wait with the
// terminal still raw. Each one gives the terminal its saved mode back and
// then takes its default action, whatever that is on the system at hand;
// signals a system does not define are left out.
constexpr std::array caught_signals{
    // Requests to end, from outside: hang-up, interrupt, kill's default, the
    // user-defined signals, timers and resource limits, I/O and power.
    SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
    // Faults, and quit: they end the program with a core file, whether the
    // program caused them or kill sent them.
    SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP,
#ifdef SIGEMT
    SIGEMT,
#endif
    // Job control: the program stops, with the terminal given back to the
    // shell, until it is continued.
    SIGTSTP, SIGTTIN, SIGTTOU};

// The previous action of each caught signal, by signal number.
using SignalActions = std::array<struct sigaction, NSIG>;

template <typename Act> void for_each_caught_signal(Act act)
{
    for (const int signal_number : caught_signals) {
        act(signal_number);
    }
#ifdef SIGRTMIN
    // The real-time signals end the program by default too; their numbers
    // are known only at run time.
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < NSIG;
         ++signal_number) {
        act(signal_number);
    }
#endif
}

void restore_saved_mode()
{
    // Only the foreground may set the terminal's mode: in the background the
    // mode is the shell's. TCSANOW: what is still unread came after the
    // input had been quiet, so it is the person's next typing, for the shell.
    if (tcgetpgrp(terminal_fd) == getpgrp()) {
        tcsetattr(terminal_fd, TCSANOW, &saved_mode);
    }
}

extern "C" void restore_mode_then_act_by_default(int signal_number)
{
    const int saved_errno = errno;
    restore_saved_mode();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction this_handler {};
    sigaction(signal_number, &default_action, &this_handler);
    static_cast<void>(raise(signal_number));
    // The signal is blocked while its handler runs; unblocked, it takes its
    // default action right here: the program ends, or stops until continued.
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    // Only a stop comes back here, after a continue.
    sigaction(signal_number, &this_handler, nullptr);
    raw_mode_lost = 1;
    errno = saved_errno;
}

extern "C" void note_continued(int /*signal_number*/)
{
    raw_mode_lost = 1;
}

void catch_signals(SignalActions& previous)
{
    struct sigaction restore {};
    restore.sa_handler = restore_mode_then_act_by_default;
    // While one signal gives the terminal back, the others wait, so the
    // first to arrive is the one that ends or stops the program. Without
    // SA_RESTART a signal breaks off the wait for a key, so that the wait
    // enters raw mode again after a stop.
    sigfillset(&restore.sa_mask);
    for_each_caught_signal([&](int signal_number) {
        struct sigaction& before = previous[static_cast<std::size_t>(signal_number)];
        sigaction(signal_number, nullptr, &before);
        // A signal the program was started with ignored stays ignored.
        if (before.sa_handler != SIG_IGN) {
            sigaction(signal_number, &restore, nullptr);
        }
    });
    // Continued after a stop, even one by the uncatchable SIGSTOP, the wait
    // must take the terminal back. Ignoring SIGCONT does not keep it from
    // continuing the program, so it is caught even then.
    struct sigaction continued {};
    continued.sa_handler = note_continued;
    sigfillset(&continued.sa_mask);
    sigaction(SIGCONT, &continued, &previous[static_cast<std::size_t>(SIGCONT)]);
}

void release_signals(const SignalActions& previous)
{
    for_each_caught_signal([&](int signal_number) {
        sigaction(signal_number, &previous[static_cast<std::size_t>(signal_number)], nullptr);
    });
    sigaction(SIGCONT, &previous[static_cast<std::size_t>(SIGCONT)], nullptr);
}

// Sets the terminal's mode; how_to_drop is TCSANOW or TCSAFLUSH. In the
// background the call stops the program by SIGTTOU until it is in the
// foreground again, and then fails with EINTR.
bool set_mode(const termios& mode, int how_to_drop)
{
    int result = 0;
    do {
        raw_mode_lost = 0;
        result = tcsetattr(terminal_fd, how_to_drop, &mode);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The mode in which the wait reads and drops what is still arriving as it
// begins: the saved one but for echo, so that none of it shows. Line input
// stays on, so that the terminal leaves it only once the wait is ready.
bool enter_quiet_mode()
{
    termios quiet = saved_mode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    return set_mode(quiet, TCSANOW);
}

bool enter_raw_mode()
{
    termios raw = saved_mode;
    // No line input: a key is read the moment it is pressed. No echo: the
    // key does not show. No ISIG: Ctrl+C, Ctrl+Z and Ctrl+\ are keys, not
    // signals. No IEXTEN: Ctrl+V and Ctrl+O are keys too.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // No IXON: Ctrl+S and Ctrl+Q are keys, not flow control. No BRKINT: a
    // break is a key, not an interrupt. No ISTRIP: the bytes of a UTF-8
    // character keep their high bit. No IGNCR: Enter is not dropped.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | ISTRIP | IGNCR);
    // A read blocks until one byte has come, however long that takes.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH drops what line input still holds of a line not ended (a
    // paste's last line, a bracketed paste's end marker, keys typed during
    // the listing), and what was typed at the shell while the program was
    // stopped, so only a key pressed during the wait ends it.
    return set_mode(raw, TCSAFLUSH);
}

// Reads the first bytes of a key, in raw mode however often the program is
// stopped and continued meanwhile. Returns the count that read() returns.
// The rest of a key that the terminal sends as several bytes comes with
// them or within the quiet time, and discard_input_until_quiet() takes it.
//
// A stop and continue could otherwise fall between taking raw mode again and
// starting to wait, and the wait would then read in the shell's mode. So the
// stops and the continue are held back, and let through only while pselect()
// waits for the key: each of them then breaks off that wait, which takes raw
// mode again first. Taking it lets them through too: from the background,
// the program must stop by SIGTTOU, not change the shell's mode.
ssize_t read_start_of_key()
{
    sigset_t job_control;
    sigemptyset(&job_control);
    for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
        sigaddset(&job_control, signal_number);
    }
    sigset_t let_through;
    sigprocmask(SIG_BLOCK, &job_control, &let_through);
    ssize_t count = -1;
    for (;;) {
        if (raw_mode_lost != 0) {
            sigprocmask(SIG_SETMASK, &let_through, nullptr);
            const bool raw = enter_raw_mode();
            sigprocmask(SIG_BLOCK, &job_control, nullptr);
            if (!raw) {
                break;
            }
            continue;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(terminal_fd, &readable);
        const int ready =
            pselect(terminal_fd + 1, &readable, nullptr, nullptr, nullptr, &let_through);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0) {
            std::array<char, 32> bytes{};
            count = read(terminal_fd, bytes.data(), bytes.size());
        }
        break;
    }
    sigprocmask(SIG_SETMASK, &let_through, nullptr);
    return count;
}

// select() rather than poll(): macOS's poll() does not serve terminals.
bool more_bytes_arrive_within(suseconds_t timeout_us)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal_fd, &readable);
    timeval timeout{0, timeout_us};
    return select(terminal_fd + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

// Reads and drops what keeps coming: as the wait begins, the rest of the
// reply's line and of a paste into the prompt; after the key, the rest of
// the key's bytes, of a paste, or a held key's repeats. A terminal writes a
// paste in pieces, and one larger than its buffer only as the buffer
// empties, so no flush of what has come so far could stand in for this. A
// signal, or a terminal gone, ends it.
void discard_input_until_quiet()
{
    std::array<char, 4096> bytes{};
    while (more_bytes_arrive_within(suseconds_t{quiet_after_key_ms} * 1000) &&
           read(terminal_fd, bytes.data(), bytes.size()) > 0) {
    }
}

} // namespace

void prepare_streams()
{
    if (isatty(STDOUT_FILENO) != 0) {
        // Should this fail, the prompt is still flushed before the reply is read.
        static_cast<void>(std::setvbuf(stdout, nullptr, _IONBF, 0));
    }
    // A reader that goes away makes writes fail, which the dialogue does not
    // report; without this the first such write would end the program.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

void wait_for_key()
{
    terminal_fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (terminal_fd < 0) {
        return;
    }
    if (tcgetattr(terminal_fd, &saved_mode) == 0) {
        SignalActions previous{};
        catch_signals(previous);
        // The wait is ready, and shows it by raw mode, only once the input
        // has been quiet: a person cannot read the closing message and
        // press a key within the quiet time, so none of their keys is lost.
        if (enter_quiet_mode()) {
            discard_input_until_quiet();
            if (enter_raw_mode() && read_start_of_key() > 0) {
                discard_input_until_quiet();
            }
        }
        restore_saved_mode();
        release_signals(previous);
    }
    close(terminal_fd);
    terminal_fd = -1;
}
