/*
 * Hands quit signals from an asynchronous handler over to a callback that runs on the Qt event
 * loop. On Unix the constructor builds a socket pair, puts a notifier on the read end, publishes
 * the write end and only then installs the handlers; the destructor takes these down starting with
 * the handlers. Elsewhere the handler queues a call to the application object instead. A plain
 * signal handler receives no context, so the link to the instance goes through file-level atomics.
 */
#include "platform/quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qb {

namespace {

constexpr int kSignals[] = { SIGINT, SIGTERM };

#ifdef Q_OS_UNIX

// The end the handler writes to; -1 while no instance listens.
std::atomic<int> gWriteEnd { -1 };

void handleSignal(int signo)
{
    // write() may change errno while the interrupted code is about to check its own, so the old
    // value is put back.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    // Non-blocking: a flood of signals drops bytes instead of hanging here.
    [[maybe_unused]] const ssize_t n = ::write(gWriteEnd.load(), &byte, 1);
    errno = saved;
}

void setHandler(int signo, void (*handler)(int))
{
    struct sigaction sa { };
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // System calls the signal interrupts are resumed where they can be, instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(signo, &sa, nullptr);
}

bool prepare(int fd)
{
    // The old flags are read first so that only O_NONBLOCK is added. The read end needs it too:
    // takeSignals() reads until nothing is left. FD_CLOEXEC keeps the pair out of programs started
    // by exec.
    return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0
        && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

#else

// Elsewhere the handler runs on a thread of its own, where a queued call is safe.
std::atomic<QuitSignals*> gInstance { nullptr };
std::function<void(int)>* gCallback = nullptr;

void handleSignal(int signo)
{
    // The runtime may reset a signal to its default action on delivery, so the handler puts itself
    // back for the next one.
    std::signal(signo, handleSignal);
    if (QCoreApplication* app = QCoreApplication::instance(); app && gInstance.load())
        QMetaObject::invokeMethod(
            app,
            [signo] {
                // Asked again on the loop: the instance may have ended between queueing and
                // running.
                if (gInstance.load() && gCallback)
                    (*gCallback)(signo);
            },
            Qt::QueuedConnection);
}

#endif

} // namespace

QuitSignals::QuitSignals(std::function<void(int signo)> onSignal)
    : onSignal_(std::move(onSignal))
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0)
        return;
    // On either early return no handler is installed, so the signals keep the action they had.
    if (!prepare(fds_[0]) || !prepare(fds_[1]))
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { takeSignals(); });
    // Published before the handlers exist, so a signal arriving right after finds a valid
    // descriptor.
    gWriteEnd.store(fds_[0]);
    for (int signo : kSignals)
        setHandler(signo, handleSignal);
#else
    gCallback = &onSignal_;
    gInstance.store(this);
    for (int signo : kSignals)
        std::signal(signo, handleSignal);
#endif
}

QuitSignals::~QuitSignals()
{
#ifdef Q_OS_UNIX
    for (int signo : kSignals)
        setHandler(signo, SIG_DFL);
    gWriteEnd.store(-1);
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
#else
    for (int signo : kSignals)
        std::signal(signo, SIG_DFL);
    gInstance.store(nullptr);
    gCallback = nullptr;
#endif
}

void QuitSignals::takeSignals()
{
#ifdef Q_OS_UNIX
    // Every byte waiting; signals that came together are handled once, as the last.
    int last = 0;
    unsigned char buf[16];
    for (;;) {
        const ssize_t n = ::read(fds_[1], buf, sizeof buf);
        if (n <= 0)
            break;
        // With bytes 2 and 15 waiting, n is 2 and buf[1] gives 15; the next read finds nothing and
        // ends the loop.
        last = buf[n - 1];
    }
    if (last != 0 && onSignal_)
        onSignal_(last);
#endif
}

} // namespace qb
