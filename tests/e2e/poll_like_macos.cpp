// Preloaded into primi, makes poll() answer for a terminal as macOS's does:
// at once, with POLLNVAL, since it does not serve devices. A key wait that
// relied on poll() would then never see the rest of a key, nor the end of a
// lone Esc.

// With _FORTIFY_SOURCE, glibc's header defines poll() itself, inline, as a
// checking wrapper; this library is the real poll(), so it takes none.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

// The C library names the parameters with reserved names, which are not for a program to use.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int poll(pollfd* descriptors, nfds_t count, int timeout_ms)
{
    int invalid = 0;
    for (nfds_t i = 0; i < count; ++i) {
        descriptors[i].revents = 0;
        if (isatty(descriptors[i].fd) != 0) {
            descriptors[i].revents = POLLNVAL;
            ++invalid;
        }
    }
    if (invalid > 0) {
        return invalid;
    }
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const auto real_poll = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    return real_poll(descriptors, count, timeout_ms);
}
