#pragma once

#include <QtGlobal>

#include <chrono>

namespace qb::collector {

// Milliseconds on a clock that only moves forward.
inline qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace qb::collector
