#pragma once

#include "platform/clock.h"

#include <QElapsedTimer>

namespace qb {

// The monotonic clock, counted from the moment the clock was made.
class QtClock : public Clock {
public:
    QtClock();
    qint64 nowMs() const override;

private:
    QElapsedTimer since_;
};

} // namespace qb
