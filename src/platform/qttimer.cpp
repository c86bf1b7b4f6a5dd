/*
 * Gives one tick per enabling, by restarting a single-shot timer whenever the interval or the
 * enabled state changes.
 */
#include "platform/qttimer.h"

namespace qb {

QtTimer::QtTimer(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &QtTimer::tick);
}

void QtTimer::setInterval(int ms)
{
    ms_ = qMax(0, ms);
    // A new interval on a running timer starts the wait afresh.
    if (on_)
        restart();
}

void QtTimer::setEnabled(bool on)
{
    on_ = on;
    restart();
}

void QtTimer::armAtOnce()
{
    ms_ = 0;
    on_ = true;
    timer_.stop();
    // Started directly, because restart leaves an interval of 0 idle.
    timer_.start(0);
}

void QtTimer::restart()
{
    timer_.stop();
    if (on_ && ms_ > 0)
        timer_.start(ms_);
}

void QtTimer::tick()
{
    // Cleared before the call, so that onTick can enable the timer again.
    on_ = false;
    if (onTick)
        onTick();
}

} // namespace qb
