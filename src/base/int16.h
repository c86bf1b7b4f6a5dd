#pragma once

// Link indices, counts, row numbers and options are 16-bit in the link file and
// in the table's limits; arithmetic that would leave that range is a failure.
namespace qb::int16 {

inline constexpr int kMax = 32767;
inline constexpr int kMin = -32768;

[[nodiscard]] constexpr bool fits(long long v)
{
    return v >= kMin && v <= kMax;
}

// Adds d to v when the result stays a 16-bit value; otherwise leaves v alone.
[[nodiscard]] constexpr bool tryAdd(int& v, int d)
{
    const long long r = static_cast<long long>(v) + d;
    if (!fits(r))
        return false;
    v = static_cast<int>(r);
    return true;
}

} // namespace qb::int16
