#pragma once

#include <cstdint>
#include <istream>

enum class LimitError {
    none,
    no_number,    // no digit where the number should start
    out_of_range, // outside -2147483648 to 2147483647
    no_input,     // the input ended, or could not be read, before a number
};

struct LimitReply {
    std::int32_t limit; // 0 whenever error is not none
    LimitError error;
};

// Reads the limit as a decimal integer: a UTF-8 byte-order mark at the start
// and white space skipped, an optional sign, then digits up to the first
// character that is not one. That character and
// everything after it stay in the stream. Flushes the tied output (the prompt)
// before it waits.
LimitReply read_limit(std::istream& in);
