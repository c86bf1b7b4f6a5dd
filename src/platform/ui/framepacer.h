#pragma once

#include "platform/timer.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace qb {

class QtTimer;

// Puts a view's changes on its widgets at most once a screen frame: a storing
// run changes texts, icons and the bar thousands of times a second, and every
// change shown costs a layout and a paint. The frames are the ticks of one
// grid on the monotonic clock, so views that change together are shown, and
// painted, in the same frame. A window that is hidden or minimised shows
// nothing and runs no frames; what changed meanwhile shows when it shows.
class FramePacer : public QObject {
public:
    static constexpr int kFrameMs = 16;

    // show puts the latest changes on the widgets; view is the widget whose
    // being on screen counts. frames times the frames (nullptr: a timer of
    // the pacer's own); the pacer takes its ticks.
    FramePacer(QWidget* view, std::function<void()> show, Timer* frames = nullptr, QObject* parent = nullptr);
    ~FramePacer() override;

    // Something changed: it shows at the next frame.
    void request();
    // Shows what changed now, on screen or not: for whoever reads the widgets.
    void flush();
    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame();
    bool onScreen() const;
    void watchWindow();

    QPointer<QWidget> view_;
    QPointer<QWidget> window_; // the view's window, watched while changes wait for it
    std::function<void()> show_;
    std::unique_ptr<QtTimer> ownTimer_;
    Timer& timer_;
    bool pending_ = false;
    bool waiting_ = false; // for the view to come on screen
};

} // namespace qb
