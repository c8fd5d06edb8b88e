#pragma once

#include <cstdint>
#include <iosfwd>

// The program's whole run on the standard streams: the dialogue, then the
// wait for one key press on the console. Returns the exit status, always 0.
int run_prime_listing();

// The dialogue up to the key wait: prompt, limit, header, list, closing
// message. A reply that gives no usable limit is reported on errors and the
// limit is 0, so the run still goes on to its end.
void write_dialogue(std::istream& in, std::ostream& out, std::ostream& errors);

using CandidateTest = bool (*)(std::int32_t candidate);

// Writes every candidate from first up to limit that passes, one per line,
// each line flushed as it is written. The last candidate offered is the limit
// itself, even at the top of the 32-bit range.
void write_list(std::ostream& out, std::int32_t first, std::int32_t limit, CandidateTest passes);
