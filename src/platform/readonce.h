#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qb {

// A file's bytes for one pass from start to end, mapped rather than copied:
// the part already read can be handed back as the pass goes on, so that a
// large file and what is made of it are never both whole in memory. A file
// that cannot be mapped (or an empty one) is read whole instead.
class ReadOnceFile {
public:
    explicit ReadOnceFile(const QString& path);
    ~ReadOnceFile();
    ReadOnceFile(const ReadOnceFile&) = delete;
    ReadOnceFile& operator=(const ReadOnceFile&) = delete;

    // Valid while this object lives; empty when the file cannot be read.
    const QByteArray& bytes() const { return bytes_; }
    // The bytes [from, to) are done with: the memory of the whole pages among
    // them goes back to the system (read again from the file should they be
    // touched once more).
    void release(qsizetype from, qsizetype to);

private:
    QFile file_;
    uchar* map_ = nullptr;
    QByteArray bytes_;
};

} // namespace qb
