#pragma once

#include "base/state.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace qb {

// The start-up window: borderless, centred, kept out of the task bar. Its
// load clears the state word, sets the scratch folder and builds the JIS
// table; after the delay it shows the main window (through showMain) and
// closes itself.
class Splash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 1000;

    Splash(Shared& s, std::function<void()> showMain, int delayMs = kDelayMs);

    // Hands over at once, as the timer would (tests skip the wait this way).
    void finish();
    bool finished() const { return finished_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<void()> showMain_;
    QTimer timer_;
    bool finished_ = false;
};

} // namespace qb
