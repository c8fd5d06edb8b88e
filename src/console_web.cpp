#include "console.hpp"

#include <array>
#include <cstdio>

// The web page's console (web/console.js) keeps the input as a terminal's
// line discipline does, on the page's own thread, and echoes it there, so
// that typing shows while the program lists. The program runs in a worker
// and asks for input through these two calls; the page's glue lets a read
// wait without holding the worker's thread.
namespace {

// The console's modes, by the numbers that web/console.js gives them.
enum class Mode : int {
    // Line input, echo and the interrupt keys, as the program starts.
    line = 0,
    // The same without echo: what arrives as the wait begins does not show.
    quiet = 1,
    // Every key as it comes, none of them echoed or a signal. Entering it
    // drops what line input holds of a line not ended, as TCSAFLUSH does.
    raw = 2,
};

extern "C" {
__attribute__((import_module("primi_console"), import_name("set_mode"))) void
console_set_mode(int mode);
// Reads what the console has for a read in its mode, at most size bytes,
// waiting up to timeout_ms for it (forever if negative). Returns the count,
// or 0 once the time is up.
__attribute__((import_module("primi_console"), import_name("read"))) int
console_read(char* bytes, int size, int timeout_ms);
}

constexpr int no_timeout = -1;

} // namespace

// Where the page's glue keeps the program's stack while a read waits: a
// worker cannot block for the page without shared memory, so the stack is
// saved, the worker goes back to its messages, and the stack is restored
// once the page has answered (binaryen's Asyncify, run over the program by
// the build). Its first two fields are Asyncify's: where the saved stack
// goes on, and where its room ends.
struct SavedStack {
    unsigned char* next;
    unsigned char* end;
};
namespace {
std::array<unsigned char, 64 * 1024> saved_stack_room{};
} // namespace
extern "C" SavedStack primi_saved_stack;
SavedStack primi_saved_stack{saved_stack_room.data(),
                             saved_stack_room.data() + saved_stack_room.size()};

namespace {

void set_mode(Mode mode)
{
    console_set_mode(static_cast<int>(mode));
}

int read_within(int timeout_ms)
{
    std::array<char, 4096> bytes{};
    return console_read(bytes.data(), static_cast<int>(bytes.size()), timeout_ms);
}

// Reads and drops what keeps coming: as the wait begins, the rest of a
// paste into the prompt; after the key, the rest of the key's bytes, of a
// paste, or a held key's repeats.
void discard_input_until_quiet()
{
    while (read_within(quiet_after_key_ms) > 0) {
    }
}

} // namespace

void prepare_streams()
{
    // Standard output is always the page's console, where each write is a
    // message to the page's thread, which costs far more than a write to a
    // terminal: a line goes in one. The reader flushes the prompt before it
    // waits, and the key wait the closing message.
    static_cast<void>(std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ));
}

void wait_for_key()
{
    static_cast<void>(std::fflush(stdout));
    // As on a terminal: the wait is ready, and shows it by raw mode, only
    // once the input has been quiet.
    set_mode(Mode::quiet);
    discard_input_until_quiet();
    set_mode(Mode::raw);
    if (read_within(no_timeout) > 0) {
        discard_input_until_quiet();
    }
    set_mode(Mode::line);
}
