// Feeds arbitrary bytes to read_limit as the reply and checks the result,
// and what it left unread, against a plain model of the reply's rules.

#include "limit_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

struct Expected {
    std::int64_t limit;
    LimitError error;
    std::size_t unread_from;
};

// Skip a byte-order mark at the start and white space, take one optional
// sign, then every digit; the number stands only if a digit came and its
// value fits 32 bits. A mark cut short is no number.
Expected model(const std::string& reply)
{
    const std::string mark = "\xEF\xBB\xBF";
    std::size_t i = 0;
    while (i < mark.size() && i < reply.size() && reply[i] == mark[i]) {
        ++i;
    }
    if (i != 0 && i != mark.size()) {
        return {0, LimitError::no_number, i};
    }
    while (i < reply.size() && std::string(" \t\n\v\f\r").find(reply[i]) != std::string::npos) {
        ++i;
    }
    if (i == reply.size()) {
        return {0, LimitError::no_input, i};
    }
    int sign = 1;
    if (reply[i] == '+' || reply[i] == '-') {
        sign = reply[i] == '-' ? -1 : 1;
        ++i;
    }
    const std::size_t first_digit = i;
    std::int64_t value = 0;
    bool huge = false;
    while (i < reply.size() && reply[i] >= '0' && reply[i] <= '9') {
        value = value * 10 + (reply[i] - '0');
        if (value > 10'000'000'000) {
            huge = true;
            value = 0;
        }
        ++i;
    }
    if (i == first_digit) {
        return {0, LimitError::no_number, i};
    }
    value *= sign;
    if (huge || value < INT32_MIN || value > INT32_MAX) {
        return {0, LimitError::out_of_range, i};
    }
    return {value, LimitError::none, i};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    std::istringstream in(reply);
    const LimitReply got = read_limit(in);
    in.clear();
    const std::string unread{std::istreambuf_iterator<char>(in), {}};

    const Expected expected = model(reply);
    if (got.limit != expected.limit || got.error != expected.error ||
        unread != reply.substr(expected.unread_from)) {
        std::abort();
    }
    return 0;
}
