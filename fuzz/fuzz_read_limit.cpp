// Feeds arbitrary bytes to read_limit as the reply and checks what holds of
// any right answer, never the reply's rules written again (the pipe tier
// models those): it reads only a start of the reply, the same answer each
// time, a limit of 0 with every error, the same number from what it read
// alone, and, for a reply of tests/cases/replies.txt, the row's answer.

#include "cases.hpp"
#include "limit_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

struct Read {
    LimitReply reply;
    std::string unread;
};

Read read_all(const std::string& reply)
{
    std::istringstream in(reply);
    const LimitReply got = read_limit(in);
    in.clear();
    return {got, std::string{std::istreambuf_iterator<char>(in), {}}};
}

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const Read first = read_all(reply);
    const Read again = read_all(reply);
    check(again.reply.limit == first.reply.limit && again.reply.error == first.reply.error &&
          again.unread == first.unread);
    // What it leaves is the end of the reply: it read a start of it.
    check(first.unread.size() <= reply.size() &&
          reply.compare(reply.size() - first.unread.size(), first.unread.size(), first.unread) ==
              0);
    check(first.reply.error == LimitError::none || first.reply.limit == 0);
    if (first.reply.error == LimitError::none) {
        const std::string taken = reply.substr(0, reply.size() - first.unread.size());
        const Read alone = read_all(taken);
        check(alone.reply.error == LimitError::none && alone.reply.limit == first.reply.limit &&
              alone.unread.empty());
    }
    for (const cases::Reply& row : cases::replies) {
        if (row.reply == reply) {
            check(first.reply.limit == row.limit && first.reply.error == row.error &&
                  first.unread == row.unread);
        }
    }
    return 0;
}
