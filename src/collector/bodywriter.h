#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;

// Body bytes go to disk on a few threads of their own, so that a large file
// or many of them do not hold up the window. Each file's bytes are written in
// the order they were handed over, by one thread at a time; the window's
// thread hands them over (a small piece with nothing ahead of it it writes
// itself), asks whether its reader should pause, and waits only to settle a
// file it is about to close, rename or read.
namespace qb::collector {

// A file with this much waiting for the disk asks its reader to pause; the
// reader goes on once three quarters of it are written (a long stretch each
// time: every pause costs a wake-up of the window's thread).
inline constexpr qint64 kPauseBacklogBytes = 4 * 1024 * 1024;
// Past this much waiting, handing over more waits for the disk: the bound for
// a reader that cannot pause (the rest of an answer whose connection closed).
inline constexpr qint64 kMaxBacklogBytes = 8 * 1024 * 1024;

class BodySink;

// The threads and the files that have bytes waiting for them.
class BodyWriters {
public:
    explicit BodyWriters(int threads);
    ~BodyWriters(); // lets the threads go once their current write is done
    BodyWriters(const BodyWriters&) = delete;
    BodyWriters& operator=(const BodyWriters&) = delete;

    // The program's writers, started on first use.
    static BodyWriters& shared();

    // While held, no thread starts another write (a disk that stalls);
    // settling a file then writes its bytes on the caller's thread.
    void hold(bool on);

private:
    friend class BodySink;
    void run();
    void schedule(BodySink* sink); // with mutex_ held

    std::mutex mutex_;
    std::condition_variable work_; // a file has bytes to write, or the threads are to go
    std::condition_variable progress_; // a write ended
    std::deque<BodySink*> ready_;
    bool held_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// One open file as the writers see it. Made, fed, settled and destroyed on
// one thread (the window's); the file itself is touched there only while no
// write of it runs.
class BodySink {
public:
    BodySink(std::unique_ptr<QFile> file, BodyWriters& writers);
    ~BodySink(); // drops the bytes not yet written, waits for a write in progress
    BodySink(const BodySink&) = delete;
    BodySink& operator=(const BodySink&) = delete;

    const QString& fileName() const { return name_; }
    // What the file holds once every byte handed over is written.
    qint64 size() const { return size_; }

    // Hands bytes over; the system's error number of a write of this file
    // that failed (nothing more is written then), 0 when none has.
    int put(QByteArray bytes);
    // Every byte handed over is written (the ones no thread has begun are
    // written here): 0, or the error number of the write that failed.
    int settle();
    // The bytes not yet written are dropped and a write in progress is waited
    // for: nothing writes to the file after this.
    void cancel();
    // More is waiting for the disk than a reader should run ahead by: true,
    // and resume is called on this thread once enough is written. False: read
    // on. Either way resume is also called once a write fails, so that a
    // reader waiting for its server hears of it.
    bool pauseReader(std::function<void()> resume);
    // The error number of a write that failed, 0 when none has.
    int fault();

    // The file, for closing, renaming and reading; settle or cancel first.
    QFile& file() { return *file_; }

private:
    friend class BodyWriters;
    // One piece written whole; false with errno set when the file would not take it.
    bool writePiece(const QByteArray& piece);
    void afterWrite(qint64 bytes, int err); // with the writers' mutex held
    void wakeReader(); // with the writers' mutex held: resume, on the window's thread
    void waitIdle(std::unique_lock<std::mutex>& lock);
    bool writeOldestHere(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<QFile> file_;
    BodyWriters& writers_;
    QString name_;
    qint64 size_ = 0;
    // Guarded by the writers' mutex:
    std::deque<QByteArray> queue_;
    qint64 backlog_ = 0; // bytes handed over and not yet written
    int err_ = 0;
    bool scheduled_ = false; // in the writers' ready line
    bool writing_ = false; // a thread (or settle) is writing a piece of it
    bool cancelled_ = false;
    bool paused_ = false; // the reader was told to pause
    std::function<void()> resume_;
    // Stands for the sink in a resume posted to the window's thread: once the
    // sink is gone, that resume is not called.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace qb::collector
