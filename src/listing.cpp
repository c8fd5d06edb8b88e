/*
 * Asks for a limit, lists the numbers from 1 up to it that pass the divisor test, then waits for a
 * key. The dialogue works on whatever streams it is handed; only the entry point binds the
 * standard ones. A reply that cannot be used is reported on the error stream and the dialogue goes
 * on with limit 0.
 */
#include "listing.hpp"

#include "console.hpp"
#include "limit_reader.hpp"
#include "primality.hpp"

#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view prompt = "Indica fino a quale numero devono essere trovati i primi:  ";
constexpr std::string_view header_start = "I numeri primi tra 1 e ";
constexpr std::string_view header_end = " sono:";
constexpr std::string_view closing_message = "Premi un tasto per uscire del programma...";

std::string_view describe(LimitError error)
{
    switch (error) {
    case LimitError::no_number:
        return "primi: la risposta non contiene un numero intero; il limite vale 0";
    case LimitError::out_of_range:
        return "primi: il numero non sta tra -2147483648 e 2147483647; il limite vale 0";
    case LimitError::no_input:
        return "primi: nessun numero in ingresso; il limite vale 0";
    case LimitError::none:
        break;
    }
    // Reached for none, which write_dialogue does not pass.
    return {};
}

} // namespace

void write_list(std::ostream& out, std::int32_t first, std::int32_t limit, CandidateTest passes)
{
    // The loop compares for equality after each candidate, so starting above the limit, as with 1
    // and 0, would miss it.
    if (first > limit) {
        return;
    }
    for (std::int32_t candidate = first;; ++candidate) {
        if (passes(candidate)) {
            out << candidate << std::endl;
        }
        // Stopping here, before the step, keeps the counter from ever passing
        // the limit: at 2147483647 one more step would overflow.
        if (candidate == limit) {
            break;
        }
    }
}

void write_dialogue(std::istream& in, std::ostream& out, std::ostream& errors)
{
    // No flush here: read_limit flushes the tied output before it waits.
    out << prompt;
    const LimitReply reply = read_limit(in);
    out << std::endl;
    if (reply.error != LimitError::none) {
        errors << describe(reply.error) << std::endl;
    }
    out << header_start << reply.limit << header_end << std::endl << std::endl;
    write_list(out, 1, reply.limit, has_no_divisor_below);
    out << std::endl << closing_message;
}

int run_prime_listing()
{
    write_dialogue(std::cin, std::cout, std::cerr);
    wait_for_key();
    return 0;
}
