#pragma once

// Intervals, kept in one place so that tests can shorten the watchdog and the pauses.
namespace qb {

struct Timing {
    int tickMs = 10;
    int watchdogMs = 64000;
    // A file's retry waits retryPauseMs after its first failed attempt, twice
    // that after the second, and so on up to retryPauseCapMs.
    int retryPauseMs = 1000;
    int retryPauseCapMs = 8000;
    // The longest wait a server's Retry-After may ask for.
    int retryAfterCapMs = 30000;
};

} // namespace qb
