#include "console.hpp"
#include "key_events.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal being waited on and its mode before the wait: the one state
// the program keeps, so that a signal handler can put the mode back.
int terminal_fd = -1;
termios saved_mode{};

// Signals that may be sent from outside during the wait and would otherwise
// end the program with the terminal still in raw mode.
constexpr std::array restoring_signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// How long the rest of a key that the terminal sends as several bytes may
// take to arrive after its first byte.
constexpr int rest_of_key_timeout_ms = 100;

extern "C" void restore_mode_and_die(int signal_number)
{
    tcsetattr(terminal_fd, TCSAFLUSH, &saved_mode);
    // SA_RESETHAND has put back the default action; the signal stays blocked
    // until this handler returns, and then ends the program as it would have.
    static_cast<void>(raise(signal_number));
}

void catch_signals(std::array<struct sigaction, restoring_signals.size()>& previous)
{
    struct sigaction restore {};
    restore.sa_handler = restore_mode_and_die;
    // glibc defines the flag as an unsigned constant with the top bit set.
    restore.sa_flags = static_cast<int>(SA_RESETHAND);
    // While one of them restores the mode, the others wait, so the first
    // signal is the one the program dies by.
    sigemptyset(&restore.sa_mask);
    for (const int signal_number : restoring_signals) {
        sigaddset(&restore.sa_mask, signal_number);
    }
    for (std::size_t i = 0; i < restoring_signals.size(); ++i) {
        sigaction(restoring_signals[i], nullptr, &previous[i]);
        // A signal the program was started with ignored stays ignored.
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(restoring_signals[i], &restore, nullptr);
        }
    }
}

void release_signals(const std::array<struct sigaction, restoring_signals.size()>& previous)
{
    for (std::size_t i = 0; i < restoring_signals.size(); ++i) {
        sigaction(restoring_signals[i], &previous[i], nullptr);
    }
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
    // TCSAFLUSH discards what was typed ahead, so only a key pressed during
    // the wait can end it.
    return tcsetattr(terminal_fd, TCSAFLUSH, &raw) == 0;
}

ssize_t read_terminal(char* bytes, std::size_t capacity)
{
    ssize_t count = 0;
    do {
        count = read(terminal_fd, bytes, capacity);
    } while (count < 0 && errno == EINTR);
    return count;
}

void read_one_key()
{
    std::array<char, 32> key{};
    ssize_t count = read_terminal(key.data(), key.size());
    if (count <= 0) {
        return;
    }
    auto length = static_cast<std::size_t>(count);
    while (length < key.size() && key_bytes_incomplete({key.data(), length})) {
        pollfd ready{terminal_fd, POLLIN, 0};
        if (poll(&ready, 1, rest_of_key_timeout_ms) <= 0) {
            return;
        }
        count = read_terminal(key.data() + length, key.size() - length);
        if (count <= 0) {
            return;
        }
        length += static_cast<std::size_t>(count);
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
        std::array<struct sigaction, restoring_signals.size()> previous{};
        catch_signals(previous);
        if (enter_raw_mode()) {
            read_one_key();
        }
        // TCSAFLUSH again: whatever came after the key, such as the rest of
        // a paste, is not left for the shell.
        tcsetattr(terminal_fd, TCSAFLUSH, &saved_mode);
        release_signals(previous);
    }
    close(terminal_fd);
    terminal_fd = -1;
}
