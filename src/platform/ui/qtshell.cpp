#include "platform/ui/qtshell.h"

#include "platform/ui/framepacer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProgressBar>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace qb {

QtShell::QtShell(QWidget* window, QProgressBar* progress, Timer* frames)
    : window_(window)
    , progress_(progress)
    , pacer_(std::make_unique<FramePacer>(
          progress, [this] { showBar(); }, frames))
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
    if (stage == Stage::None) {
        bar_ = {};
        showProgressNote({});
        pacer_->request();
    }
}

void QtShell::showProgress(qint64 done, qint64 total)
{
    bar_ = { false, done, total };
    pacer_->request();
}

void QtShell::showProgressNote(const QString& note)
{
    // The bar is too small for words: the pointer resting on it reads them.
    if (progress_)
        progress_->setToolTip(note);
}

void QtShell::flush()
{
    pacer_->flush();
}

void QtShell::showBar()
{
    if (!progress_)
        return;
    if (bar_.empty) {
        progress_->setRange(0, 1);
        progress_->setValue(0);
        return;
    }
    if (bar_.total <= 0) {
        progress_->setRange(0, 0); // busy, end unknown
        return;
    }
    // The bar counts in int: large byte counts go in kilobytes.
    const int scale = bar_.total > 1 << 30 ? 1024 : 1;
    const int max = static_cast<int>(bar_.total / scale);
    if (progress_->maximum() != max || progress_->minimum() != 0)
        progress_->setRange(0, max);
    progress_->setValue(static_cast<int>(std::clamp<qint64>(bar_.done, 0, bar_.total) / scale));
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
