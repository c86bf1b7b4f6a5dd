#include "collector/bodywriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace qb::collector {

namespace {

// Writing to the system's cache is work for a core, not a wait: more threads
// than cores gain nothing, and four keep up with four transfers.
constexpr int kMaxThreads = 4;
// Up to this, a piece is written where it is handed over when nothing of its
// file waits: the system call is cheaper than waking a writer and settling.
constexpr qint64 kWriteHereBytes = 64 * 1024;

int errnoOrIo()
{
    return errno != 0 ? errno : EIO;
}

} // namespace

BodyWriters::BodyWriters(int threads)
{
    threads_.reserve(static_cast<std::size_t>(std::max(threads, 1)));
    for (int i = 0; i < std::max(threads, 1); ++i)
        threads_.emplace_back([this] { run(); });
}

BodyWriters::~BodyWriters()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

BodyWriters& BodyWriters::shared()
{
    static BodyWriters writers(std::clamp(QThread::idealThreadCount(), 1, kMaxThreads));
    return writers;
}

void BodyWriters::hold(bool on)
{
    {
        const std::lock_guard lock(mutex_);
        held_ = on;
    }
    work_.notify_all();
}

void BodyWriters::schedule(BodySink* sink)
{
    if (sink->scheduled_)
        return;
    sink->scheduled_ = true;
    ready_.push_back(sink);
    work_.notify_one();
}

// One piece at a time, then the file goes to the back of the line: four
// large files move on side by side.
void BodyWriters::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        work_.wait(lock, [this] { return stopping_ || (!held_ && !ready_.empty()); });
        if (stopping_)
            return;
        BodySink* sink = ready_.front();
        ready_.pop_front();
        sink->scheduled_ = false;
        // A piece of it is being written already (by settle, or by another
        // thread): that one puts it back in line when more is left.
        if (sink->writing_ || sink->queue_.empty() || sink->err_ != 0 || sink->cancelled_)
            continue;
        const QByteArray piece = std::move(sink->queue_.front());
        sink->queue_.pop_front();
        sink->writing_ = true;
        lock.unlock();
        errno = 0;
        const int err = sink->writePiece(piece) ? 0 : errnoOrIo();
        lock.lock();
        sink->writing_ = false;
        sink->afterWrite(piece.size(), err);
        if (!sink->queue_.empty() && sink->err_ == 0 && !sink->cancelled_)
            schedule(sink);
        progress_.notify_all();
    }
}

BodySink::BodySink(std::unique_ptr<QFile> file, BodyWriters& writers)
    : file_(std::move(file))
    , writers_(writers)
    , name_(file_->fileName())
    , size_(file_->size())
{
}

BodySink::~BodySink()
{
    cancel();
}

bool BodySink::writePiece(const QByteArray& piece)
{
    for (qint64 done = 0; done < piece.size();) {
        const qint64 n = file_->write(piece.constData() + done, piece.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void BodySink::afterWrite(qint64 bytes, int err)
{
    backlog_ -= bytes;
    if (err != 0) {
        err_ = err;
        queue_.clear();
        backlog_ = 0;
    }
    if (resume_ && (err_ != 0 || (paused_ && backlog_ <= kPauseBacklogBytes / 4)))
        wakeReader();
}

void BodySink::wakeReader()
{
    paused_ = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [alive = std::weak_ptr<int>(alive_), resume = std::exchange(resume_, {})] {
            if (const std::shared_ptr<int> still = alive.lock())
                resume();
        },
        Qt::QueuedConnection);
}

void BodySink::waitIdle(std::unique_lock<std::mutex>& lock)
{
    writers_.progress_.wait(lock, [this] { return !writing_; });
}

// The oldest piece, written on this thread once no other writes the file;
// false when none is left to write.
bool BodySink::writeOldestHere(std::unique_lock<std::mutex>& lock)
{
    waitIdle(lock);
    if (queue_.empty() || err_ != 0 || cancelled_)
        return false;
    const QByteArray piece = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    errno = 0;
    const int err = writePiece(piece) ? 0 : errnoOrIo();
    lock.lock();
    writing_ = false;
    afterWrite(piece.size(), err);
    writers_.progress_.notify_all();
    return true;
}

int BodySink::put(QByteArray bytes)
{
    std::unique_lock lock(writers_.mutex_);
    if (err_ != 0 || cancelled_ || bytes.isEmpty())
        return err_;
    const qint64 n = bytes.size();
    size_ += n;
    backlog_ += n;
    queue_.push_back(std::move(bytes));
    // A small piece with nothing ahead of it costs less to write than to hand over.
    if (n <= kWriteHereBytes && backlog_ == n && !writing_) {
        writeOldestHere(lock);
        return err_;
    }
    writers_.schedule(this);
    // Too far behind for a reader that does not pause: the oldest pieces are
    // written here, in their turn.
    while (backlog_ > kMaxBacklogBytes && writeOldestHere(lock)) { }
    return err_;
}

int BodySink::settle()
{
    std::unique_lock lock(writers_.mutex_);
    // What no thread has begun is written here: waiting for one would only add its start.
    while (writeOldestHere(lock)) { }
    return err_;
}

void BodySink::cancel()
{
    std::unique_lock lock(writers_.mutex_);
    cancelled_ = true;
    queue_.clear();
    backlog_ = 0;
    resume_ = nullptr;
    if (scheduled_) {
        std::erase(writers_.ready_, this);
        scheduled_ = false;
    }
    waitIdle(lock);
}

bool BodySink::pauseReader(std::function<void()> resume)
{
    const std::lock_guard lock(writers_.mutex_);
    if (cancelled_)
        return false;
    resume_ = std::move(resume);
    if (err_ != 0) {
        // However long the server takes with its next bytes, the reader hears of it now.
        wakeReader();
        return false;
    }
    paused_ = backlog_ >= kPauseBacklogBytes;
    return paused_;
}

int BodySink::fault()
{
    const std::lock_guard lock(writers_.mutex_);
    return err_;
}

} // namespace qb::collector
