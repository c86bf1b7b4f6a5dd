/*
 * Reads and writes whole files in one call, folding a failed open or short write into the result.
 */
#include "files.h"

#include <QFile>

namespace qb::test {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : kUnreadable;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace qb::test
