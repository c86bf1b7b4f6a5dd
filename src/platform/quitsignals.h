#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace qb {

// SIGINT and SIGTERM as events of the event loop. The handler itself only
// writes the signal's number into a socket pair (all a handler may safely
// do); a notifier reads it on the loop and calls onSignal there. One
// instance at a time; its end gives the signals their default action again.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void(int signo)> onSignal);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void takeSignals();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int fds_[2] = { -1, -1 };
};

} // namespace qb
