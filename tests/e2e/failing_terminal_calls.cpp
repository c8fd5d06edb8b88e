// Preloaded into primi, makes one call on the terminal fail as a terminal
// that has gone wrong would: FAIL_CALL=tcsetattr:3 fails the third call of
// tcsetattr with EIO, and the calls before and after it work. Only such a
// failure reaches the key wait's error paths.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <string_view>
#include <termios.h>

namespace {

// True when this call, the count-th of the function named, is the one to fail.
bool fails_now(std::string_view function, int& count)
{
    ++count;
    const char* setting = std::getenv("FAIL_CALL");
    if (setting == nullptr) {
        return false;
    }
    const std::string_view wanted(setting);
    const auto colon = wanted.find(':');
    return colon != std::string_view::npos && wanted.substr(0, colon) == function &&
           std::strtol(setting + colon + 1, nullptr, 10) == count;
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
    static int count = 0;
    if (fails_now("tcgetattr", count)) {
        errno = EIO;
        return -1;
    }
    static const auto real_tcgetattr = real<int (*)(int, termios*)>("tcgetattr");
    return real_tcgetattr(fd, mode);
}

extern "C" int tcsetattr(int fd, int when, const termios* mode)
{
    static int count = 0;
    if (fails_now("tcsetattr", count)) {
        errno = EIO;
        return -1;
    }
    static const auto real_tcsetattr = real<int (*)(int, int, const termios*)>("tcsetattr");
    return real_tcsetattr(fd, when, mode);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
