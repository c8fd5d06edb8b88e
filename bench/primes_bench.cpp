// The prime test against the machine's own divider, and the listing into a
// sink that discards. Item rates are divisions per second.

#include "listing.hpp"
#include "primality.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <ostream>
#include <streambuf>

namespace {

// The divisions has_no_divisor_below makes for a candidate: none for 1 and
// 2, p - 2 for a larger prime p, and m - m/s for a composite m whose smallest
// prime factor is s (the search stops at the largest proper divisor, m/s).
std::int64_t divisions_for(std::int32_t candidate)
{
    if (candidate < 3) {
        return 0;
    }
    for (std::int32_t factor = 2; factor <= candidate / factor; ++factor) {
        if (candidate % factor == 0) {
            return candidate - candidate / factor;
        }
    }
    return candidate - 2;
}

std::int64_t divisions_up_to(std::int32_t limit)
{
    std::int64_t total = 0;
    for (std::int32_t candidate = 1; candidate <= limit; ++candidate) {
        total += divisions_for(candidate);
    }
    return total;
}

void prime_test(benchmark::State& state)
{
    const auto candidate = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::int32_t tested = candidate;
        benchmark::DoNotOptimize(tested);
        benchmark::DoNotOptimize(has_no_divisor_below(tested));
    }
    state.SetItemsProcessed(state.iterations() * divisions_for(candidate));
}
// Primes, an even and two odd composites, and a large prime.
BENCHMARK(prime_test)
    ->Arg(99991)
    ->Arg(999983)
    ->Arg(1000000)
    ->Arg(999999)
    ->Arg(1018081)
    ->Arg(16777213);

// The same count of signed 32-bit divisions of the same operands, with
// nothing else in the loop and no early exit: the divider's own pace.
void divider_baseline(benchmark::State& state)
{
    const auto candidate = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::int32_t dividend = candidate;
        benchmark::DoNotOptimize(dividend);
        std::int32_t remainders = 0;
        for (std::int32_t divisor = dividend - 1; divisor > 1; --divisor) {
            remainders |= dividend % divisor;
        }
        benchmark::DoNotOptimize(remainders);
    }
    state.SetItemsProcessed(state.iterations() * (candidate - 2));
}
BENCHMARK(divider_baseline)->Arg(999983)->Arg(16777213);

// Every candidate from 1 to N through the prime test alone.
void prime_tests_up_to(benchmark::State& state)
{
    const auto limit = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        for (std::int32_t candidate = 1; candidate <= limit; ++candidate) {
            benchmark::DoNotOptimize(has_no_divisor_below(candidate));
        }
    }
    state.SetItemsProcessed(state.iterations() * divisions_up_to(limit));
}
BENCHMARK(prime_tests_up_to)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Takes every character and keeps none.
class DiscardingBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override
    {
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override
    {
        return count;
    }
};

// The listing with its per-line flushes, into the sink.
void listing(benchmark::State& state)
{
    const auto limit = static_cast<std::int32_t>(state.range(0));
    DiscardingBuffer discarding;
    std::ostream sink(&discarding);
    for (auto _ : state) {
        write_list(sink, 1, limit, has_no_divisor_below);
    }
    state.SetItemsProcessed(state.iterations() * divisions_up_to(limit));
}
BENCHMARK(listing)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
