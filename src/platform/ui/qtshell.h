#pragma once

#include "platform/shell.h"

#include <QPointer>

#include <memory>

class QProgressBar;
class QWidget;

namespace qb {

class FramePacer;
class Timer;

// The main window's caption, the busy pointer (arrow with hourglass, for the
// whole program), the progress bar, the yield to pending events and the
// desktop's opener. The bar shows its latest state once a screen frame
// (platform/ui/framepacer.h).
class QtShell : public Shell {
public:
    // frames times the frames that show the bar (nullptr: a timer of its own).
    QtShell(QWidget* window, QProgressBar* progress, Timer* frames = nullptr);
    ~QtShell() override;

    void setCaption(const QString& text) override;
    void setBusyPointer(bool busy) override;
    void setProgress(Stage stage) override;
    void showProgress(qint64 done, qint64 total) override;
    void showProgressNote(const QString& note) override;
    bool openPath(const QString& path) override;

    bool isBusy() const { return busy_; }
    // Shows the bar's latest state now.
    void flush();

private:
    // What the bar is to show: nothing, a busy bar, or done of total.
    struct Bar {
        bool empty = true;
        qint64 done = 0;
        qint64 total = 0;
    };
    void showBar();

    QPointer<QWidget> window_;
    QPointer<QProgressBar> progress_;
    std::unique_ptr<FramePacer> pacer_;
    Bar bar_;
    bool busy_ = false;
    // Held by this shell alone: an opener that ends after it sees it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace qb
