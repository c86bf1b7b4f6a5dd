#pragma once

#include "platform/shell.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressBar;
class QWidget;

namespace qb {

// The main window's caption, the busy pointer (arrow with hourglass, for the
// whole program), the progress bar, the yield to pending events and the
// desktop's opener.
class QtShell : public Shell {
public:
    QtShell(QWidget* window, QProgressBar* progress);
    ~QtShell() override;

    void setCaption(const QString& text) override;
    void setBusyPointer(bool busy) override;
    void setProgress(Stage stage) override;
    void showProgress(qint64 done, qint64 total) override;
    bool openPath(const QString& path) override;
    void processEvents() override;

    bool isBusy() const { return busy_; }

private:
    QPointer<QWidget> window_;
    QPointer<QProgressBar> progress_;
    bool busy_ = false;
    QElapsedTimer sinceYield_;
    static constexpr qint64 kYieldEveryMs = 10;
};

} // namespace qb
