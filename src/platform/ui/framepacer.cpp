/*
 * Merges bursts of change requests into single calls of the show callback. request() marks a
 * change and arms the timer for the next grid tick; frame() then either flushes or, with the view
 * off screen, starts waiting for its window. While it waits no timer runs, and the event filter on
 * view and window does the flush once they are visible.
 */
#include "platform/ui/framepacer.h"

#include "platform/qttimer.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QWidget>

namespace qb {

namespace {
// Milliseconds to the next tick of the frame grid, 1 to kFrameMs.
int toNextFrame()
{
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    // At 1000 ms the remainder is 8, so the wait is 8; at 1008 it is 0 and the wait is a full 16.
    // The result is never 0, an interval that would not tick.
    return FramePacer::kFrameMs - static_cast<int>(now % FramePacer::kFrameMs);
}

Timer& timerOf(Timer* given, std::unique_ptr<QtTimer>& own)
{
    if (given)
        return *given;
    own = std::make_unique<QtTimer>();
    return *own;
}
} // namespace

FramePacer::FramePacer(QWidget* view, std::function<void()> show, Timer* frames, QObject* parent)
    : QObject(parent)
    , view_(view)
    , show_(std::move(show))
    , timer_(timerOf(frames, ownTimer_))
{
    timer_.onTick = [this] { frame(); };
    if (view_)
        view_->installEventFilter(this);
}

FramePacer::~FramePacer()
{
    // A timer passed in may outlive the pacer, and its handler holds this.
    disarm(timer_);
    timer_.onTick = nullptr;
}

void FramePacer::request()
{
    pending_ = true;
    if (!waiting_ && !timer_.isEnabled())
        arm(timer_, toNextFrame());
}

void FramePacer::flush()
{
    disarm(timer_);
    waiting_ = false;
    if (!pending_)
        return;
    // Cleared first: a change made while showing waits for the next frame.
    pending_ = false;
    show_();
}

void FramePacer::frame()
{
    disarm(timer_);
    if (!pending_)
        return;
    if (onScreen()) {
        flush();
        return;
    }
    waiting_ = true;
    watchWindow();
}

bool FramePacer::onScreen() const
{
    return view_ && view_->isVisible() && !view_->window()->isMinimized();
}

void FramePacer::watchWindow()
{
    QWidget* w = view_ ? view_->window() : nullptr;
    // When the view is its own window, the constructor's filter already sees the window's events.
    if (w == window_ || w == view_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = w;
    if (w)
        w->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising also sends WindowStateChange, hence the check that the view really is on screen.
    if (waiting_ && (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)
        && onScreen())
        flush();
    return QObject::eventFilter(watched, event);
}

} // namespace qb
