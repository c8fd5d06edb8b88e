/*
 * Prepares the streams, then exits with the run's own status.
 */
#include "console.hpp"
#include "listing.hpp"

int main()
{
    prepare_streams();
    return run_prime_listing();
}
