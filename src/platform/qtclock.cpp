/*
 * Counts milliseconds on a monotonic timer that the constructor starts.
 */
#include "platform/qtclock.h"

namespace qb {

QtClock::QtClock()
{
    since_.start();
}

qint64 QtClock::nowMs() const
{
    return since_.elapsed();
}

} // namespace qb
