#pragma once

#include <functional>

namespace qb {

// An interval timer. Handlers disable their own timer first and re-arm it when
// they want another tick, so one arming gives one tick; an interval of 0 never ticks.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;
    // Enables the timer for one tick that comes as soon as the events already
    // pending have run; interval() reads 0 meanwhile. For a next step that has
    // no reason to wait.
    virtual void armAtOnce() = 0;

    std::function<void()> onTick;
};

// Disable, set the interval, enable.
inline void arm(Timer& t, int ms)
{
    t.setEnabled(false);
    t.setInterval(ms);
    t.setEnabled(true);
}

inline void disarm(Timer& t)
{
    t.setEnabled(false);
}

} // namespace qb
