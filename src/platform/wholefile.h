#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// Writes bytes into a new file beside path, which replaces path only once
// every byte is written: when anything fails (a full disk, a folder that is
// no folder) the old file stays as it was and no new file is left behind.
// error receives the system's reason.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace qb
