#pragma once

#include <QtGlobal>

namespace qb {

// Milliseconds on a clock that only moves forward: what a pause or a
// deadline is measured on. Tests put a clock they advance by hand in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
};

} // namespace qb
