#pragma once

// Reading and writing whole files, for the tests' fixtures and checks.

#include <QByteArray>
#include <QString>

namespace qb::test {

// What the tests read when a file cannot be read: no fixture holds it.
inline const QByteArray kUnreadable = QByteArrayLiteral("<unreadable>");

// The file's bytes, or kUnreadable.
QByteArray readFile(const QString& path);
// The file becomes these bytes; false when they could not be written.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace qb::test
