#pragma once

#include "platform/timer.h"

#include <QObject>
#include <QTimer>

namespace qb {

// A timer port on a single-shot QTimer: enabling with an interval above 0
// schedules exactly one tick; after it the timer counts as disabled until it
// is enabled again. An interval of 0 never ticks, except after armAtOnce.
class QtTimer : public QObject, public Timer {
    Q_OBJECT
public:
    explicit QtTimer(QObject* parent = nullptr);

    void setInterval(int ms) override;
    int interval() const override { return ms_; }
    void setEnabled(bool on) override;
    bool isEnabled() const override { return on_; }
    void armAtOnce() override;

private:
    void restart();
    void tick();

    QTimer timer_;
    int ms_ = 0;
    bool on_ = false;
};

} // namespace qb
