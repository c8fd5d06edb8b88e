// Preloaded into primi, makes one call on the terminal fail as a terminal
// that has gone wrong would: FAIL_CALL=tcsetattr:3 fails the third call of
// tcsetattr with EIO, and the calls before and after it work; likewise
// tcgetattr and pselect. Only such a failure reaches the key wait's error
// paths. SLOW_CALL=tcsetattr:3 makes the third call of tcsetattr take a
// second after it has done its work, so that a signal can land right after
// it, which is otherwise a matter of microseconds. CALL_LOG=FILE adds a
// line to FILE as each pselect begins, so that a test sees when the key wait
// waits again.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// True when the call counted in calls, of the function named, is the one
// that the environment variable names.
bool is_named_call(const char* variable, std::string_view function, int calls)
{
    const char* setting = std::getenv(variable);
    if (setting == nullptr) {
        return false;
    }
    const std::string_view wanted(setting);
    const auto colon = wanted.find(':');
    return colon != std::string_view::npos && wanted.substr(0, colon) == function &&
           std::strtol(setting + colon + 1, nullptr, 10) == calls;
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The C library names the parameters with reserved names, which are not for a program to use.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" int tcgetattr(int fd, termios* mode)
{
    static int calls = 0;
    if (is_named_call("FAIL_CALL", "tcgetattr", ++calls)) {
        errno = EIO;
        return -1;
    }
    static const auto real_tcgetattr = real<int (*)(int, termios*)>("tcgetattr");
    return real_tcgetattr(fd, mode);
}

extern "C" int tcsetattr(int fd, int when, const termios* mode)
{
    static int calls = 0;
    if (is_named_call("FAIL_CALL", "tcsetattr", ++calls)) {
        errno = EIO;
        return -1;
    }
    static const auto real_tcsetattr = real<int (*)(int, int, const termios*)>("tcsetattr");
    const int result = real_tcsetattr(fd, when, mode);
    if (is_named_call("SLOW_CALL", "tcsetattr", calls)) {
        // A signal may break off the sleep; the second is still spent, so
        // that the call ends long after the signal, as it could by chance.
        timespec left{1, 0};
        while (nanosleep(&left, &left) != 0) {
        }
    }
    return result;
}
extern "C" int pselect(int count, fd_set* readable, fd_set* writable, fd_set* exceptional,
                       const timespec* timeout, const sigset_t* mask)
{
    static int calls = 0;
    if (is_named_call("FAIL_CALL", "pselect", ++calls)) {
        errno = EIO;
        return -1;
    }
    if (const char* log = std::getenv("CALL_LOG")) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // A line lost is a wait the test does not see: it fails, not passes.
            const ssize_t written = write(fd, "pselect\n", 8);
            static_cast<void>(written);
            close(fd);
        }
    }
    using Pselect = int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);
    static const auto real_pselect = real<Pselect>("pselect");
    return real_pselect(count, readable, writable, exceptional, timeout, mask);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
