#include "platform/ui/qtshell.h"

#include <QApplication>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>

namespace qb {

QtShell::QtShell(QWidget* window, QProgressBar* progress)
    : window_(window)
    , progress_(progress)
{
}

QtShell::~QtShell()
{
    if (busy_)
        QApplication::restoreOverrideCursor();
}

void QtShell::setCaption(const QString& text)
{
    if (window_)
        window_->setWindowTitle(text);
}

void QtShell::setBusyPointer(bool busy)
{
    // One pointer state, not a stack: setting it twice needs one restore.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtShell::setProgress(int value)
{
    if (progress_)
        progress_->setValue(std::clamp(value, progress_->minimum(), progress_->maximum()));
}

void QtShell::processEvents()
{
    // The scanner yields once per anchor; running the event loop (and a
    // repaint of the status text) each time would cost more than the scan.
    // Every 10 ms keeps the window live and a Stop felt at once.
    if (sinceYield_.isValid() && sinceYield_.elapsed() < kYieldEveryMs)
        return;
    QCoreApplication::processEvents();
    sinceYield_.start();
}

} // namespace qb
