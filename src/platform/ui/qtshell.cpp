#include "platform/ui/qtshell.h"

#include "platform/ui/framepacer.h"
#include "platform/ui/japanesefont.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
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
        progress_->setToolTip(japaneseTip(note));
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
    // The desktop's opener is started and left to run: it says only by its
    // exit status whether it found an application, often after a while.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // No parent: a viewer the opener waits for outlives the window.
    auto* run = new QProcess;
    run->setProgram(opener);
    run->setArguments({ path });
    run->setStandardInputFile(QProcess::nullDevice());
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setStandardErrorFile(QProcess::nullDevice());
    const std::weak_ptr<int> alive = alive_;
    const auto failed = [this, alive, path] {
        if (!alive.expired() && onOpenFailed)
            onOpenFailed(path);
    };
    QObject::connect(run, &QProcess::finished, run, [run, failed](int code, QProcess::ExitStatus how) {
        run->deleteLater();
        if (how != QProcess::NormalExit || code != 0)
            failed();
    });
    QObject::connect(run, &QProcess::errorOccurred, run, [run, failed](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        run->deleteLater();
        failed();
    });
    run->start();
    return true;
}

} // namespace qb
