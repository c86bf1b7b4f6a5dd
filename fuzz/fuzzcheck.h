#pragma once

// What a fuzz target asserts: a failed check aborts, which libFuzzer reports
// as a finding with its input, and which fails the seed replay under ctest.

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define QB_FUZZ_CHECK(cond)                                                                                  \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace qb::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return size ? QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
                : QByteArray();
}

// A small, fixed pseudo-random sequence, so that a target can cut its input in
// places that its first bytes choose.
class Rng {
public:
    explicit Rng(std::uint32_t seed)
        : x_(seed ? seed : 0x9E3779B9u)
    {
    }
    std::uint32_t next()
    {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

private:
    std::uint32_t x_;
};

} // namespace qb::fuzz
