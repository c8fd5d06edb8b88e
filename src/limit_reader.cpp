#include "limit_reader.hpp"

#include <limits>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

using Traits = std::char_traits<char>;

// The C locale's white space, as a user's editor or a Windows file may send it.
bool is_space(Traits::int_type c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(Traits::int_type c)
{
    return c >= '0' && c <= '9';
}

// The UTF-8 byte-order mark, which Notepad's "UTF-8 with BOM" and
// PowerShell 5.1 put before the text of a file or a pipe.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A reply without a number where next stands: the stream fails, at its end
// too where next is the end.
LimitReply no_number(std::istream& in, Traits::int_type next)
{
    in.setstate(Traits::eq_int_type(next, Traits::eof()) ? std::ios::eofbit | std::ios::failbit
                                                         : std::ios::failbit);
    return {0, LimitError::no_number};
}

} // namespace

LimitReply read_limit(std::istream& in)
{
    const std::istream::sentry ready(in, true);
    if (!ready) {
        return {0, LimitError::no_input};
    }
    std::streambuf& reply = *in.rdbuf();

    // Passed over before the reply's first byte, as white space is. A mark
    // cut short is no number, and a mark anywhere else is a character like
    // any other.
    Traits::int_type next = reply.sgetc();
    std::size_t marked = 0;
    while (marked < byte_order_mark.size() &&
           Traits::eq_int_type(next, Traits::to_int_type(byte_order_mark[marked]))) {
        next = reply.snextc();
        ++marked;
    }
    if (marked != 0 && marked != byte_order_mark.size()) {
        return no_number(in, next);
    }
    while (is_space(next)) {
        next = reply.snextc();
    }
    if (Traits::eq_int_type(next, Traits::eof())) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return {0, LimitError::no_input};
    }

    const bool negative = next == '-';
    if (negative || next == '+') {
        next = reply.snextc();
    }
    if (!is_digit(next)) {
        return no_number(in, next);
    }

    // The magnitude of -2147483648 is one more than the largest limit, so it
    // gets its own bound. All digits are consumed even past the range, so that
    // the whole number, not a prefix of it, is what the range check judges.
    const std::int64_t largest_magnitude =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    bool in_range = true;
    while (is_digit(next)) {
        if (in_range) {
            magnitude = magnitude * 10 + (next - '0');
            in_range = magnitude <= largest_magnitude;
        }
        next = reply.snextc();
    }
    if (Traits::eq_int_type(next, Traits::eof())) {
        in.setstate(std::ios::eofbit);
    }
    if (!in_range) {
        in.setstate(std::ios::failbit);
        return {0, LimitError::out_of_range};
    }
    return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), LimitError::none};
}
