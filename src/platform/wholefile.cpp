#include "platform/wholefile.h"

#include <QSaveFile>

namespace qb {

namespace {

// A write that comes back short sets no error; writing the rest again makes
// the system say why (no room on the disk, a file too large).
bool writeAll(QSaveFile& f, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // Unbuffered: a short write (the disk filled up) then shows in write's
    // count. Through the buffer it would surface only in the flush inside
    // commit, which does not look at it and puts the cut file in place.
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(f, bytes) && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    f.cancelWriting();
    return false;
}

} // namespace qb
