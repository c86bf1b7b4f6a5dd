#include "platform/wholefile.h"

#include <QSaveFile>

namespace qb {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // Unbuffered: a short write (the disk filled up) then shows in write's
    // count. Through the buffer it would surface only in the flush inside
    // commit, which does not look at it and puts the cut file in place.
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    f.cancelWriting();
    return false;
}

} // namespace qb
