#include "platform/ui/qtshell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProgressBar>
#include <QUrl>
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

void QtShell::setProgress(Stage stage)
{
    // Stages say nothing a user can read; only the end of the work shows.
    if (stage == Stage::None && progress_) {
        progress_->setRange(0, 1);
        progress_->setValue(0);
    }
}

void QtShell::showProgress(qint64 done, qint64 total)
{
    if (!progress_)
        return;
    if (total <= 0) {
        progress_->setRange(0, 0); // busy, end unknown
        return;
    }
    // The bar counts in int: large byte counts go in kilobytes.
    const int scale = total > 1 << 30 ? 1024 : 1;
    const int max = static_cast<int>(total / scale);
    if (progress_->maximum() != max || progress_->minimum() != 0)
        progress_->setRange(0, max);
    progress_->setValue(static_cast<int>(std::clamp<qint64>(done, 0, total) / scale));
}

bool QtShell::openPath(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
